#pragma once
// The function table: action name -> function code and title.
#include <QString>
#include <vector>

struct FunctionEntry {
    const char* action;
    int code;
    const char* title;
};

class TclassNameChange {
public:
    // 0 for a name not in the table; names compare case-sensitively.
    int ActionCode(const QString& actionName) const;
    // Sets title to the name's title; leaves it untouched for an unknown name.
    void ActionCaption(const QString& actionName, QString& title) const;

    static const std::vector<FunctionEntry>& Table();
};

TclassNameChange* GetNameChange();

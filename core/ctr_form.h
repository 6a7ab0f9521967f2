#pragma once
// The action dispatcher: every action of the main window runs ActionExecute,
// which records the function and opens its form.
#include <QObject>
#include <vector>

class QAction;

class Tclass_ctr_form : public QObject {
    Q_OBJECT
public:
    // Gives every action of the main window's action list the dispatcher.
    void BindMainActions(const std::vector<QAction*>& actions);
    void ActionExecute(QAction* sender);
};

Tclass_ctr_form* CtrForm();

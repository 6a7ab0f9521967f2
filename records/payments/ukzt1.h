#pragma once
// ukzt1 — 固定支出管理: the launch panel of the fixed expenses (the main
// window's button 固定支出).
#include <QDialog>

class QPushButton;

class Tfrmkzt1 : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmkzt1(QWidget* parent = nullptr);
    QPushButton* BitBtn1 = nullptr;   // 固定支出管理
    QPushButton* BitBtn2 = nullptr;   // 固定支出纠正
};

namespace tv::records {
// Runs one of the main window's actions by name (nothing without a main window).
void RunMainAction(const char* actionName);
// Opens a form registered under its class name, modally.
void OpenRegisteredForm(const char* className);
}

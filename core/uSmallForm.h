#pragma once
// The password dialog (function 40, "更改密码"): changes an operator's
// password through ChangeOperatorPassword. It stays open after a change; the
// operator leaves it with 退出 or Escape.
#include <QDialog>

class QLineEdit;
class QPushButton;
class QTabWidget;

class TfrmSmallForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSmallForm(QWidget* parent = nullptr);
    ~TfrmSmallForm() override; // FormDestroy

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr; // "更改密码"
    QLineEdit* opr = nullptr;
    QLineEdit* oldPwd = nullptr;
    QLineEdit* pwd = nullptr;
    QLineEdit* pwd1 = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void FormShow();
    void btnOkClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override; // FormKeyDown
};

#pragma once
// u_dx_pt — 短信平台: the SMS menu, created once at start-up and shown again and
// again from the home page. Its buttons open the greetings, the contract
// reminders and (through the main window's action) the charge notices.
#include <QDialog>

class QPushButton;
class TfrmMain;

class Tfrm_dx_pt : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_dx_pt(TfrmMain* main, QWidget* parent = nullptr);
    ~Tfrm_dx_pt() override;

    QPushButton* btnDx1 = nullptr; // 短信祝福
    QPushButton* btnDx3 = nullptr; // 合同到期短信提醒
    QPushButton* btnDx = nullptr;  // 短信群发收费通知, runs act_dx

protected:
    void closeEvent(QCloseEvent* event) override;
};

extern Tfrm_dx_pt* frm_dx_pt;

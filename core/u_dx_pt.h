#pragma once
// The SMS platform menu: created hidden at start-up and shown again from the
// home page. Its button runs the main window's charge-notice action.
#include <QDialog>

class QPushButton;
class TfrmMain;

class Tfrm_dx_pt : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_dx_pt(TfrmMain* main, QWidget* parent = nullptr);
    ~Tfrm_dx_pt() override;
    QPushButton* btnDx = nullptr; // "短信群发收费通知", linked to act_dx

protected:
    void closeEvent(QCloseEvent* event) override;
};

extern Tfrm_dx_pt* frm_dx_pt;

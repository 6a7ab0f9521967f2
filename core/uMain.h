#pragma once
// The main window: tool bar, notice line, status bar, the MDI area where the
// home page lives, the action list every function is reached through, and the
// reconnect timer.
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;

namespace tv::core {
struct MainWindowHooks;
}

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Tool bar
    QToolBar* CoolBar1 = nullptr;
    QWidget* ToolBar1 = nullptr;
    QToolButton* ToolButton6 = nullptr;
    QToolButton* tob_czy = nullptr;
    QToolButton* tob_pwd = nullptr;
    QToolButton* tob_yz = nullptr;
    QToolButton* tob_gd = nullptr;
    QToolButton* tob_jyfx = nullptr;
    QToolButton* ToolButton2 = nullptr;
    QToolButton* tbut_sztjb = nullptr;
    QToolButton* tbut_ysys = nullptr;
    QToolButton* ToolButton8 = nullptr;
    QToolButton* toob_hmd = nullptr;
    QToolButton* ToolButton14 = nullptr;
    QMenu* PopupMenu_ylfx = nullptr;
    QAction* N_cxzs = nullptr;
    QAction* N_yltjb = nullptr;
    QAction* N_sb = nullptr;
    QAction* N_fwxz = nullptr;
    QAction* N_ga = nullptr;   // 出租历史查询

    QMdiArea* MDIClient = nullptr;
    QLabel* p_xt = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    std::array<QLabel*, 4> Panels{};
    QPushButton* btnStart = nullptr;
    QTimer* Timer1 = nullptr;

    // The action list
    QAction* act_change_pwd = nullptr;
    QAction* act_close = nullptr;
    QAction* act_databack = nullptr;
    QAction* act_start_system = nullptr;
    QAction* act_client_lr = nullptr;
    QAction* act_client_fw = nullptr;
    QAction* act_client_into = nullptr;
    QAction* act_sf_cb = nullptr;
    QAction* act_sf = nullptr;
    QAction* act_other_sbpc = nullptr;
    QAction* act_other_khsj = nullptr;
    QAction* act_opr_edit = nullptr;
    QAction* act_base_hx = nullptr;
    QAction* act_base_maintp = nullptr;
    QAction* act_base_add = nullptr;
    QAction* act_other_whtype = nullptr;
    QAction* act_other_wh = nullptr;
    QAction* act_sftf = nullptr;
    QAction* act_stat_mx = nullptr;
    QAction* act_kzt = nullptr;
    QAction* act_cwjz = nullptr;
    QAction* act_sf1 = nullptr;
    QAction* act_client_fh = nullptr;
    QAction* act_fwsb = nullptr;
    QAction* act_qtsr_type = nullptr;
    QAction* act_zhlx = nullptr;
    QAction* act_dx = nullptr;
    QAction* act_plcb = nullptr;
    QAction* act_yz = nullptr;
    QAction* act_gdzc = nullptr;
    QAction* act_sflx = nullptr;
    std::vector<QAction*> ActionList;

    // Finds an action of the list by name (nullptr when there is none).
    QAction* ActionByName(const QString& name) const;

    // Status bar panels 0..3
    void SetPanelText(int index, const QString& text);
    QString PanelText(int index) const;

    // The home page once the login created it; empty before and when the
    // login did not complete.
    QPointer<QWidget> HomePage;
    // Shows the home page as a maximised child window of the MDI area.
    QWidget* AddHomePage(QWidget* page);
    // Brings the home page up again (function 68); only one the login created.
    void RaiseHomePage();

    // Login, region codes and the home page; run once at the first showing.
    void FormShow();
    void Timer1Timer();

    void tob_yzClick();
    void tob_gdClick();
    void tbut_sztjbClick();
    void tbut_ysysClick();
    void toob_hmdClick();
    void N_cxzsClick();
    void N_yltjbClick();
    void N_fwxzClick();
    void N_gaClick();

signals:
    // The first showing's road (login, region codes, home page) has run.
    void loginFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void OpenNamedForm(const QString& className);
    bool shown_ = false;
    bool reconnecting_ = false;
    std::unique_ptr<tv::core::MainWindowHooks> hooks_;
};

extern TfrmMain* frmMain;

// Asks every MDI child window to close, in order, then closes the main window.
void CloseAllWindows();

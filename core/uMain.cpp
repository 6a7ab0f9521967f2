/*
 * Builds the application's main window: a fixed tool bar whose buttons either share actions from
 * one table-driven action list or open forms by class name, an MDI area holding the home page, a
 * red notice line, four status panels and a ten-second reconnect timer. The first window created
 * becomes frmMain and publishes a hook table through tv::core::SetMainWindow, so other code
 * reaches panels, notice, tool buttons and actions by name. On the first showing the login runs
 * from the event loop; a completed login loads region codes and clicks the hidden btnStart, which
 * triggers act_base_maintp. The destructor withdraws the hooks and disconnects each data-module
 * connection.
 */
#include "uMain.h"

#include "CoreUi.h"
#include "DataModule.h"
#include "FormRegistry.h"
#include "Load.h"
#include "Session.h"
#include "ctr_form.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The first TfrmMain constructed; only that same window's destructor clears it again.
TfrmMain* frmMain = nullptr;

namespace {
const QColor kBarColour(240, 251, 255); // $FFFBF0

// One row of the action table: the member the new QAction is stored into, its object name (the key
// ActionByName searches), its UTF-8 caption and a shortcut text, empty for none.
struct ActionDef {
    QAction* TfrmMain::*member;
    const char* name;
    const char* caption;
    const char* shortcut;
};

// Row order here becomes the order of ActionList, which CtrForm()->BindMainActions receives and
// ActionByName walks; a new action needs both a member in the header and a row here.
const ActionDef kActions[] = {
    {&TfrmMain::act_change_pwd, "act_change_pwd", "更改密码", ""},
    {&TfrmMain::act_close, "act_close", "退  出", ""},
    {&TfrmMain::act_databack, "act_databack", "数据备份", "Ctrl+B"},
    {&TfrmMain::act_start_system, "act_start_system", "基本设置", ""},
    {&TfrmMain::act_client_lr, "act_client_lr", "客户资料", ""},
    {&TfrmMain::act_client_fw, "act_client_fw", "房屋信息", "Ctrl+F"},
    {&TfrmMain::act_client_into, "act_client_into", "客户入住纠正", "Ctrl+R"},
    {&TfrmMain::act_sf_cb, "act_sf_cb", "每月抄表", "F2"},
    {&TfrmMain::act_sf, "act_sf", "租户交钱", "Ctrl+M"},
    {&TfrmMain::act_other_sbpc, "act_other_sbpc", "其他收入", ""},
    {&TfrmMain::act_other_khsj, "act_other_khsj", "客户事件", ""},
    {&TfrmMain::act_opr_edit, "act_opr_edit", "操作员管理", ""},
    {&TfrmMain::act_base_hx, "act_base_hx", "房屋类型", ""},
    {&TfrmMain::act_base_maintp, "act_base_maintp", "主页...", ""},
    {&TfrmMain::act_base_add, "act_base_add", "房屋楼栋", ""},
    {&TfrmMain::act_other_whtype, "act_other_whtype", "支出类型", ""},
    {&TfrmMain::act_other_wh, "act_other_wh", "其他支出", ""},
    {&TfrmMain::act_sftf, "act_sftf", "退房信息纠正", ""},
    {&TfrmMain::act_stat_mx, "act_stat_mx", "流水帐", ""},
    {&TfrmMain::act_kzt, "act_kzt", "基础设置", ""},
    {&TfrmMain::act_cwjz, "act_cwjz", "收费纠正", ""},
    {&TfrmMain::act_sf1, "act_sf1", "收费数据纠正", ""},
    {&TfrmMain::act_client_fh, "act_client_fh", "信息综合查询", ""},
    {&TfrmMain::act_fwsb, "act_fwsb", "固定资产分析", ""},
    {&TfrmMain::act_qtsr_type, "act_qtsr_type", "收入类型", ""},
    {&TfrmMain::act_zhlx, "act_zhlx", "租户类型", ""},
    {&TfrmMain::act_dx, "act_dx", "短信群发收费通知", ""},
    {&TfrmMain::act_plcb, "act_plcb", "批量抄表", ""},
    {&TfrmMain::act_yz, "act_yz", "业主房源管理", ""},
    {&TfrmMain::act_gdzc, "act_gdzc", "固定支出管理", ""},
    {&TfrmMain::act_sflx, "act_sflx", "银行设置", ""},
};
} // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Tenvoro物业租赁系统"));
    // Each action is owned by the window, stored through the member pointer and appended to
    // ActionList, so the named member and the list entry are the same object.
    for (const ActionDef& d : kActions) {
        auto* a = new QAction(QString::fromUtf8(d.caption), this);
        a->setObjectName(QString::fromLatin1(d.name));
        // An empty shortcut string starts with its terminating zero, so no key sequence is set for
        // it.
        if (*d.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(d.shortcut)));
        addAction(a); // shortcuts work while the main window is active
        this->*(d.member) = a;
        ActionList.push_back(a);
    }

    CoolBar1 = new QToolBar(this);
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    CoolBar1->setMovable(false);
    CoolBar1->setFloatable(false);
    // Hides the bar's own show/hide entry, so the operator cannot switch the bar off from the main
    // window's context menu.
    CoolBar1->toggleViewAction()->setVisible(false);
    QPalette pal = CoolBar1->palette();
    pal.setColor(QPalette::Window, kBarColour);
    CoolBar1->setPalette(pal);
    CoolBar1->setAutoFillBackground(true);
    addToolBar(Qt::TopToolBarArea, CoolBar1);

    // A plain widget with a zero-margin, zero-spacing horizontal layout carries the buttons, so
    // they sit side by side at their fixed sizes.
    ToolBar1 = new QWidget(CoolBar1);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    auto* bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    CoolBar1->addWidget(ToolBar1);

    // Makes a 67×51 button under ToolBar1; with an action it takes that action's text, enabled
    // state and trigger, without one it only shows the caption and must be connected below.
    auto button = [&](const char* name, QAction* action, const char* caption) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setFixedSize(67, 51);
        if (action)
            b->setDefaultAction(action);
        else
            b->setText(QString::fromUtf8(caption));
        bar->addWidget(b);
        return b;
    };
    // Separators are QFrames, not tool buttons, so the showToolButton hook, which looks only for
    // QToolButton children, never finds them.
    auto separator = [&](const char* name) {
        auto* s = new QFrame(ToolBar1);
        s->setObjectName(QString::fromLatin1(name));
        s->setFrameShape(QFrame::VLine);
        s->setFrameShadow(QFrame::Sunken);
        s->setFixedWidth(8);
        bar->addWidget(s);
    };
    ToolButton6 = button("ToolButton6", act_kzt, nullptr);
    separator("ToolButton17");
    tob_czy = button("tob_czy", act_opr_edit, nullptr);
    tob_pwd = button("tob_pwd", act_change_pwd, nullptr);
    separator("tob_czy1");
    // Buttons built with nullptr have no action; their clicks reach the slots connected further
    // down, which open forms by class name.
    tob_yz = button("tob_yz", nullptr, "业主模块");
    tob_gd = button("tob_gd", nullptr, "固定支出");
    tob_jyfx = button("tob_jyfx", nullptr, "经营分析");
    ToolButton2 = button("ToolButton2", act_stat_mx, nullptr);
    tbut_sztjb = button("tbut_sztjb", nullptr, "收租统计表");
    tbut_ysys = button("tbut_ysys", nullptr, "应收已收");
    separator("ToolButton9");
    ToolButton8 = button("ToolButton8", act_cwjz, nullptr);
    separator("ToolButton15");
    toob_hmd = button("toob_hmd", nullptr, "黑名单识别");
    ToolButton14 = button("ToolButton14", act_close, nullptr);
    // Keeps the buttons packed at the left edge when the bar is wider than they are.
    bar->addStretch(1);

    PopupMenu_ylfx = new QMenu(this);
    PopupMenu_ylfx->setObjectName(QStringLiteral("PopupMenu_ylfx"));
    N_cxzs = PopupMenu_ylfx->addAction(QStringLiteral("租户诚信指数"));
    N_cxzs->setObjectName(QStringLiteral("N_cxzs"));
    N_yltjb = PopupMenu_ylfx->addAction(QStringLiteral("盈利统计报表"));
    N_yltjb->setObjectName(QStringLiteral("N_yltjb"));
    // Borrows act_fwsb's caption; the connection below makes this entry trigger that same action.
    N_sb = PopupMenu_ylfx->addAction(act_fwsb->text());
    N_sb->setObjectName(QStringLiteral("N_sb"));
    N_fwxz = PopupMenu_ylfx->addAction(QStringLiteral("房屋年闲置分析"));
    N_fwxz->setObjectName(QStringLiteral("N_fwxz"));
    // The rental history had no way in from the main window but the client editor.
    N_ga = PopupMenu_ylfx->addAction(QStringLiteral("出租历史查询"));
    N_ga->setObjectName(QStringLiteral("N_ga"));
    tob_jyfx->setMenu(PopupMenu_ylfx);
    // With InstantPopup a press opens the menu at once; the button has no click handler of its
    // own.
    tob_jyfx->setPopupMode(QToolButton::InstantPopup);

    connect(tob_yz, &QToolButton::clicked, this, &TfrmMain::tob_yzClick);
    connect(tob_gd, &QToolButton::clicked, this, &TfrmMain::tob_gdClick);
    connect(tbut_sztjb, &QToolButton::clicked, this, &TfrmMain::tbut_sztjbClick);
    connect(tbut_ysys, &QToolButton::clicked, this, &TfrmMain::tbut_ysysClick);
    connect(toob_hmd, &QToolButton::clicked, this, &TfrmMain::toob_hmdClick);
    connect(N_cxzs, &QAction::triggered, this, &TfrmMain::N_cxzsClick);
    connect(N_yltjb, &QAction::triggered, this, &TfrmMain::N_yltjbClick);
    connect(N_fwxz, &QAction::triggered, this, &TfrmMain::N_fwxzClick);
    connect(N_ga, &QAction::triggered, this, &TfrmMain::N_gaClick);
    connect(N_sb, &QAction::triggered, act_fwsb, &QAction::trigger);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    MDIClient = new QMdiArea(central);
    MDIClient->setObjectName(QStringLiteral("MDIClient"));
    column->addWidget(MDIClient, 1);
    p_xt = new QLabel(QStringLiteral("系统通知："), central);
    p_xt->setObjectName(QStringLiteral("p_xt"));
    p_xt->setFixedHeight(32);
    p_xt->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    p_xt->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    p_xt->setStyleSheet(QStringLiteral("color: red;"));
    column->addWidget(p_xt);
    // Kept hidden: FormShow clicks it after a completed login, and the click triggers
    // act_base_maintp.
    btnStart = new QPushButton(central);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStart->setVisible(false);
    connect(btnStart, &QPushButton::clicked, act_base_maintp, &QAction::trigger);
    setCentralWidget(central);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    QPalette sp = StatusBar1->palette();
    sp.setColor(QPalette::Window, kBarColour);
    StatusBar1->setPalette(sp);
    StatusBar1->setAutoFillBackground(true);
    // Panel indexes 0..3 are the ones SetPanelText and PanelText accept; any other index is
    // ignored there.
    const int widths[4] = {220, 200, 300, 220};
    const char* texts[4] = {"当前窗体：", "操作员", "登录时间：", "登录帐套："};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(QString::fromUtf8(texts[i]), StatusBar1);
        l->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(i));
        l->setFixedWidth(widths[i]);
        StatusBar1->addWidget(l);
        Panels[size_t(i)] = l;
    }
    setStatusBar(StatusBar1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // 10 000 ms between reconnect checks; the timer is started by RefreshDashboardCounts, not
    // here.
    Timer1->setInterval(10000);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);

    setWindowState(Qt::WindowMaximized);
    // Only the first main window installs the hook table; a second TfrmMain still works but is not
    // reachable through tv::core.
    if (!frmMain) {
        frmMain = this;
        // hooks_ owns the table handed to SetMainWindow; its lambdas capture this, so the table is
        // only valid while this window lives.
        hooks_ = std::make_unique<tv::core::MainWindowHooks>();
        auto& h = *hooks_;
        h.window = this;
        h.widget = this;
        h.setPanelText = [this](int panel, const QString& text) { SetPanelText(panel, text); };
        h.setNotice = [this](const QString& text) { p_xt->setText(text); };
        h.showToolButton = [this](const QString& name, bool visible) {
            // Searches only direct children of ToolBar1 by object name, such as "tob_yz"; an
            // unknown name changes nothing.
            if (auto* b = ToolBar1->findChild<QToolButton*>(name, Qt::FindDirectChildrenOnly))
                b->setVisible(visible);
        };
        h.enableAction = [this](const QString& name, bool enabled) {
            if (QAction* a = ActionByName(name))
                a->setEnabled(enabled);
        };
        // Yields nullptr once the home page has been destroyed, because HomePage is a QPointer.
        h.homePage = [this] { return HomePage.data(); };
        h.addHomePage = [this](QWidget* page) { AddHomePage(page); };
        h.raiseHomePage = [this] { RaiseHomePage(); };
        h.closeAll = [] { CloseAllWindows(); };
        tv::core::SetMainWindow(hooks_.get());
    }
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    FormDestroy();
    // The hooks are withdrawn in the destructor body, before hooks_ itself is destroyed with the
    // members, so no caller can reach lambdas bound to a dying window.
    if (frmMain == this) {
        tv::core::SetMainWindow(nullptr);
        frmMain = nullptr;
    }
}

void TfrmMain::FormCreate()
{
    // Hands the complete list to CtrForm once, after every action exists.
    CtrForm()->BindMainActions(ActionList);
}

QAction* TfrmMain::ActionByName(const QString& name) const
{
    // Linear search in table order; the first action with that object name wins.
    for (QAction* a : ActionList)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

void TfrmMain::SetPanelText(int index, const QString& text)
{
    if (index >= 0 && index < 4)
        Panels[size_t(index)]->setText(text);
}

QString TfrmMain::PanelText(int index) const
{
    // An index outside 0..3 gives an empty string instead of touching Panels.
    return index >= 0 && index < 4 ? Panels[size_t(index)]->text() : QString();
}

QWidget* TfrmMain::AddHomePage(QWidget* page)
{
    // A null page changes nothing, HomePage included.
    if (!page)
        return nullptr;
    // HomePage is recorded even when the page is already in the MDI area, so a second call with
    // the same page only re-records it and returns.
    HomePage = page;
    for (QMdiSubWindow* existing : MDIClient->subWindowList())
        if (existing->widget() == page)
            return page; // already in the MDI area
    QMdiSubWindow* sub = MDIClient->addSubWindow(page);
    // Closing the sub-window deletes it together with the page; HomePage then reads null through
    // QPointer.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->showMaximized();
    return page;
}

void TfrmMain::RaiseHomePage()
{
    if (!HomePage)
        return;
    QWidget* page = HomePage.data();
    // A page added through AddHomePage has a QMdiSubWindow as parent and is maximised and
    // activated; any other page is shown and raised as it is.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(page->parentWidget())) {
        sub->showMaximized();
        MDIClient->setActiveSubWindow(sub);
    } else {
        page->show();
        page->raise();
    }
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Qt sends a show event each time the window is shown again, for example after being
    // minimised; only the first one starts the login.
    if (shown_)
        return;
    shown_ = true;
    // The login runs from the loop, after the window is on screen.
    QTimer::singleShot(0, this, &TfrmMain::FormShow);
}

void TfrmMain::FormShow()
{
    // An unreadable settings file ends the program before the login: the reason is shown, an end
    // is requested and loginFinished still fires, so whoever waits on it is released.
    if (const QString why = UnreadableSettingsFile(ProgramDir); !why.isEmpty()) {
        tv::core::Info(why);
        tv::core::RequestEnd();
        emit loginFinished();
        return;
    }
    RunLoginDialog();
    // A login that did not complete (cancelled, or a server or the account's
    // database missing) has asked the client to end: nothing goes on.
    if (!LoginCancelled && !tv::core::EndRequested()) {
        if (const auto& load = tv::core::RegionCodeLoader())
            load(ProgramDir + QStringLiteral("regioncode.dat"));
        // Clicking the hidden button triggers act_base_maintp, which opens the home page.
        btnStart->click();
    }
    // Emitted on the cancelled and the completed path alike.
    emit loginFinished();
}

void TfrmMain::Timer1Timer()
{
    // The reconnect hook may run the event loop while it works, so another timeout can arrive
    // meanwhile; the flag makes such a tick return at once.
    if (reconnecting_)
        return; // a rebuild never runs inside another
    reconnecting_ = true;
    try {
        // Nothing happens before the data module exists or while its data socket reports
        // connected.
        if (DM && !DM->socket_data->Connected()) {
            const auto& hooks = tv::core::HomePage();
            // The hook is empty until RegisterHomePage installs it.
            if (hooks.reconnectDataServer)
                hooks.reconnectDataServer(HomePage.data());
        }
    } catch (...) {
        // Silent: the next tick tries again.
    }
    reconnecting_ = false;
}

void TfrmMain::FormDestroy()
{
    // Stops reconnect attempts first, so no tick runs against connections that are being closed.
    Timer1->stop();
    if (!DM)
        return;
    // Each connection on its own: one failing disconnect does not leave the
    // others open.
    for (auto* c : DM->Connections()) {
        try {
            c->setConnected(false);
        } catch (...) {
        }
    }
}

void TfrmMain::OpenNamedForm(const QString& className)
{
    // An empty factory means no form is registered under className; the operator then gets the
    // not-available message.
    const tv::core::FormFactory factory = tv::core::NamedForm(className);
    if (!factory) {
        tv::core::Info(QStringLiteral("没有该功能，请于供应商联系！"));
        return;
    }
    // The new form is shown modally; ShowOwnedModal decides its lifetime.
    tv::core::ShowOwnedModal(factory());
}

// Each click slot only names the class it opens; the form registry decides whether it exists.
void TfrmMain::tob_yzClick() { OpenNamedForm(QStringLiteral("Tfrmkzt2")); }
void TfrmMain::tob_gdClick() { OpenNamedForm(QStringLiteral("Tfrmkzt1")); }
void TfrmMain::tbut_sztjbClick() { OpenNamedForm(QStringLiteral("TfrmStat_mx_tj")); }
void TfrmMain::tbut_ysysClick() { OpenNamedForm(QStringLiteral("TfrmStat_mx3_21")); }
void TfrmMain::toob_hmdClick() { OpenNamedForm(QStringLiteral("Tfrm_sfz_sb")); }
void TfrmMain::N_cxzsClick() { OpenNamedForm(QStringLiteral("TfrmCxzs")); }
void TfrmMain::N_yltjbClick() { OpenNamedForm(QStringLiteral("TfrmStat_mx_tj1")); }
void TfrmMain::N_fwxzClick() { OpenNamedForm(QStringLiteral("TfrmFw_xz")); }
void TfrmMain::N_gaClick() { OpenNamedForm(QStringLiteral("TfrmGa")); }

void CloseAllWindows()
{
    if (!frmMain)
        return;
    // A snapshot in creation order: closing a child with WA_DeleteOnClose changes subWindowList,
    // so the loop walks this copy.
    const QList<QMdiSubWindow*> children = frmMain->MDIClient->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow* child : children)
        if (child)
            child->close();
    // The main window is closed after its children, whatever each child's close returned.
    frmMain->close();
}

// The main window's actions and the dispatcher, without a server.
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/uMain.h"

#include "platform/ui/AppLifecycle.h"
#include "tests/support/ModalForms.h"
#include "tests/support/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// This is the one message expected whenever a dispatched action has no function or form. The tests
// compare the whole list of texts, so exactly one such box is allowed per trigger.
const QString kNoFunction = QStringLiteral("没有该功能，请于供应商联系！");

class FakeForm : public QDialog {
public:
    // A distinct title lets the tests tell whether the dispatcher replaced the caption with the
    // function title or kept the form's own.
    FakeForm() { setWindowTitle(QStringLiteral("own caption")); }
};

// Records the order in which windows are closed.
class CloseRecorder : public QObject {
public:
    QStringList order;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Close)
            order << o->objectName();
        // Returning false lets the close go ahead, so the recorder only observes the order.
        return false;
    }
};

class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Global session values, the form registry and the lifecycle end flag are all cleared
        // before the window is built, so its constructor sees a clean state.
        ResetSession();
        tv::core::ClearFormRegistry();
        tv::ui::AppLifecycle::reset();
        main = std::make_unique<TfrmMain>();
    }
    void TearDown() override
    {
        // The window is destroyed before the registry and session are cleared, so nothing it does
        // while closing sees a reset registry.
        main.reset();
        tv::core::ClearFormRegistry();
        ResetSession();
    }
    void registerFake(int code)
    {
        // The factory is called on each dispatch, so every trigger gets a fresh FakeForm.
        tv::core::RegisterFunctionForm(code, [] { return new FakeForm; });
    }
    tvtest::ScriptedDialogs dialogs;
    tvtest::ModalForms forms;
    std::unique_ptr<TfrmMain> main;
};

TEST_F(Dispatcher, EveryActionHasItsCaptionAndShortcut)
{
    struct Case {
        const char* name;
        const char* caption;
        const char* shortcut;
    } cases[] = {
        {"act_change_pwd", "更改密码", ""},     {"act_close", "退  出", ""},
        {"act_databack", "数据备份", "Ctrl+B"}, {"act_start_system", "基本设置", ""},
        {"act_client_lr", "客户资料", ""},      {"act_client_fw", "房屋信息", "Ctrl+F"},
        {"act_client_into", "客户入住纠正", "Ctrl+R"}, {"act_sf_cb", "每月抄表", "F2"},
        {"act_sf", "租户交钱", "Ctrl+M"},       {"act_other_sbpc", "其他收入", ""},
        {"act_other_khsj", "客户事件", ""},     {"act_opr_edit", "操作员管理", ""},
        {"act_base_hx", "房屋类型", ""},        {"act_base_maintp", "主页...", ""},
        {"act_base_add", "房屋楼栋", ""},       {"act_other_whtype", "支出类型", ""},
        {"act_other_wh", "其他支出", ""},       {"act_sftf", "退房信息纠正", ""},
        {"act_stat_mx", "流水帐", ""},          {"act_kzt", "基础设置", ""},
        {"act_cwjz", "收费纠正", ""},           {"act_sf1", "收费数据纠正", ""},
        {"act_client_fh", "信息综合查询", ""},  {"act_fwsb", "固定资产分析", ""},
        {"act_qtsr_type", "收入类型", ""},      {"act_zhlx", "租户类型", ""},
        {"act_dx", "短信群发收费通知", ""},     {"act_plcb", "批量抄表", ""},
        {"act_yz", "业主房源管理", ""},         {"act_gdzc", "固定支出管理", ""},
        {"act_sflx", "银行设置", ""},
    };
    // The count is compared first, so an action added to the window without a row here fails the
    // test.
    ASSERT_EQ(main->ActionList.size(), std::size(cases));
    for (const Case& c : cases) {
        QAction* a = main->ActionByName(QString::fromLatin1(c.name));
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption)) << c.name;
        // An empty shortcut string gives an empty QKeySequence, so the listed actions without a
        // shortcut must carry none.
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(c.shortcut))) << c.name;
    }
    // Tool buttons show their action's caption; the status bar starts as designed.
    EXPECT_EQ(main->ToolButton14->text(), QStringLiteral("退  出"));
    EXPECT_EQ(main->ToolButton6->defaultAction(), main->act_kzt);
    EXPECT_EQ(main->PanelText(0), QStringLiteral("当前窗体："));
    EXPECT_EQ(main->PanelText(2), QStringLiteral("登录时间："));
    EXPECT_EQ(main->p_xt->text(), QStringLiteral("系统通知："));
    EXPECT_FALSE(main->Timer1->isActive());
    // The timer is created stopped, with a ten-second interval.
    EXPECT_EQ(main->Timer1->interval(), 10000);
}

TEST_F(Dispatcher, ActionWithoutCodeShowsNotAvailableAndKeepsTitle)
{
    registerFake(14);
    // One accept is queued for the code-14 form that act_client_fw opens.
    forms.acceptNext();
    main->act_client_fw->trigger();
    ASSERT_EQ(FunctionCode, 14);
    EXPECT_EQ(FunctionTitle, QStringLiteral("房屋信息管理"));

    // Ctrl+B (数据备份) and 租户类型 have no function code; each keeps the code
    // before it as the previous one (14, then the first one's 0).
    int previous = 14;
    // Traced: the first action records 14 as previous and sets the code to 0, so the second
    // records 0. The title of the last opened function stays.
    for (QAction* a : {main->act_databack, main->act_zhlx}) {
        dialogs.clear();
        a->trigger();
        EXPECT_EQ(PrevFunctionCode, previous);
        previous = 0;
        EXPECT_EQ(dialogs.texts(), QStringList{kNoFunction});
        EXPECT_EQ(dialogs.last().caption, QStringLiteral("提示信息"));
        EXPECT_EQ(FunctionCode, 0);
        EXPECT_EQ(FunctionTitle, QStringLiteral("房屋信息管理"));
        // The closed form's name went from the status bar; these leave it alone.
        EXPECT_EQ(main->PanelText(0), QStringLiteral("当前窗体：主窗体"));
    }
    EXPECT_EQ(PrevFunctionCode, 0);
    // Only the form opened by act_client_fw was shown; neither action without a code opened one.
    EXPECT_EQ(forms.shown().size(), 1);
}

// While a function's form is open the status bar names it; once it closed the
// operator is back at the main window (a closed 其他收入 was once still named).
TEST_F(Dispatcher, FunctionFormsOpenModallyWithTheTitleAsCaption)
{
    for (int code : {5, 14, 35})
        registerFake(code);
    QStringList named;
    // Four handlers are queued for the four triggers. Each one reads the status bar while its form
    // is still open, then accepts it.
    for (int i = 0; i < 4; ++i)
        forms.expect([&](QDialog* d) {
            named << main->PanelText(0);
            d->accept();
        });

    main->act_client_fw->trigger();
    // Opening the same function twice sets the previous code to the current code, 14.
    main->act_client_fw->trigger();
    EXPECT_EQ(FunctionCode, 14);
    EXPECT_EQ(PrevFunctionCode, 14);
    main->act_opr_edit->trigger();
    main->act_start_system->trigger();

    ASSERT_EQ(forms.shown().size(), 4);
    EXPECT_EQ(forms.shown()[0].caption, QStringLiteral("房屋信息管理"));
    EXPECT_EQ(forms.shown()[2].caption, QStringLiteral("操作员管理"));
    EXPECT_EQ(forms.shown()[3].caption, QStringLiteral("own caption")); // basic settings keep theirs
    EXPECT_EQ(FunctionCode, 5);
    EXPECT_EQ(FunctionTitle, QStringLiteral("基本设置"));
    EXPECT_EQ(named, (QStringList{QStringLiteral("当前窗体：房屋信息管理"), QStringLiteral("当前窗体：房屋信息管理"),
                                  QStringLiteral("当前窗体：操作员管理"), QStringLiteral("当前窗体：基本设置")}));
    // After the last form closes, the panel names the main window again.
    EXPECT_EQ(main->PanelText(0), QStringLiteral("当前窗体：主窗体"));
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(Dispatcher, FunctionWhoseFormIsNotBuiltShowsNotAvailable)
{
    // F2 (每月抄表) and every other code without a registered form.
    for (const char* name : {"act_sf_cb", "act_client_fh", "act_yz", "act_dx", "act_kzt"}) {
        dialogs.clear();
        main->ActionByName(QString::fromLatin1(name))->trigger();
        EXPECT_EQ(dialogs.texts(), QStringList{kNoFunction}) << name;
        EXPECT_EQ(FunctionCode, 0) << name;
    }
    EXPECT_TRUE(forms.shown().isEmpty());
    // The tool buttons that open forms of their own say the same until those land.
    dialogs.clear();
    main->tob_yz->click();
    main->N_cxzs->trigger();
    // Both the tool button and the menu item show the message once each, as no named form is
    // registered for them.
    EXPECT_EQ(dialogs.texts(), (QStringList{kNoFunction, kNoFunction}));
}

// The tool bar's own forms: a dialog goes when it closes (no hidden window
// left behind per click); a window that is no dialog is shown, and a second
// click shows the same window again.
TEST_F(Dispatcher, ToolBarFormsLeaveNoHiddenWindowAndAWindowIsShownAgain)
{
    // All widgets are counted, hidden ones included, so a dialog hidden instead of deleted would
    // still be found.
    const auto named = [](const QString& name) {
        int n = 0;
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == name)
                ++n;
        return n;
    };
    tv::core::RegisterNamedForm(QStringLiteral("Tfrmkzt2"), [] {
        auto* d = new FakeForm;
        d->setObjectName(QStringLiteral("frmkzt2"));
        return d;
    });
    for (int click = 0; click < 2; ++click) {
        forms.expect([&](QDialog* d) {
            EXPECT_EQ(named(QStringLiteral("frmkzt2")), 1);
            d->reject();
        });
        main->tob_yz->click();
        // Posted deferred deletes are run here, because deleteLater only takes effect in the event
        // loop. Without this, a dialog that deletes itself would still be counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(named(QStringLiteral("frmkzt2")), 0) << click;
    }

    tv::core::RegisterNamedForm(QStringLiteral("Tfrmkzt1"), [] {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("frmkzt1"));
        return w;
    });
    main->tob_gd->click();
    // Two clicks with a plain-widget factory leave one frmkzt1 widget, so the second click reuses
    // the first one.
    main->tob_gd->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(named(QStringLiteral("frmkzt1")), 1);
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmkzt1"))
            window = w;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    window->close();
    EXPECT_FALSE(window->isVisible());
    // After close() only hides the window, a further click shows the very same object; the count
    // stays at one.
    main->tob_gd->click();
    EXPECT_TRUE(window->isVisible());   // the same window, shown again
    EXPECT_EQ(named(QStringLiteral("frmkzt1")), 1);
    EXPECT_TRUE(dialogs.texts().isEmpty());
    // The window is deleted here so that later tests counting widgets by name do not find it.
    delete window;
}

TEST_F(Dispatcher, ShortcutsReachTheDispatcher)
{
    registerFake(27);
    // The first showing asks for the login; here it is cancelled and the end
    // request forgotten, so the window can take keys.
    forms.rejectNext().acceptNext();
    main->showNormal();
    // The login runs after the window is shown, so the test waits for it instead of checking at
    // once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return forms.shown().size() == 1; }));
    EXPECT_EQ(forms.shown()[0].className, QStringLiteral("TLoadForm"));
    EXPECT_TRUE(LoginCancelled);
    tv::ui::AppLifecycle::reset();
    main->activateWindow();
    // Key clicks reach action shortcuts only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));

    QTest::keyClick(main.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(dialogs.texts(), QStringList{kNoFunction});
    EXPECT_EQ(FunctionCode, 0);
    QTest::keyClick(main.get(), Qt::Key_F2);
    // F2 is act_sf_cb's shortcut; with code 27 registered it now opens a form instead of the
    // message.
    EXPECT_EQ(FunctionCode, 27);
    ASSERT_EQ(forms.shown().size(), 2);
    EXPECT_EQ(forms.shown()[1].caption, QStringLiteral("每月抄表"));
}

TEST_F(Dispatcher, CloseClosesEveryChildWindowFirst)
{
    CloseRecorder recorder;
    for (const char* name : {"child1", "child2"}) {
        auto* w = new QWidget;
        // Each child is wrapped in an MDI sub-window, and the recorder watches that wrapper, not
        // the inner widget.
        QMdiSubWindow* sub = main->MDIClient->addSubWindow(w);
        sub->setObjectName(QString::fromLatin1(name));
        sub->installEventFilter(&recorder);
        sub->show();
    }
    main->installEventFilter(&recorder);
    main->ToolButton14->click();
    // The sub-windows close in the order they were added, and the main window closes after them.
    EXPECT_EQ(recorder.order, (QStringList{"child1", "child2", "frmMain"}));
    EXPECT_EQ(FunctionCode, 41);
    EXPECT_EQ(FunctionTitle, QStringLiteral("退出"));
}

TEST_F(Dispatcher, HomePageCodeTouchesNoPageThatWasNeverCreated)
{
    // Without a home page, code 68 only updates the status bar and adds no sub-window.
    main->btnStart->click();
    EXPECT_EQ(FunctionCode, 68);
    EXPECT_EQ(main->PanelText(0), QStringLiteral("当前窗体：主页..."));
    EXPECT_TRUE(main->MDIClient->subWindowList().isEmpty());

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("frmMain_tp"));
    main->AddHomePage(page);
    main->act_base_maintp->trigger();
    // Two triggers after AddHomePage leave one sub-window, so the page is not added twice, and it
    // becomes the active one.
    main->act_base_maintp->trigger();
    EXPECT_EQ(main->MDIClient->subWindowList().size(), 1);
    EXPECT_EQ(main->MDIClient->activeSubWindow()->widget(), page);
}

} // namespace

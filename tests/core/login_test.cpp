// The login road against the application-server stand-in.
#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Load.h"
#include "core/Session.h"
#include "core/uMain.h"

#include "platform/ini/IniFile.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/FormRunner.h"
#include "tests/support/AppServerFixture.h"
#include "tests/support/Environment.h"
#include "tests/support/ModalForms.h"
#include "tests/support/ScriptedDialogs.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

using tvtest::AppServerFixture;
using tvtest::child;

// These are the object names the create hook gives the home page buttons. Logins check them by
// name for being enabled.
const char* const kHomeButtons[] = {"RzBitBtn17", "RzBitBtn8", "RzBitBtn1", "RzBitBtn15", "bitPlcb", "RzBitBtn3",
                                    "RzBitBtn5"};

// Types the phone number and the password and presses 确定.
tvtest::ModalForms::Handler typeAndLogin(const QString& phone, const QString& password)
{
    // Phone and password are captured by value, so the handler stays usable after typeAndLogin
    // returns.
    return [=](QDialog* d) {
        child<QLineEdit>(d, "RzEdit1")->setText(phone);
        child<QLineEdit>(d, "RzEdit2")->setText(password);
        child<QPushButton>(d, "btnLogin")->click();
    };
}

class Login : public ::testing::Test {
protected:
    // Options reach the server fixture before any test body runs; BareLogin uses this to ask for a
    // bare account.
    explicit Login(AppServerFixture::Options options = {})
        : server(options)
    {
    }

    void SetUp() override
    {
        ResetSession();
        tv::core::ClearFormRegistry();
        tv::ui::AppLifecycle::reset();
        tv::core::HomePageHooks hooks;
        // The hook builds the named buttons and Label21, which the rights tests look up, and
        // counts each creation so failed logins can show that no page was made.
        hooks.create = [this](TfrmMain*) {
            ++created;
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("frmMain_tp"));
            for (const char* name : kHomeButtons)
                (new QPushButton(page))->setObjectName(QString::fromLatin1(name));
            (new QLabel(page))->setObjectName(QStringLiteral("Label21"));
            return page;
        };
        hooks.refreshCounts = [this](QWidget*) { ++refreshed; };
        tv::core::SetHomePageHooks(hooks);
        // Region code files are only recorded, not read, so tests can check which path the login
        // asked for.
        tv::core::SetRegionCodeLoader([this](const QString& path) { regionFiles << path; });
        // Both server entries point at the fixture, so the default login reaches it for accounts
        // and data.
        writeLoginIni(server.host(), server.host());
    }

    void TearDown() override
    {
        main.reset();
        dm.reset();
        tv::core::ClearFormRegistry();
        tv::ui::AppLifecycle::reset();
        ResetSession();
    }

    void writeLoginIni(const QString& accountAddress, const QString& dataAddress, const QString& accountHost = {},
                       const QString& dataHost = {})
    {
        // The arguments fill %1 to %4 in the order account address, account host, data address,
        // data host; the second arg() call fills %5 with the port. So server1 and server21 hold
        // addresses, and server2 and server22 hold host names.
        prog.write(QStringLiteral("login.ini"),
                   QStringLiteral("[login1]\nip=10.0.0.9\nserver1=%1\nserver2=%2\nserver21=%3\nserver22=%4\ndk=%5\n"
                                  "zjc=zjc\nzjc1=zjc1\nsf_zj=1\nw_sd=0\n")
                       .arg(accountAddress, accountHost, dataAddress, dataHost)
                       .arg(server.port())
                       .toUtf8());
    }

    // Starts the client as the program's entry does and runs the first showing.
    void start(tvtest::ModalForms::Handler handler)
    {
        // The data module is built from the program folder before the main window, which reads the
        // settings through it.
        dm = std::make_unique<TDM>(prog.path());
        main = std::make_unique<TfrmMain>();
        forms.expect(std::move(handler));
        // The spy is attached before show() so that a loginFinished emitted during the first
        // showing is not missed.
        QSignalSpy finished(main.get(), &TfrmMain::loginFinished);
        main->show();
        ASSERT_TRUE(finished.wait(30000));
    }

    QString csRows(const QString& phone) const
    {
        // The count comes back as text, so the tests compare it with "0" or "1".
        return server.value(QStringLiteral("select count(*) from cs where ztname='%1'").arg(phone));
    }

    AppServerFixture server;
    tvtest::ProgramFolder prog;
    tvtest::ScriptedDialogs dialogs;
    tvtest::ModalForms forms;
    tvtest::DesktopRecorder desktop;
    tvtest::FixedClock clock{QDateTime(QDate(2024, 3, 15), QTime(8, 30, 5))};
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TfrmMain> main;
    int created = 0;
    int refreshed = 0;
    QStringList regionFiles;
};

class BareLogin : public Login {
protected:
    BareLogin()
        : Login([] {
            AppServerFixture::Options o;
            o.bareAccount = true;
            return o;
        }())
    {
    }
};

TEST_F(Login, CompletesAndShowsTheHomePage)
{
    // The notice is set for this phone before login and is expected later in p_xt.
    server.setNotice(server.phone(), QStringLiteral("三月十五日系统维护"));
    start(typeAndLogin(server.phone(), server.password()));

    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    EXPECT_FALSE(LoginCancelled);
    EXPECT_FALSE(tv::ui::AppLifecycle::endRequested());
    EXPECT_EQ(ZtName, server.phone());
    EXPECT_EQ(ZtAndClause, QStringLiteral(" and ztname='13800000000'"));
    EXPECT_EQ(OperatorCode, QStringLiteral("system"));

    EXPECT_EQ(main->PanelText(0), QStringLiteral("当前窗体：主页..."));
    EXPECT_EQ(main->PanelText(1), QStringLiteral("操作员：system"));
    // The fixed clock supplies this exact login time.
    EXPECT_EQ(main->PanelText(2), QStringLiteral("登录日期：2024-03-15 08:30:05"));
    EXPECT_EQ(main->PanelText(3), QStringLiteral("登录帐套：13800000000"));
    EXPECT_EQ(main->p_xt->text(), QStringLiteral("三月十五日系统维护"));

    // Rights of the operator row, the home page with its counters, then code 68.
    EXPECT_TRUE(CanAudit && CanViewJournal && CanCorrectCharges && CanCollectRent && CanForceChange
                && CanEditPaidBills);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(DashboardLoaded);
    ASSERT_TRUE(main->HomePage);
    for (const char* name : kHomeButtons)
        EXPECT_TRUE(child<QPushButton>(main->HomePage, name)->isEnabled()) << name;
    EXPECT_EQ(FunctionCode, 68);
    EXPECT_EQ(main->MDIClient->subWindowList().size(), 1);
    // The expected path is the program path with the file name appended directly, so prog.path()
    // ends in a separator.
    EXPECT_EQ(regionFiles, QStringList{prog.path() + "regioncode.dat"});

    // The lookups came from the data server; ip and the phone number are kept.
    EXPECT_EQ(dm->cdsCs->RecordCount(), 1);
    EXPECT_EQ(ContractDueDays, QStringLiteral("20"));
    EXPECT_TRUE(dm->cdsWhtype->Active() && dm->cdsQtsr_type->Active() && dm->cdsHx->Active()
                && dm->cdsAdd->Active() && dm->cdsSflx->Active());
    EXPECT_TRUE(QFile::exists(prog.file("kmz.ini")));
    QFile ini(prog.file("login.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The login rewrites settings but keeps the ip key as it was.
    EXPECT_TRUE(ini.readAll().contains("ip=10.0.0.9"));

    // Both connections stay open until the main window goes.
    EXPECT_TRUE(dm->Socket->Connected());
    EXPECT_TRUE(dm->socket_data->Connected());
    // Destroying the main window closes both connections.
    main.reset();
    EXPECT_FALSE(dm->Socket->Connected());
    EXPECT_FALSE(dm->socket_data->Connected());
}

TEST_F(Login, EveryIniKeyReachesItsSessionValue)
{
    struct Key {
        QString file;
        QString key;
        QString* value;
    };
    std::vector<Key> keys = {
        {"login.ini", "ip", &IpSetting},
        {"login.ini", "server1", &AccountServerAddress},
        {"login.ini", "server2", &AccountServerHost},
        {"login.ini", "server21", &DataServerAddress},
        {"login.ini", "server22", &DataServerHost},
        {"login.ini", "dk", &ServerPort},
        {"login.ini", "zjc", &AccountServerName},
        {"login.ini", "zjc1", &DataServerName},
        {"login.ini", "sf_zj", &SfZj},
        {"login.ini", "w_sd", &NoUtilityCharging},
        {"fields.ini", "db_dk", &MeterComPort},
        {"fields.ini", "yjname1", &DepositName1},
        {"fields.ini", "yjname2", &DepositName2},
        {"fields.ini", "field0", &FeeName0},
        {"fields.ini", "field01", &FeeName01},
        {"fields.ini", "field1", &FeeName1},
        {"fields.ini", "field2", &FeeName2},
        {"fields.ini", "field3", &FeeName3},
        {"fields.ini", "field4", &FeeName4},
        {"fields.ini", "field5", &FeeName5},
        {"fields.ini", "field6", &FeeName6},
        {"fields.ini", "ls", &WaterItemName},
        {"fields.ini", "db", &PowerItemName},
        {"fields.ini", "dx_bm", &SmsCorpId},
        {"fields.ini", "dx_zh", &SmsAccount},
        {"fields.ini", "dx_mm", &SmsPassword},
    };
    // Twenty more keys, sb1 to sb20, map to EquipmentNames[0] to [19].
    for (int i = 0; i < 20; ++i)
        keys.push_back({"fields.ini", QStringLiteral("sb%1").arg(i + 1), &EquipmentNames[size_t(i)]});
    // Every key a value of its own (Chinese where the office writes Chinese).
    for (size_t i = 0; i < keys.size(); ++i) {
        tv::ini::IniFile ini(prog.file(keys[i].file));
        // login.ini keys go under login1 and fields.ini keys under Ffield. Each value is unique,
        // for example "值0-ip" for row 0.
        ASSERT_TRUE(ini.writeString(keys[i].file == QLatin1String("login.ini") ? QStringLiteral("login1")
                                                                                : QStringLiteral("Ffield"),
                                    keys[i].key, QStringLiteral("值%1-%2").arg(i).arg(keys[i].key)));
    }
    // Constructing the data module alone is expected to load every key; no login is started.
    dm = std::make_unique<TDM>(prog.path());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(*keys[i].value, QStringLiteral("值%1-%2").arg(i).arg(keys[i].key)) << keys[i].file.toStdString() << " " << keys[i].key.toStdString();
    EXPECT_EQ(ProgramDir, prog.path());
}

TEST_F(Login, WithoutAddressesTheHostNamesAreUsed)
{
    // The address keys are empty and only the host keys are filled, yet both connections must come
    // up.
    writeLoginIni(QString(), QString(), QStringLiteral("localhost"), QStringLiteral("localhost"));
    start(typeAndLogin(server.phone(), server.password()));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    EXPECT_FALSE(tv::ui::AppLifecycle::endRequested());
    EXPECT_EQ(AccountServerAddress, QString());
    EXPECT_EQ(DataServerHost, QStringLiteral("localhost"));
    EXPECT_TRUE(dm->Socket->Connected());
    EXPECT_TRUE(dm->socket_data->Connected());
    EXPECT_EQ(created, 1);
}

TEST_F(Login, OperatorRightsSwitchButtonsAndAreKept)
{
    // Several rights columns of the system operator row are cleared before login.
    server.sql(QStringLiteral("update baseinfo set isby2=0, isby21=0, isby24=0, isby26=0, isby22=0, isby27=0, "
                              "expand25=0 where flag=9 and code='system'"));
    start(typeAndLogin(server.phone(), server.password()));
    ASSERT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();

    EXPECT_TRUE(main->ToolButton6->isHidden());  // isby2
    EXPECT_FALSE(main->ToolButton2->isHidden()); // isby7
    EXPECT_TRUE(main->ToolButton8->isHidden());  // isby21
    EXPECT_FALSE(main->tob_czy->isHidden());     // isby27 is not read
    EXPECT_FALSE(main->tob_pwd->isHidden());
    EXPECT_TRUE(CanViewJournal);
    EXPECT_FALSE(CanCorrectCharges);
    EXPECT_FALSE(CanAudit);
    EXPECT_FALSE(CanForceChange);
    EXPECT_TRUE(CanCollectRent && CanEditPaidBills);

    ASSERT_TRUE(main->HomePage);
    QWidget* page = main->HomePage;
    EXPECT_FALSE(child<QPushButton>(page, "RzBitBtn15")->isEnabled()); // isby26: both reading buttons
    EXPECT_FALSE(child<QPushButton>(page, "bitPlcb")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(page, "RzBitBtn3")->isEnabled());
    EXPECT_TRUE(child<QLabel>(page, "Label21")->isHidden()); // isby22

    // The shortcuts into those functions are off with their buttons.
    const struct {
        QAction* action;
        bool enabled;
    } actions[] = {{main->act_client_fw, false}, {main->act_client_into, false}, {main->act_sf_cb, false},
                   {main->act_plcb, false},      {main->act_sf, true},           {main->act_cwjz, true}};
    for (const auto& a : actions)
        EXPECT_EQ(a.action->isEnabled(), a.enabled) << a.action->objectName().toStdString();
    EXPECT_FALSE(child<QPushButton>(page, "RzBitBtn8")->isEnabled()); // isby24
    ASSERT_EQ(FunctionCode, 68);
    // Disabled QActions ignore trigger(), so the code stays at 68 and no message appears.
    for (QAction* off : {main->act_client_fw, main->act_client_into, main->act_sf_cb})
        off->trigger();
    EXPECT_EQ(FunctionCode, 68);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
}

// 确定 keeps the phone number as typed, and a quote in it stays inside the filter.
TEST(LoginClauses, TypedPhoneBuildsTheAccountFilters)
{
    const struct {
        const char* phone;
        const char* andClause;
        const char* whereClause;
        const char* aliasClause;
    } cases[] = {
        {" 138 ", " and ztname=' 138 '", " where ztname=' 138 '", " and a.ztname=' 138 '"},
        {"x' or '1'='1", " and ztname='x'' or ''1''=''1'", " where ztname='x'' or ''1''=''1'",
         " and a.ztname='x'' or ''1''=''1'"},
        {"总公司", "", "", ""},
    };
    ResetSession();
    // The form's login handler is called directly, without a server, so only the session values it
    // sets are checked.
    TLoadForm form;
    for (const auto& c : cases) {
        const QString phone = QString::fromUtf8(c.phone);
        form.RzEdit1->setText(phone);
        form.RzEdit2->setText(QStringLiteral("pw"));
        form.btnLoginClick();
        EXPECT_FALSE(LoginCancelled) << c.phone;
        EXPECT_EQ(ZtName, phone);
        EXPECT_EQ(LoginPhone, phone);
        EXPECT_EQ(ZtAndClause, QString::fromUtf8(c.andClause));
        EXPECT_EQ(ZtWhereClause, QString::fromUtf8(c.whereClause));
        EXPECT_EQ(ZtAliasClause, QString::fromUtf8(c.aliasClause));
    }
    // The globals are cleared again so the next test does not inherit the last case.
    ResetSession();
}

TEST_F(Login, HeadOfficeSeesEveryAccount)
{
    const QString head = QStringLiteral("总公司");
    server.createAccount(head, QStringLiteral("hq-pass"), true);
    start(typeAndLogin(head, QStringLiteral("hq-pass")));
    ASSERT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(ZtName, head); // not replaced by the parameter row's account
    EXPECT_TRUE(ZtAndClause.isEmpty() && ZtWhereClause.isEmpty() && ZtAliasClause.isEmpty());
    // The head office's own parameter row, made at its first login (not the
    // first account's row there is).
    EXPECT_EQ(CompanyName, head);
    EXPECT_EQ(main->PanelText(3), QStringLiteral("登录帐套：总公司"));
    // There are two rows: the fixture account's, and the one made for the head office at this
    // login.
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cs")), QStringLiteral("2"));
}

TEST_F(Login, ExitClosesTheHomePageBeforeTheMainWindow)
{
    start(typeAndLogin(server.phone(), server.password()));
    ASSERT_TRUE(main->HomePage);
    // The guarded pointer becomes null if the page is deleted.
    QPointer<QWidget> page = main->HomePage;
    QStringList order;
    struct Spy : QObject {
        QStringList* order;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Close)
                *order << o->objectName();
            return false;
        }
    } spy;
    spy.order = &order;
    main->MDIClient->subWindowList().first()->setObjectName(QStringLiteral("homeWindow"));
    main->MDIClient->subWindowList().first()->installEventFilter(&spy);
    main->installEventFilter(&spy);
    main->ToolButton14->click();
    // The home page's sub-window closes before the main window.
    EXPECT_EQ(order, (QStringList{"homeWindow", "frmMain"}));
    EXPECT_FALSE(main->isVisible());
}

TEST_F(BareLogin, WrongPasswordKeepsTheDialogAndReadsNothingOfTheAccount)
{
    bool stayed = false;
    QString rowsAfterRefusal;
    start([&](QDialog* d) {
        // The password has the focus; Tab goes on to 确定.
        EXPECT_EQ(d->focusWidget(), child<QLineEdit>(d, "RzEdit2"));
        EXPECT_EQ(child<QLineEdit>(d, "RzEdit2")->nextInFocusChain(), child<QPushButton>(d, "btnLogin"));
        typeAndLogin(server.phone(), QStringLiteral("wrong"))(d);
        stayed = d->isVisible();
        // The row count is read while the dialog is still open, so it reflects only the refused
        // attempt.
        rowsAfterRefusal = csRows(server.phone());
        EXPECT_EQ(dialogs.texts(), QStringList{"手机号或密码错误！"});
        EXPECT_EQ(created, 0);
        typeAndLogin(server.phone(), QStringLiteral("wrong again"))(d);
        EXPECT_TRUE(d->isVisible());
        typeAndLogin(server.phone(), server.password())(d);
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(rowsAfterRefusal, QStringLiteral("0"));
    // Each refused attempt shows the same message once.
    EXPECT_EQ(dialogs.texts(), (QStringList{"手机号或密码错误！", "手机号或密码错误！"}));

    // First login of a new account: the default parameter row, no operator row.
    EXPECT_EQ(csRows(server.phone()), QStringLiteral("1"));
    // These are the default parameter values written for an account on its first login.
    EXPECT_EQ(SettleAdvanceDays, QStringLiteral("-5"));
    EXPECT_EQ(ContractDueDays, QStringLiteral("20"));
    EXPECT_EQ(DefaultSettleDay, QStringLiteral("0"));
    EXPECT_EQ(YearIdleAlarmPct, QStringLiteral("4"));
    EXPECT_EQ(MonthIdleAlarmPct, QStringLiteral("2"));
    EXPECT_EQ(NotOpenedAlarmPct, QStringLiteral("5"));
    EXPECT_EQ(CompanyName, server.phone());
    EXPECT_FALSE(IsCb);
    // With no operator row, the rights stay off.
    EXPECT_FALSE(CanAudit || CanViewJournal || CanCollectRent);
    EXPECT_EQ(FunctionCode, 68);
    EXPECT_FALSE(tv::ui::AppLifecycle::endRequested());
}

TEST_F(BareLogin, CancelledOrEmptyLoginEndsTheClientWithoutTouchingTheAccount)
{
    struct Case {
        const char* name;
        tvtest::ModalForms::Handler handler;
        QStringList messages;
    } cases[] = {
        {"取消", [](QDialog* d) { child<QPushButton>(d, "btnClose")->click(); }, {}},
        {"Esc", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, {}},
        {"blank phone", typeAndLogin(QStringLiteral("   "), QStringLiteral("x")), {"请输入手机号！"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets the session, the lifecycle flag and the captured texts, and rebuilds
        // both objects through start(), so no case sees another's state.
        ResetSession();
        tv::ui::AppLifecycle::reset();
        dialogs.clear();
        main.reset();
        dm.reset();
        start(c.handler);
        EXPECT_EQ(dialogs.texts(), c.messages);
        EXPECT_TRUE(LoginCancelled);
        EXPECT_TRUE(tv::ui::AppLifecycle::endRequested());
        EXPECT_EQ(created, 0);
        EXPECT_TRUE(regionFiles.isEmpty());
        EXPECT_FALSE(main->HomePage);
        // No case ever connects the data socket.
        EXPECT_FALSE(dm->socket_data->Connected());
    }
    EXPECT_EQ(csRows(server.phone()), QStringLiteral("0"));
}

TEST_F(BareLogin, UnreachableServersEndTheClient)
{
    // Nothing listens on 127.0.0.2.
    struct Case {
        const char* account;
        const char* data;
        QStringList messages;
        bool cancelled;
    } cases[] = {
        {"127.0.0.1", "127.0.0.2", {"数据库网络不通，请检查网络！", "连接不上数据库！"}, false},
        {"127.0.0.2", "127.0.0.1", {"网络不通，请检查网络！"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        ResetSession();
        tv::ui::AppLifecycle::reset();
        dialogs.clear();
        main.reset();
        dm.reset();
        writeLoginIni(QString::fromLatin1(c.account), QString::fromLatin1(c.data));
        start(typeAndLogin(server.phone(), server.password()));
        EXPECT_EQ(dialogs.texts(), c.messages);
        EXPECT_EQ(dialogs.last().caption, QStringLiteral("提示信息"));
        EXPECT_EQ(LoginCancelled, c.cancelled);
        EXPECT_TRUE(tv::ui::AppLifecycle::endRequested());
        EXPECT_EQ(created, 0);
        EXPECT_TRUE(regionFiles.isEmpty());
        EXPECT_EQ(FunctionCode, 0);
    }
    // No attempt wrote a parameter row.
    EXPECT_EQ(csRows(server.phone()), QStringLiteral("0"));
}

// A settings file the login cannot read (here a folder stands in its place,
// which stops reading also for root) is named with the reason at start-up,
// and the client ends instead of running on empty values.
TEST_F(Login, ASettingsFileThatCannotBeReadIsNamedAndEndsTheClient)
{
    // Each file is replaced by a folder in turn. Its content is saved first and written back at
    // the end, so the next pass starts from readable files.
    for (const char* file : {"fields.ini", "login.ini"}) {
        SCOPED_TRACE(file);
        ResetSession();
        tv::ui::AppLifecycle::reset();
        dialogs.clear();
        main.reset();
        dm.reset();
        writeLoginIni(server.host(), server.host());
        const QString path = prog.file(QString::fromLatin1(file));
        QByteArray content;
        // A missing file leaves content empty, and it is written back as an empty file.
        if (QFile f(path); f.open(QIODevice::ReadOnly))
            content = f.readAll();
        QFile::remove(path);
        ASSERT_TRUE(QDir().mkdir(path));
        dm = std::make_unique<TDM>(prog.path());
        main = std::make_unique<TfrmMain>();
        QSignalSpy finished(main.get(), &TfrmMain::loginFinished);
        main->show();
        ASSERT_TRUE(finished.wait(30000));
        // The message joins the fixed text, the path in native separators and the reason.
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("无法读取设置文件") + QDir::toNativeSeparators(path)
                                               + QStringLiteral("：这是一个文件夹，不是文件。本系统将退出！")});
        EXPECT_TRUE(tv::ui::AppLifecycle::endRequested());
        EXPECT_EQ(created, 0);
        EXPECT_FALSE(dm->socket_data->Connected());
        ASSERT_TRUE(QDir().rmdir(path));
        prog.write(QString::fromLatin1(file), content);
    }
}

TEST_F(Login, MissingAccountDatabaseEndsTheClient)
{
    // A data server on another address that does not hold the account.
    QTemporaryDir other;
    QProcess data;
    data.setProcessChannelMode(QProcess::MergedChannels);
    data.start(AppServerFixture::program(),
               {"--data-dir", other.path(), "--listen", QStringLiteral("127.0.0.2:%1").arg(server.port()), "--modules",
                "data"});
    ASSERT_TRUE(data.waitForStarted());
    // It waits up to ten seconds for "listening" in the merged output, or for the process to stop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return data.readAll().contains("listening") || data.state() != QProcess::Running; },
                                10000));
    // A process that stopped instead of listening fails here rather than later in the login.
    ASSERT_EQ(data.state(), QProcess::Running);
    writeLoginIni(server.host(), QStringLiteral("127.0.0.2"));

    start(typeAndLogin(server.phone(), server.password()));
    EXPECT_EQ(dialogs.texts(), QStringList{"数据库不存在，请联系供应商！"});
    EXPECT_TRUE(tv::ui::AppLifecycle::endRequested());
    EXPECT_EQ(created, 0);
    EXPECT_FALSE(dm->cdsCs->Active()); // nothing was read or written for the account
    QFile ini(prog.file("login.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The ip key is still in login.ini after the failed login.
    EXPECT_TRUE(ini.readAll().contains("ip=10.0.0.9"));
    data.terminate();
    data.waitForFinished();
}

TEST_F(Login, OtherVersionStartsTheUpdaterAndEnds)
{
    // The fixture reports a different version, so the login stops before the notice or region
    // codes are read.
    server.setVersion(QStringLiteral("V2017.01"));
    server.setNotice(server.phone(), QStringLiteral("不应显示"));
    // An updater file is written into the program folder so that there is something to start.
    prog.write(QStringLiteral("relayup"), "#!/bin/sh\n");
    start(typeAndLogin(server.phone(), server.password()));

    EXPECT_EQ(dialogs.texts(), QStringList{"已发布新版本，请进行产品免费升级！"});
    ASSERT_EQ(desktop.started.size(), 1);
    EXPECT_EQ(desktop.started[0].program, prog.path() + "relayup");
    // The updater is started from the program folder with no arguments.
    EXPECT_TRUE(desktop.started[0].args.isEmpty());
    EXPECT_TRUE(tv::ui::AppLifecycle::endRequested());
    EXPECT_EQ(main->p_xt->text(), QStringLiteral("系统通知："));
    EXPECT_TRUE(regionFiles.isEmpty());
}

TEST_F(Login, MissingUpdaterIsNamedBeforeTheClientEnds)
{
    server.setVersion(QStringLiteral("V2099.01"));
    start(typeAndLogin(server.phone(), server.password()));
    ASSERT_EQ(dialogs.count(), 2);
    EXPECT_EQ(dialogs.texts()[0], QStringLiteral("已发布新版本，请进行产品免费升级！"));
    EXPECT_TRUE(dialogs.texts()[1].contains(prog.path() + "relayup")) << dialogs.texts()[1].toStdString();
    // Without the updater file nothing is started; the second message names the missing path
    // instead.
    EXPECT_TRUE(desktop.started.isEmpty());
    EXPECT_TRUE(tv::ui::AppLifecycle::endRequested());
}

} // namespace

// The basic settings: INI files, the account's cs row, the end of the client.
#include "tests/support/ConnectedClient.h"
#include "tests/support/TwoOperators.h"

#include "core/FormRegistry.h"
#include "core/SettingsForms.h"
#include "core/uSystem2.h"
#include "core/UnitOfWork.h"

#include "classlib/csAllClass.h"
#include "platform/widgets/DataControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <functional>

namespace {

using tvtest::child;

const QString kDiscard = QStringLiteral("数据已修改，是否放弃修改？");

class BasicSettings : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        tv::core::ClearFormRegistry();
        tv::core::RegisterSettingsForms();
        PrevFunctionCode = 7;
        FunctionCode = 5;
    }
    void TearDown() override
    {
        tv::core::ClearFormRegistry();
        ConnectedClient::TearDown();
    }

    // Opens the dialog as the dispatcher does; the handler acts in it.
    void open(tvtest::ModalForms::Handler handler)
    {
        const auto before = forms.shown().size();
        forms.expect(std::move(handler));
        GetAllClass()->FormBasePart->ShowFormModal(tv::core::FunctionForm(5));
        ASSERT_EQ(forms.shown().size(), before + 1);
    }

    static void type(QLineEdit* e, const QString& text)
    {
        // As typed: the validator applies and the edit reports a user change.
        e->selectAll();
        e->insert(QString());
        for (const QChar c : text)
            e->insert(QString(c));
    }

    QString fieldsIni(const QString& key) const
    {
        return GetAllClass()->FilePart->ReadIniString(prog.path() + "fields.ini", "Ffield", key);
    }
    QString csValue(const QString& column) const
    {
        return server.value(QStringLiteral("select %1 from cs where ztname='%2'").arg(column, server.phone()));
    }
};

TEST_F(BasicSettings, FillsFromTheIniFilesAndSavesEverythingThenEndsTheClient)
{
    ASSERT_TRUE(GetAllClass()->FilePart->WriteIniString(prog.path() + "login.ini", "login1", "w_sd", "1"));
    open([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("基本设置"));
        EXPECT_EQ(child<QTabWidget>(d, "PageControl1")->currentIndex(), 0);
        EXPECT_EQ(child<QLineEdit>(d, "Edit5")->text(), QStringLiteral("物业费"));
        EXPECT_EQ(child<QLineEdit>(d, "edt_yj2")->text(), QStringLiteral("其他押金"));
        EXPECT_TRUE(child<QCheckBox>(d, "CheckBox1")->isChecked());
        EXPECT_EQ(child<QLineEdit>(d, "RzDBEdit8")->text(), QStringLiteral("20"));
        EXPECT_EQ(child<QLineEdit>(d, "edtdx_mm")->echoMode(), QLineEdit::Password);

        type(child<QLineEdit>(d, "Edit5"), QStringLiteral("  停车 "));
        type(child<QLineEdit>(d, "Edit12"), QString());
        type(child<QLineEdit>(d, "edtdx_mm"), QStringLiteral("gw'secret"));
        child<QComboBox>(d, "cmb_dk")->setEditText(QStringLiteral("  /dev/ttyUSB0 "));
        child<QCheckBox>(d, "CheckBox1")->setChecked(false);
        type(child<QLineEdit>(d, "RzDBEdit7"), QStringLiteral("3"));
        type(child<QLineEdit>(d, "RzDBEdit8"), QString()); // an emptied number is saved as 0
        type(child<QLineEdit>(d, "RzDBEdit3"), QStringLiteral("7.5"));
        child<QDoubleSpinBox>(d, "RzSpinEdit3")->setValue(15);
        child<QPushButton>(d, "btnOk")->click();
    });

    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("系统设置成功,请重新启动本系统!")});
    EXPECT_EQ(dialogs.last().caption, QStringLiteral("提示信息"));
    EXPECT_TRUE(tv::ui::AppLifecycle::endRequested());
    EXPECT_EQ(FunctionCode, 7);

    EXPECT_EQ(fieldsIni("field0"), QStringLiteral("停车"));
    EXPECT_EQ(fieldsIni("field6"), QString());
    EXPECT_EQ(fieldsIni("field01"), QStringLiteral("卫生费"));
    EXPECT_EQ(fieldsIni("dx_mm"), QStringLiteral("gw'secret"));
    EXPECT_EQ(fieldsIni("db_dk"), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(fieldsIni("sb1"), QStringLiteral("空调")); // keys the dialog does not edit stay
    EXPECT_EQ(GetAllClass()->FilePart->ReadIniString(prog.path() + "login.ini", "login1", "w_sd"), QStringLiteral("0"));

    EXPECT_EQ(csValue("mrjz"), QStringLiteral("15"));
    EXPECT_EQ(csValue("rs"), QStringLiteral("3"));
    EXPECT_EQ(csValue("mq"), QStringLiteral("0"));
    EXPECT_EQ(csValue("rs3").toDouble(), 7.5);
    EXPECT_EQ(csValue("clientflag"), QStringLiteral("6666666666"));
}

// The program folder's users are one office: a save keeps the mode the
// settings file has (another operator's login must still read it), and a
// new file is made readable by owner and group only (it holds the SMS
// gateway password).
TEST_F(BasicSettings, ASaveKeepsTheSettingsFilesModeAndANewFileIsForOwnerAndGroup)
{
    using P = QFileDevice;
    const QString fields = prog.file("fields.ini");
    const P::Permissions shared = P::ReadOwner | P::WriteOwner | P::ReadGroup | P::WriteGroup | P::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(fields, shared));
    tv::core::WorkstationSettings s = tv::core::ReadWorkstationSettings(prog.path());
    s.fields[0] = QStringLiteral("停车");
    ASSERT_TRUE(tv::core::WriteWorkstationSettings(prog.path(), s));
    EXPECT_EQ(QFile::permissions(fields) & ~(P::ReadUser | P::WriteUser | P::ExeUser), shared);
    EXPECT_EQ(fieldsIni("field0"), QStringLiteral("停车"));

    ASSERT_TRUE(QFile::remove(fields));
    ASSERT_TRUE(tv::core::WriteWorkstationSettings(prog.path(), s));
    EXPECT_EQ(QFile::permissions(fields) & ~(P::ReadUser | P::WriteUser | P::ExeUser),
              P::ReadOwner | P::WriteOwner | P::ReadGroup);
}

// Clicking 确定 leaves the field first; the operator is told once, not twice.
TEST_F(BasicSettings, ABadNumberLeftByClickingOkIsReportedOnce)
{
    open([&](QDialog* d) {
        d->activateWindow();
        QApplication::setActiveWindow(d);
        auto* tabs = child<QTabWidget>(d, "PageControl1");
        auto* edit = child<QLineEdit>(d, "edt_nxz");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(edit))
                tabs->setCurrentIndex(i);
        edit->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(edit->hasFocus());
        edit->selectAll();
        type(edit, QStringLiteral("abc"));
        QTest::mouseClick(child<QPushButton>(d, "btnOk"), Qt::LeftButton);
        // Told once on leaving the field; 确定 then saves nothing and goes back to it.
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(edit->hasFocus());
        d->reject();
    });
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("输入不正确，请输入数值型！")});
    EXPECT_FALSE(tv::ui::AppLifecycle::endRequested());
}

TEST_F(BasicSettings, ANumberThatIsNoNumberIsRefusedBeforeAnythingIsSaved)
{
    const QByteArray iniBefore = [&] {
        QFile f(prog.file("fields.ini"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    open([&](QDialog* d) {
        type(child<QLineEdit>(d, "Edit5"), QStringLiteral("改了"));
        type(child<QLineEdit>(d, "RzDBEdit7"), QStringLiteral("9"));
        child<QLineEdit>(d, "edt_nxz")->setText(QStringLiteral("abc"));
        child<QPushButton>(d, "btnOk")->click();
        EXPECT_TRUE(d->isVisible());
        dialogs.yes();
        d->reject();
    });

    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("输入不正确，请输入数值型！"), kDiscard}));
    EXPECT_FALSE(tv::ui::AppLifecycle::endRequested());
    QFile f(prog.file("fields.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), iniBefore);
    EXPECT_EQ(csValue("rs"), QStringLiteral("-5"));
    // Closed without 确定: the typed number is dropped from the shared row.
    EXPECT_EQ(dm->cdsCs->FieldByName("rs").AsString(), QStringLiteral("-5"));
    EXPECT_EQ(dm->cdsCs->State(), tv::data::DataSetState::Browse);
    EXPECT_EQ(FunctionCode, 7);
}

TEST_F(BasicSettings, AFailedIniWriteIsReportedAndNothingClaimsSuccess)
{
    // login.ini cannot be written: it is a folder now.
    ASSERT_TRUE(QFile::remove(prog.file("login.ini")));
    ASSERT_TRUE(QDir().mkdir(prog.file("login.ini")));
    open([&](QDialog* d) {
        type(child<QLineEdit>(d, "RzDBEdit7"), QStringLiteral("2"));
        child<QPushButton>(d, "btnOk")->click();
        EXPECT_TRUE(d->isVisible());
        dialogs.yes();
        d->reject();
    });

    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("写InI文件错误，请查看输入信息是否正确！"), kDiscard}));
    EXPECT_FALSE(tv::ui::AppLifecycle::endRequested());
    EXPECT_EQ(csValue("rs"), QStringLiteral("-5"));
}

TEST_F(BasicSettings, AnApplyTheServerRefusesClaimsNoSuccess)
{
    open([&](QDialog* d) {
        type(child<QLineEdit>(d, "RzDBEdit7"), QStringLiteral("4"));
        type(child<QLineEdit>(d, "Edit5"), QStringLiteral("车位"));
        // Another workstation removed the account's row meanwhile.
        server.sql(QStringLiteral("delete from cs where ztname='%1'").arg(server.phone()));
        child<QPushButton>(d, "btnOk")->click();
        EXPECT_TRUE(d->isVisible());
        dialogs.yes();
        d->reject();
    });

    EXPECT_FALSE(dialogs.contains(QStringLiteral("系统设置成功,请重新启动本系统!")));
    ASSERT_EQ(dialogs.count(), 2); // the server's reason, then closing asks
    EXPECT_NE(dialogs.messages()[0].text, QStringLiteral("输入不正确，请输入数值型！"));
    EXPECT_EQ(dialogs.last().text, kDiscard);
    EXPECT_FALSE(tv::ui::AppLifecycle::endRequested());
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cs")), QStringLiteral("0"));
    EXPECT_EQ(fieldsIni("field0"), QStringLiteral("车位")); // the INI files were written before the apply
}

// A save that fails (the server refuses the apply, or a settings file cannot
// be written) leaves the numbers as typed and nothing posted: 确定 can be
// pressed again, and closing asks and then leaves the shared cs row as the
// server has it, with nothing in its log for a later save.
TEST_F(BasicSettings, AFailedSaveStaysAsTypedAndClosingLeavesTheSharedRowClean)
{
    const struct {
        const char* name;
        std::function<void()> fail;
        std::function<void()> mend;
        const char* reason;
        const char* typed;
    } cases[] = {
        {"apply refused",
         [&] {
             server.sql(QStringLiteral("create trigger fw_data_xzl_my.refuse_cs before update on cs "
                                       "begin select raise(abort, '服务器拒绝保存'); end"),
                        true);
         },
         [&] { server.sql(QStringLiteral("drop trigger fw_data_xzl_my.refuse_cs"), true); }, "服务器拒绝保存", "4"},
        {"settings file not written",
         [&] {
             ASSERT_TRUE(QFile::remove(prog.file("login.ini")));
             ASSERT_TRUE(QDir().mkdir(prog.file("login.ini")));
         },
         [&] {
             ASSERT_TRUE(QDir().rmdir(prog.file("login.ini")));
             QFile f(prog.file("login.ini"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         "写InI文件错误", "6"},
    };
    tv::data::ClientDataSet* cs = dm->cdsCs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString was = csValue("rs");
        const QString typed = QString::fromLatin1(c.typed);
        c.fail();
        dialogs.clear();
        // Refused twice, then closed with 否 and 是.
        open([&](QDialog* d) {
            type(child<QLineEdit>(d, "RzDBEdit7"), typed);
            for (int attempt = 0; attempt < 2; ++attempt) {
                child<QPushButton>(d, "btnOk")->click();
                EXPECT_TRUE(d->isVisible());
                EXPECT_TRUE(dialogs.last().text.contains(QString::fromUtf8(c.reason))) << dialogs.last().text.toStdString();
                EXPECT_EQ(cs->State(), tv::data::DataSetState::Edit);
                EXPECT_EQ(cs->ChangeCount(), 0);
                EXPECT_EQ(cs->FieldByName("rs").AsString(), typed);
                EXPECT_EQ(child<QLineEdit>(d, "RzDBEdit7")->text(), typed);
            }
            dialogs.no();
            d->reject();
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(dialogs.last().text, kDiscard);
            dialogs.yes();
            d->reject();
            EXPECT_FALSE(d->isVisible());
        });
        EXPECT_FALSE(tv::ui::AppLifecycle::endRequested());
        EXPECT_EQ(cs->State(), tv::data::DataSetState::Browse);
        EXPECT_EQ(cs->ChangeCount(), 0);
        EXPECT_EQ(cs->FieldByName("rs").AsString(), was);
        EXPECT_EQ(csValue("rs"), was);

        // Mended, 确定 again saves what is typed.
        dialogs.clear();
        open([&](QDialog* d) {
            type(child<QLineEdit>(d, "RzDBEdit7"), typed);
            child<QPushButton>(d, "btnOk")->click();
            EXPECT_TRUE(d->isVisible());
            c.mend();
            child<QPushButton>(d, "btnOk")->click();
        });
        EXPECT_EQ(dialogs.last().text, QStringLiteral("系统设置成功,请重新启动本系统!"));
        EXPECT_EQ(csValue("rs"), typed);
        EXPECT_EQ(cs->ChangeCount(), 0);
        tv::ui::AppLifecycle::reset();
    }
}

// Closing asks whenever something was typed, a name or the port as well as a number.
TEST_F(BasicSettings, ClosingAsksOnlyWhenSomethingWasTyped)
{
    const struct {
        const char* name;
        std::function<void(QDialog*)> typeSomething;
        bool asks;
    } cases[] = {
        {"nothing", [](QDialog*) {}, false},
        {"a fee name", [](QDialog* d) { type(child<QLineEdit>(d, "Edit7"), QStringLiteral("车位")); }, true},
        {"the port", [](QDialog* d) { child<QComboBox>(d, "cmb_dk")->setEditText(QStringLiteral("COM5")); }, true},
        {"a number", [](QDialog* d) { type(child<QLineEdit>(d, "RzDBEdit3"), QStringLiteral("8")); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        open([&](QDialog* d) {
            c.typeSomething(d);
            if (c.asks)
                dialogs.no();
            d->reject();
            EXPECT_EQ(d->isVisible(), c.asks);
            if (d->isVisible())
                d->reject(); // 是, the default
        });
        EXPECT_EQ(dialogs.texts(), (c.asks ? QStringList{kDiscard, kDiscard} : QStringList{}));
        EXPECT_EQ(dm->cdsCs->State(), tv::data::DataSetState::Browse);
        EXPECT_EQ(dm->cdsCs->FieldByName("rs3").AsString(), csValue("rs3"));
    }
}

// The account parameters as the login reads them from the cs row.
TEST_F(BasicSettings, AccountParametersFallBackOnlyWhereTheRowIsEmpty)
{
    const struct {
        const char* set;
        const char* settle;   // rs
        const char* due;      // mq
        const char* yearIdle; // ls
        const char* monthIdle;
        const char* notOpened;
    } cases[] = {
        {"rs=0, mq=0, ls=null, ls3=null, rs3=null", "0", "60", "4", "2", "5"},
        {"rs=null, mq=null, ls=7, ls3=3, rs3=9", "0", "60", "7", "3", "9"},
        {"rs=-5, mq=20, ls=0, ls3=0, rs3=0", "-5", "20", "0", "0", "0"},
        {"rs=3, mq=45, ls=null, ls3=null, rs3=null", "3", "45", "4", "2", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        server.sql(QStringLiteral("update cs set %1 where ztname='%2'").arg(QLatin1String(c.set), server.phone()));
        LoadSessionLookups();
        EXPECT_EQ(SettleAdvanceDays, QLatin1String(c.settle));
        EXPECT_EQ(ContractDueDays, QLatin1String(c.due));
        EXPECT_EQ(YearIdleAlarmPct, QLatin1String(c.yearIdle));
        EXPECT_EQ(MonthIdleAlarmPct, QLatin1String(c.monthIdle));
        EXPECT_EQ(NotOpenedAlarmPct, QLatin1String(c.notOpened));
        EXPECT_EQ(ZtName, server.phone());
    }
}

// The tenant types (kind 115) are loaded at login with the other look-up lists.
TEST_F(BasicSettings, TheTenantTypesAreLoadedAtLogin)
{
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(8801,115,'学生','%1'),"
                              "(8802,115,'other account','other'),(8803,114,'not a tenant type','%1')")
                   .arg(server.phone()));
    LoadSessionLookups();
    tv::data::ClientDataSet* types = DM->cdszh_type;
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->objectName(), QStringLiteral("cdszh_type"));
    EXPECT_EQ(types->ProviderName(), QStringLiteral("dszh_type"));
    ASSERT_EQ(types->RecordCount(), 1);
    EXPECT_EQ(types->FieldByName(QStringLiteral("code")).AsString(), QStringLiteral("学生"));
}

// A new account, made by the server or by the first login, starts with the
// alarm rates the basic settings show, not with empty ones.
TEST_F(BasicSettings, ANewAccountStartsWithTheDefaultAlarmRates)
{
    const QString row = QStringLiteral("select ls,ls3,rs3 from cs where ztname='%1'").arg(server.phone());
    EXPECT_EQ(server.rows(row), (QList<QStringList>{{"4", "2", "5"}}));
    server.sql(QStringLiteral("delete from cs where ztname='%1'").arg(server.phone()));
    LoadSessionLookups();
    EXPECT_EQ(server.rows(row), (QList<QStringList>{{"4", "2", "5"}}));
    EXPECT_EQ(DM->cdsCs->FieldByName(QStringLiteral("ls3")).AsString(), QStringLiteral("2"));
    EXPECT_EQ(DM->cdsCs->FieldByName(QStringLiteral("rs3")).AsString(), QStringLiteral("5"));
}

// The head office sees every account's rows, but its settings are its own
// row: it shows and saves 总公司's rates, never the first account's.
TEST_F(BasicSettings, TheHeadOfficeShowsAndSavesItsOwnRow)
{
    server.sql(QStringLiteral("update cs set mq=20,ls=7 where ztname='%1'").arg(server.phone()));
    server.sql(QStringLiteral("insert into cs(comp,ztname,mrjz,rs,mq,ls,ls3,rs3) values('总公司','总公司',0,0,33,9,2,5)"));
    const QString rows = QStringLiteral("select ztname,mq,ls from cs order by ztname");
    const auto before = server.rows(rows);
    SetAccountName(HeadOfficeName);
    LoadSessionLookups();
    EXPECT_EQ(YearIdleAlarmPct, QStringLiteral("9"));
    EXPECT_EQ(ContractDueDays, QStringLiteral("33"));
    open([&](QDialog* d) {
        EXPECT_EQ(child<QLineEdit>(d, "RzDBEdit8")->text(), QStringLiteral("33"));
        type(child<QLineEdit>(d, "RzDBEdit8"), QStringLiteral("44"));
        child<QPushButton>(d, "btnOk")->click();
    });
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("系统设置成功,请重新启动本系统!")});
    auto after = before;
    for (QStringList& r : after)
        if (r[0] == HeadOfficeName)
            r[1] = QStringLiteral("44");
    EXPECT_EQ(server.rows(rows), after);
}

TEST_F(BasicSettings, NameEditsHoldEightGbkBytes)
{
    open([&](QDialog* d) {
        QTest::keyClick(child<QLineEdit>(d, "RzDBEdit7"), Qt::Key_Return); // moves on, saves nothing
        auto* e = child<QLineEdit>(d, "edt_yj1");
        type(e, QStringLiteral("房屋押金多"));
        EXPECT_EQ(e->text(), QStringLiteral("房屋押金"));
        type(e, QStringLiteral("abcdefghij"));
        EXPECT_EQ(e->text(), QStringLiteral("abcdefgh"));
        dialogs.yes();
        d->reject();
    });
    EXPECT_EQ(dialogs.texts(), QStringList{kDiscard}); // no box but closing's question
    EXPECT_FALSE(tv::ui::AppLifecycle::endRequested());
}

// Desk B saved the account's settings after desk A logged in: A's 确定 is
// refused once, the dialog reads the row again keeping what A typed, and the
// next 确定 saves A's numbers over B's row without undoing B's others.
class BasicSettingsTwoDesks : public TwoOperators {
protected:
    void SetUp() override
    {
        TwoOperators::SetUp();
        if (HasFatalFailure())
            return;
        tv::core::ClearFormRegistry();
        tv::core::RegisterSettingsForms();
        PrevFunctionCode = 7;
        FunctionCode = 5;
    }
    void TearDown() override
    {
        tv::core::ClearFormRegistry();
        TwoOperators::TearDown();
    }
    QString csValue(const QString& column) const
    {
        return server.value(QStringLiteral("select %1 from cs where ztname='%2'").arg(column, server.phone()));
    }
    // Desk B saves the settings (mq 45) while desk A's dialog is open.
    void bSavesTheSettings()
    {
        asB([&] {
            tv::data::ClientDataSet* cs = DM->cdsCs;
            cs->Edit();
            cs->FieldByName(QStringLiteral("mq")).setAsString(QStringLiteral("45"));
            cs->Post();
            cs->ApplyUpdates(-1);
        });
    }
};

TEST_F(BasicSettingsTwoDesks, AfterAnotherDesksSaveOkSavesOnTheSecondPress)
{
    forms.expect([&](QDialog* d) {
        auto* rs = child<QLineEdit>(d, "RzDBEdit7");
        rs->selectAll();
        rs->insert(QStringLiteral("4"));
        bSavesTheSettings();
        child<QPushButton>(d, "btnOk")->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(dialogs.last().text.endsWith(tv::core::StaleDataRefusal())) << dialogs.last().text.toStdString();
        EXPECT_EQ(rs->text(), QStringLiteral("4"));                                     // kept as typed
        EXPECT_EQ(child<QLineEdit>(d, "RzDBEdit8")->text(), QStringLiteral("45"));      // B's value now shown
        child<QPushButton>(d, "btnOk")->click();
        EXPECT_EQ(dialogs.last().text, QStringLiteral("系统设置成功,请重新启动本系统!"));
    });
    GetAllClass()->FormBasePart->ShowFormModal(tv::core::FunctionForm(5));
    EXPECT_EQ(csValue("rs"), QStringLiteral("4"));
    EXPECT_EQ(csValue("mq"), QStringLiteral("45"));
    EXPECT_TRUE(tv::ui::AppLifecycle::endRequested());
    tv::ui::AppLifecycle::reset();
}

// The refused 确定 reads the row again; when that read fails (the connection
// lost just then) the dialog keeps what was typed, and after the reconnect
// 确定 saves it.
TEST_F(BasicSettingsTwoDesks, AFailedReReadKeepsWhatWasTyped)
{
    forms.expect([&](QDialog* d) {
        auto* rs = child<QLineEdit>(d, "RzDBEdit7");
        rs->selectAll();
        rs->insert(QStringLiteral("4"));
        bSavesTheSettings();
        // The connection goes the moment the refused row is put back, before the read.
        tv::data::ClientDataSet* cs = DM->cdsCs;
        auto* once = new QObject(d);
        QObject::connect(cs, &tv::data::ClientDataSet::dataReset, once, [cs, once] {
            if (cs->ChangeCount() != 0 || cs->State() != tv::data::DataSetState::Browse)
                return;
            delete once;
            DM->socket_data->Close();
        });
        child<QPushButton>(d, "btnOk")->click();
        ASSERT_FALSE(DM->socket_data->Connected());
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(rs->text(), QStringLiteral("4"));   // kept as typed
        EXPECT_EQ(cs->FieldByName(QStringLiteral("rs")).AsString(), QStringLiteral("4"));
        DM->socket_data->Open();
        child<QPushButton>(d, "btnOk")->click();   // refused again (B's row), read again, kept
        EXPECT_EQ(rs->text(), QStringLiteral("4"));
        child<QPushButton>(d, "btnOk")->click();
        EXPECT_EQ(dialogs.last().text, QStringLiteral("系统设置成功,请重新启动本系统!"));
    });
    GetAllClass()->FormBasePart->ShowFormModal(tv::core::FunctionForm(5));
    EXPECT_EQ(csValue("rs"), QStringLiteral("4"));
    EXPECT_EQ(csValue("mq"), QStringLiteral("45"));
    tv::ui::AppLifecycle::reset();
}

} // namespace

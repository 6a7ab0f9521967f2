// The shared services against the application-server stand-in: saving with the
// log row, the audit lock, the base-data controller, document numbers, the
// query catalogue's texts, quick-search lists and the shared blacklist.
#include "core/DataModule.h"
#include "core/DataModule_Blacklist.h"
#include "core/DataModule_Checks.h"
#include "core/DataModule_DocNo.h"
#include "core/DataModule_Records.h"
#include "core/DataModule_Search.h"
#include "core/DataModule_Sql.h"
#include "core/Session.h"
#include "core/ctr_baseinfo.h"

#include "platform/data/ClientDataSet.h"
#include "tests/support/AppServerFixture.h"
#include "tests/support/Environment.h"
#include "tests/support/ScriptedDialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <memory>

namespace {

using tv::data::ClientDataSet;
using tv::data::DataSetError;
using tv::data::DataSetState;

class Services : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new tvtest::AppServerFixture;
        prog = new tvtest::ProgramFolder;
        prog->write(QStringLiteral("login.ini"),
                    QStringLiteral("[login1]\nserver1=%1\nserver21=%1\ndk=%2\nzjc=zjc\nzjc1=zjc1\n")
                        .arg(server->host())
                        .arg(server->port())
                        .toUtf8());
        dm = new TDM(prog->path());
        dm->socket_data->setAddress(server->host());
        dm->socket_data->setPort(server->port());
        dm->socket_data->setServerName(QStringLiteral("zjc1"));
        dm->socket_data->setCredentials(server->phone(), server->password());
        dm->socket_data->setConnected(true);
        QString phone = server->phone();
        dm->socket_data->call(QStringLiteral("FOnConnADO_fw"), {QStringLiteral("fw_data_xzl_my"), tv::remote::textRef(phone)});
        // Snapshot of the settings as loaded, restored in SetUp because
        // BlacklistSaysWhenItCouldNotLook changes ServerPort.
        settings = {ServerPort, AccountServerAddress, AccountServerName};
    }
    static void TearDownTestSuite()
    {
        delete dm;
        delete prog;
        delete server;
        dm = nullptr;
    }

    void SetUp() override
    {
        SetAccountName(server->phone());
        OperatorCode = QStringLiteral("system");
        FunctionTitle = QStringLiteral("房屋信息");
        FunctionCode = 14;
        CanAudit = true;
        PhotoPath.clear();
        OldCode.clear();
        ServerPort = settings[0];
        AccountServerAddress = settings[1];
        AccountServerName = settings[2];
        // Deleting from these five tables, the shared blacklist included, gives each test empty
        // tables.
        for (const char* table : {"baseinfo", "log1", "client_into", "cb", "up_data..hmd"})
            server->sql(QStringLiteral("delete from ") + QLatin1String(table));
    }

    // Opens a client data set through the TDM's socket and the named provider; the returned
    // pointer owns it.
    std::unique_ptr<ClientDataSet> open(const QString& sql, const char* provider)
    {
        auto ds = std::make_unique<ClientDataSet>();
        ds->setObjectName(QStringLiteral("cdsTest"));
        ds->setRemoteServer(dm->socket_data);
        ds->setProviderName(QString::fromLatin1(provider));
        OpenSql(sql, ds.get());
        return ds;
    }

    // The account name as a quoted SQL literal, for statements built in the tests.
    QString acc() const { return "'" + server->phone() + "'"; }
    QList<QStringList> logRows() const
    {
        // Columns in order: function title, action, code, client name, operator, time and account.
        return server->rows(QStringLiteral("select gn,dz,fw_code,zkhname,czr,czdate,ztname from log1"));
    }

    static tvtest::AppServerFixture* server;
    static tvtest::ProgramFolder* prog;
    static TDM* dm;
    static std::array<QString, 3> settings;
    // Created per test, so messages and the clock start fresh; the clock supplies the time written
    // to the log and lock rows.
    tvtest::ScriptedDialogs dialogs;
    tvtest::FixedClock clock{QDateTime(QDate(2024, 3, 15), QTime(18, 30, 5))};
};

tvtest::AppServerFixture* Services::server = nullptr;
tvtest::ProgramFolder* Services::prog = nullptr;
TDM* Services::dm = nullptr;
std::array<QString, 3> Services::settings;

// A new row saved with an empty expand30 gets the account name stored there. The log row carries
// FunctionTitle, the action, the code and client passed in, OperatorCode, the clock time and the
// account.
TEST_F(Services, SavingWritesTheLogRowAndTheRecord)
{
    auto ds = open("select * from baseinfo where flag=4" + ZtAndClause, "dsFw");
    ds->Insert();
    ds->FieldByName("id").setAsInteger(GetMaxId("baseinfo"));
    ds->FieldByName("flag").setAsInteger(4);
    // The quote in the code reaches the server as one character and is read back below with the
    // doubled quote.
    ds->FieldByName("code").setAsString("A#1'01");
    ds->FieldByName("ztname").setAsString(ZtName);
    SaveWithLog(ds.get(), "A#1'01", "张三");
    EXPECT_EQ(ds->State(), DataSetState::Browse);
    EXPECT_EQ(logRows(), (QList<QStringList>{{"房屋信息", "新增", "A#1'01", "张三", "system", "2024-03-15 18:30:05",
                                              server->phone()}}));
    EXPECT_EQ(server->value("select expand30 from baseinfo where code='A#1''01'"), server->phone());

    // An edit logs "修改" and keeps a filled expand30.
    server->sql("delete from log1");
    // This first edit is posted but not applied, so expand30 is already set when SaveWithLog runs,
    // and it is not replaced.
    ds->Edit();
    ds->FieldByName("expand30").setAsString("管理处");
    ds->Post();
    ds->Edit();
    ds->FieldByName("code").setAsString("A#102");
    SaveWithLog(ds.get(), "A#102", QString());
    EXPECT_EQ(logRows().value(0).value(1), "修改");
    EXPECT_EQ(server->value("select expand30 from baseinfo where code='A#102'"), "管理处");

    // A set without expand30 saves as well.
    auto narrow = open("select id,code,flag,ztname from baseinfo where flag=4" + ZtAndClause, "dsFw");
    narrow->Edit();
    narrow->FieldByName("code").setAsString("A#103");
    // An empty code and client leave those log columns blank, and the save still succeeds.
    SaveWithLog(narrow.get(), QString(), QString());
    EXPECT_EQ(server->value("select count(*) from baseinfo where code='A#103'"), "1");
}

TEST_F(Services, NothingIsSavedFromAnEmptySet)
{
    auto ds = open("select * from baseinfo where flag=13" + ZtAndClause, "dsHx");
    ds->Edit();   // the platform starts a row without id, account or flag
    ds->FieldByName("code").setAsString("x");
    // SaveWithLog refuses a row without id, account or flag. It puts the set back in Browse with
    // no rows and stores neither the row nor a log row.
    EXPECT_THROW(SaveWithLog(ds.get(), QString(), QString()), DataSetError);
    EXPECT_EQ(ds->State(), DataSetState::Browse);
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_EQ(server->value("select count(*) from baseinfo"), "0");
    EXPECT_TRUE(logRows().isEmpty());

    // The controller does not start such a row at all.
    QWidget form;
    OldCode = "kept";
    // EditRecord on an empty set starts no row and leaves OldCode as it was. SaveRecord then has
    // nothing to store and returns true.
    CtrBaseinfo()->EditRecord(ds.get(), nullptr, &form, true);
    EXPECT_EQ(ds->State(), DataSetState::Browse);
    EXPECT_EQ(OldCode, "kept");
    EXPECT_TRUE(CtrBaseinfo()->SaveRecord(13, ds.get(), "x", OldCode, "房屋类型", "", "", &form, true));
    EXPECT_EQ(server->value("select count(*) from baseinfo"), "0");
}

// The set is read before another statement changes the row, so the apply meets a stale row. The
// DataSetError carries the server's reason, and the other workstation's code stays.
TEST_F(Services, RefusedSaveRaisesWithTheReason)
{
    server->sql("insert into baseinfo(id,flag,code,ztname) values(5,4,'A#101'," + acc() + ")");
    auto ds = open("select * from baseinfo where flag=4" + ZtAndClause, "dsFw");
    server->sql("update baseinfo set code='A#109' where id=5");   // another workstation
    ds->Edit();
    ds->FieldByName("code").setAsString("A#110");
    try {
        SaveWithLog(ds.get(), "A#110", QString());
        FAIL() << "a refused apply must raise";
    } catch (const DataSetError& e) {
        EXPECT_FALSE(e.text().isEmpty());
    }
    EXPECT_EQ(server->value("select code from baseinfo where id=5"), "A#109");
}

// The log row and the record's change are stored together or not at all.
TEST_F(Services, LogRowAndChangeAreOneUnit)
{
    // Each case starts from row 5 with code "A#101" and may run another statement after the set is
    // read. It then inserts row 6, edits row 5 or deletes it.
    enum class Op { Insert, Edit, Delete };
    struct Case {
        const char* name;
        Op op;
        const char* meanwhile;   // another workstation's statement after the set was read
        bool refused;
        const char* action;
    };
    const Case cases[] = {
        {"edit", Op::Edit, nullptr, false, "修改"},
        {"edit of a row changed meanwhile", Op::Edit, "update baseinfo set code='A#109' where id=5", true, nullptr},
        {"edit of a row deleted meanwhile", Op::Edit, "delete from baseinfo where id=5", true, nullptr},
        {"insert", Op::Insert, nullptr, false, "新增"},
        {"insert of an id taken meanwhile", Op::Insert,
         "insert into baseinfo(id,flag,code,ztname) values(6,4,'B#1','x')", true, nullptr},
        {"delete", Op::Delete, nullptr, false, "删除"},
        {"delete of a row changed meanwhile", Op::Delete, "update baseinfo set code='A#109' where id=5", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called by hand because all cases run inside one test: it empties the tables and resets
        // the globals before each case.
        SetUp();
        server->sql("insert into baseinfo(id,flag,code,ztname) values(5,4,'A#101'," + acc() + ")");
        auto ds = open("select * from baseinfo where flag=4" + ZtAndClause, "dsFw");
        if (c.meanwhile)
            server->sql(QString::fromUtf8(c.meanwhile));
        // Snapshot of the server rows, so that a refused case can prove it changed nothing.
        const QList<QStringList> before = server->rows("select id,code from baseinfo order by id");

        QString error;
        try {
            if (c.op == Op::Delete) {
                // Queues a yes for the confirmation that DeleteWithLog asks first.
                dialogs.yes();
                EXPECT_TRUE(DeleteWithLog(ds.get(), "房屋信息", "A#101"));
            } else {
                if (c.op == Op::Insert) {
                    ds->Insert();
                    ds->FieldByName("id").setAsInteger(6);
                    ds->FieldByName("flag").setAsInteger(4);
                    ds->FieldByName("ztname").setAsString(ZtName);
                } else {
                    ds->Edit();
                }
                ds->FieldByName("code").setAsString("A#110");
                SaveWithLog(ds.get(), "A#110", "张三");
            }
        } catch (const DataSetError& e) {
            error = e.text();
        }

        // Refused: there is an error text, no log row, and the server rows are exactly as before.
        if (c.refused) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_TRUE(logRows().isEmpty());
            EXPECT_EQ(server->rows("select id,code from baseinfo order by id"), before);
            // A refused save leaves the row in edit as typed (a new row still
            // new), a refused delete brings the row back: nothing waits in the
            // log to go with a later save.
            EXPECT_EQ(ds->ChangeCount(), 0);
            if (c.op == Op::Delete) {
                EXPECT_EQ(ds->State(), DataSetState::Browse);
            } else {
                EXPECT_EQ(ds->State(), c.op == Op::Insert ? DataSetState::Insert : DataSetState::Edit);
                EXPECT_EQ(ds->FieldByName("code").AsString(), "A#110");
                ds->Cancel();
            }
            // After Cancel or the refused delete, the set holds its one original row with code
            // "A#101".
            EXPECT_EQ(ds->RecordCount(), 1);
            EXPECT_EQ(ds->FieldByName("code").AsString(), "A#101");
        } else {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            const QList<QStringList> log = logRows();
            ASSERT_EQ(log.size(), 1);
            EXPECT_EQ(log[0].value(1), QString::fromUtf8(c.action));
            // Accepted: one log row with the expected action and nothing left to apply.
            EXPECT_EQ(ds->ChangeCount(), 0);
            if (c.op == Op::Delete) {
                // A delete logs the code passed in and an empty client name.
                EXPECT_EQ(log[0], (QStringList{"房屋信息", "删除", "A#101", "", "system", "2024-03-15 18:30:05",
                                               server->phone()}));
                EXPECT_EQ(server->value("select count(*) from baseinfo"), "0");
            } else {
                EXPECT_EQ(log[0], (QStringList{"房屋信息", c.action, "A#110", "张三", "system",
                                               "2024-03-15 18:30:05", server->phone()}));
                EXPECT_EQ(server->value("select count(*) from baseinfo where code='A#110'"), "1");
            }
        }
    }
}

// The confirmation names the caption passed in, while the log row's first column is FunctionTitle.
// Answering no returns false, deletes nothing and logs nothing.
TEST_F(Services, DeletingAsksThenLogs)
{
    server->sql("insert into client_into(id,fw_id,kh_id,istrue,ztname) values(7,5,3,1," + acc() + ")");
    auto ds = open("select * from client_into where 1=1" + ZtAndClause, "dsClient_into");
    dialogs.no();
    EXPECT_FALSE(DeleteWithLog(ds.get(), "入住信息", "A#101"));
    EXPECT_EQ(dialogs.texts(), QStringList{"是否要删除该入住信息"});
    EXPECT_EQ(server->value("select count(*) from client_into"), "1");
    EXPECT_TRUE(logRows().isEmpty());

    dialogs.yes();
    EXPECT_TRUE(DeleteWithLog(ds.get(), "入住信息", "A#101"));
    EXPECT_EQ(server->value("select count(*) from client_into"), "0");
    EXPECT_EQ(logRows(), (QList<QStringList>{{"房屋信息", "删除", "A#101", "", "system", "2024-03-15 18:30:05",
                                              server->phone()}}));

    // The set is empty after the delete, so another call returns false and adds no log row.
    dialogs.yes();
    EXPECT_FALSE(DeleteWithLog(ds.get(), "入住信息", "A#101"));
    EXPECT_EQ(logRows().size(), 1);
}

// A change of the set not applied never travels with a delete: only the
// deleted row and its log row reach the server, a refusal leaves nothing pending.
TEST_F(Services, ADeleteSendsItsOwnRowAlone)
{
    server->sql("insert into client_into(id,fw_id,kh_id,istrue,ztname) values(7,5,3,1," + acc() + ")");
    server->sql("insert into client_into(id,fw_id,kh_id,istrue,ztname) values(8,6,4,1," + acc() + ")");
    auto ds = open("select * from client_into where 1=1" + ZtAndClause + " order by id", "dsClient_into");
    // Row 8 gets a posted change that is never applied.
    ASSERT_TRUE(ds->Locate("id", tv::data::Value(qint64(8))));
    ds->Edit();
    ds->FieldByName("kh_id").setAsInteger(99);
    ds->Post(); // left pending by some earlier step
    ASSERT_TRUE(ds->Locate("id", tv::data::Value(qint64(7))));
    dialogs.yes();
    EXPECT_TRUE(DeleteWithLog(ds.get(), "入住信息", "A#101"));
    // Only row 7 left the server, and row 8 still holds kh_id 4, so the posted 99 was not sent.
    // ChangeCount 0 shows it no longer waits either.
    EXPECT_EQ(server->rows("select id,kh_id from client_into"), (QList<QStringList>{{"8", "4"}}));
    EXPECT_EQ(logRows().size(), 1);
    EXPECT_EQ(ds->ChangeCount(), 0);

    // Refused: the row is back and nothing waits for a later save.
    server->sql("create trigger fw_data_xzl_my.no_delete before delete on client_into "
                "begin select raise(abort, '不能删除'); end",
                true);
    // The guard drops the trigger even when a failed assertion ends the test early.
    auto drop = qScopeGuard([] { server->sql("drop trigger fw_data_xzl_my.no_delete", true); });
    ds->Edit();
    ds->FieldByName("kh_id").setAsInteger(98);
    ds->Post();
    dialogs.yes();
    // The trigger refuses the delete. The row comes back with kh_id 4 rather than the posted 98,
    // nothing is pending, and the log keeps only the earlier row.
    EXPECT_THROW(DeleteWithLog(ds.get(), "入住信息", "A#101"), DataSetError);
    EXPECT_EQ(ds->ChangeCount(), 0);
    EXPECT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->FieldByName("kh_id").AsString(), "4");
    EXPECT_EQ(logRows().size(), 1);
}

// Both copies are read while the row is open. LockRecord writes the operator, PhotoPath and the
// clock time with milliseconds into js_man, dj_dir and js_date.
TEST_F(Services, AuditLockByTwoOperators)
{
    server->sql("insert into cb(id,fw_id,isover,ztname) values(9,5,1," + acc() + ")");
    const QString sql = "select * from cb where fw_id=5" + ZtAndClause;
    auto first = open(sql, "dsCb");
    auto second = open(sql, "dsCb");   // another workstation's copy, read before the lock

    OperatorCode = "op1";
    PhotoPath = "image_dj/9.jpg";
    LockRecord(first.get());
    EXPECT_EQ(dialogs.texts(), QStringList{"审核成功！"});
    EXPECT_EQ(server->rows("select js_man,dj_dir,js_date from cb where id=9").value(0),
              (QStringList{"op1", "image_dj/9.jpg", "2024-03-15 18:30:05.000"}));
    // The lock's owner may still edit.
    EXPECT_TRUE(CanEditAudited(first.get()));

    // The second operator's stale copy still shows the row open: the server refuses.
    dialogs.clear();
    // The server refuses the stale copy; that copy's js_man stays empty and the server keeps op1.
    OperatorCode = "op2";
    LockRecord(second.get());
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(dialogs.last().text.startsWith("审核没有成功")) << dialogs.last().text.toStdString();
    EXPECT_EQ(second->FieldByName("js_man").AsString(), "");
    EXPECT_EQ(server->value("select js_man from cb where id=9"), "op1");

    dialogs.clear();
    // A fresh copy read as op2 shows the lock. CanEditAudited, a second LockRecord and
    // UnlockRecord each refuse with one message, in the order listed.
    auto fresh = open(sql, "dsCb");
    EXPECT_FALSE(CanEditAudited(fresh.get()));
    LockRecord(fresh.get());
    UnlockRecord(fresh.get());
    EXPECT_EQ(dialogs.texts(), (QStringList{"该数据已经审核，你没有权力操作数据!", "该数据已经锁定，不可重复审核!",
                                            "解铃还需系铃人，你没权力取消审核!"}));

    dialogs.clear();
    OperatorCode = "op1";
    // The owner unlocks a day later: js_man and dj_dir are cleared, and js_date takes the new
    // time.
    clock.set(QDateTime(QDate(2024, 3, 16), QTime(9, 0, 0)));
    UnlockRecord(first.get());
    EXPECT_EQ(dialogs.texts(), QStringList{"取消审核成功！"});
    EXPECT_EQ(server->rows("select js_man,dj_dir,js_date from cb where id=9").value(0),
              (QStringList{"", "", "2024-03-16 09:00:00.000"}));
}

// A row locked by another operator is never changed through a save, whatever
// the form let the operator do: the save's unit refuses it, and nothing
// (not even the log row) is stored. The lock's owner saves; an unlocked row
// and a client (whose js_man is no lock) save as ever.
TEST_F(Services, ARowLockedByAnotherOperatorIsRefusedInsideTheSave)
{
    // Row 20 is locked by "boss" and row 21 is open. Row 22 is a client (flag 2) whose js_man
    // holds a code, and cb row 30 is locked by "boss" as well.
    server->sql("insert into baseinfo(id,flag,dj_h,expand12,js_man,ztname) values(20,8,'Srd0000001',5,'boss'," + acc()
                + "),(21,8,'Srd0000002',6,''," + acc() + "),(22,2,'',0,'A#101'," + acc() + ")");
    server->sql("insert into cb(id,fw_id,zj,js_man,ztname) values(30,5,900,'boss'," + acc() + ")");
    const struct {
        const char* sql;
        const char* provider;
        int id;
        const char* column;
        const char* op;
        bool saved;
    } cases[] = {
        {"select * from baseinfo where flag=8", "dsSbpc", 20, "expand12", "system", false},
        {"select * from cb where id>0", "dsCb", 30, "zj", "system", false},
        {"select * from baseinfo where flag=8", "dsSbpc", 20, "expand12", "boss", true},
        {"select * from baseinfo where flag=8", "dsSbpc", 21, "expand12", "system", true},
        {"select * from baseinfo where flag=2", "dsClient", 22, "expand12", "system", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.op);
        OperatorCode = QString::fromLatin1(c.op);
        server->sql("delete from log1");
        auto ds = open(QString::fromLatin1(c.sql) + ZtAndClause, c.provider);
        ASSERT_TRUE(ds->Locate("id", tv::data::Value(qint64(c.id))));
        // The provider tells which table the row lives in.
        const QString table = QLatin1String(c.provider) == QLatin1String("dsCb") ? "cb" : "baseinfo";
        // The stored value before the edit, so a refused case can prove it was left alone.
        const QString stored = server->value("select " + QLatin1String(c.column) + " from " + table
                                             + " where id=" + QString::number(c.id));
        ds->Edit();
        ds->FieldByName(QString::fromLatin1(c.column)).setAsFloat(77);
        if (c.saved) {
            SaveWithLog(ds.get(), QString(), QString());
            EXPECT_EQ(server->value("select " + QLatin1String(c.column) + " from " + table + " where id="
                                    + QString::number(c.id)),
                      "77");
            EXPECT_EQ(logRows().size(), 1);
            // A saved case has nothing more to check.
            continue;
        }
        try {
            SaveWithLog(ds.get(), QString(), QString());
            ADD_FAILURE() << "saved over another operator's lock";
        } catch (const DataSetError& e) {
            // The refusal carries the same text that CanEditAudited shows.
            EXPECT_EQ(e.text(), "该数据已经审核，你没有权力操作数据!");
        }
        EXPECT_EQ(ds->State(), DataSetState::Edit); // as typed, to cancel
        EXPECT_EQ(server->value("select " + QLatin1String(c.column) + " from " + table + " where id="
                                + QString::number(c.id)),
                  stored);
        EXPECT_TRUE(logRows().isEmpty());
    }
}

// Permission is checked first, even on an empty set. With permission, an empty set gets its own
// message for lock and for unlock, and CanEditAudited lets it pass without a message.
TEST_F(Services, AuditLockChecksInOrder)
{
    auto empty = open("select * from cb where id=0", "dsCb");
    CanAudit = false;
    LockRecord(empty.get());
    UnlockRecord(empty.get());
    CanAudit = true;
    LockRecord(empty.get());
    UnlockRecord(empty.get());
    EXPECT_TRUE(CanEditAudited(empty.get()));
    EXPECT_EQ(dialogs.texts(), (QStringList{"你没数据审核权力，不能审核或取消审核！", "你没数据审核权力，不能审核或取消审核！",
                                            "没有需要审核的信息!", "没有需要取消审核的信息!"}));

    dialogs.clear();
    // Row 1's js_man holds only blanks; row 2's holds "system" with a trailing blank.
    server->sql("insert into cb(id,fw_id,js_man,ztname) values(1,5,'   '," + acc() + ")");
    server->sql("insert into cb(id,fw_id,js_man,ztname) values(2,6,'system '," + acc() + ")");
    auto ds = open("select * from cb where 1=1" + ZtAndClause + " order by id", "dsCb");
    EXPECT_TRUE(CanEditAudited(ds.get()));   // blanks only: open
    // Blanks alone count as no lock, so UnlockRecord says there is nothing to unlock.
    UnlockRecord(ds.get());
    ds->Next();
    EXPECT_FALSE(CanEditAudited(ds.get()));   // "system " is not "system"
    UnlockRecord(ds.get());
    // The three messages come from the unlock of row 1, CanEditAudited on row 2 and the unlock of
    // row 2. CanEditAudited on row 1 shows nothing.
    EXPECT_EQ(dialogs.texts(), (QStringList{"该数据没有锁定，不需要取消审核!", "该数据已经审核，你没有权力操作数据!",
                                            "解铃还需系铃人，你没权力取消审核!"}));
}

TEST_F(Services, ControllerRefusesATakenCode)
{
    server->sql("insert into baseinfo(id,flag,code,ztname) values(31,13,'一室一厅'," + acc() + ")");
    server->sql("insert into baseinfo(id,flag,code,ztname) values(32,13,'两室'," + acc() + ")");
    server->sql("insert into baseinfo(id,flag,code,ztname) values(33,13,'三室','other')");
    // FunctionCode 18 matches the tags on the add and save buttons, so the controller's toggles
    // reach them.
    FunctionCode = 18;
    QWidget form;
    auto* add = new QPushButton(&form);
    auto* save = new QPushButton(&form);
    auto* edit = new QLineEdit(&form);
    SetTag(add, 18);
    SetTag(save, 18);
    SetVclClass(add, "TBitBtn");
    SetVclClass(save, "TBitBtn");
    save->setEnabled(false);
    auto ds = open("select * from baseinfo where flag=13" + ZtAndClause + " order by id", "dsHx");

    QString idText;
    // AppendRecord starts an insert with a new id, also written to idText, plus the account and
    // the flag. It then disables add and enables save.
    CtrBaseinfo()->AppendRecord(ds.get(), edit, 13, &form, true, idText);
    EXPECT_EQ(ds->State(), DataSetState::Insert);
    EXPECT_EQ(QString::number(ds->FieldByName("id").AsInteger()), idText);
    EXPECT_GT(idText.toInt(), 0);
    EXPECT_EQ(ds->FieldByName("ztname").AsString(), ZtName);
    EXPECT_EQ(ds->FieldByName("flag").AsInteger(), 13);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_TRUE(save->isEnabled());

    ds->FieldByName("code").setAsString("两室");
    // A code already taken in this account is refused with a message. The row stays in insert,
    // save stays enabled, and nothing is logged.
    EXPECT_FALSE(CtrBaseinfo()->SaveRecord(13, ds.get(), "两室", "", "房屋类型", "", "", &form, true));
    EXPECT_EQ(dialogs.texts(), QStringList{"此房屋类型已经存在，请输入其他房屋类型！"});
    EXPECT_EQ(ds->State(), DataSetState::Insert);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(logRows().isEmpty());

    // Another account's code is free here.
    ds->FieldByName("code").setAsString("三室");
    // A code used only in another account is no clash, so the count across accounts becomes 2 and
    // add is enabled again.
    EXPECT_TRUE(CtrBaseinfo()->SaveRecord(13, ds.get(), "三室", "", "房屋类型", "", "", &form, true));
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(server->value("select count(*) from baseinfo where flag=13 and code='三室'"), "2");
    EXPECT_EQ(logRows().value(0).value(1), "新增");

    // An edited row keeping its own code passes; taking another's does not.
    ASSERT_TRUE(ds->Locate("id", tv::remote::Value(31)));
    // EditRecord copies the row's code into OldCode. Saving the same code therefore passes, while
    // taking "两室" from row 32 is refused.
    CtrBaseinfo()->EditRecord(ds.get(), edit, &form, true);
    EXPECT_EQ(OldCode, "一室一厅");
    EXPECT_TRUE(CtrBaseinfo()->SaveRecord(13, ds.get(), "一室一厅", OldCode, "房屋类型", "", "", &form, true));
    CtrBaseinfo()->EditRecord(ds.get(), edit, &form, true);
    ds->FieldByName("code").setAsString("两室");
    dialogs.clear();
    EXPECT_FALSE(CtrBaseinfo()->SaveRecord(13, ds.get(), "两室", OldCode, "房屋类型", "", "", &form, true));
    EXPECT_EQ(ds->State(), DataSetState::Edit);
    // CancelRecord drops the edit and enables add again; the server keeps the row's code.
    CtrBaseinfo()->CancelRecord(ds.get(), &form, true);
    EXPECT_EQ(ds->State(), DataSetState::Browse);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(server->value("select code from baseinfo where id=31"), "一室一厅");
}

TEST_F(Services, BuildingAndTenancyLookups)
{
    server->sql("insert into baseinfo(id,flag,code,expand4,expand18,tp1,ztname) values(41,16,'东路1号','A','3','tp'," + acc()
                + ")");
    server->sql("insert into baseinfo(id,flag,code,expand4,expand18,ztname) values(42,16,'西路','B','9','other')");
    // Buildings are told apart by their number expand4, never by code.
    EXPECT_FALSE(IsCodeFree(16, "A"));
    EXPECT_TRUE(IsCodeFree(16, "东路1号"));
    // "B" belongs to another account's building and is free here.
    EXPECT_TRUE(IsCodeFree(16, "B"));
    // A code equal to the old code passes even though it is taken.
    EXPECT_TRUE(IsCodeUniqueExcept(16, "A", "A"));
    EXPECT_TRUE(IsCodeFree(13, "A"));
    // The text with quotes is compared as one value, matches no row and so counts as free.
    EXPECT_TRUE(IsCodeFree(16, "A' or '1'='1"));

    QString value = "old";
    // Both readers find the building by its number in this account and overwrite the output.
    // Another account's building or an empty number gives an empty value.
    ReadBuildingExpand18("A", value);
    EXPECT_EQ(value, "3");
    ReadBuildingTp1("A", value);
    EXPECT_EQ(value, "tp");
    ReadBuildingExpand18("B", value);   // another account's building
    EXPECT_EQ(value, "");
    value = "old";
    ReadBuildingTp1("", value);
    EXPECT_EQ(value, "");

    server->sql("insert into client_into(id,fw_id,istrue,jzlx,ztname) values(1,5,1,'月交租'," + acc() + ")");
    server->sql("insert into client_into(id,fw_id,istrue,jzlx,ztname) values(2,6,1,''," + acc() + ")");
    QString chargeType = "kept";
    // GetChargeType reads jzlx of the matching tenancy into the output.
    GetChargeType(" where istrue=1 and fw_id=5" + ZtAndClause, chargeType);
    EXPECT_EQ(chargeType, "月交租");
    EXPECT_EQ(dialogs.count(), 0);
    chargeType = "kept";
    // An empty jzlx leaves the output unchanged and shows one message.
    GetChargeType(" where istrue=1 and fw_id=6" + ZtAndClause, chargeType);
    EXPECT_EQ(chargeType, "kept");
    EXPECT_EQ(dialogs.texts(), QStringList{"客户入住的地方存在没有设置【收费类型】的记录，请先在房屋信息强行变更功能里进行纠正，再进行处理！"});
}

TEST_F(Services, CategoryInUseIsNotDeleted)
{
    server->sql("insert into baseinfo(id,flag,code,ztname) values(51,13,'一室'," + acc() + ")");
    server->sql("insert into baseinfo(id,flag,code,ztname) values(52,13,'二室'," + acc() + ")");
    server->sql("insert into baseinfo(id,flag,code,expand8,expand10,ztname) values(53,4,'A#1','51',0," + acc() + ")");
    auto ds = open("select * from baseinfo where flag=13" + ZtAndClause + " order by id", "dsHx");
    // Row 51 is used by house 53 through expand8, so DeleteRecord refuses with a message and asks
    // nothing.
    CtrBaseinfo()->DeleteRecord(13, ds.get(), "房屋类型", "", true);
    EXPECT_EQ(dialogs.texts(), QStringList{"此房屋类型已经使用，不能进行删除！"});
    ds->Next();
    dialogs.clear();
    dialogs.yes();
    // Row 52 is unused: the question is asked, the queued yes deletes it, and the log row records
    // "删除".
    CtrBaseinfo()->DeleteRecord(13, ds.get(), "房屋类型", "", true);
    EXPECT_EQ(dialogs.texts(), QStringList{"是否要删除该房屋类型"});
    EXPECT_EQ(server->value("select count(*) from baseinfo where flag=13"), "1");
    EXPECT_EQ(logRows().value(0).value(1), "删除");

    // For these kinds, id 51 counts as deletable although house 53 refers to it through expand8.
    for (int kind : {4, 9, 16, 305})
        EXPECT_TRUE(CanDeleteCategory(kind, 51)) << kind;
    // True for house 53. False for id 51, which is a room-type row, and for a text that is not a
    // plain number.
    EXPECT_TRUE(IsHouseVacant("53"));
    EXPECT_FALSE(IsHouseVacant("51"));
    EXPECT_FALSE(IsHouseVacant("53 or 1=1"));

    auto empty = open("select * from baseinfo where id=0", "dsHx");
    dialogs.clear();
    // On an empty set, DeleteRecord shows no message at all.
    CtrBaseinfo()->DeleteRecord(13, empty.get(), "房屋类型", "", true);
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_F(Services, DocumentNumbersFromTheStoredRows)
{
    QString number;
    // With no rows yet, the series starts at 0000001.
    NextDocumentNumber(4, number);
    EXPECT_EQ(number, "Rzd0000001");
    server->sql("insert into client_into(id,dj_h,ztname) values(1,'Rzd0000041'," + acc() + ")");
    NextDocumentNumber(4, number);
    EXPECT_EQ(number, "Rzd0000042");
    // The highest id decides, not the highest number; other accounts never count.
    server->sql("insert into client_into(id,dj_h,ztname) values(2,'Rzd0000005'," + acc() + ")");
    server->sql("insert into client_into(id,dj_h,ztname) values(3,'Rzd0000099','other')");
    NextDocumentNumber(4, number);
    EXPECT_EQ(number, "Rzd0000006");
    // Row 4 now has the highest id and a foreign prefix, so the series restarts, as in
    // NextNumberAfter's table.
    server->sql("insert into client_into(id,dj_h,ztname) values(4,'Abc0000005'," + acc() + ")");
    NextDocumentNumber(4, number);
    EXPECT_EQ(number, "Rzd0000001");
    // Receipts count paid bills only.
    server->sql("insert into cb(id,dj_h,isover,ztname) values(1,'Sfd0000007',1," + acc() + ")");
    server->sql("insert into cb(id,dj_h,isover,ztname) values(2,'Sfd0000050',0," + acc() + ")");
    NextDocumentNumber(7, number);
    EXPECT_EQ(number, "Sfd0000008");
    // Bills take their receipt number when they are paid, in any order: an
    // older bill paid last holds the highest number, and that one counts.
    server->sql("insert into cb(id,dj_h,isover,ztname) values(0,'Sfd0000012',1," + acc() + ")");
    NextDocumentNumber(7, number);
    EXPECT_EQ(number, "Sfd0000013");
    // An account name with a quote stays one literal.
    SetAccountName("O'Brien");
    // No rows belong to this account, and the quote in its name does not break the statement.
    NextDocumentNumber(7, number);
    EXPECT_EQ(number, "Sfd0000001");
}

TEST_F(Services, CatalogueTextsRunOnTheServer)
{
    // Spliced in as the due-day limit of kind 41.
    ContractDueDays = "60";
    server->sql("insert into baseinfo(id,flag,code,expand4,expand7,expand9,expand10,bm_id,ztname) "
                "values(61,4,'A#101','0','A','2024-03-01',0,1,"
                + acc() + ")");
    server->sql("insert into baseinfo(id,flag,code,expand4,ztname) values(62,16,'东路1号','A'," + acc() + ")");
    server->sql("insert into baseinfo(id,flag,name,expand4,ztname) values(63,2,'张三','A'," + acc() + ")");
    server->sql("insert into client_into(id,fw_id,kh_id,istrue,enddate,yj1,ztname) values(64,61,63,1,'2024-04-01',100,"
                + acc() + ")");
    // Every kind that reads must run without error. Kind 43 looks up client 63; the others look up
    // house 61.
    for (int kind : {4, 7, 13, 19, 41, 42, 43, 69}) {
        SCOPED_TRACE(kind);
        const QString sql = BuildSql(kind, kind == 43 ? "63" : "61", "");
        EXPECT_NO_THROW(OpenSql(sql, dm->cdsPublic)) << sql.toStdString();
    }
    OpenSql(BuildSql(19, "61"), dm->cdsPublic);
    EXPECT_EQ(dm->cdsPublic->RecordCount(), 1);   // the client's expand4 does not join as a building
    EXPECT_EQ(dm->cdsPublic->FieldByName("addr").AsString(), "东路1号");
    OpenSql(BuildSql(41), dm->cdsPublic);
    ASSERT_EQ(dm->cdsPublic->RecordCount(), 1);
    // enddate 2024-04-01 minus today 2024-03-15 is 17 days. yj adds yj1's 100 to three empty
    // deposits counted as 0.
    EXPECT_EQ(dm->cdsPublic->FieldByName("cy").AsInteger(), 17);
    EXPECT_EQ(dm->cdsPublic->FieldByName("yj").AsFloat(), 100.0);
    OpenSql(BuildSql(69), dm->cdsPublic);
    ASSERT_EQ(dm->cdsPublic->RecordCount(), 1);
    // From expand9 2024-03-01 to today 2024-03-15 is 14 days.
    EXPECT_EQ(dm->cdsPublic->FieldByName("xzts").AsInteger(), 14);
    // Kind 12 ends the tenancy of house 61 by setting istrue to 0.
    ExecSql(BuildSql(12, "61"));
    EXPECT_EQ(server->value("select istrue from client_into where id=64"), "0");
}

TEST_F(Services, QuickSearchListsFromTheServer)
{
    server->sql("insert into baseinfo(id,flag,name,ztname) values(71,2,'张三'," + acc() + ")");
    server->sql("insert into baseinfo(id,flag,name,ztname) values(72,2,'李四'," + acc() + ")");
    server->sql("insert into baseinfo(id,flag,name,ztname) values(73,2,'王五','other')");
    server->sql("insert into baseinfo(id,flag,code,bm_id,ztname) values(74,4,'A#101',1," + acc() + ")");
    // The caller owns the returned list. Only names of clients in this account come back, so 王五 is
    // missing.
    std::unique_ptr<QStringList> names(GetNameList());
    EXPECT_EQ(*names, (QStringList{"张三", "李四"}));
    EXPECT_EQ(FilterLinesByInitials(*names, "zs"), "张三");
    std::unique_ptr<QStringList> codes(GetHouseCodeList());
    // GetHouseCodeList returns this account's house codes.
    EXPECT_EQ(*codes, QStringList{"A#101"});
    EXPECT_EQ(ZtAndClause, " and ztname='" + server->phone() + "'");

    // Names with a blank, a comma or a double quote come back whole.
    server->sql("insert into baseinfo(id,flag,name,ztname) values(75,2,'欧阳 明'," + acc() + ")");
    server->sql("insert into baseinfo(id,flag,name,ztname) values(76,2,'甲,乙'," + acc() + ")");
    server->sql("insert into baseinfo(id,flag,name,ztname) values(77,2,'\"丙\"'," + acc() + ")");
    names.reset(GetNameList());
    // The new names come after the old ones, each as one entry.
    EXPECT_EQ(*names, (QStringList{"张三", "李四", "欧阳 明", "甲,乙", "\"丙\""}));
}

// Flag 2 gives a sentence with the listing account, name, number and reason, and flag 0 gives
// "诚信". Flag 7, an unknown number, a 15-character number and a quoted text give an empty verdict.
// Each call returns true, and no message is shown.
TEST_F(Services, SharedBlacklistVerdicts)
{
    const QString id18 = "44030019850615123X";
    server->sql("insert into up_data..hmd(name,sfzh,ztname,memo,flag) values('张三','" + id18 + "','东区','拖欠房租',2)");
    server->sql("insert into up_data..hmd(name,sfzh,ztname,memo,flag) values('李四','440300198506151230','东区','',0)");
    server->sql("insert into up_data..hmd(name,sfzh,ztname,memo,flag) values('王五','440300198506151231','东区','',7)");
    server->sql("insert into up_data..hmd(name,sfzh,ztname,memo,flag) values('赵六','440300851231123','东区','',2)");
    const struct {
        QString id;
        QString verdict;
    } cases[] = {
        {id18, "东区把姓名：张三,身份证号：" + id18 + "的客户列为黑名单,原因是：拖欠房租"},
        {"440300198506151230", "诚信"},
        {"440300198506151231", ""},
        {"440300851231123", ""},   // 15 characters are not looked up
        {"440300198506159999", ""},
        {"4403' or '1'='1'--xx", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        QString verdict = "old";
        EXPECT_TRUE(CheckCloudBlacklist(c.id, verdict));
        EXPECT_EQ(verdict, c.verdict);
    }
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_F(Services, BlacklistSaysWhenItCouldNotLook)
{
    // The open connection is dropped, so the next check must connect anew.
    dm->Socket->Close();
    QTcpServer closed;
    // Listening and then closing yields a local port with nothing behind it.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    ServerPort = QString::number(closed.serverPort());
    closed.close();
    QString verdict;
    // A failed connection returns false and explains itself in the verdict.
    EXPECT_FALSE(CheckCloudBlacklist("44030019850615123X", verdict));
    EXPECT_TRUE(verdict.contains("未能进行黑名单核查")) << verdict.toStdString();
    // The next call tries again and reaches the server.
    ServerPort = settings[0];
    EXPECT_TRUE(CheckCloudBlacklist("44030019850615123X", verdict));
    EXPECT_EQ(verdict, "");
    // The port setting is read only when a new connection is needed.
    ServerPort = "x";
    // The connection from the last call is still open, so the bad port is never read.
    EXPECT_TRUE(CheckCloudBlacklist("44030019850615123X", verdict));
    dm->Socket->Close();
    // With the connection closed, the bad port must be used, and the check throws.
    EXPECT_THROW(CheckCloudBlacklist("44030019850615123X", verdict), std::exception);
}

} // namespace

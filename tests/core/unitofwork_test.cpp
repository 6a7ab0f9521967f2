// One unit of work against the stand-in: statements, conditions and dataset
// change logs applied in one server transaction, all or nothing.
#include "core/UnitOfWork.h"

#include "core/DataModule.h"
#include "tests/support/ConnectedClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using tv::core::UnitOfWork;
using tv::core::UnitOfWorkError;

namespace {

class UnitOfWorkTest : public ConnectedClient {
protected:
    // A vacant house of the test account.
    void addHouse(int id, const QString& code)
    {
        // Each house starts with expand10=0, the value the letting statements below require in
        // their where, so a house can be let once.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand10,ztname) values(%1,4,'%2',0,'%3')")
                       .arg(id)
                       .arg(code, server.phone()));
    }
    // Returns expand10 as text: "0" while vacant, "1" once a letting statement has been committed.
    QString houseLet(int id) const { return server.value(QStringLiteral("select expand10 from baseinfo where id=%1").arg(id)); }
    // The argument is everything after "from", a table and its condition, e.g. "client_into where
    // id=7001"; the count comes back as text.
    QString count(const QString& where) const
    {
        return server.value(QStringLiteral("select count(*) from ") + where);
    }
    // Turns a commit into one comparable string: the UnitOfWorkError text when the unit is
    // refused, or the marker "<committed>" when commit returns; any other exception type passes
    // through to the test.
    QString refusalOf(UnitOfWork& uow)
    {
        try {
            uow.commit();
        } catch (const UnitOfWorkError& e) {
            return e.text();
        }
        return QStringLiteral("<committed>");
    }
};

TEST_F(UnitOfWorkTest, EveryStepOrNone)
{
    addHouse(9001, QStringLiteral("A#101"));
    // The statement carries its own guard "and expand10=0": once the house is let it affects no
    // row, which is what the expected count given to exec turns into a refusal.
    const QString letHouse = QStringLiteral("update fw_data_xzl_my..baseinfo set expand10=1 where id=9001 and expand10=0");
    const QString addTenancy =
        QStringLiteral("insert into fw_data_xzl_my..client_into(id,fw_code,ztname,istrue) values(7001,'A#101','%1',1)")
            .arg(server.phone());

    // A later step refused: the earlier ones are not kept.
    {
        UnitOfWork uow;
        // The 1 is the number of rows the statement must affect; when it differs, the unit is
        // refused with the given text, as the unit named again shows at the end of this test.
        uow.exec(letHouse, 1, QStringLiteral("该房屋已经出租！"));
        uow.exec(addTenancy);
        // The query finds no row for id -5, so the unit is refused here after two queued steps;
        // the checks that follow show that neither earlier step was kept.
        uow.require(QStringLiteral("select 1 from fw_data_xzl_my..baseinfo where id=-5"), QStringLiteral("客户已不存在！"));
        EXPECT_EQ(refusalOf(uow), QStringLiteral("客户已不存在！"));
    }
    EXPECT_EQ(houseLet(9001), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("client_into where id=7001")), QStringLiteral("0"));

    // A statement the server cannot run fails the unit with the server's text.
    {
        UnitOfWork uow;
        uow.exec(letHouse);
        uow.exec(QStringLiteral("update fw_data_xzl_my..baseinfo set nosuchcolumn=1 where id=9001"));
        const QString why = refusalOf(uow);
        // The server's own message is passed on, so only the offending column name is looked for,
        // ignoring case.
        EXPECT_TRUE(why.contains(QStringLiteral("nosuchcolumn"), Qt::CaseInsensitive)) << why.toStdString();
    }
    EXPECT_EQ(houseLet(9001), QStringLiteral("0"));

    // All steps hold: everything is written.
    {
        UnitOfWork uow;
        uow.exec(letHouse, 1, QStringLiteral("该房屋已经出租！"));
        // This condition is checked after letHouse in the same transaction, so it already sees
        // expand10=1 from the earlier step; moved before letHouse it would refuse the unit.
        uow.require(QStringLiteral("select 1 from fw_data_xzl_my..baseinfo where id=9001 and expand10=1"),
                    QStringLiteral("never"));
        uow.exec(addTenancy);
        EXPECT_NO_THROW(uow.commit());
        // A committed unit holds no steps any more.
        EXPECT_TRUE(uow.isEmpty());
    }
    EXPECT_EQ(houseLet(9001), QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("client_into where id=7001")), QStringLiteral("1"));

    // The same condition now fails: the house is let.
    UnitOfWork again;
    // The same statement now finds expand10=1, affects 0 rows instead of 1, and the unit is
    // refused with the text given here.
    again.exec(letHouse, 1, QStringLiteral("该房屋已经出租！"));
    EXPECT_EQ(refusalOf(again), QStringLiteral("该房屋已经出租！"));
}

TEST_F(UnitOfWorkTest, DatasetLogsAreMergedOnlyWhenTheUnitIsApplied)
{
    addHouse(9002, QStringLiteral("A#102"));
    addHouse(9003, QStringLiteral("A#103"));
    auto* fw = dm->cdsFw;
    OpenSql(QStringLiteral("select * from fw_data_xzl_my..baseinfo where id in (9002,9003) order by id"), fw);
    ASSERT_EQ(fw->RecordCount(), 2);

    // 9002 renamed here; meanwhile another operator changed 9003.
    fw->First();
    fw->Edit();
    // The apostrophe and percent sign are read back unchanged after the fresh unit is committed.
    fw->FieldByName(QStringLiteral("name")).setAsString(QStringLiteral("O'Brien 100%"));
    fw->Post();
    fw->Next();
    fw->Edit();
    fw->FieldByName(QStringLiteral("name")).setAsString(QStringLiteral("stale"));
    fw->Post();
    // The server row of 9003 changes after fw loaded it, so fw's logged edit of 9003 no longer
    // matches the row it was based on.
    server.sql(QStringLiteral("update baseinfo set name='other operator' where id=9003"));

    UnitOfWork stale;
    stale.exec(QStringLiteral("update fw_data_xzl_my..baseinfo set expand10=1 where id=9002"));
    // The change log is queued with the statement in one unit; it is merged into the dataset only
    // if the whole unit commits.
    stale.apply(*fw);
    // The stale row refuses the whole unit: the statement on 9002 and the rename of 9002 are both
    // undone, and the log keeps both changes.
    EXPECT_EQ(refusalOf(stale), tv::core::StaleDataRefusal());
    EXPECT_EQ(fw->ChangeCount(), 2);   // the log as it was
    EXPECT_EQ(houseLet(9002), QStringLiteral("0"));
    EXPECT_EQ(server.value(QStringLiteral("select name from baseinfo where id=9002")), QString());
    EXPECT_EQ(server.value(QStringLiteral("select name from baseinfo where id=9003")), QStringLiteral("other operator"));

    // Only the fresh row's change: applied, and the log merged.
    fw->CancelUpdates();
    fw->First();
    fw->Edit();
    fw->FieldByName(QStringLiteral("name")).setAsString(QStringLiteral("O'Brien 100%"));
    fw->Post();
    fw->Append();
    fw->FieldByName(QStringLiteral("id")).setAsInteger(GetMaxId(QStringLiteral("baseinfo")));
    fw->FieldByName(QStringLiteral("flag")).setAsInteger(4);
    fw->FieldByName(QStringLiteral("code")).setAsString(QStringLiteral("A#104"));
    fw->FieldByName(QStringLiteral("ztname")).setAsString(server.phone());
    // Posted by commit, as ApplyUpdates would.
    UnitOfWork fresh;
    // The log is applied before the statement and both are committed together; afterwards
    // ChangeCount 0 shows the log was merged.
    fresh.apply(*fw);
    fresh.exec(QStringLiteral("update fw_data_xzl_my..baseinfo set expand10=1 where id=9002"));
    EXPECT_NO_THROW(fresh.commit());
    EXPECT_EQ(fw->ChangeCount(), 0);
    EXPECT_EQ(server.value(QStringLiteral("select name from baseinfo where id=9002")), QStringLiteral("O'Brien 100%"));
    EXPECT_EQ(count(QStringLiteral("baseinfo where code='A#104'")), QStringLiteral("1"));
    EXPECT_EQ(houseLet(9002), QStringLiteral("1"));

    // An empty unit (nothing logged) sends nothing and succeeds.
    UnitOfWork empty;
    // fw has nothing logged after the merge, so the unit is empty and its commit succeeds.
    empty.apply(*fw);
    EXPECT_NO_THROW(empty.commit());
}

TEST_F(UnitOfWorkTest, TwoRacingUnitsForOneHouseOneWins)
{
    addHouse(9010, QStringLiteral("B#201"));
    constexpr int kRacers = 4;
    std::atomic<int> won{0}, refused{0}, failed{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kRacers; ++i) {
        threads.emplace_back([&, i] {
            // Each racer builds its own connection to the same account and gives it to its unit,
            // so four server transactions compete for one house.
            tv::remote::SocketConnection c;
            c.setAddress(server.host());
            c.setPort(server.port());
            c.setServerName(QStringLiteral("zjc1"));
            c.setCredentials(server.phone(), server.password());
            try {
                c.Open();
            } catch (...) {
                // A connection that cannot be opened counts as failed, and the test expects none.
                ++failed;
                return;
            }
            UnitOfWork uow(&c);
            uow.exec(QStringLiteral("update fw_data_xzl_my..baseinfo set expand10=1 where id=9010 and expand10=0"), 1,
                     QStringLiteral("该房屋已经出租！"));
            uow.exec(QStringLiteral("insert into fw_data_xzl_my..client_into(id,fw_code,ztname,istrue) "
                                    "values(%1,'B#201','%2',1)")
                         .arg(7100 + i)
                         .arg(server.phone()));
            // Every racer queues its steps, then spins until all four have done so, so the commits
            // are started close together.
            ++ready;
            while (ready < kRacers)
                std::this_thread::yield();
            try {
                uow.commit();
                ++won;
            } catch (const UnitOfWorkError& e) {
                // Only the guard's own text counts as a lost race; any other error is counted as
                // failed, so a server error cannot pass for a refusal.
                if (e.text() == QStringLiteral("该房屋已经出租！"))
                    ++refused;
                else
                    ++failed;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(won, 1);
    EXPECT_EQ(refused, kRacers - 1);
    EXPECT_EQ(failed, 0);
    // A single tenancy row shows that the refused units also dropped their inserts, not only the
    // letting update.
    EXPECT_EQ(count(QStringLiteral("client_into where fw_code='B#201'")), QStringLiteral("1"));
}

} // namespace

namespace {

// Every kind of refusal the server gives reaches the operator in Chinese,
// saying which value is wrong; the server's own words may only follow.
TEST_F(UnitOfWorkTest, EveryRefusalKindOfTheServerReadsInChinese)
{
    addHouse(9020, QStringLiteral("C#301"));
    addHouse(9021, QStringLiteral("C#302"));
    server.sql(QStringLiteral("insert into client_into(id,hth,fw_code,ztname,istrue) values(7200,7200,'C#301','%1',1)")
                   .arg(server.phone()));
    auto* fw = dm->cdsFw;
    // Reloads fw for each case so that its log holds only that case's edit.
    const auto openHouses = [&] {
        OpenSql(QStringLiteral("select * from fw_data_xzl_my..baseinfo where id in (9020,9021) order by id"), fw);
    };
    // Finds the house by id and posts a new name, leaving one logged change for the unit to apply.
    const auto rename = [&](int id) {
        ASSERT_TRUE(fw->Locate(QStringLiteral("id"), tv::data::Value(qint64(id))));
        fw->Edit();
        fw->FieldByName(QStringLiteral("name")).setAsString(QStringLiteral("typed here"));
        fw->Post();
    };
    // starts is the prefix the operator sees; server is text expected on the lines after the
    // first, and when it is empty the refusal must equal starts exactly.
    struct Case {
        const char* kind;
        std::function<void(UnitOfWork&)> build;
        QString starts;   // the operator's text
        QString server;   // the server's words after it ("" when none)
    };
    const std::vector<Case> cases = {
        {"a row another desk changed",
         [&](UnitOfWork& u) {
             openHouses();
             rename(9020);
             server.sql(QStringLiteral("update baseinfo set name='other desk' where id=9020"));
             u.apply(*fw);
         },
         tv::core::StaleDataRefusal(), {}},
        {"a row another desk deleted",
         [&](UnitOfWork& u) {
             openHouses();
             rename(9021);
             server.sql(QStringLiteral("delete from baseinfo where id=9021"));
             u.apply(*fw);
         },
         tv::core::DeletedDataRefusal(), {}},
        {"a text compared with a number column",
         [&](UnitOfWork& u) {
             u.exec(QStringLiteral("update fw_data_xzl_my..client_into set istrue=1 where hth='HT-OLD-9'"));
         },
         QStringLiteral("“HT-OLD-9”不是有效的整数"), QStringLiteral("HT-OLD-9")},
        {"a text that is no date",
         [&](UnitOfWork& u) {
             u.exec(QStringLiteral("update fw_data_xzl_my..baseinfo set zjyxq='明天' where id=9020"));
         },
         QStringLiteral("日期格式不正确"), QStringLiteral("Conversion failed")},
        {"an id taken twice",
         [&](UnitOfWork& u) {
             u.exec(QStringLiteral("insert into fw_data_xzl_my..baseinfo(id,flag,code) values(9020,4,'C#303')"));
         },
         QStringLiteral("“编号”的值与已有数据重复"), QStringLiteral("UNIQUE")},
        {"a statement the server cannot run",
         [&](UnitOfWork& u) { u.exec(QStringLiteral("update fw_data_xzl_my..baseinfo set nosuchcolumn=1")); },
         QStringLiteral("服务器未能完成本次操作"), QStringLiteral("nosuchcolumn")},
        {"a unit's own refusal",
         [&](UnitOfWork& u) {
             u.require(QStringLiteral("select 1 from fw_data_xzl_my..baseinfo where id=-1"), QStringLiteral("客户已不存在！"));
         },
         QStringLiteral("客户已不存在！"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        UnitOfWork uow;
        c.build(uow);
        const QString why = refusalOf(uow);
        EXPECT_TRUE(why.startsWith(c.starts)) << why.toStdString();
        if (c.server.isEmpty())
            EXPECT_EQ(why, c.starts);
        else
            EXPECT_TRUE(why.section(QLatin1Char('\n'), 1).contains(c.server)) << why.toStdString();
        // Clears edits left by a refused case; the deleted house 9021 would otherwise stay in the
        // log for the next case.
        if (fw->Active())
            fw->CancelUpdates();
    }

    // A dataset applied on its own reports through the same texts.
    openHouses();
    rename(9020);
    server.sql(QStringLiteral("update baseinfo set name='other desk again' where id=9020"));
    try {
        // Applied directly rather than through a unit, the dataset raises DataSetError, whose text
        // must end with the same stale-row refusal.
        fw->ApplyUpdates(-1);
        ADD_FAILURE() << "applied over another desk's change";
    } catch (const tv::data::DataSetError& e) {
        EXPECT_TRUE(e.text().endsWith(tv::core::StaleDataRefusal())) << e.text().toStdString();
    }
    fw->CancelUpdates();
}

} // namespace

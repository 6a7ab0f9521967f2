// The bill engine and the first payment on datasets loaded from the
// application-server stand-in: the account's queries as the server runs them.
#include "tenancy/engine/TenancyDataSets.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"

#include <memory>
#include "tests/support/AppServerFixture.h"
#include "tests/support/Environment.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

using tv::data::ClientDataSet;

namespace {

// Each test gets its own server fixture, program folder and data module. Before any test runs, the
// server holds one house (id 7, rent 1000, a step dated 2024-06-01 at 1100), one client (id 42)
// and one tenancy (id 3) whose last readings, 120 and 3400, were taken on 2024-03-15.
class TenancyServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data module's own connection and scratch datasets, as the forms use them.
        dm = std::make_unique<TDM>(prog.path());
        // Session globals are cleared before the account name and item names are set, so nothing
        // from an earlier test carries over.
        ResetSession();
        SetAccountName(server.phone());
        SfZj = QStringLiteral("1");
        WaterItemName = QStringLiteral("水费");
        PowerItemName = QStringLiteral("电费");
        DM->socket_data->setAddress(server.host());
        DM->socket_data->setPort(server.port());
        DM->socket_data->setServerName(QStringLiteral("zjc1"));
        DM->socket_data->setCredentials(server.phone(), server.password());
        DM->socket_data->setTimeoutMs(20000);
        // The connection is given the fixture's address, port, server name and credentials before
        // it is opened.
        DM->socket_data->Open();

        // The account name is quoted so that it can be spliced into the SQL as a string literal.
        const QString acct = QLatin1Char('\'') + server.phone() + QLatin1Char('\'');
        server.sql(QStringLiteral(
                       "insert into baseinfo(id,flag,code,ztname,expand10,myzj,expand13,expand14,field1,field2,field3,"
                       "field4,field5,field6,bl2,bl3,z2,z3,zd2,zd3,lsjt,dbjt,dbxydy1,dbxydy2,dbxydy3,dbdj1,dbdj2,dbdj3,"
                       "dbdj4,zjyxq,bm_id,is_dz1,dzrq1,dzzj1) values(7,4,'A#101',%1,1,1000,50,30,0,20,0,0,0,0,1,1,3.5,"
                       "1,0,0,0,1,10,20,30,1,2,3,4,'2024-05-15',9,1,'2024-06-01',1100)")
                       .arg(acct));
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand4,expand2,ztname) "
                                  "values(42,2,'42','张三','13800000001','110101199001011234',%1)")
                       .arg(acct));
        server.sql(QStringLiteral("insert into client_into(id,fw_id,kh_id,zkhname,jzlx,jfdate,jznum,ls,df,cs_cb_date,"
                                  "enddate,hth,startdate,ztname) values(3,7,42,'张三','月交租',15,2,120,3400,"
                                  "'2024-03-15','2025-03-14',1001,'2024-03-16',%1)")
                       .arg(acct));
    }
    void TearDown() override
    {
        // The data module is destroyed at the end of each test, and the session globals are
        // cleared after it.
        dm.reset();
        ResetSession();
    }

    void open(const QString& sql, ClientDataSet* into) { OpenSql(sql, into); }
    double num(ClientDataSet& c, const char* name) { return c.FieldByName(QString::fromLatin1(name)).AsFloat(); }
    QDate date(ClientDataSet& c, const char* name) { return c.FieldByName(QString::fromLatin1(name)).AsDateTime().date(); }

    tvtest::AppServerFixture server;
    tvtest::ProgramFolder prog;
    std::unique_ptr<TDM> dm;
};

TEST_F(TenancyServerTest, MonthlyBillWithAnIncreaseFromTheServersRows)
{
    ClientDataSet cb;
    open(QStringLiteral("select * from cb where id=0"), &cb);
    cb.Append();
    cb.FieldByName(QStringLiteral("fw_id")).setAsInteger(7);
    cb.FieldByName(QStringLiteral("jzlx")).setAsString(QStringLiteral("月交租"));

    // PreparePeriod copies the tenancy's last readings and reading date into the bill row and sets
    // the reading date a period past the paid-until date.
    PreparePeriod(&cb, QStringLiteral("202405"), QStringLiteral("7"), QStringLiteral("张三"), QStringLiteral("月交租"),
                  QStringLiteral("15"));
    EXPECT_EQ(num(cb, "upls"), 120);
    EXPECT_EQ(num(cb, "upydl"), 3400);
    EXPECT_EQ(date(cb, "up_cbdatetime"), QDate(2024, 3, 15));
    EXPECT_EQ(date(cb, "cb_thisdate"), QDate(2024, 6, 15));

    cb.FieldByName(QStringLiteral("ls")).setAsFloat(130);
    cb.FieldByName(QStringLiteral("df")).setAsFloat(3425);
    // If ComputeBill fails, the dialog texts it raised are printed; the count checked at the end
    // shows that no dialog was raised.
    tvtest::ScriptedDialogs dialogs;
    ASSERT_TRUE(ComputeBill(&cb, QStringLiteral("7"), QStringLiteral("202405"))) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(num(cb, "fwzj"), 1000);
    EXPECT_EQ(num(cb, "dsf"), 50);
    EXPECT_EQ(num(cb, "field2"), 20);
    EXPECT_EQ(cb.FieldByName(QStringLiteral("lxr")).AsString(), QStringLiteral("张三"));
    EXPECT_EQ(num(cb, "lsfy"), 35);
    EXPECT_EQ(num(cb, "ydfy"), 45);
    // The expected 1180 is 1000 + 50 + 30 + 20 + 35 + 45: the rent, the house's expand13, expand14
    // and field2, and the two meter charges.
    EXPECT_EQ(num(cb, "zj"), 1180);
    EXPECT_EQ(DM->cdsTemp->FieldByName(QStringLiteral("myzj")).AsFloat(), 1000);

    cb.FieldByName(QStringLiteral("cb_update")).setAsDateTime(QDate(2024, 5, 16).startOfDay());
    cb.FieldByName(QStringLiteral("zjyxq")).setAsDateTime(QDate(2024, 6, 15).startOfDay());
    // From 2024-05-16 to 2024-06-15 there are 16 days at 1000 and 15 at 1100, each over 30: 533.33
    // + 550 = 1083.33.
    EXPECT_NEAR(BillRentIncreased(&cb, QStringLiteral("7"), QStringLiteral("202405"), QStringLiteral("月交租")),
                1083.33, 0.005);
    EXPECT_EQ(date(cb, "dz_sjd"), QDate(2024, 6, 1));
    EXPECT_EQ(num(cb, "dz_day1"), 16);
    EXPECT_EQ(num(cb, "dz_day2"), 15);
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_F(TenancyServerTest, FirstPaymentFromTheServersHouse)
{
    ClientDataSet ci;
    open(QStringLiteral("select * from client_into where id=0"), &ci);
    ci.Append();
    ci.FieldByName(QStringLiteral("fw_id")).setAsInteger(7);
    ci.FieldByName(QStringLiteral("jzlx")).setAsString(QStringLiteral("月交租"));
    ci.FieldByName(QStringLiteral("startdate")).setAsDateTime(QDate(2024, 5, 16).startOfDay());
    ci.FieldByName(QStringLiteral("jfdate")).setAsInteger(15);
    ci.FieldByName(QStringLiteral("zjyxq_zx")).setAsDateTime(QDate(2024, 6, 15).startOfDay());
    ci.FieldByName(QStringLiteral("sbyj")).setAsFloat(2000);
    // The agreed rent is passed as 1000; the fees and the step come from house 7 on the server.
    CalcFirstRent(QStringLiteral("月交租"), &ci, 1000);
    // One whole month, the rent split at the increase on 2024-06-01.
    EXPECT_EQ(num(ci, "rzfzts"), 31);
    EXPECT_EQ(num(ci, "yjfy"), 1083);
    EXPECT_EQ(num(ci, "rzds"), 50);
    EXPECT_EQ(num(ci, "rzqt"), 30);
    EXPECT_EQ(num(ci, "field2"), 20);
    // The total adds the 2000 deposit to the rounded rent, the three house fees and no other
    // charges.
    EXPECT_EQ(num(ci, "ysje"), 2000 + 1083 + 50 + 30 + 20);
    EXPECT_EQ(date(ci, "dz_sjd"), QDate(2024, 6, 1));
}

} // namespace

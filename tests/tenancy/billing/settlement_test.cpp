// The monthly settlement from the house list and the payment of a bill:
// the date and money rules, then both roads against the stand-in.
#include "tenancy/billing/PaidBills.h"
#include "tenancy/billing/Payment.h"
#include "tenancy/billing/Settlement.h"
#include "tenancy/readings/BatchSettlement.h"
#include "tenancy/readings/MeterReadings.h"
#include "tenancy/shared/ReadingCorrection.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/system/Clock.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/MeterEntry.h"
#include "tests/support/QtValues.h"

#include <functional>
#include <gtest/gtest.h>

using tv::data::ClientDataSet;

namespace {

using tvtest::d;

// --- the completion of a settled bill -------------------------------------------

struct DatesCase {
    // Each row holds the inputs for CompleteSettlementDates (the bill month as yyyymm text, the
    // tenancy's settlement day and period text, and three prepared dates), followed by the five
    // values it must produce.
    const char* what;
    const char* month;
    int settleDay;
    const char* period;
    const char* update;    // cb_update as prepared
    const char* end;       // cb_thisdate as prepared
    const char* until;     // the house's paid-until date
    // The wanted cb_update, cb_thisdate, cbdatetime, zjyxq and zjyxq_sd, in that order. The last
    // three are compared as text, so an unpadded day such as "2024-05-1" must match character for
    // character.
    const char* wantUpdate, *wantEnd, *wantReading, *wantUntil, *wantNext;
};
// gtest calls this to print a parameter, so a failing row is reported by its label rather than by
// the raw bytes of the struct.
void PrintTo(const DatesCase& c, std::ostream* os) { *os << c.what; }

class SettlementDatesTest : public ::testing::TestWithParam<DatesCase> {};

// The fifth argument is the literal 2024-04-15 in every row, which is why up_cbdatetime is always
// expected to be the next day, 2024-04-16.
TEST_P(SettlementDatesTest, CompletesTheBill)
{
    const DatesCase& c = GetParam();
    const SettlementDates r = CompleteSettlementDates(QString::fromLatin1(c.month), c.settleDay, QString::fromUtf8(c.period),
                                                      d(c.update), d("2024-04-15"), d(c.end), d(c.until));
    // In every row the wanted cb_update is the prepared one plus a day; for example, 2024-05-31
    // becomes 2024-06-01.
    EXPECT_EQ(r.cb_update, d(c.wantUpdate));
    EXPECT_EQ(r.up_cbdatetime, d("2024-04-16"));
    EXPECT_EQ(r.cb_thisdate, d(c.wantEnd));
    // The day-1 and day-5 rows expect unpadded days such as "2024-05-1" and "2024-06-5". The day-0
    // rows expect the month's last day written in full.
    EXPECT_EQ(r.cbdatetime, QString::fromLatin1(c.wantReading));
    EXPECT_EQ(r.zjyxq, QString::fromLatin1(c.wantUntil));
    EXPECT_EQ(r.zjyxq_sd, QString::fromLatin1(c.wantNext));
}

// With day 15, the reading date is the 15th of the bill month and both paid-until dates move a
// month on. Day 0 means the month's last day (May 31, then June 30). Quarterly moves zjyxq three
// months to August 31 while zjyxq_sd moves one month. An unknown period text keeps the house's
// date. In the day-1 row, cb_thisdate comes back as 2024-05-31 rather than the prepared
// 2024-06-01.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettlementDatesTest,
    ::testing::Values(
        DatesCase{"monthly, day 15", "202405", 15, "月交租", "2024-05-15", "2024-06-15", "2024-05-15", "2024-05-16",
                  "2024-06-15", "2024-05-15", "2024-06-15", "2024-06-15"},
        DatesCase{"monthly, day 0", "202405", 0, "月交租", "2024-05-31", "2024-06-30", "2024-05-31", "2024-06-01",
                  "2024-06-30", "2024-05-31", "2024-06-30", "2024-06-30"},
        DatesCase{"quarterly, day 0", "202405", 0, "季度交租", "2024-05-31", "2024-08-31", "2024-05-31", "2024-06-01",
                  "2024-08-31", "2024-05-31", "2024-08-31", "2024-06-30"},
        DatesCase{"monthly, day 1", "202405", 1, "月交租", "2024-05-01", "2024-06-01", "2024-05-01", "2024-05-02",
                  "2024-05-31", "2024-05-1", "2024-06-1", "2024-06-1"},
        DatesCase{"period text outside the table keeps the house's date", "202405", 15, "周交租", "2024-05-15",
                  "2024-05-15", "2024-05-15", "2024-05-16", "2024-05-15", "2024-05-15", "2024-05-15", "2024-06-15"},
        // Compared as dates: "2024-07-5" is not later than "2024-07-10".
        DatesCase{"a house paid further ahead keeps its date", "202406", 5, "月交租", "2024-06-05", "2024-07-05",
                  "2024-07-10", "2024-06-06", "2024-07-05", "2024-06-5", "2024-07-10", "2024-07-5"}));

// --- payment rules ------------------------------------------------------------------

TEST(PaymentRules, TotalsRoundToWholeYuanWithTheHalfLifted)
{
    // Each total is the rent plus the water fee, rounded to a whole yuan with a half going up:
    // 1020.5 gives 1021 and 1020.49 gives 1020.
    const struct {
        double rent, water;
        double want;
    } cases[] = {{1000, 20.9, 1021}, {1000, 20.4, 1020}, {1000, 20.5, 1021}, {1000, 20.49, 1020}};
    for (const auto& c : cases) {
        BillAmounts a;
        a.fwzj = c.rent;
        a.lsfy = c.water;
        EXPECT_EQ(BillTotal(a), c.want) << c.water;
    }
    // Every part counts toward the total, the six field entries included: 900 + 10.25 + 30.5 + 21
    // + 50 + 30 = 1041.75, which rounds up to 1042.
    BillAmounts all;
    all.fwzj = 900;
    all.lsfy = 10.25;
    all.ydfy = 30.5;
    all.field = {1, 2, 3, 4, 5, 6};
    all.dsf = 50;
    all.swf = 30;
    EXPECT_EQ(BillTotal(all), 1042); // 1041.75
}

// A period that starts on the 1st belongs to the previous month's bill, and from the 2nd on to its
// own month. January 1 crosses the year back into 202312.
TEST(PaymentRules, BillMonthFollowsThePeriodStart)
{
    EXPECT_EQ(BillMonthOfPeriodStart(d("2024-04-01")), QStringLiteral("202403"));
    EXPECT_EQ(BillMonthOfPeriodStart(d("2024-04-02")), QStringLiteral("202404"));
    EXPECT_EQ(BillMonthOfPeriodStart(d("2024-01-01")), QStringLiteral("202312"));
}

// Every statement a payment or a print sends names its account, the shape
// queries included.
TEST(PaymentRules, StatementsCarryTheAccountClause)
{
    // ResetSession at the end clears this account again so that the tests that follow do not start
    // with it.
    SetAccountName(QStringLiteral("13800000000"));
    const QString own = QStringLiteral("ztname='13800000000'");
    // Each of the three statements must contain the quoted account clause.
    for (const QString& sql : {ReceiptSql(7), SingleReceiptSql(7), EmptyWorkListSql()})
        EXPECT_TRUE(sql.contains(own)) << sql.toStdString();
    ResetSession();
}

// The 28th stays 28 even in February 2024, whose last day is the 29th. The 29th and 31st give 0,
// and so does April 30 with a current day of 0. A mid-month date with a current day of 0 gives no
// value; the month-end payment test shows such a tenancy's jfdate staying 0.
TEST(PaymentRules, SettlementDayFollowsThePaidUntilDay)
{
    EXPECT_EQ(SettleDayAfterPayment(d("2024-02-28"), 5), std::optional<int>(28));
    EXPECT_EQ(SettleDayAfterPayment(d("2024-02-29"), 5), std::optional<int>(0));
    EXPECT_EQ(SettleDayAfterPayment(d("2024-04-30"), 0), std::optional<int>(0));
    EXPECT_EQ(SettleDayAfterPayment(d("2024-05-31"), 12), std::optional<int>(0));
    EXPECT_EQ(SettleDayAfterPayment(d("2024-05-15"), 0), std::nullopt);
}

// --- against the stand-in -------------------------------------------------------------

class MoneyRoad : public ConnectedClient {
protected:
    // Fixes the clock at 2024-05-20 10:00, which is where the expected cldate 2024-05-20 of saved
    // and paid bills comes from. It also sets the global item names and function title before any
    // road runs.
    void SetUp() override
    {
        ConnectedClient::SetUp();
        // A fatal failure in the base setup stops the rest of this setup.
        if (HasFatalFailure())
            return;
        tv::system::Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(10, 0)));
        WaterItemName = QStringLiteral("水费");
        PowerItemName = QStringLiteral("电费");
        FunctionTitle = QStringLiteral("房屋信息");
        // The server's phone number in single quotes, ready to drop into the inserts as ztname.
        acct = QLatin1Char('\'') + server.phone() + QLatin1Char('\'');
    }
    void TearDown() override
    {
        // The fixed clock is cleared before the base teardown so that no later test sees
        // 2024-05-20 as now.
        tv::system::Clock::clearFixed();
        ConnectedClient::TearDown();
    }

    // A rented house with its client and current tenancy (monthly, day 15).
    void rentedHouse(int id, const QString& code, const char* paidUntil, int settleDay = 15,
                     const char* period = "月交租")
    {
        // The house row carries the tariff the money tests rely on. That is rent 1000 and the 50
        // and 20 that reach the bill as dsf and field1. It also has water tiers bounded at
        // 10/20/30 and priced 1/2/3/4 with multiplier 1, and power at multiplier 2 with minimum
        // 100 and price 1.5. Both paid-until dates are paidUntil, and dxze N<id> and expand30 'A'
        // reappear on bills as fwcode and glc.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand30,dxze,ztname,expand10,myzj,expand13,expand14,"
                                  "field1,bl2,bl3,z2,z3,zd2,zd3,lsjt,lsxydy1,lsxydy2,lsxydy3,lsdj1,lsdj2,lsdj3,lsdj4,"
                                  "dbjt,zjyxq,zjyxq_sd,bm_id,mj,expand1,expand20) values(%1,4,%2,'A','N%1',%3,1,1000,50,0,20,1,2,0,"
                                  "1.5,0,100,1,10,20,30,1,2,3,4,0,'%4','%4',%1,88.5,'东向','南北通透')")
                       .arg(id)
                       .arg(sqlText(code), acct, QLatin1String(paidUntil)));
        // The client row, with id house+1000 and flag 2, is the tenant that the tenancy row names
        // through kh_id.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand4,ztname) values(%1,2,'%1','张三','13900000001',%2)")
                       .arg(id + 1000)
                       .arg(acct));
        // The current tenancy (istrue=1), with id house+2000, holds the previous readings, water
        // 100 and power 1000, that typed readings are measured from. It also holds the period text
        // in jzlx and the settlement day in jfdate. The chained args fill %1 to %7 in order.
        server.sql(QStringLiteral("insert into client_into(id,fw_id,fw_code,kh_id,zkhname,jzlx,jfdate,jznum,ls,df,cs_cb_date,"
                                  "enddate,hth,startdate,istrue,ztname) values(%1,%2,%3,%4,'张三','%5',%6,1,100,1000,"
                                  "'2024-01-15','2025-01-14',%1,'2024-01-15',1,%7)")
                       .arg(id + 2000)
                       .arg(id)
                       .arg(sqlText(code))
                       .arg(id + 1000)
                       .arg(QString::fromUtf8(period))
                       .arg(settleDay)
                       .arg(acct));
    }
    // An unpaid (or paid) bill of the house.
    void bill(int id, int house, const QString& code, const char* month, const char* until, double total, bool paid = false,
              const char* number = "", double newRent = 0, int settleDay = 15)
    {
        // A bill starts with cb_update 2024-04-16, zj, ysje and ssje all equal to total, isover
        // taken from paid, and dj_h taken from number. fwzj_new is the rent a payment puts on the
        // house; 0 leaves the house's rent alone, as the month-end test shows. Qt reads %10 and
        // %11 as two-digit markers.
        server.sql(QStringLiteral("insert into cb(id,fw_id,fw_code,thismonth,lxr,cb_update,zjyxq,zjyxq_sd,fwzj,fwzj_new,zj,ysje,"
                                  "ssje,isover,istrue,iscb,dj_h,jfdate,bm_id,ztname) values(%1,%2,%3,'%4','张三','2024-04-16','%5',"
                                  "'%5',1000,%6,%7,%7,%7,%8,1,1,'%9',%10,%2,%11)")
                       .arg(id)
                       .arg(house)
                       .arg(sqlText(code), QLatin1String(month), QLatin1String(until))
                       .arg(newRent)
                       .arg(total)
                       .arg(paid ? 1 : 0)
                       .arg(QLatin1String(number))
                       .arg(settleDay)
                       .arg(acct));
    }
    // Doubles each single quote and wraps the result in quotes, so that a code like the one in the
    // quote test stays one SQL text literal.
    static QString sqlText(QString v) { return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }
    QString value(const QString& sql) { return server.value(sql); }

    // Builds the house as the settlement receives it, matching the row rentedHouse inserts: number
    // N<id>, glc value A, rented, and monthly.
    SettlementHouse houseOf(int id, const QString& code, const char* until)
    {
        return {QString::number(id), code, QStringLiteral("N%1").arg(id), QStringLiteral("A"), true, d(until),
                QStringLiteral("月交租")};
    }

    // The settlement with typed readings; the payment form only noted.
    MonthlySettlement road(double water, double power, bool confirm = true)
    {
        // askReadings plays the readings dialog. It writes the water and power readings into the
        // current record of DM->cdsCb and answers confirm, where false acts as a cancel. [=]
        // copies the three values into the lambda.
        MonthlySettlement r;
        r.askReadings = [=] {
            DM->cdsCb->FieldByName(QStringLiteral("ls")).setAsFloat(water);
            DM->cdsCb->FieldByName(QStringLiteral("df")).setAsFloat(power);
            return confirm;
        };
        // Each payment-form request is recorded by room code, and each wait change overwrites
        // waiting. Tests can then check that the form opened and that the wait ended off.
        r.openPayment = [this](const QString& room) { paymentOpened << room; };
        r.showWait = [this](bool on) { waiting = on; };
        return r;
    }

    void loadBill(qint64 id)
    {
        // Opens UnpaidBillsSql into DM->cdsCb and moves to the wanted id. If Locate does not find
        // it, the assertion fails.
        OpenSql(UnpaidBillsSql(), DM->cdsCb);
        ASSERT_TRUE(DM->cdsCb->Locate(QStringLiteral("id"), tv::data::Value(id)));
    }
    // Collects one bill as payment type 1, which the paid row later shows as sflx_type 1 together
    // with its sflx text. It returns CollectPayment's result, which the tests expect to be the
    // bill's id.
    qint64 pay(qint64 id)
    {
        loadBill(id);
        StartCollecting(*DM->cdsCb);
        DM->cdsCb->FieldByName(QStringLiteral("sflx_type")).setAsInteger(1);
        return CollectPayment(*DM->cdsCb);
    }

    // The quoted account value that every row the fixture writes uses as ztname.
    QString acct;
    // Room codes passed to openPayment, in call order.
    QStringList paymentOpened;
    // The last state given to showWait; false after a run means the wait was switched off.
    bool waiting = false;
};

TEST_F(MoneyRoad, SettlementMakesTheBillFromTypedReadings)
{
    rentedHouse(501, QStringLiteral("A#101"), "2024-05-15");
    bill(801, 501, QStringLiteral("A#101"), "202405", "2024-06-15", 999);   // unpaid, same month: replaced
    bill(802, 501, QStringLiteral("A#101"), "202404", "2024-05-15", 888);   // another month: untouched

    // Water 100 -> 125: 25 in the tiers 10/20/30 at 1/2/3/4 = 45 at 3.
    // Power 1000 -> 1030: 30 x 2 = 60, below the minimum 100: 100 x 1.5 = 150.
    MonthlySettlement r = road(125, 1030);
    // A Saved run clears the wait, opens the payment form once for the room, and leaves
    // FunctionCode at 28.
    ASSERT_EQ(r.Run(houseOf(501, QStringLiteral("A#101"), "2024-05-15")), MonthlySettlement::Outcome::Saved);
    EXPECT_FALSE(waiting);
    EXPECT_EQ(paymentOpened, QStringList{QStringLiteral("A#101")});
    EXPECT_EQ(FunctionCode, 28);

    const QString id = QString::number(r.SavedBillId());
    // convert(char(10),...,120) gives yyyy-mm-dd, so the dates compare as plain text.
    const QList<QStringList> rows = server.rows(
        QStringLiteral("select fwzj,lsyl,lsfy,sfprice,ydl,ydfy,dsf,field1,zj,ysje,ssje,isover,iscb,istrue,thismonth,cb_year,cb_month,"
                       "convert(char(10),cb_update,120),convert(char(10),cb_thisdate,120),convert(char(10),cbdatetime,120),"
                       "convert(char(10),up_cbdatetime,120),convert(char(10),zjyxq,120),convert(char(10),zjyxq_sd,120),"
                       "jfdate1,dj_h,fw_code,fwcode,glc,lxr,oprman_cb,dxze,convert(char(10),cldate,120) from cb where id=")
        + id);
    ASSERT_EQ(rows.size(), 1);
    // Worked total: rent 1000 + water 45 + power 150 + dsf 50 + field1 20 = 1265 for zj, ysje and
    // ssje. sfprice 3 is the price of the highest water tier reached. The dates follow the monthly
    // day-15 row of the date cases, dj_h is the first number, and cldate is the fixed clock's day.
    const QStringList want = {QStringLiteral("1000"), QStringLiteral("25"), QStringLiteral("45"), QStringLiteral("3"),
                              QStringLiteral("100"), QStringLiteral("150"), QStringLiteral("50"), QStringLiteral("20"),
                              QStringLiteral("1265"), QStringLiteral("1265"), QStringLiteral("1265"), QStringLiteral("0"),
                              QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("202405"), QStringLiteral("2024"),
                              QStringLiteral("05"), QStringLiteral("2024-05-16"), QStringLiteral("2024-06-15"),
                              QStringLiteral("2024-05-15"), QStringLiteral("2024-01-16"), QStringLiteral("2024-06-15"),
                              QStringLiteral("2024-06-15"), QStringLiteral("15"), QStringLiteral("Sfd0000001"),
                              QStringLiteral("A#101"), QStringLiteral("N501"), QStringLiteral("A"), QStringLiteral("张三"),
                              QStringLiteral("system"), QStringLiteral("壹仟贰佰陆拾伍元整"), QStringLiteral("2024-05-20")};
    for (int i = 0; i < want.size(); ++i)
        EXPECT_EQ(rows[0].value(i), want[i]) << "column " << i;
    // 水电合计 as the batch and the reading entry give it: water and power fees.
    EXPECT_EQ(value(QStringLiteral("select otherfy from cb where id=") + id), QStringLiteral("195"));

    // The unpaid bill of the same month is gone, the other month's bill keeps its 888, and exactly
    // one 新增 log row is written, with neither room code nor client name.
    EXPECT_EQ(value(QStringLiteral("select count(*) from cb where id=801")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select ysje from cb where id=802")), QStringLiteral("888"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from log1 where dz='新增' and isnull(fw_code,'')='' and isnull(zkhname,'')=''")),
              QStringLiteral("1"));
}

TEST_F(MoneyRoad, SettlementStopsWithoutSavingAndKeepsThePaidBill)
{
    rentedHouse(501, QStringLiteral("A#101"), "2024-05-15");
    bill(801, 501, QStringLiteral("A#101"), "202405", "2024-06-15", 999);

    // Cancelled dialog: nothing saved, the unpaid bill still there, no payment form.
    MonthlySettlement cancelled = road(125, 1030, false);
    // With askReadings answering false, Run returns Cancelled and the payment form is never asked
    // for.
    EXPECT_EQ(cancelled.Run(houseOf(501, QStringLiteral("A#101"), "2024-05-15")), MonthlySettlement::Outcome::Cancelled);
    EXPECT_FALSE(waiting);
    EXPECT_TRUE(paymentOpened.isEmpty());
    EXPECT_EQ(value(QStringLiteral("select count(*) from cb")), QStringLiteral("1"));

    // A reading below the previous one: the engine's message, nothing saved, the payment form opens.
    MonthlySettlement refused = road(90, 1030);
    // Water 90 is below the tenancy's previous 100, so the run is refused. Unlike a cancel, the
    // payment form is still opened.
    EXPECT_EQ(refused.Run(houseOf(501, QStringLiteral("A#101"), "2024-05-15")), MonthlySettlement::Outcome::Refused);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("【水费刻度】本月刻度不能小于上月或初始刻度，请核对！"));
    EXPECT_EQ(paymentOpened, QStringList{QStringLiteral("A#101")});
    EXPECT_EQ(value(QStringLiteral("select count(*) from cb")), QStringLiteral("1"));

    // A paid bill of the month: no new bill, no message, the payment form opens.
    server.sql(QStringLiteral("update cb set isover=1 where id=801"));
    // Counting the dialogs first shows that the AlreadyPaid outcome adds none.
    const int boxes = dialogs.texts().size();
    MonthlySettlement paid = road(125, 1030);
    EXPECT_EQ(paid.Run(houseOf(501, QStringLiteral("A#101"), "2024-05-15")), MonthlySettlement::Outcome::AlreadyPaid);
    EXPECT_EQ(dialogs.texts().size(), boxes);
    EXPECT_EQ(value(QStringLiteral("select count(*) from cb")), QStringLiteral("1"));

    // Not rented, and rented without a current tenancy.
    SettlementHouse vacant = houseOf(501, QStringLiteral("A#101"), "2024-05-15");
    // Only the passed-in house changes here, so rented=false alone makes the run stop with
    // NotRented and its message.
    vacant.rented = false;
    EXPECT_EQ(road(1, 1).Run(vacant), MonthlySettlement::Outcome::NotRented);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("A#101房号还没出租，不能结算租金水电费用，请核对！"));
    // The tenancy loses istrue and the bill goes back to unpaid, so this run meets an unpaid bill
    // but no current tenancy, and gets NoTenancy.
    server.sql(QStringLiteral("update client_into set istrue=0"));
    server.sql(QStringLiteral("update cb set isover=0 where id=801"));
    EXPECT_EQ(road(1, 1).Run(houseOf(501, QStringLiteral("A#101"), "2024-05-15")), MonthlySettlement::Outcome::NoTenancy);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("该房屋还未出租，不能进行抄表处理！"));
    EXPECT_FALSE(waiting);
    // None of these five runs removed bill 801, unlike the Saved run of the previous test.
    EXPECT_EQ(value(QStringLiteral("select count(*) from cb where id=801")), QStringLiteral("1"));
}

TEST_F(MoneyRoad, RoomCodeWithAQuoteReplacesOnlyItsOwnBill)
{
    // The room code contains quotes and an or-clause. Only bill 811 of this room may be replaced,
    // while 812 (unpaid, same month, another house) and 813 (paid) must stay.
    const QString code = QStringLiteral("B'1#1' or '1'='1");
    rentedHouse(502, code, "2024-05-15");
    rentedHouse(503, QStringLiteral("B#103"), "2024-05-15");
    bill(811, 502, code, "202405", "2024-06-15", 999);
    bill(812, 503, QStringLiteral("B#103"), "202405", "2024-06-15", 777);
    bill(813, 503, QStringLiteral("B#103"), "202405", "2024-06-15", 666, true, "Sfd0000007");

    MonthlySettlement r = road(110, 1100);
    ASSERT_EQ(r.Run(houseOf(502, code, "2024-05-15")), MonthlySettlement::Outcome::Saved);
    EXPECT_EQ(value(QStringLiteral("select count(*) from cb where id=811")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from cb where id in (812,813)")), QStringLiteral("2"));
    EXPECT_EQ(value(QStringLiteral("select fw_code from cb where id=") + QString::number(r.SavedBillId())), code);
    // The new number follows Sfd0000007, the number already on bill 813.
    EXPECT_EQ(value(QStringLiteral("select dj_h from cb where id=") + QString::number(r.SavedBillId())), QStringLiteral("Sfd0000008"));
}

TEST_F(MoneyRoad, PaymentMovesTheHouseAndTheTenancyOn)
{
    rentedHouse(501, QStringLiteral("A#101"), "2024-05-15", 5);
    // A bill paid until 2024-06-28 with new rent 1500, on a tenancy whose settlement day is 5.
    bill(801, 501, QStringLiteral("A#101"), "202405", "2024-06-28", 1265, false, "Sfd0000003", 1500, 5);

    EXPECT_EQ(pay(801), 801);
    // Payment copies the bill's paid-until to both house dates and its fwzj_new to myzj. It sets
    // jfdate to 28, as SettleDayAfterPayment gives for a 28th.
    EXPECT_EQ(value(QStringLiteral("select convert(char(10),zjyxq,120) from baseinfo where id=501")), QStringLiteral("2024-06-28"));
    EXPECT_EQ(value(QStringLiteral("select convert(char(10),zjyxq_sd,120) from baseinfo where id=501")), QStringLiteral("2024-06-28"));
    EXPECT_EQ(value(QStringLiteral("select myzj from baseinfo where id=501")), QStringLiteral("1500"));
    EXPECT_EQ(value(QStringLiteral("select jfdate from client_into where fw_id=501")), QStringLiteral("28"));
    const QList<QStringList> rows = server.rows(QStringLiteral(
        "select isover,dj_h,ssje,dxze,oprman_sf,sflx,sflx_type,convert(char(10),cldate,120) from cb where id=801"));
    ASSERT_EQ(rows.size(), 1);
    // The bill's old number Sfd0000003 is replaced by Sfd0000001 at payment. ssje 1265 is written
    // out in words in dxze, and payment type 1 is stored together with its sflx text.
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("1"), QStringLiteral("Sfd0000001"), QStringLiteral("1265"),
                                    QStringLiteral("壹仟贰佰陆拾伍元整"), QStringLiteral("system"), QStringLiteral("现金"),
                                    QStringLiteral("1"), QStringLiteral("2024-05-20")}));
    // One 修改 log row names the room and the client.
    EXPECT_EQ(value(QStringLiteral("select count(*) from log1 where dz='修改' and fw_code='A#101' and zkhname='张三'")),
              QStringLiteral("1"));
}

TEST_F(MoneyRoad, SettlementDayAtTheMonthEnd)
{
    // The 29th, 30th and 31st all give 0, June 29 included although June has 30 days, while the
    // 28th keeps 28. Day 0 with a mid-month 15th stays 0.
    const struct {
        const char* until;
        int settleDay;
        const char* want;
    } cases[] = {{"2024-06-28", 5, "28"}, {"2024-06-29", 5, "0"}, {"2024-06-30", 5, "0"}, {"2024-07-31", 5, "0"},
                 {"2024-06-15", 0, "0"}};
    // Each case gets its own house (601 to 605) and bill (701 to 705), so the cases never share a
    // tenancy.
    int id = 600;
    for (const auto& c : cases) {
        ++id;
        const QString code = QStringLiteral("C#%1").arg(id);
        rentedHouse(id, code, "2024-05-15", c.settleDay);
        bill(id + 100, id, code, "202405", c.until, 100, false, "", 0, c.settleDay);
        pay(id + 100);
        EXPECT_EQ(value(QStringLiteral("select jfdate from client_into where fw_id=%1").arg(id)), QLatin1String(c.want)) << c.until;
        // No new rent on the bill: the house keeps its own.
        EXPECT_EQ(value(QStringLiteral("select myzj from baseinfo where id=%1").arg(id)), QStringLiteral("1000"));
    }
}

// The settlement day follows the bill that sets the paid-until: an older
// bill paid late leaves the later bill's day.
TEST_F(MoneyRoad, AnOlderBillPaidLateKeepsTheSettlementDayOfTheLaterOne)
{
    rentedHouse(501, QStringLiteral("A#101"), "2024-05-15");
    bill(810, 501, QStringLiteral("A#101"), "202405", "2024-06-15", 100);
    bill(812, 501, QStringLiteral("A#101"), "202407", "2024-08-20", 100);
    // Bill 812 runs to 2024-08-20, so paying it first sets day 20 and the later paid-until. Bill
    // 810, paid afterwards, runs only to 2024-06-15 and changes neither.
    pay(812);
    EXPECT_EQ(value(QStringLiteral("select jfdate from client_into where fw_id=501")), QStringLiteral("20"));
    pay(810);
    EXPECT_EQ(value(QStringLiteral("select jfdate from client_into where fw_id=501")), QStringLiteral("20"));
    EXPECT_EQ(value(QStringLiteral("select convert(char(10),zjyxq,120) from baseinfo where id=501")), QStringLiteral("2024-08-20"));
}

// A payment that sets the house rent keeps the rent it replaced; taking the
// latest payment back (cancelled or deleted) puts it back, unless the rent
// was changed again since.
TEST_F(MoneyRoad, TakingAPaymentBackRestoresTheRentItReplaced)
{
    // Each case uses its own house (701 to 703) with a bill of new rent 1500. After payment the
    // house rent must read 1500 before anything is taken back.
    const struct {
        bool cancel;           // else delete
        const char* changedTo; // the house rent changed after the payment ("" = not)
        const char* rentAfter;
    } cases[] = {{true, "", "1000"}, {false, "", "1000"}, {true, "1800", "1800"}};
    int id = 700;
    for (const auto& c : cases) {
        ++id;
        SCOPED_TRACE(id);
        const QString code = QStringLiteral("D#%1").arg(id);
        rentedHouse(id, code, "2024-05-15");
        bill(id + 100, id, code, "202405", "2024-06-15", 1500, false, "", 1500);
        pay(id + 100);
        const QString rent = QStringLiteral("select myzj from baseinfo where id=%1").arg(id);
        ASSERT_EQ(value(rent), QStringLiteral("1500"));
        // An empty changedTo skips the later rent change. 1800 shows that a rent changed since the
        // payment is left as it is.
        if (*c.changedTo)
            server.sql(QStringLiteral("update baseinfo set myzj=%1 where id=%2").arg(QLatin1String(c.changedTo)).arg(id));
        // The bill is loaded by id rather than through loadBill, because after payment it is no
        // longer unpaid.
        OpenSql(QStringLiteral("select * from cb where id=%1").arg(id + 100), DM->cdsCb);
        if (c.cancel)
            CancelPaidBill(*DM->cdsCb);
        else
            DeletePaidBill(*DM->cdsCb);
        EXPECT_EQ(value(rent), QLatin1String(c.rentAfter));
    }
}

TEST_F(MoneyRoad, PaidUntilOnlyMovesForwardAndNumbersNeverRepeat)
{
    rentedHouse(501, QStringLiteral("A#101"), "2024-05-15");
    bill(810, 501, QStringLiteral("A#101"), "202405", "2024-06-15", 100);
    bill(811, 501, QStringLiteral("A#101"), "202406", "2024-07-15", 100);
    bill(812, 501, QStringLiteral("A#101"), "202407", "2024-08-15", 100);

    // The bills are paid out of order: 812 (to 08-15) first, then 810 and 811 with earlier dates,
    // so the house dates stay at 2024-08-15. Numbers follow payment order (812 gets 1, 810 gets 2,
    // 811 gets 3), and the rows below list them by bill id.
    pay(812);
    pay(810);
    pay(811);
    EXPECT_EQ(value(QStringLiteral("select convert(char(10),zjyxq,120) from baseinfo where id=501")), QStringLiteral("2024-08-15"));
    EXPECT_EQ(value(QStringLiteral("select convert(char(10),zjyxq_sd,120) from baseinfo where id=501")), QStringLiteral("2024-08-15"));
    EXPECT_EQ(server.rows(QStringLiteral("select dj_h from cb order by id")),
              (QList<QStringList>{{QStringLiteral("Sfd0000002")}, {QStringLiteral("Sfd0000003")}, {QStringLiteral("Sfd0000001")}}));
}

TEST_F(MoneyRoad, RefusedPaymentLeavesEverythingUnpaid)
{
    rentedHouse(501, QStringLiteral("A#101"), "2024-05-15", 5);
    bill(801, 501, QStringLiteral("A#101"), "202405", "2024-06-28", 1265, false, "", 1500, 5);

    loadBill(801);
    StartCollecting(*DM->cdsCb);
    DM->cdsCb->FieldByName(QStringLiteral("sflx_type")).setAsInteger(1);
    // Someone else changed the bill meanwhile: its save is refused, and with it the whole payment.
    server.sql(QStringLiteral("update cb set memo='改过' where id=801"));
    // CollectPayment throws instead of returning. The checks below find the bill, house, tenancy
    // and log exactly as they were before the call.
    EXPECT_THROW(CollectPayment(*DM->cdsCb), std::exception);

    EXPECT_EQ(value(QStringLiteral("select isover from cb where id=801")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select convert(char(10),zjyxq,120) from baseinfo where id=501")), QStringLiteral("2024-05-15"));
    EXPECT_EQ(value(QStringLiteral("select myzj from baseinfo where id=501")), QStringLiteral("1000"));
    EXPECT_EQ(value(QStringLiteral("select jfdate from client_into where fw_id=501")), QStringLiteral("5"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from log1")), QStringLiteral("0"));
    EXPECT_GT(DM->cdsCb->ChangeCount(), 0);   // the pending payment is still there to retry or drop
}

// --- the tariff a bill was made with ----------------------------------------------------------

class BillTariffRoads : public MoneyRoad {
protected:
    // Every tariff test starts from house 501 as rentedHouse makes it.
    void SetUp() override
    {
        MoneyRoad::SetUp();
        if (HasFatalFailure())
            return;
        rentedHouse(501, QStringLiteral("A#101"), "2024-05-15");
    }
    // The house's tariff as the bills are made with: water in the tiers
    // 10/20/30 at 1/2/3/4, power at multiplier 2, minimum 100, 1.5 a unit.
    void houseTariffAsMade()
    {
        // Puts back the water tariff and the paid-until that a case may have changed. The power
        // fields keep rentedHouse's values, and no case changes them.
        server.sql(QStringLiteral("update baseinfo set bl2=1,zd2=0,z2=0,lsjt=1,lsxydy1=10,lsxydy2=20,lsxydy3=30,lsdj1=1,"
                                  "lsdj2=2,lsdj3=3,lsdj4=4,zjyxq='2024-05-15' where id=501"));
    }
    // The month's bill of water 100 → 115 (15 units, fee 20) and power
    // 1000 → 1030, made by each road that makes a bill; its id.
    struct Road {
        // A label for the trace, and a function that makes the month's bill through one road and
        // returns its id.
        const char* name;
        std::function<qint64(BillTariffRoads&)> make;
    };
    static const std::vector<Road>& roads()
    {
        // Built once and shared. Each lambda takes the fixture as an argument instead of capturing
        // it, so the list stays valid for every test instance.
        static const std::vector<Road> r = {
            {"结算租金及水电",
             [](BillTariffRoads& t) {
                 MonthlySettlement s = t.road(115, 1030);
                 EXPECT_EQ(s.Run(t.houseOf(501, QStringLiteral("A#101"), "2024-05-15")), MonthlySettlement::Outcome::Saved);
                 return s.SavedBillId();
             }},
            {"每月抄表 保存",
             [](BillTariffRoads& t) {
                 // Reading entry: a new reading for A#101 in DM->cdsCb has its period refreshed
                 // before the readings are typed and saved.
                 tvtest::NewReadingOfA101(DM->cdsCb);
                 RefreshReadingPeriod(DM->cdsCb);
                 DM->cdsCb->FieldByName(QStringLiteral("ls")).setAsFloat(115);
                 DM->cdsCb->FieldByName(QStringLiteral("df")).setAsFloat(1030);
                 EXPECT_EQ(SaveMeterReading(DM->cdsCb, {}), ReadingSaveResult::Saved);
                 // max(id) is the new bill because each case empties cb before making it.
                 return t.value(QStringLiteral("select max(id) from cb")).toLongLong();
             }},
            {"批量抄表",
             [](BillTariffRoads& t) {
                 ClientDataSet list;
                 // The batch work list for 202405 on 2024-05-20 must hold only house 501. Its
                 // readings are typed into the list and posted before BatchRun saves the one bill.
                 RebuildWorkList(list, {QStringLiteral("202405"), true, 0, QDate(2024, 5, 20)}, {}, nullptr);
                 EXPECT_EQ(list.RecordCount(), 1);
                 list.First();
                 list.Edit();
                 list.FieldByName(QStringLiteral("ls")).setAsFloat(115);
                 list.FieldByName(QStringLiteral("df")).setAsFloat(1030);
                 list.Post();
                 EXPECT_EQ(BatchRun().Run(list).done, 1);
                 return t.value(QStringLiteral("select max(id) from cb")).toLongLong();
             }},
        };
        return r;
    }
    // The bill's water reading corrected to 125 (修改水电刻度); the refusal, if any.
    QString correctWater(qint64 bill)
    {
        // Reopens the bill, types water 125 into an open edit and reprices. The edit stays open so
        // the caller can read the result through b(), and the caller must Cancel it.
        OpenSql(QStringLiteral("select * from cb where id=%1").arg(bill), DM->cdsCb);
        DM->cdsCb->Edit();
        DM->cdsCb->FieldByName(QStringLiteral("ls")).setAsFloat(125);
        QString refusal;
        const bool priced = RepriceCorrectedBill(DM->cdsCb, CorrectedBillValue::WaterReading, refusal);
        // The bill counts as priced exactly when no refusal text comes back.
        EXPECT_EQ(priced, refusal.isEmpty());
        return refusal;
    }
    // Reads a column of DM->cdsCb's current record as text.
    QString b(const char* column) { return DM->cdsCb->FieldByName(QLatin1String(column)).AsString(); }
};

// Every road that makes a bill keeps the tariff it priced the bill with, in
// the bill's own unit; a correction of the bill's readings after the house's
// tariff changed prices with it (125: 10 + 20 + 15 × 3 = 45). A bill made
// before tariffs were kept falls back to the house's tariff of the day where
// that still gives the bill, and is refused otherwise. A deleted bill takes
// its tariff with it.
TEST_F(BillTariffRoads, ACorrectionPricesWithTheTariffTheBillWasMadeWith)
{
    const QString changed =
        QStringLiteral("【水费费用】收费标准在该账单结算后已变更，按现在的标准算不出该账单原来的费用，不能重新计价，请核对！");
    struct Case {
        const char* name;
        const char* change; // the house's water tariff afterwards
        bool kept;          // false: the bill made before tariffs were kept
        const char* fee;    // lsfy afterwards
        QString refusal;
    };
    // With a kept tariff, 125 gives 25 units, so 10×1 + 10×2 + 5×3 = 45 whatever the house says
    // now. Without one, the day's tariff must first reproduce the bill's 20 from its 15 units.
    // With tier 3 at 5 it does (10 + 5×2), so 125 costs 10 + 20 + 5×5 = 55. Made flat, it gives 15
    // × 1.5 = 22.5 rather than 20, so the bill is refused and stays at 20.
    const Case cases[] = {
        {"tier 3 raised 3 → 5", "lsdj3=5", true, "45", {}},
        {"a bound moved 20 → 15", "lsxydy2=15", true, "45", {}},
        {"tiers made flat", "lsjt=0,z2=1.5", true, "45", {}},
        {"multiplier and minimum", "bl2=2,zd2=50", true, "45", {}},
        {"none kept, tier 3 raised: the day's tiers", "lsdj3=5", false, "55", {}},
        {"none kept, made flat: refused", "lsjt=0,z2=1.5", false, "20", changed},
    };
    // Every case by the first road; the first case, a kept tariff, by each.
    for (const Road& road : roads()) {
        for (const Case& k : cases) {
            // Skips every pair except the full case list on the first road and the first case on
            // the other two roads.
            if (&road != &roads().front() && &k != &cases[0])
                continue;
            SCOPED_TRACE(std::string(road.name) + ": " + k.name);
            server.sql(QStringLiteral("delete from cb"));
            // cb was just emptied. An empty cb_tariff here shows that no kept tariff outlived its
            // bill from the previous case.
            EXPECT_EQ(value(QStringLiteral("select count(*) from cb_tariff")), QStringLiteral("0"));
            houseTariffAsMade();
            const qint64 bill = road.make(*this);
            ASSERT_GT(bill, 0);
            // The kept tariff is the one houseTariffAsMade set, stored with the account, house and
            // month.
            EXPECT_EQ(server.rows(QStringLiteral("select ztname,fw_id,thismonth,bl2,zd2,z2,lsjt,lsxydy1,lsxydy2,lsxydy3,lsdj1,"
                                                 "lsdj2,lsdj3,lsdj4,bl3,zd3,z3,dbjt from cb_tariff where cb_id=%1")
                                      .arg(bill)),
                      (QList<QStringList>{{server.phone(), "501", "202405", "1", "0", "0", "1", "10", "20", "30", "1", "2",
                                           "3", "4", "2", "100", "1.5", "0"}}));
            EXPECT_EQ(value(QStringLiteral("select lsyl from cb where id=%1").arg(bill)), QStringLiteral("15"));
            EXPECT_EQ(value(QStringLiteral("select lsfy from cb where id=%1").arg(bill)), QStringLiteral("20"));
            // Deleting the kept tariff makes the bill look like one made before tariffs were kept.
            if (!k.kept)
                server.sql(QStringLiteral("delete from cb_tariff"));
            server.sql(QStringLiteral("update baseinfo set %1 where id=501").arg(QLatin1String(k.change)));
            EXPECT_EQ(correctWater(bill), k.refusal);
            EXPECT_EQ(b("lsfy"), QString::fromLatin1(k.fee));
            // Drops the edit that correctWater left open, before the next case.
            DM->cdsCb->Cancel();
        }
    }
}

// A usage typed over by hand in 收费数据纠正 is named as such when a reading
// of the bill is corrected afterwards, as a fee typed over is; neither is
// taken for a change of the tariff.
TEST_F(BillTariffRoads, AUsageTypedByHandIsNamedAsSuch)
{
    struct Case {
        const char* column;
        double typed;
        QString refusal;
    };
    const Case cases[] = {
        {"lsyl", 18,
         QStringLiteral("【水费用量】该账单的用量已手工修改过，与刻度不符，不能按刻度重新计价，请直接修改该账单的用量和费用！")},
        {"lsfy", 30,
         QStringLiteral("【水费费用】该账单的费用已手工修改过，与用量和单价不符，不能按刻度重新计价，请直接修改该账单的费用！")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.column);
        server.sql(QStringLiteral("delete from cb"));
        houseTariffAsMade();
        // The house tariff stays as made throughout, so only the hand-typed value can cause the
        // refusal.
        const qint64 bill = roads().front().make(*this);
        OpenSql(QStringLiteral("select * from cb where id=%1").arg(bill), DM->cdsCb);
        DM->cdsCb->Edit();
        DM->cdsCb->FieldByName(QLatin1String(k.column)).setAsFloat(k.typed);
        // The hand value is saved first, as a correction of the bill, and is then confirmed in the
        // database.
        SavePaidBillCorrection(*DM->cdsCb);
        EXPECT_EQ(value(QStringLiteral("select %1 from cb where id=%2").arg(QLatin1String(k.column)).arg(bill)),
                  QString::number(k.typed));
        EXPECT_EQ(correctWater(bill), k.refusal);
        EXPECT_EQ(b(k.column), QString::number(k.typed)); // refused: the bill stays as it was
        DM->cdsCb->Cancel();
    }
}

} // namespace

// Check-in without widgets: the days and dates a check-in starts with, the
// first paid-until date against the first payment and the first bill, and
// what OK writes on the stand-in, as one unit that the server may refuse.
#include "tenancy/checkin/CheckIn.h"
#include "tenancy/engine/FirstRent.h"
#include "tenancy/engine/TenancyDataSets.h"
#include "tenancy/engine/TenancyDates.h"
#include "tenancy/engine/ctr_cb.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/UnitOfWork.h"
#include "tenancy/checkin/uRz.h"
#include "tenancy/meters/zdb.h"

#include "core/FormRegistry.h"
#include "tests/sim/MeterSim.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/QtValues.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using tv::data::ClientDataSet;

namespace {

// Short form of QDate for the case tables.
QDate d(int y, int m, int day) { return QDate(y, m, day); }

// Under default "-1" the day is derived: the start day less one while that is 1..28, otherwise 0.
// So 21 gives 20, 29 gives 28, and 1, 30 and 31 give 0. An empty default acts the same. In these
// cases the end is one year on less one day, moved to that month's end when the day is 0: for
// example, 2016-06-01 gives 2017-05-31.
TEST(CheckInDays, SettlementDayAndEndDateOfANewCheckIn)
{
    struct Case {
        const char* deflt;
        QDate start;
        int jf;
        QDate end;
    } cases[] = {
        {"-1", d(2016, 3, 21), 20, d(2017, 3, 20)},
        {"-1", d(2016, 3, 31), 0, d(2017, 3, 31)}, // 2017-03-30 moved to the month end
        {"-1", d(2016, 3, 1), 0, d(2017, 2, 28)},
        {"-1", d(2016, 3, 30), 0, d(2017, 3, 31)},
        {"-1", d(2016, 2, 29), 28, d(2017, 2, 27)}, // 28 February 2017 less one day
        {"0", d(2016, 3, 21), 0, d(2017, 3, 31)},
        {"0", d(2016, 2, 29), 0, d(2017, 2, 28)},
        {"0", d(2016, 6, 1), 0, d(2017, 5, 31)},
        {"15", d(2016, 3, 21), 15, d(2017, 3, 20)},
        {"", d(2016, 3, 21), 20, d(2017, 3, 20)}, // no default set: derived
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.deflt) + " " + c.start.toString(Qt::ISODate).toStdString());
        const int jf = InitialSettleDay(QString::fromLatin1(c.deflt), c.start);
        EXPECT_EQ(jf, c.jf);
        EXPECT_EQ(ContractEndDate(c.start, jf), c.end);
    }
    EXPECT_EQ(DerivedSettleDay(d(2016, 5, 16)), 15);
    EXPECT_EQ(DerivedSettleDay(d(2016, 5, 29)), 28);
}

// SettleDayInput accepts only -1, 0 and 1..28, with surrounding spaces trimmed. It refuses empty
// text, anything past 28, and any non-integer such as 1.5 or 1e1.
TEST(CheckInDays, SettlementDayTakesMinusOneZeroAndOneToTwentyEightOnly)
{
    for (const char* ok : {"-1", "0", "1", "28", " 5 "})
        EXPECT_TRUE(SettleDayInput(QString::fromLatin1(ok)).has_value()) << ok;
    for (const char* bad : {"29", "31", "-2", "", "x", "1.5", "1e1"})
        EXPECT_FALSE(SettleDayInput(QString::fromLatin1(bad)).has_value()) << bad;
    EXPECT_EQ(SettleDayInput(QStringLiteral("-1")).value(), -1);
}

// IdleDays counts the days between the vacated date and today less one: ten days ago gives 9, and
// yesterday, today or a null date give 0. HouseReviewDate is three months on, clamped to the
// month's end: 2016-11-30 gives 2017-02-28.
TEST(CheckInDays, IdleDaysAndTheHouseReviewDate)
{
    const QDate today = d(2016, 3, 5);
    EXPECT_EQ(IdleDays(today.addDays(-1), today), 0);
    EXPECT_EQ(IdleDays(today.addDays(-10), today), 9);
    EXPECT_EQ(IdleDays(today, today), 0);
    EXPECT_EQ(IdleDays(QDate(), today), 0);
    EXPECT_EQ(HouseReviewDate(d(2016, 11, 30)), d(2017, 2, 28));
    EXPECT_EQ(HouseReviewDate(d(2016, 3, 5)), d(2016, 6, 5));
}

// The refusals come in this order: no name, a blank settlement day (a single space counts as
// blank), no bank, a day out of range, then start after end. A -1 day must be derived before OK. A
// one-day tenancy (start equal to end) and a day of 0 pass.
TEST(CheckInDays, RefusalsOfOkInTheirOrder)
{
    const QDate s = d(2016, 3, 5), e = d(2017, 3, 4);
    EXPECT_EQ(CheckInRefusal("", "", "", s, e), QStringLiteral("客户名称不能为空！"));
    EXPECT_EQ(CheckInRefusal("张三", " ", "", s, e), QStringLiteral("结算时间不能为空！"));
    EXPECT_EQ(CheckInRefusal("张三", "10", "", s, e), QStringLiteral("对应银行不能为空！"));
    EXPECT_EQ(CheckInRefusal("张三", "29", "工行", s, e), kSettleDayRange);
    EXPECT_EQ(CheckInRefusal("张三", "-1", "工行", s, e), kSettleDayRange); // not yet derived
    EXPECT_EQ(CheckInRefusal("张三", "10", "工行", e, s), QStringLiteral("开始日期不能大于结束日期，请核对！"));
    EXPECT_EQ(CheckInRefusal("张三", "10", "工行", s, s), QString());
    EXPECT_EQ(CheckInRefusal("张三", "0", "工行", s, e), QString());
}

// The first payment covers the start up to the first paid-until date; the
// first bill (made in the month of that date) starts the day after it and
// ends on the next paid-until date: no day twice, none skipped.
class MemoryTenancy : public CbData {
public:
    // The single TenancyHouse handed back by each lookup below, whatever the key. The test fills
    // in its jzlx, jfdate, yxq and cs_cb_date.
    TenancyHouse t;
    // No paid bill, contact, rent steps or enabled first step, so the engine has only t to work
    // from.
    std::optional<PaidBillReadings> LatestPaidBill(const QString&, const QString&) override { return {}; }
    std::optional<TenancyHouse> TenancyWithHouse(const QString&) override { return t; }
    std::optional<TenancyHouse> TenancyWithClient(const QString&) override { return t; }
    std::optional<TenancyHouse> TenancyTariffs(const QString&) override { return t; }
    std::optional<TenantContact> Client(int) override { return {}; }
    RentSteps HouseSteps(const QString&) override { return {}; }
    bool FirstStepEnabled(const QString&) override { return false; }
};

// The first settlement date is the next jf day on or after the start, or the month end for jf 0.
// For 月交租 the paid-until date equals it; 季度交租 adds two months and 年交租 eleven. In these cases the
// odd days run from start to settlement inclusive: 03-20 to 04-10 is 22 days.
TEST(CheckInDays, FirstPaidUntilMeetsTheFirstPaymentAndTheFirstBill)
{
    struct Case {
        QDate start;
        const char* jf;
        const char* period;
        const char* paidUntil;
        const char* settlement;
        int oddDays;
    } cases[] = {
        {d(2016, 3, 5), "10", "月交租", "2016-03-10", "2016-03-10", 6}, // pays 03-05..03-10
        {d(2016, 3, 10), "10", "月交租", "2016-03-10", "2016-03-10", 1},
        {d(2016, 3, 21), "20", "月交租", "2016-04-20", "2016-04-20", 31},
        {d(2016, 3, 10), "0", "月交租", "2016-03-31", "2016-03-31", 22},
        {d(2016, 3, 31), "0", "月交租", "2016-03-31", "2016-03-31", 1},
        {d(2016, 1, 31), "28", "月交租", "2016-02-28", "2016-02-28", 29},
        {d(2016, 2, 15), "20", "月交租", "2016-02-20", "2016-02-20", 6},
        {d(2016, 3, 5), "10", "季度交租", "2016-05-10", "2016-03-10", 6},
        {d(2016, 3, 10), "0", "季度交租", "2016-05-31", "2016-03-31", 22},
        {d(2016, 3, 5), "10", "年交租", "2017-02-10", "2016-03-10", 6},
        {d(2016, 3, 20), "10", "年交租", "2017-03-10", "2016-04-10", 22},
    };
    for (const Case& c : cases) {
        const QString jf = QString::fromLatin1(c.jf);
        const QString period = QString::fromUtf8(c.period);
        SCOPED_TRACE(c.start.toString(Qt::ISODate).toStdString() + " " + c.jf + " " + c.period);
        const QString paid = FirstPaidUntil(period, jf, c.start);
        // Dates are compared, not their text, so the two functions may format differently.
        EXPECT_EQ(DateFromText(paid), DateFromText(QString::fromLatin1(c.paidUntil)));
        EXPECT_EQ(DateFromText(FirstSettlementDate(jf, c.start)), DateFromText(QString::fromLatin1(c.settlement)));

        // Only the odd-day count rzfzts is checked here. The rent of 1000 just gives CalcFirstRent
        // an amount to prorate.
        FirstRentInput in;
        in.jzlx = period;
        in.startdate = c.start;
        in.jfdate = jf;
        in.zjyxq_zx = DateFromText(paid);
        in.monthlyRent = 1000;
        const FirstRentResult r = CalcFirstRent(in);
        EXPECT_EQ(r.rzfzts, c.oddDays);
        // For 月交租 the paid-until date is the settlement date, so the odd days equal the
        // start-to-paid-until span inclusive: 03-05 to 03-10 is 6.
        if (period == QStringLiteral("月交租"))
            EXPECT_EQ(c.start.daysTo(DateFromText(paid)) + 1, c.oddDays); // the odd days are exactly start..paid-until

        // The first bill: bill month = the month of the paid-until date; its
        // period starts the day after the reading date of that month.
        MemoryTenancy data;
        data.t.jzlx = period;
        data.t.jfdate = jf.toInt();
        data.t.yxq = DateFromText(paid);
        data.t.cs_cb_date = c.start;
        // The engine is built over data, so PreparePeriod reads the tenancy from t.
        Tclass_ctr_CB engine(&data);
        CbRow bill;
        // The bill month is the paid-until date's yyyyMM, for example 2016-03-10 gives "201603".
        const QString month = DateFromText(paid).toString(QStringLiteral("yyyyMM"));
        engine.PreparePeriod(bill, month, QStringLiteral("1"), QStringLiteral("张三"), period, jf);
        // The bill's cb_update must be the paid-until date, so its next day is the first day
        // billed.
        EXPECT_EQ(bill.cb_update.addDays(1), DateFromText(paid).addDays(1)) << "first billed day";
        // For 月交租 the bill's cb_thisdate, lifted to the month end when jf is 0, must equal the
        // paid-until date computed from the following day. For example, paid-until 03-10 with jf
        // 10 gives 04-10.
        if (period == QStringLiteral("月交租")) {
            // Its end is the next paid-until date, one month on.
            QDate end = bill.cb_thisdate;
            if (jf == QStringLiteral("0"))
                end = QDate(end.year(), end.month(), end.daysInMonth());
            EXPECT_EQ(end, DateFromText(FirstPaidUntil(period, jf, DateFromText(paid).addDays(1))));
        }
    }
}

// --- against the stand-in -----------------------------------------------------

class CheckInSave : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        if (HasFatalFailure())
            return;
        z = server.phone();
        // New rows take this as jfdate, which the first CheckInSave test checks as 10.
        DefaultSettleDay = QStringLiteral("10");
        // The log row written by SaveCheckIn carries this as gn.
        FunctionTitle = QStringLiteral("房屋信息");
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand4,ztname) values(401,16,'A区','A','%1')").arg(z));
        // House 501 has a vacated date in expand9 of 2016-02-24 and deposits 500 and 100. Its myzj
        // 1000 and expand13 50 are the bases of the 6/31 prorations checked below. Its tp '订' and
        // yskye 30 are cleared by the save. House 502 has no vacated date and zero deposits.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,dxze,expand7,expand30,expand10,myzj,expand13,expand14,"
                                  "field1,yj1,yj2,yj3,yj4,expand9,bm_id,tp,yskye,zdb,ztname) values"
                                  "(501,4,'A#101','N101','A','A',0,1000,50,0,0,500,100,0,0,'2016-02-24',7,'订',30,'','%1'),"
                                  "(502,4,'A#102','N102','A','A',0,800,0,0,0,0,0,0,0,null,8,'',0,'','%1')")
                       .arg(z));
        // Two check-outs of 501. The later one (2016-02-24, readings 120 and 3400) supplies the
        // new row's ls and df.
        server.sql(QStringLiteral("insert into tf(id,fw_id,fw_code,tfdate,lskd,dbkd,ztname) values"
                                  "(301,501,'A#101','2015-12-01',100,3000,'%1'),(302,501,'A#101','2016-02-24',120,3400,'%1')")
                       .arg(z));
        // Client 601's name holds a quote, a % and a backslash. The log and client_into must store
        // it unchanged. Client 602 starts on house 502.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,name,expand4,expand2,expand8,ztname) values"
                                  "(601,2,'O''Brien 张%\\','13900000000','110101199001011234',0,'%1'),"
                                  "(602,2,'李四','13900000001','',502,'%1')")
                       .arg(z));
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(701,305,'工行','%1')").arg(z));
    }

    // A check-in of house 501 by client 601, as the form fills it.
    void prepare(ClientDataSet* cds, const QString& houseId = QStringLiteral("501"),
                 const QString& code = QStringLiteral("A#101"))
    {
        // Sets the Picked* values the house picker would leave. PickedDxze is "N" plus the code
        // from index 2, so "A#101" gives "N101", house 501's dxze.
        PickedHouseId = houseId;
        PickedCode = code;
        PickedDxze = QStringLiteral("N") + code.mid(2);
        PickedInfo = QStringLiteral("A");
        // Open, start a row, then fill it from the house, in that order, before the client is
        // taken.
        OpenCheckInDataSet(cds);
        StartCheckInRow(cds);
        FillCheckInFromHouse(cds);
        PickedId = QStringLiteral("601");
        PickedName = QStringLiteral("O'Brien 张%\\");
        PickedPhone = QStringLiteral("13900000000");
        PickedIdNo = QStringLiteral("110101199001011234");
        // Asserted, so that the callers' ASSERT_NO_FATAL_FAILURE stops the test when the client is
        // not taken.
        ASSERT_TRUE(TakePickedClient(cds));
        cds->FieldByName(QStringLiteral("sflx_type")).setAsInteger(701);
    }

    // The house columns the save changes. An unknown id gives an empty list.
    QStringList houseRow(const char* id = "501")
    {
        return server.rows(QStringLiteral("select expand10,myzj,convert(char(10),zjyxq,120),convert(char(10),zjyxq_sd,120),"
                                          "yj1,yj2,yj3,yj4,yskye,tp,convert(char(10),www_date,120) from baseinfo where id=%1")
                               .arg(QLatin1String(id)))
            .value(0);
    }
    QStringList clientRow(const char* id = "601")
    {
        return server.rows(QStringLiteral("select expand8,convert(char(10),zjyxq,120),zdb,expand6,js_man from baseinfo where id=%1")
                               .arg(QLatin1String(id)))
            .value(0);
    }
    QString count(const QString& sql) { return server.value(sql); }

    // Pins today at 2016-03-05 10:30. The start date, xzts, the log's czdate and www_date all
    // follow from it.
    tvtest::FixedClock clock{QDate(2016, 3, 5), QTime(10, 30)};
    QString z;
};

TEST_F(CheckInSave, NewRowFromTheHouseAndOkWritesHouseClientLogAndTenancy)
{
    ClientDataSet* cds = DM->cdsClient_into;
    ASSERT_NO_FATAL_FAILURE(prepare(cds));
    auto f = [&](const char* n) { return cds->FieldByName(QLatin1String(n)).AsString(); };
    // client_into is empty, so the first document number is produced.
    EXPECT_EQ(f("dj_h"), QStringLiteral("Rzd0000001"));
    EXPECT_EQ(f("id"), f("hth"));
    EXPECT_EQ(f("jfdate"), QStringLiteral("10"));
    EXPECT_EQ(f("startdate"), QStringLiteral("2016-03-05"));
    EXPECT_EQ(f("enddate"), QStringLiteral("2017-03-04"));
    EXPECT_EQ(f("xzts"), QStringLiteral("9"));  // vacated ten days ago
    EXPECT_EQ(f("ls"), QStringLiteral("120"));  // the latest check-out's final readings
    EXPECT_EQ(f("df"), QStringLiteral("3400"));
    EXPECT_EQ(f("bm_id"), QStringLiteral("7"));
    EXPECT_EQ(f("fwcode"), QStringLiteral("N101"));
    // sbyj is the house deposits: 500 + 100 + 0 + 0.
    EXPECT_EQ(f("sbyj"), QStringLiteral("600"));
    EXPECT_EQ(f("zjyxq_zx"), QStringLiteral("2016-03-10")); // pays 6 days
    EXPECT_EQ(f("zjyxq"), QStringLiteral("2016-03-10"));
    EXPECT_EQ(f("zjyxq_sd"), QStringLiteral("2016-03-10"));
    EXPECT_EQ(f("yxq1"), QStringLiteral("2017-03-04"));
    EXPECT_EQ(f("rzfzts"), QStringLiteral("6"));
    EXPECT_EQ(f("yjfy"), QStringLiteral("194")); // 1000 × 6 / 31
    EXPECT_EQ(f("rzds"), QStringLiteral("10"));  // 50 × 6 / 31
    // ysje is 600 + 194 + 10.
    EXPECT_EQ(f("ysje"), QStringLiteral("804"));
    EXPECT_EQ(f("hj"), QStringLiteral("804"));
    EXPECT_EQ(f("jzlx"), QStringLiteral("月交租"));
    EXPECT_EQ(f("kh_id"), QStringLiteral("601"));

    SaveCheckIn(cds);
    // A change count of 0 means every pending change of the data set was applied.
    EXPECT_EQ(cds->ChangeCount(), 0);

    // The house becomes let, with zjyxq and zjyxq_sd at the paid-until date. yskye drops to 0, tp
    // empties, and www_date is three months after today.
    EXPECT_EQ(houseRow(), (QStringList{"1", "1000", "2016-03-10", "2016-03-10", "500", "100", "0", "0", "0", "",
                                       "2016-06-05"}));
    EXPECT_EQ(clientRow(), (QStringList{"501", "2016-03-05", "A#101", "A区", "A#101"}));
    EXPECT_EQ(server.rows(QStringLiteral("select gn,dz,fw_code,zkhname,czr,czdate,ztname from log1")),
              (QList<QStringList>{{"房屋信息", "入住登记", "501", "O'Brien 张%\\", "system", "2016-03-05 10:30:00", z}}));
    // sflx holds the bank's code 工行 and sflx_type its id 701. dxze holds ysje 804 in words.
    const QList<QStringList> t = server.rows(
        QStringLiteral("select istrue,dj_h,fw_id,fw_code,kh_id,zkhname,oprname,kdr,ztname,convert(char(10),cs_cb_date,120),"
                       "dxze,jzlx_old,sflx,sflx_type,ysje from client_into"));
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(t[0], (QStringList{"1", "Rzd0000001", "501", "A#101", "601", "O'Brien 张%\\", "system", "system", z,
                                 "2016-03-05", "捌佰零肆元整", "月交租", "工行", "701", "804"}));   // paid through the bank

    // The first bill of the house starts the day after the paid-until date.
    OpenSql(QStringLiteral("select * from cb where id=0"), DM->cdsCb);
    DM->cdsCb->Insert();
    PreparePeriod(DM->cdsCb, QStringLiteral("201603"), QStringLiteral("501"), QStringLiteral("O'Brien 张%\\"),
                  QStringLiteral("月交租"), QStringLiteral("10"));
    EXPECT_EQ(DM->cdsCb->FieldByName(QStringLiteral("cb_update")).AsDateTime().date().addDays(1), d(2016, 3, 11));
    EXPECT_EQ(DM->cdsCb->FieldByName(QStringLiteral("cb_thisdate")).AsString(), QStringLiteral("2016-04-10"));
    EXPECT_EQ(DM->cdsCb->FieldByName(QStringLiteral("upls")).AsString(), QStringLiteral("120"));
    DM->cdsCb->Cancel();
}

TEST_F(CheckInSave, ChangingStartOrSettlementDayComputesDatesAndAmountsAgain)
{
    ClientDataSet* cds = DM->cdsClient_into;
    ASSERT_NO_FATAL_FAILURE(prepare(cds));
    auto f = [&](const char* n) { return cds->FieldByName(QLatin1String(n)).AsString(); };
    // enddate and yjfy are set to values the recalculation must overwrite.
    cds->FieldByName(QStringLiteral("enddate")).setAsDateTime(d(2020, 1, 1).startOfDay());
    cds->FieldByName(QStringLiteral("yjfy")).setAsFloat(1);
    // Start 2016-05-16 with day -1 derives 15. Day 15 has passed, so paid-until is 2016-06-15, a
    // whole month. Rent is therefore the full 1000, and ysje is 600 + 1000 + 50 = 1650.
    cds->FieldByName(QStringLiteral("startdate")).setAsDateTime(d(2016, 5, 16).startOfDay());
    cds->FieldByName(QStringLiteral("jfdate")).setAsInteger(-1);
    RecalculateCheckIn(cds);
    EXPECT_EQ(f("jfdate"), QStringLiteral("15"));
    EXPECT_EQ(f("enddate"), QStringLiteral("2017-05-15"));
    EXPECT_EQ(f("zjyxq_zx"), QStringLiteral("2016-06-15"));
    EXPECT_EQ(f("yxq1"), QStringLiteral("2016-06-15"));
    EXPECT_EQ(f("zjyxq_sd"), QStringLiteral("2016-06-15"));
    EXPECT_EQ(f("kdrq"), QStringLiteral("2016-05-16"));
    EXPECT_EQ(f("yjfy"), QStringLiteral("1000")); // one whole month again
    EXPECT_EQ(f("ysje"), QStringLiteral("1650"));

    // The amount rules keep what the operator typed.
    cds->FieldByName(QStringLiteral("yj2")).setAsFloat(200.5);
    // yj2 of 200.5 makes sbyj 500 + 200.5 = 700.5, and ysje becomes 1750.5.
    EXPECT_TRUE(ApplyDepositRule(cds, QStringLiteral("200.5")));
    EXPECT_EQ(f("sbyj"), QStringLiteral("700.5"));
    EXPECT_EQ(f("ysje"), QStringLiteral("1751")); // Round(1750.5 + 0.01)
    cds->FieldByName(QStringLiteral("field3")).setAsFloat(9);
    // field3 9 brings the sum to 1759.5, which rounds to 1760. A non-numeric text returns false
    // and leaves hj as it was.
    EXPECT_TRUE(ApplyTotalRule(cds, QStringLiteral("9")));
    EXPECT_EQ(f("ysje"), QStringLiteral("1760"));
    EXPECT_EQ(f("hj"), QStringLiteral("1760"));
    EXPECT_FALSE(ApplyTotalRule(cds, QStringLiteral("x")));
    EXPECT_EQ(f("hj"), QStringLiteral("1760"));
}

TEST_F(CheckInSave, AHouseLetMeanwhileIsRefusedAndNothingIsWritten)
{
    ClientDataSet* cds = DM->cdsClient_into;
    ASSERT_NO_FATAL_FAILURE(prepare(cds));
    const QStringList houseBefore = houseRow();
    // Marks the house let after the row was prepared, as another check-in would.
    server.sql(QStringLiteral("update baseinfo set expand10=1 where id=501"));
    try {
        SaveCheckIn(cds);
        FAIL() << "saved";
    } catch (const tv::core::UnitOfWorkError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("A#101房号已出租，请核对！"));
    }
    // The house row stays as before apart from the expand10 the test set.
    QStringList expected = houseBefore;
    expected[0] = QStringLiteral("1");
    EXPECT_EQ(houseRow(), expected);
    EXPECT_EQ(clientRow(), (QStringList{"0", "", "", "", ""}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from client_into")), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from log1")), QStringLiteral("0"));
    // The row stays, as the new row it is, for another try; nothing of it waits in the log.
    EXPECT_EQ(cds->State(), tv::data::DataSetState::Insert);
    EXPECT_EQ(cds->ChangeCount(), 0);
    EXPECT_EQ(cds->FieldByName(QStringLiteral("zkhname")).AsString(), QStringLiteral("O'Brien 张%\\"));

    // Once the house is vacant again the same row saves.
    server.sql(QStringLiteral("update baseinfo set expand10=0 where id=501"));
    // The same row, still in Insert state, saves once the house is vacant.
    SaveCheckIn(cds);
    EXPECT_EQ(count(QStringLiteral("select count(*) from client_into where istrue=1 and fw_id=501")), QStringLiteral("1"));
}

TEST_F(CheckInSave, ATenancyTheServerRefusesLeavesHouseAndClientAsTheyWere)
{
    ClientDataSet* cds = DM->cdsClient_into;
    ASSERT_NO_FATAL_FAILURE(prepare(cds));
    const QStringList houseBefore = houseRow();
    // Another row took the tenancy's id: its insert fails after the house was updated.
    const QString id = cds->FieldByName(QStringLiteral("id")).AsString();
    // A row holding the new tenancy's id makes its insert fail after the house update in the same
    // unit. It has fw_id 999, so it is not counted against house 501.
    server.sql(QStringLiteral("insert into client_into(id,fw_id,istrue,ztname) values(%1,999,0,'%2')").arg(id, z));
    EXPECT_THROW(SaveCheckIn(cds), tv::core::UnitOfWorkError);
    // The house row is back as before, so the whole unit was undone.
    EXPECT_EQ(houseRow(), houseBefore);
    EXPECT_EQ(clientRow(), (QStringList{"0", "", "", "", ""}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from log1")), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from client_into where fw_id=501")), QStringLiteral("0"));
}

TEST_F(CheckInSave, TwoCheckInsRacingForOneHouseOneWins)
{
    // Two data sets on the same provider, both prepared while house 501 is vacant.
    ClientDataSet first, second;
    for (ClientDataSet* c : {&first, &second}) {
        c->setRemoteServer(DM->socket_data);
        c->setProviderName(QStringLiteral("dsClient_into"));
    }
    ASSERT_NO_FATAL_FAILURE(prepare(&first));
    ASSERT_NO_FATAL_FAILURE(prepare(&second));
    SaveCheckIn(&first);
    // The second save is refused, leaving one tenancy and one log row.
    EXPECT_THROW(SaveCheckIn(&second), tv::core::UnitOfWorkError);
    EXPECT_EQ(count(QStringLiteral("select count(*) from client_into where fw_id=501")), QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from log1")), QStringLiteral("1"));
}

TEST_F(CheckInSave, AHouseWithoutBuildingRowOrCheckOutStartsEmptyAndFromZero)
{
    ClientDataSet* cds = DM->cdsClient_into;
    // House 502 gets an expand7 that no flag-16 row matches. It has no tf rows and no vacated
    // date.
    server.sql(QStringLiteral("update baseinfo set expand7='Z' where id=502"));
    ASSERT_NO_FATAL_FAILURE(prepare(cds, QStringLiteral("502"), QStringLiteral("A#102")));
    EXPECT_EQ(cds->FieldByName(QStringLiteral("ls")).AsString(), QStringLiteral("0"));
    EXPECT_EQ(cds->FieldByName(QStringLiteral("df")).AsString(), QStringLiteral("0"));
    EXPECT_EQ(cds->FieldByName(QStringLiteral("xzts")).AsString(), QStringLiteral("0")); // never vacated
    SaveCheckIn(cds);
    // expand6 stays empty because no flag-16 row matches 'Z'.
    EXPECT_EQ(clientRow(), (QStringList{"502", "2016-03-05", "A#102", "", "A#102"}));
}

// --- the form ---------------------------------------------------------------------

const QString kMeter = QStringLiteral("000000000101");

class CheckInForm : public CheckInSave {
protected:
    void SetUp() override
    {
        CheckInSave::SetUp();
        if (HasFatalFailure())
            return;
        // Loads the bank list before any TfrmRz is built, as the correction fixture does.
        OpenSql(QStringLiteral("select id,code,expand12,expand13 from baseinfo where flag=305") + ZtAndClause, DM->cdsSflx);
        // These names become the form's labels, checked with a trailing colon in the first form
        // test.
        DepositName1 = QStringLiteral("房屋押金");
        DepositName2 = QStringLiteral("门卡押金");
        FeeName0 = QStringLiteral("卫生费");
        FeeName3 = QStringLiteral("网费");
        WaterItemName = QStringLiteral("冷水");
        PowerItemName = QStringLiteral("电表");
        // The last test expects FunctionCode back at 14 after the form opened with 26.
        PrevFunctionCode = 14;
        FunctionCode = 14;
        // The client picker and the card form of the other subsystems, as
        // simple stand-ins: the picker hands client 601 over, the card form
        // is closed without a reading.
        tv::core::RegisterNamedForm(QStringLiteral("TfrmSel_client"), [] {
            auto* d = new QDialog;
            d->setObjectName(QStringLiteral("frmSel_client"));
            return d;
        });
        tv::core::RegisterNamedForm(QStringLiteral("Tfrm_sfz"), [] {
            auto* d = new QDialog;
            d->setObjectName(QStringLiteral("frm_sfz"));
            return d;
        });
        // The house every form in these tests opens on, unless a test changes it.
        PickedHouseId = QStringLiteral("501");
        PickedCode = QStringLiteral("A#101");
        PickedDxze = QStringLiteral("N101");
        PickedInfo = QStringLiteral("A");
    }
    // Clears the registry and closes the meter port. It stops the receiver's timer when there is
    // one, then runs the base teardown.
    void TearDown() override
    {
        tv::core::ClearFormRegistry();
        QString ignored;
        CloseMeterPort(ignored);
        if (MeterReceiver())
            MeterReceiver()->timer()->stop();
        CheckInSave::TearDown();
    }
    // Queues a handler for the next dialog that sets the Picked* values to client 601 and accepts,
    // as the picker would.
    void pickClient601()
    {
        forms.expect([](QDialog* d) {
            PickedId = QStringLiteral("601");
            PickedName = QStringLiteral("O'Brien 张%\\");
            PickedPhone = QStringLiteral("13900000000");
            PickedIdNo = QStringLiteral("110101199001011234");
            d->accept();
        });
    }
    void chooseBank(TfrmRz& f) { f.cbxBank->setCurrentIndex(f.cbxBank->findText(QStringLiteral("工行"))); }
};

TEST_F(CheckInForm, OkRefusesWhatIsMissingThenSavesAndCloses)
{
    TfrmRz f;
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("客户入住登记"));
    EXPECT_EQ(f.RzDBText1->text(), QStringLiteral("A#101"));
    EXPECT_EQ(f.lblYj1->text(), QStringLiteral("房屋押金："));
    EXPECT_EQ(f.lblRzds->text(), QStringLiteral("卫生费："));
    EXPECT_EQ(f.lblField[2]->text(), QStringLiteral("网费："));
    EXPECT_EQ(f.lblLs->text(), QStringLiteral("冷水刻度："));
    EXPECT_EQ(f.edtLs->text(), QStringLiteral("120"));
    // The idle days 9 and the total 804 computed from the house.
    EXPECT_EQ(f.RzDBText3->text(), QStringLiteral("9"));
    EXPECT_EQ(f.RzDBText4->text(), QStringLiteral("804"));
    EXPECT_TRUE(f.GroupBox1->isVisible());

    f.btnOk->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("客户名称不能为空！")});
    // The card form closed without a reading hands over nothing, not the last pick.
    PickedId = QStringLiteral("602");
    PickedName = QStringLiteral("李四");
    forms.rejectNext();
    f.btnSfz->click();
    EXPECT_EQ(f.RzDBText2->text(), QString());
    pickClient601();
    f.btnSel->click();
    EXPECT_EQ(f.RzDBText2->text(), QStringLiteral("O'Brien 张%\\"));
    dialogs.clear();
    f.btnOk->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("对应银行不能为空！")});

    // A settlement day out of range is refused on leaving and on OK.
    chooseBank(f);
    // The key clicks are appended to the existing "10", giving "109". Leaving the field and
    // pressing OK each refuse it, and the dialog is not accepted.
    QTest::keyClicks(f.edtJfdate, QStringLiteral("9")); // "109"
    dialogs.clear();
    f.StartExit();
    f.btnOk->click();
    EXPECT_EQ(dialogs.texts(), (QStringList{kSettleDayRange, kSettleDayRange}));
    EXPECT_FALSE(f.result() == QDialog::Accepted);
    // Resets the field to 10.
    f.edtJfdate->clear();
    QTest::keyClicks(f.edtJfdate, QStringLiteral("10"));

    dialogs.clear();
    // The save closes the dialog as accepted. It writes one current tenancy with client 601 and
    // bank 701, and marks house 501 let.
    f.btnOk->click();
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.HouseId(), QStringLiteral("501"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from client_into where istrue=1 and fw_id=501 and kh_id=601 "
                                   "and sflx_type=701")),
              QStringLiteral("1"));
    EXPECT_EQ(houseRow().value(0), QStringLiteral("1"));
}

TEST_F(CheckInForm, StartDateAndSettlementDayLeftComputeAgain)
{
    TfrmRz f;
    f.show();
    // This gives the same recalculation as RecalculateCheckIn above: day 15, end 2017-05-15,
    // paid-until 2016-06-15, total 1650.
    f.dtpStart->setDate(QDate(2016, 5, 16));
    f.edtJfdate->clear();
    QTest::keyClicks(f.edtJfdate, QStringLiteral("-1"));
    f.StartExit();
    auto field = [](const char* n) { return DM->cdsClient_into->FieldByName(QLatin1String(n)).AsString(); };
    EXPECT_EQ(field("jfdate"), QStringLiteral("15"));
    EXPECT_EQ(field("enddate"), QStringLiteral("2017-05-15"));
    EXPECT_EQ(field("zjyxq_zx"), QStringLiteral("2016-06-15"));
    EXPECT_EQ(f.RzDBText4->text(), QStringLiteral("1650"));
    // An emptied amount counts 0.
    f.edtRzds->clear();
    f.AmountExit(f.edtRzds);
    EXPECT_EQ(f.edtRzds->text(), QStringLiteral("0"));
    EXPECT_EQ(field("ysje"), QStringLiteral("1600"));
    EXPECT_EQ(dialogs.count(), 0);
    // The rent typed with a letter in it: refused whole, the rent and the total stay.
    const QString rent = field("yjfy");
    for (const char* typed : {"25x5", "2,500", "25..0"}) {
        SCOPED_TRACE(typed);
        dialogs.clear();
        f.edtYjfy->setFocus();
        f.edtYjfy->selectAll();
        QTest::keyClicks(f.edtYjfy, QString::fromLatin1(typed));
        f.AmountExit(f.edtYjfy);
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("输入不正确，请输入数值型！")});
        EXPECT_EQ(field("yjfy"), rent);
        EXPECT_EQ(field("ysje"), QStringLiteral("1600"));
        EXPECT_EQ(f.edtYjfy->text(), QString::fromLatin1(typed));   // kept as typed, to be typed over
    }
}

TEST_F(CheckInForm, ARefusedSaveKeepsTheFormOpenWithTheReason)
{
    TfrmRz f;
    f.show();
    pickClient601();
    f.btnSel->click();
    chooseBank(f);
    server.sql(QStringLiteral("update baseinfo set expand10=1 where id=501"));
    f.btnOk->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("A#101房号已出租，请核对！")});
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(count(QStringLiteral("select count(*) from client_into")), QStringLiteral("0"));
    EXPECT_EQ(clientRow().value(0), QStringLiteral("0"));
}

TEST_F(CheckInForm, TheHousesMeterIsSwitchedOnAndAFailureIsOnlyShown)
{
    // A simulated meter line. The form is given its device as the meter port.
    tvsim::MeterSim sim;
    ASSERT_TRUE(sim.isOpen());
    sim.addMeter(kMeter, 0, false);
    MeterComPort = sim.device();
    // House 501 carries the simulated meter's number in zdb.
    server.sql(QStringLiteral("update baseinfo set zdb='%1' where id=501").arg(kMeter));
    {
        TfrmRz f;
        f.show();
        pickClient601();
        f.btnSel->click();
        chooseBank(f);
        f.btnOk->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(tvsim::MeterSim::meterNoOf(sim.requests().at(0)), kMeter);
    EXPECT_EQ(quint8(sim.requests().at(0).at(16)), 0x99); // 66h + 33h: on
    // After the line goes quiet, the simulation reports the meter powered on.
    sim.waitForQuiet();
    EXPECT_TRUE(sim.powerOn(kMeter));

    // A meter number the client cannot send to: the message, and the check-in stands.
    server.sql(QStringLiteral("update baseinfo set zdb='12AB' where id=502"));
    PickedHouseId = QStringLiteral("502");
    PickedCode = QStringLiteral("A#102");
    dialogs.clear();
    TfrmRz g;
    g.show();
    forms.expect([](QDialog* d) {
        PickedId = QStringLiteral("602");
        PickedName = QStringLiteral("李四");
        d->accept();
    });
    g.btnSel->click();
    chooseBank(g);
    g.btnOk->click();
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(dialogs.texts().at(0).startsWith(QStringLiteral("入住登记已保存，但电表通电失败：发送失败:")))
        << dialogs.texts().at(0).toStdString();
    EXPECT_EQ(g.result(), QDialog::Accepted);
    EXPECT_EQ(count(QStringLiteral("select count(*) from client_into where istrue=1 and fw_id=502")), QStringLiteral("1"));
}

TEST_F(CheckInForm, WithoutAMeterPortNoMeterCommandIsTriedAndNothingIsShown)
{
    // No port is set, so no meter command is tried and no message is shown.
    MeterComPort.clear();
    server.sql(QStringLiteral("update baseinfo set zdb='%1' where id in (501,502)").arg(kMeter));
    TfrmRz f;
    f.show();
    pickClient601();
    f.btnSel->click();
    chooseBank(f);
    f.btnOk->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(MeterLine(), nullptr);
    EXPECT_EQ(SwitchHouseMeter(QStringLiteral("A#102"), false), QString());

    // A port set that cannot be opened: the save is said to stand, and why the meter failed.
    MeterComPort = QStringLiteral("/nonexistent/tty-meter");
    const QString off = SwitchHouseMeter(QStringLiteral("A#102"), false);
    EXPECT_TRUE(off.startsWith(QStringLiteral("退房已保存，但电表停电失败："))) << off.toStdString();
    EXPECT_GT(off.size(), QStringLiteral("退房已保存，但电表停电失败：").size());
    const QString on = SwitchMeterOnAfterCheckIn(QStringLiteral("A#102"));
    EXPECT_TRUE(on.startsWith(QStringLiteral("入住登记已保存，但电表通电失败："))) << on.toStdString();
    // Cleared so the path does not reach later tests.
    MeterComPort.clear();
}

TEST_F(CheckInForm, WithoutUtilityChargingTheReadingsAreHidden)
{
    NoUtilityCharging = QStringLiteral("1");
    // FunctionCode is 26 while the form is built. Once the block destroys the form, the check
    // after it expects 14, the value SetUp put in PrevFunctionCode.
    FunctionCode = 26;
    {
        TfrmRz f;
        f.show();
        EXPECT_FALSE(f.GroupBox1->isVisible());
    }
    EXPECT_EQ(FunctionCode, 14); // the opener's function again
}

} // namespace

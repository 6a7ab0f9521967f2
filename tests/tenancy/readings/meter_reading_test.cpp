// 每月抄表: the date and rent rules of a saved reading, then 保存 against the
// stand-in for month-end, first-of-month and mid-month tenancies.
#include "tenancy/readings/MeterReadings.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/system/Clock.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/QtValues.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using tvtest::d;

// --- rules -----------------------------------------------------------------------

struct DatesCase {
    // One row for CompleteReadingDates: the inputs as the form prepared them, then the six values
    // the test expects back, all dates as yyyy-mm-dd texts.
    const char* what;
    const char* month;
    int day;
    const char* period;
    // With fresh the test expects cb_update and up_cbdatetime one day later (2024-05-20 becomes
    // 2024-05-21); without it both come back unchanged.
    bool fresh;
    // Only the day-1 rows tell the two settings apart: true pulls the period end back a day
    // (2024-06-01 becomes 2024-05-31), false keeps 2024-06-01.
    bool dayOneShift;
    const char* update, *end, *until; // as prepared; the house's paid-until date
    const char* wantUpdate, *wantEnd, *wantDay, *wantReading, *wantUntil, *wantNext;
};
// Names a failing parameter by its what text rather than by a byte dump of the struct.
void PrintTo(const DatesCase& c, std::ostream* os) { *os << c.what; }

class ReadingDatesTest : public ::testing::TestWithParam<DatesCase> {};

TEST_P(ReadingDatesTest, CompletesTheBill)
{
    const DatesCase& c = GetParam();
    ReadingDatesInput in;
    in.billMonth = QString::fromLatin1(c.month);
    in.settleDay = c.day;
    in.period = QString::fromUtf8(c.period);
    in.fresh = c.fresh;
    in.dayOneShift = c.dayOneShift;
    in.cb_update = d(c.update);
    // Same previous reading date for every row; the expectation below depends only on fresh.
    in.up_cbdatetime = d("2024-01-10");
    in.cb_thisdate = d(c.end);
    in.houseUntil = d(c.until);
    const ReadingDates r = CompleteReadingDates(in);
    EXPECT_EQ(r.cb_update, d(c.wantUpdate));
    EXPECT_EQ(r.up_cbdatetime, c.fresh ? d("2024-01-11") : d("2024-01-10"));
    EXPECT_EQ(r.cb_thisdate, d(c.wantEnd));
    // The settlement day as text, limited to the bill month's length: day 0 and day 30 in February
    // 2024 both give 29.
    EXPECT_EQ(r.jfdate1, QString::fromLatin1(c.wantDay));
    EXPECT_EQ(r.cbdatetime, QString::fromLatin1(c.wantReading));
    EXPECT_EQ(r.zjyxq, QString::fromLatin1(c.wantUntil));
    EXPECT_EQ(r.zjyxq_sd, QString::fromLatin1(c.wantNext));
}

// Day 0 means month end: in leap February the end 2024-03-29 becomes 2024-03-31. The quarterly row
// keeps 2024-06-30 as paid-until, but its next settlement is one month on, 2024-04-30. Paid ahead,
// the house's 2024-07-15 is kept over the bill's dates. Day 30 reads on 2024-02-29 but the next
// dates fall on 2024-03-30. An unknown period text leaves the paid-until text empty, while the
// next settlement is still 2024-06-15.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadingDatesTest,
    ::testing::Values(
        DatesCase{"monthly, day 20", "202405", 20, "月交租", true, true, "2024-05-20", "2024-06-20", "2024-05-20",
                  "2024-05-21", "2024-06-20", "20", "2024-05-20", "2024-06-20", "2024-06-20"},
        DatesCase{"month end in a leap February", "202402", 0, "月交租", true, true, "2024-02-29", "2024-03-29",
                  "2024-02-29", "2024-03-01", "2024-03-31", "29", "2024-02-29", "2024-03-31", "2024-03-31"},
        DatesCase{"quarterly, month end", "202403", 0, "季度交租", true, true, "2024-03-31", "2024-06-30", "2024-03-31",
                  "2024-04-01", "2024-06-30", "31", "2024-03-31", "2024-06-30", "2024-04-30"},
        DatesCase{"day 1 ends the period a day earlier", "202405", 1, "月交租", true, true, "2024-05-01", "2024-06-01",
                  "2024-05-01", "2024-05-02", "2024-05-31", "1", "2024-05-1", "2024-06-1", "2024-06-1"},
        DatesCase{"day 1 in the batch keeps the end", "202405", 1, "月交租", true, false, "2024-05-01", "2024-06-01",
                  "2024-05-01", "2024-05-02", "2024-06-01", "1", "2024-05-1", "2024-06-1", "2024-06-1"},
        DatesCase{"an edit without a new period keeps its dates", "202402", 0, "月交租", false, true, "2024-03-01",
                  "2024-03-31", "2024-02-29", "2024-03-01", "2024-03-31", "29", "2024-02-29", "2024-03-31", "2024-03-31"},
        DatesCase{"paid ahead keeps the house's date", "202405", 15, "季度交租", true, true, "2024-05-15", "2024-08-15",
                  "2024-07-15", "2024-05-16", "2024-08-15", "15", "2024-05-15", "2024-07-15", "2024-06-15"},
        DatesCase{"day 30 in February is the month's last day", "202402", 30, "月交租", true, true, "2024-02-29",
                  "2024-03-29", "2024-02-10", "2024-03-01", "2024-03-29", "29", "2024-02-29", "2024-03-30", "2024-03-30"},
        DatesCase{"period text outside the table empties the date", "202405", 15, "周交租", true, true, "2024-05-15",
                  "2024-05-15", "2024-05-15", "2024-05-16", "2024-05-15", "15", "2024-05-15", "", "2024-06-15"}));

// Adds one period to the date. The day text "0" asks for the last day of the month, any other day
// is kept.
TEST(ReadingRules, NextPaidUntilDate)
{
    EXPECT_EQ(NextPaidUntilDate(QStringLiteral("季度交租"), QStringLiteral("0"), d("2024-03-31")), QStringLiteral("2024-06-30"));
    EXPECT_EQ(NextPaidUntilDate(QStringLiteral("季度交租"), QStringLiteral("15"), d("2024-03-15")), QStringLiteral("2024-06-15"));
    // One year from 2024-02-29 at month end lands on 2025-02-28.
    EXPECT_EQ(NextPaidUntilDate(QStringLiteral("年交租"), QStringLiteral("0"), d("2024-02-29")), QStringLiteral("2025-02-28"));
    // A period text the rules do not know gives an empty text, not a date.
    EXPECT_EQ(NextPaidUntilDate(QStringLiteral("其他"), QStringLiteral("5"), d("2024-02-05")), QString());
}

TEST(ReadingRules, RentFreeMonths)
{
    // start and until bound the bill's period, mz are the house's five rent-free slots, and 1000
    // is the monthly rent taken off for each month counted.
    const struct {
        const char* what;
        const char* start, *until;
        std::array<const char*, 5> mz;
        double rent, wantRent;
        int wantMonths;
        QStringList wantSkipped;
    } cases[] = {
        {"quarter: two months inside, the month of the new date outside", "2024-03-16", "2024-06-15",
         {"202403", "202404", "202406", "", ""}, 3000, 1000, 2, {}},
        {"month end: the last month counts", "2024-06-01", "2024-06-30", {"202406", "", "", "", ""}, 1000, 0, 1, {}},
        {"a month listed twice counts once", "2024-03-16", "2024-06-15", {"202404", "202404", "", "", ""}, 3000, 2000, 1, {}},
        {"never below 0", "2024-03-01", "2024-05-31", {"202403", "202404", "202405", "", ""}, 2500, 0, 3, {}},
        {"values that are no month are skipped", "2024-03-16", "2024-06-15", {"2024-4", "202413", " 202405 ", "abcdef", ""},
         3000, 2000, 1, {QStringLiteral("2024-4"), QStringLiteral("202413"), QStringLiteral("abcdef")}},
        {"before the period", "2024-05-16", "2024-06-15", {"202404", "", "", "", ""}, 1000, 1000, 0, {}},
    };
    for (const auto& c : cases) {
        std::array<QString, 5> mz;
        for (int i = 0; i < 5; ++i)
            mz[size_t(i)] = QString::fromLatin1(c.mz[size_t(i)]);
        // Quarter row: 202403 and 202404 fall inside 2024-03-16..2024-06-15 and 202406 does not,
        // so 3000 - 2 x 1000 = 1000 and months is 2.
        const RentFreeResult r = ApplyRentFreeMonths(c.rent, 1000, d(c.start), d(c.until), mz);
        EXPECT_EQ(r.rent, c.wantRent) << c.what;
        EXPECT_EQ(r.months, c.wantMonths) << c.what;
        // skipped keeps each rejected value as typed; empty slots are not listed, and " 202405 "
        // is trimmed and counted.
        EXPECT_EQ(r.skipped, c.wantSkipped) << c.what;
    }
}

TEST(ReadingRules, TotalIncludesAdvanceAndAllFees)
{
    // 1000 + 34.48 + 90 + 50 + (10 + 10 + 10) + 0 + 20 + 10, rounded to a whole amount.
    ReadingAmounts a;
    a.fwzj = 1000;
    a.lsfy = 34.48;
    a.rsfy = 90;
    a.ydfy = 50;
    a.field = {10, 10, 10, 0, 0, 0};
    a.mqfy = 0;
    a.dsf = 20;
    a.swf = 10;
    EXPECT_EQ(ReadingTotal(a), 1234); // 1234.48
    // The up_yskye amount is added too: 1244.48, rounded to 1244.
    a.up_yskye = 10;
    EXPECT_EQ(ReadingTotal(a), 1244);
    a.lsfy = 34.49; // 1244.49 + 0.01 is an exact half: to the even neighbour
    EXPECT_EQ(ReadingTotal(a), 1244);
}

TEST(ReadingRules, MonthTexts)
{
    // A one-digit month is padded to two digits.
    EXPECT_EQ(ReadingMonth(QStringLiteral("2024"), QStringLiteral("5")), QStringLiteral("202405"));
    EXPECT_EQ(ReadingMonth(QStringLiteral("2024"), QStringLiteral("12")), QStringLiteral("202412"));
    // Month 13 and an empty month both give an empty text.
    EXPECT_EQ(ReadingMonth(QStringLiteral("2024"), QStringLiteral("13")), QString());
    EXPECT_EQ(ReadingMonth(QStringLiteral("2024"), QString()), QString());
    EXPECT_EQ(ReadingMonthLiteral(QStringLiteral("202405")), QStringLiteral("'202405'"));
    // A text that is not a plain month, here one carrying quotes, throws SqlNumberError instead of
    // coming back in quotes.
    EXPECT_THROW(ReadingMonthLiteral(QStringLiteral("2024' or '1'='1")), SqlNumberError);
}

// --- 保存 against the stand-in ---------------------------------------------------------

class ReadingSaveTest : public ConnectedClient {
protected:
    // Fixing the clock makes every saved bill's cldate 2024-05-20. acct is the account's phone as
    // a quoted SQL literal, used for every ztname column.
    void SetUp() override
    {
        ConnectedClient::SetUp();
        // If the connection failed, the rest of the setup is skipped.
        if (HasFatalFailure())
            return;
        tv::system::Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(10, 0)));
        WaterItemName = QStringLiteral("水费");
        PowerItemName = QStringLiteral("电费");
        FunctionTitle = QStringLiteral("每月抄表");
        FunctionCode = 27;
        acct = QLatin1Char('\'') + server.phone() + QLatin1Char('\'');
    }
    void TearDown() override
    {
        // Releases the fixed clock so later tests read the real time.
        tv::system::Clock::clearFixed();
        ConnectedClient::TearDown();
    }

    // Defaults: a house let monthly, settled on the 15th and paid until 2024-05-15. Cases change
    // id and code so several houses can share one server.
    struct House {
        int id = 501;
        QString code = QStringLiteral("A#101");
        const char* paidUntil = "2024-05-15";
        int day = 15;
        const char* period = "月交租";
        const char* start = "2024-01-15";
        // Empty slots are inserted as empty texts.
        QString mz[5];
        // Empty leaves is_dz1 at 0 and dzrq1 NULL.
        QString step; // is_dz1 from this date at 1200
        // Written to expand10; when false, no tenancy row is made.
        bool rented = true;
    };
    // A let house (rent 1000, water 2 and power 1 per unit) with its tenant and tenancy (readings 100 / 1000).
    void house(const House& h)
    {
        // The code is put in only after all arg calls, through the @code@ marker, so a '%' in it
        // (as in A'1%01) is not taken for a placeholder.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand30,expand7,dxze,expand6,zdb,ztname,expand10,myzj,bl2,bl3,z2,z3,"
                                  "zjyxq,bm_id,mz1,mz2,mz3,mz4,mz5,is_dz1,dzrq1,dzzj1) values(%1,4,@code@,'A','A','N%1','S%1',"
                                  "'000000000%1',%2,%3,1000,1,1,2,1,'%4',%1,'%5','%6','%7','%8','%9',%10,%11,1200)")
                       .arg(h.id)
                       .arg(acct)
                       .arg(h.rented ? 1 : 0)
                       .arg(QLatin1String(h.paidUntil), h.mz[0], h.mz[1], h.mz[2], h.mz[3], h.mz[4])
                       .arg(h.step.isEmpty() ? 0 : 1)
                       .arg(h.step.isEmpty() ? QStringLiteral("NULL") : Builders::text(h.step))
                       .replace(QStringLiteral("@code@"), Builders::text(h.code)));
        // The tenant's row gets id + 1000, so the house, tenant and tenancy ids never collide
        // between houses.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,name,ztname) values(%1,2,'%1','张三',%2)").arg(h.id + 1000).arg(acct));
        if (!h.rented)
            return;
        // Tenancy id + 2000. Its first readings, 100 and 1000, are the previous readings of the
        // first bill, and start serves as both the first reading date and the start date.
        server.sql(QStringLiteral("insert into client_into(id,fw_id,fw_code,kh_id,zkhname,jzlx,jfdate,jznum,ls,df,cs_cb_date,"
                                  "enddate,startdate,istrue,ztname) values(%1,%2,@code@,%3,'张三','%4',%5,1,100,1000,'%6','2026-01-14',"
                                  "'%6',1,%7)")
                       .arg(h.id + 2000)
                       .arg(h.id)
                       .arg(h.id + 1000)
                       .arg(QString::fromUtf8(h.period))
                       .arg(h.day)
                       .arg(QLatin1String(h.start), acct)
                       .replace(QStringLiteral("@code@"), Builders::text(h.code)));
    }

    using Builders = tvtest::Builders;

    // 新增抄表, 选 (the picker's hand-over), the period, the typed readings, 保存.
    ReadingSaveResult enter(const House& h, double water, double power, const char* month = nullptr)
    {
        // Follows the form: open the unpaid list, append a row, take the house from the picker's
        // globals, prepare the period, type the readings, save.
        OpenSql(UnpaidReadingsAllSql(), DM->cdsCb);
        AppendReading(DM->cdsCb);
        PickedHouseId = QString::number(h.id);
        PickedCode = h.code;
        PickedDxze = QStringLiteral("N%1").arg(h.id);
        PickedInfo = QStringLiteral("A");
        PickedExpand6 = QStringLiteral("S%1").arg(h.id);
        PickedMeterNo = QStringLiteral("000000000%1").arg(h.id);
        PickedPaidUntil = QDateTime(d(h.paidUntil), QTime());
        TakePickedHouse(DM->cdsCb);
        // Only when given: "202406" is split into year 2024 and month 06. Otherwise the bill month
        // follows the paid-until date, so 2024-05-15 gives 202405 and 2024-02-29 gives 202402.
        if (month) {
            DM->cdsCb->FieldByName(QStringLiteral("cb_year")).setAsString(QString::fromLatin1(month).left(4));
            DM->cdsCb->FieldByName(QStringLiteral("cb_month")).setAsString(QString::fromLatin1(month).mid(4));
        }
        RefreshReadingPeriod(DM->cdsCb);
        DM->cdsCb->FieldByName(QStringLiteral("ls")).setAsFloat(water);
        DM->cdsCb->FieldByName(QStringLiteral("df")).setAsFloat(power);
        // Empty options save as a new bill.
        return SaveMeterReading(DM->cdsCb, {});
    }

    QStringList billOf(int house, const char* month)
    {
        // Style 120 writes the dates as yyyy-mm-dd. Columns 0 to 14 match the Case want list, and
        // the rest are checked as one block.
        const QList<QStringList> rows = server.rows(
            QStringLiteral("select convert(char(10),cb_update,120),convert(char(10),cb_thisdate,120),jfdate1,"
                           "convert(char(10),cbdatetime,120),convert(char(10),zjyxq,120),convert(char(10),zjyxq_sd,120),"
                           "fwzj,lsfy,ydfy,otherfy,zj,ysje,ssje,cb_month,thismonth,isover,iscb,istrue,oprman_cb,"
                           "convert(char(10),cldate,120),fw_code,fwcode,glc,zsb,zdb,lxr,upls,ls,upydl,df,dxze from cb where fw_id=%1 "
                           "and thismonth='%2'")
                .arg(house)
                .arg(QLatin1String(month)));
        // Anything but exactly one row comes back as a single "rows: N" text, so the comparison
        // shows the count.
        return rows.size() == 1 ? rows[0] : QStringList{QStringLiteral("rows: %1").arg(rows.size())};
    }

    QString acct;
};

TEST_F(ReadingSaveTest, SavesTheBillForEachSettlementDay)
{
    struct Case {
        const char* what;
        House h;
        const char* month;
        QStringList want; // dates, day, reading date, paid-until, next settlement, rent, water, power, otherfy, total x3
    };
    House mid;
    House monthEnd;
    monthEnd.id = 502;
    monthEnd.code = QStringLiteral("A#102");
    monthEnd.paidUntil = "2024-02-29";
    monthEnd.day = 0;
    monthEnd.start = "2023-12-31";
    monthEnd.mz[0] = QStringLiteral("202403"); // the bill's only month: free of rent
    House first;
    first.id = 503;
    first.code = QStringLiteral("A#103");
    first.paidUntil = "2024-05-01";
    first.day = 1;
    first.start = "2024-01-01";
    first.step = QStringLiteral("2024-01-01"); // increased before the period: 1200 for the month
    House quarter;
    quarter.id = 504;
    quarter.code = QStringLiteral("A#104");
    quarter.paidUntil = "2024-05-28";
    quarter.day = 28;
    quarter.period = "季度交租";
    quarter.start = "2024-02-28";
    quarter.step = QStringLiteral("2024-07-01"); // 1 month 2 days at 1000, then 1 month 28 days at 1200
    quarter.mz[0] = QStringLiteral("202406");
    quarter.mz[1] = QStringLiteral("202406");
    // Not in yyyymm form: skipped, and named to the operator.
    quarter.mz[2] = QStringLiteral("2024-7");
    quarter.mz[3] = QStringLiteral("202408");
    House day30;
    day30.id = 505;
    day30.code = QStringLiteral("A#105");
    day30.paidUntil = "2024-02-29";
    day30.day = 30;
    day30.start = "2023-12-30";

    // For every house, water is (110 - 100) x 2 = 20 and power (1100 - 1000) x 1 = 100, so otherfy
    // is 120 and each total is rent + 120.
    const Case cases[] = {
        {"day 15", mid, nullptr,
         {"2024-05-16", "2024-06-15", "15", "2024-05-15", "2024-06-15", "2024-06-15", "1000", "20", "100", "120", "1120",
          "1120", "1120", "05", "202405"}},
        {"month end", monthEnd, nullptr,
         {"2024-03-01", "2024-03-31", "29", "2024-02-29", "2024-03-31", "2024-03-31", "0", "20", "100", "120", "120", "120",
          "120", "02", "202402"}},
        {"day 1 with an increase", first, nullptr,
         {"2024-05-02", "2024-05-31", "1", "2024-05-01", "2024-06-01", "2024-06-01", "1200", "20", "100", "120", "1320",
          "1320", "1320", "05", "202405"}},
        // 1000 + 1000 x 2/30 + 1200 + 1200 x 28/30 = 3386.67; June free once; 2024-7 skipped; August outside.
        {"day 28, quarterly, split increase and a free month", quarter, nullptr,
         {"2024-05-29", "2024-08-28", "28", "2024-05-28", "2024-08-28", "2024-06-28", "2386.67", "20", "100", "120", "2507",
          "2507", "2507", "05", "202405"}},
        // The 30th in February: read on the 29th, the period prepared from it, the next dates on the 30th.
        {"day 30 in February", day30, nullptr,
         {"2024-03-01", "2024-03-29", "29", "2024-02-29", "2024-03-30", "2024-03-30", "1000", "20", "100", "120", "1120",
          "1120", "1120", "02", "202402"}},
    };
    for (const Case& c : cases) {
        house(c.h);
        // Stops the loop on a refusal, since later cases would look for rows that were never made.
        ASSERT_EQ(enter(c.h, 110, 1100, c.month), ReadingSaveResult::Saved) << c.what;
        // want[14] is the bill month used to find the row.
        QStringList got = billOf(c.h.id, c.want[14].toLatin1().constData());
        // Normalises the stored rent to at most two decimals without trailing zeros: 1000.00
        // becomes 1000, and 2386.67 stays as it is.
        if (got.size() > 6)
            got[6] = QString::number(got[6].toDouble(), 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
        EXPECT_EQ(got.mid(0, 15), c.want) << c.what;
        // The rest of the row: flags, operator, pay date, house, tenant, readings.
        EXPECT_EQ(got.mid(15, 15),
                  (QStringList{"0", "1", "1", "system", "2024-05-20", c.h.code, QStringLiteral("N%1").arg(c.h.id), "A",
                               QStringLiteral("S%1").arg(c.h.id), QStringLiteral("000000000%1").arg(c.h.id), "张三", "100",
                               "110", "1000", "1100"}))
            << c.what;
    }
    // The skipped rent-free value was named to the operator.
    EXPECT_TRUE(dialogs.texts().contains(QStringLiteral("A#104的免租月份不是年月（yyyymm）格式，未计算：2024-7")));
    // House 501's total, 1120, written out in words.
    EXPECT_EQ(server.value(QStringLiteral("select dxze from cb where fw_id=501")), QStringLiteral("壹仟壹佰贰拾元整"));
    // One 新增 log row per case, five in all.
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from log1 where gn='每月抄表' and dz='新增' and zkhname='张三'")),
              QStringLiteral("5"));
    // No bill is saved with dj_h set.
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb where isnull(dj_h,'')<>''")), QStringLiteral("0"));
}

TEST_F(ReadingSaveTest, OneReadingPerHouseAndMonth)
{
    House h;
    house(h);
    ASSERT_EQ(enter(h, 110, 1100), ReadingSaveResult::Saved);
    // A second one, also once the first is paid, stays as typed and unsaved.
    for (const bool paid : {false, true}) {
        // The refusal has to hold for an unpaid and a paid first bill alike.
        server.sql(QStringLiteral("update cb set isover=%1").arg(paid ? 1 : 0));
        EXPECT_EQ(enter(h, 120, 1200), ReadingSaveResult::Refused);
        EXPECT_EQ(dialogs.last().text, QStringLiteral("一个房号,一个月只能抄表一次，如果是退房，请在退房的地方输入抄表刻度！"));
        // A refused save leaves the row in Insert with the typed 120. Cancel is needed because
        // enter appends a new row.
        EXPECT_EQ(DM->cdsCb->State(), tv::data::DataSetState::Insert);
        EXPECT_EQ(DM->cdsCb->FieldByName(QStringLiteral("ls")).AsFloat(), 120);
        DM->cdsCb->Cancel();
    }
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb")), QStringLiteral("1"));
    // Another month of the same house is a new bill.
    EXPECT_EQ(enter(h, 120, 1200, "202406"), ReadingSaveResult::Saved);
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb")), QStringLiteral("2"));
}

TEST_F(ReadingSaveTest, RefusesWhatCannotBeRead)
{
    House h;
    house(h);
    House vacant;
    vacant.id = 505;
    vacant.code = QStringLiteral("A#105");
    // house() inserts it let, with a tenancy; setting expand10 to 0 on its own makes it count as
    // vacant.
    house(vacant);
    server.sql(QStringLiteral("update baseinfo set expand10=0 where id=505"));

    // No house picked.
    OpenSql(UnpaidReadingsAllSql(), DM->cdsCb);
    AppendReading(DM->cdsCb);
    // No picked house has been taken into the appended row.
    EXPECT_EQ(SaveMeterReading(DM->cdsCb, {}), ReadingSaveResult::Refused);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("请选择房号！"));

    EXPECT_EQ(enter(vacant, 110, 1100), ReadingSaveResult::Refused);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("该房号的房间没有出租，不能进行抄表处理！"));
    // 202312 is before the tenancy's start month, 2024-01.
    EXPECT_EQ(enter(h, 110, 1100, "202312"), ReadingSaveResult::Refused);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("抄表月份不能小于入住开始月份！"));
    // A reading below the previous one: the engine's message, nothing saved.
    EXPECT_EQ(enter(h, 90, 1100), ReadingSaveResult::NotComputed);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("【水费刻度】本月刻度不能小于上月或初始刻度，请核对！"));
    // Neither a bill nor a log row is written by any of the refusals above.
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb")), QStringLiteral("0"));
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from log1")), QStringLiteral("0"));
}

TEST_F(ReadingSaveTest, EditingKeepsOrMovesThePeriod)
{
    House h;
    // Day 0 and paid until 2024-04-30 make the bill 202404.
    h.day = 0;
    h.paidUntil = "2024-04-30";
    house(h);
    ASSERT_EQ(enter(h, 110, 1100), ReadingSaveResult::Saved); // 202404: 2024-05-01 .. 2024-05-31

    // Saved again as it is: its dates stay, the log says 修改.
    OpenSql(UnpaidReadingsAllSql(), DM->cdsCb);
    // Checked before Edit; an empty text means this operator may change the row.
    ASSERT_EQ(ReadingLockRefusal(DM->cdsCb), QString());
    DM->cdsCb->Edit();
    DM->cdsCb->FieldByName(QStringLiteral("df")).setAsFloat(1200);
    // Without preparedAgain the dates stay. Only df changed, so ydfy (got[8]) becomes (1200 -
    // 1000) x 1 = 200, and the day text 30 is April's last day.
    ASSERT_EQ(SaveMeterReading(DM->cdsCb, {.editing = true}), ReadingSaveResult::Saved);
    QStringList got = billOf(h.id, "202404");
    EXPECT_EQ(got.mid(0, 5), (QStringList{"2024-05-01", "2024-05-31", "30", "2024-04-30", "2024-05-31"}));
    EXPECT_EQ(got[8], QStringLiteral("200"));
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from log1 where dz='修改' and fw_code='A#101'")), QStringLiteral("1"));

    // Moved to May: the period is prepared again and gets the same steps as a new bill.
    OpenSql(UnpaidReadingsAllSql(), DM->cdsCb);
    DM->cdsCb->Edit();
    // Month 5 moves the bill to 202405, which is why billOf looks it up there below.
    DM->cdsCb->FieldByName(QStringLiteral("cb_month")).setAsString(QStringLiteral("5"));
    ASSERT_TRUE(RefreshReadingPeriod(DM->cdsCb));
    DM->cdsCb->FieldByName(QStringLiteral("ls")).setAsFloat(110);
    DM->cdsCb->FieldByName(QStringLiteral("df")).setAsFloat(1100);
    ASSERT_EQ(SaveMeterReading(DM->cdsCb, {.editing = true, .preparedAgain = true}), ReadingSaveResult::Saved);
    got = billOf(h.id, "202405");
    // Stepped as a new bill: May's period runs from 2024-06-01, and the day text is May's last
    // day, 31.
    EXPECT_EQ(got.mid(0, 5), (QStringList{"2024-06-01", "2024-06-30", "31", "2024-05-31", "2024-06-30"}));

    // Locked by another operator.
    server.sql(QStringLiteral("update cb set cb_jsr='other'"));
    OpenSql(UnpaidReadingsAllSql(), DM->cdsCb);
    EXPECT_EQ(ReadingLockRefusal(DM->cdsCb), QStringLiteral("该数据已经加锁，你没有权力操作数据!"));
}

TEST_F(ReadingSaveTest, ReloadingPreviousReadingsOfANewReadingFindsTheTenantsLastPaidBill)
{
    House h;
    house(h);
    // A paid 202404 bill of the same house, whose readings 150 / 1300 are later than the tenancy's
    // 100 / 1000.
    server.sql(QStringLiteral("insert into cb(id,fw_id,fw_code,thismonth,lxr,ls,df,lsyl,ydl,cbdatetime,isover,istrue,ztname) "
                              "values(900,501,'A#101','202404','张三',150,1300,50,300,'2024-04-15',1,1,%1)")
                   .arg(acct));
    OpenSql(UnpaidReadingsAllSql(), DM->cdsCb);
    AppendReading(DM->cdsCb);
    // Only id, code and paid-until are picked, so the row has no tenant name (lxr) yet.
    PickedHouseId = QStringLiteral("501");
    PickedCode = h.code;
    PickedPaidUntil = QDateTime(d(h.paidUntil), QTime());
    TakePickedHouse(DM->cdsCb);
    ASSERT_TRUE(ReloadPreviousReadings(DM->cdsCb)); // 重取前刻度 before lxr is known
    EXPECT_EQ(DM->cdsCb->FieldByName(QStringLiteral("upls")).AsString(), QStringLiteral("150"));
    EXPECT_EQ(DM->cdsCb->FieldByName(QStringLiteral("upydl")).AsString(), QStringLiteral("1300"));
    DM->cdsCb->Cancel();
}

TEST_F(ReadingSaveTest, ListsSearchWithQuotesAndPercentSigns)
{
    House a;
    // A quote and a percent sign inside the house code.
    a.code = QStringLiteral("A'1%01");
    house(a);
    House b;
    b.id = 502;
    b.code = QStringLiteral("A#102");
    house(b);
    ASSERT_EQ(enter(a, 110, 1100), ReadingSaveResult::Saved);
    ASSERT_EQ(enter(b, 110, 1100), ReadingSaveResult::Saved);
    const struct {
        QString text;
        int rows;
    } cases[] = {{QStringLiteral("'1%"), 1}, {QStringLiteral("%"), 1}, {QStringLiteral("A"), 2}, {QStringLiteral("x' or '1'='1"), 0}};
    for (const auto& c : cases) {
        OpenSql(UnpaidReadingsSearchSql(c.text), DM->cdsCb);
        EXPECT_EQ(DM->cdsCb->RecordCount(), c.rows) << c.text.toStdString();
    }
    // house() gives both houses 'A' as their building fields, so building A lists both bills and
    // building B none.
    OpenSql(UnpaidReadingsOfBuildingSql(QStringLiteral("A")), DM->cdsCb);
    EXPECT_EQ(DM->cdsCb->RecordCount(), 2);
    OpenSql(UnpaidReadingsOfBuildingSql(QStringLiteral("B")), DM->cdsCb);
    EXPECT_EQ(DM->cdsCb->RecordCount(), 0);
}

} // namespace

/*
 * Tests the bill engine Tclass_ctr_CB and its free rules: how a period's dates and previous
 * readings are prepared, rent and fees per payment period, water and electricity usage with
 * multipliers, minimums, tiers, replaced meters and exempt tenancies, the whole-yuan total, and
 * rent increases split at a step date. FakeCbData answers the engine's CbData queries from plain
 * fields, so each test sets what the engine reads for house "7". The fixture hands that data and
 * the options to the engine before anything is computed. PreparePeriod fills the row's previous
 * readings and dates, then ComputeBill fills rent, fees, contact, utilities and total and keeps a
 * Due flag that later FeeForPeriod and BillRentIncreased calls read.
 */
#include "tenancy/engine/ctr_cb.h"

#include <gtest/gtest.h>

#include <map>

// Lets gtest print a Utility parameter by name in the combined utility tests' failure output.
static void PrintTo(Utility u, std::ostream* os) { *os << (u == Utility::Water ? "water" : "power"); }

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }
// Monthly and quarterly period names, covering one and three months per bill, as the 1000 and 3000
// rents below show.
const QString kMonthly = QStringLiteral("月交租");
const QString kQuarterly = QStringLiteral("季度交租");

// The server as the engine sees it, for one house "7".
struct FakeCbData : CbData {
    // An empty paid means no paid bill, which sends PreparePeriod to the tenancy's own readings.
    // askedClientName keeps the name the engine asked with.
    std::optional<PaidBillReadings> paid;
    std::optional<TenancyHouse> tenancy;
    std::map<int, TenantContact> clients;
    RentSteps steps;
    QString askedClientName;

    std::optional<PaidBillReadings> LatestPaidBill(const QString&, const QString& clientName) override
    {
        askedClientName = clientName;
        return paid;
    }
    std::optional<TenancyHouse> TenancyWithHouse(const QString& houseId) override
    {
        // Only house "7" has a tenancy; any other id finds none.
        return houseId == QLatin1String("7") ? tenancy : std::nullopt;
    }
    std::optional<TenancyHouse> TenancyWithClient(const QString& houseId) override
    {
        // Gives nothing when kh_id is 0, which is how a tenancy without a client loses its fees
        // and contact while its rent still comes from TenancyWithHouse.
        return tenancy && tenancy->kh_id != 0 ? TenancyWithHouse(houseId) : std::nullopt;
    }
    std::optional<TenancyHouse> TenancyTariffs(const QString& houseId) override { return TenancyWithHouse(houseId); }
    std::optional<TenantContact> Client(int id) override
    {
        auto it = clients.find(id);
        return it == clients.end() ? std::nullopt : std::optional<TenantContact>(it->second);
    }
    RentSteps HouseSteps(const QString&) override { return steps; }
    // Only the first step's switch is reported, and the increased-rent tests turn it on and off.
    bool FirstStepEnabled(const QString&) override { return steps.steps[0].enabled; }
};

// A monthly tenancy of client 42 in house 7: rent 1000, fees 50 / 30 and
// field2 = 20, water flat 3.5 with multiplier 1, electricity tiers 10/20/30 at
// 1/2/3/4, paid until 2024-05-15.
TenancyHouse monthlyTenancy()
{
    TenancyHouse t;
    t.jzlx = kMonthly;
    t.enddate = d(2025, 3, 14);
    t.hth = QStringLiteral("1001");
    t.kh_id = 42;
    t.jfdate = 15;
    t.jznum = 2;
    // ls and df are the starting readings and cs_cb_date the starting reading date, used when no
    // bill has been paid yet.
    t.ls = 120;
    t.df = 3400;
    t.cs_cb_date = d(2024, 3, 15);
    t.myzj = 1000;
    t.expand13 = 50;
    t.expand14 = 30;
    t.field = {0, 20, 0, 0, 0, 0};
    // yxq, paid until 2024-05-15, decides which month a longer period is due in.
    t.yxq = d(2024, 5, 15);
    t.bm = 9;
    t.water.flatPrice = 3.5;
    t.power.tiered = true;
    t.power.bounds = {10, 20, 30};
    t.power.prices = {1, 2, 3, 4};
    return t;
}

class BillEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data.tenancy = monthlyTenancy();
        data.clients[42] = {QStringLiteral("张三"), QStringLiteral("13800000000"), QStringLiteral("110101199001011234"),
                            QStringLiteral("6222000011112222")};
        engine.SetData(&data);
        // The first option is SfZj: with "1" a longer period bills rent only in its due month,
        // with "0" in every bill. The other two are the names refusal messages use.
        engine.SetOptions({QStringLiteral("1"), QStringLiteral("水费"), QStringLiteral("电费")});
        row.fw_id = QStringLiteral("7");
        row.jzlx = kMonthly;
    }

    FakeCbData data;
    Tclass_ctr_CB engine;
    CbRow row;
};

// Each case steps back by the period's month count: four months from 202401 is 202309, ten years
// from 202405 is 201405, eleven months from 202412 is 202401. An empty period steps back one
// month.
TEST(PreviousPeriodMonth, OnePeriodBack)
{
    struct {
        const char* month;
        const char* period;
        const char* expected;
    } cases[] = {{"202401", "四月交租", "202309"}, {"202401", "半年交租", "202307"}, {"202401", "年交租", "202301"},
                 {"202401", "月交租", "202312"},  {"202403", "双月交租", "202401"}, {"202405", "2年交租", "202205"},
                 {"202405", "10年交租", "201405"}, {"202401", "", "202312"},        {"202412", "十一月交租", "202401"}};
    for (const auto& c : cases)
        EXPECT_EQ(PreviousPeriodMonth(QString::fromUtf8(c.month), QString::fromUtf8(c.period)),
                  QString::fromUtf8(c.expected))
            << c.month << " " << c.period;
}

// With no paid bill the previous readings 120 and 3400 and the date 2024-03-15 come from the
// tenancy. The period starts on settlement day 5 of 202405.
TEST_F(BillEngineTest, PreparePeriodFromTheTenancyWhenNoBillIsPaid)
{
    engine.PreparePeriod(row, QStringLiteral("202405"), QStringLiteral("7"), QStringLiteral("张三"), kMonthly,
                         QStringLiteral("5"));
    EXPECT_EQ(data.askedClientName, QStringLiteral("张三"));
    EXPECT_EQ(row.upthismonth, QStringLiteral("202404"));
    EXPECT_EQ(engine.PreviousMonth(), QStringLiteral("202404"));
    EXPECT_EQ(row.upls, 120);
    EXPECT_EQ(row.ls, 120);
    EXPECT_EQ(row.upydl, 3400);
    EXPECT_EQ(row.df, 3400);
    EXPECT_EQ(row.up_ls1, 0);
    EXPECT_EQ(row.up_db1, 0);
    EXPECT_EQ(row.up_cbdatetime, d(2024, 3, 15));
    EXPECT_EQ(row.cb_update, d(2024, 5, 5));    // "2024-05-5"
    EXPECT_EQ(row.cb_thisdate, d(2024, 6, 5)); // padded "20240505" shifted one month
}

TEST_F(BillEngineTest, PreparePeriodFromTheLatestPaidBill)
{
    data.paid = PaidBillReadings{130, 3550, 10, 150, d(2024, 4, 15)};
    // Even a reading typed earlier is replaced by the paid bill's 130, so the current reading
    // starts equal to the previous one.
    row.ls = 999; // a reading typed before is reset
    engine.PreparePeriod(row, QStringLiteral("202405"), QStringLiteral("7"), QStringLiteral("张三"), kMonthly,
                         QStringLiteral("15"));
    EXPECT_EQ(row.upls, 130);
    EXPECT_EQ(row.ls, 130);
    EXPECT_EQ(row.upydl, 3550);
    EXPECT_EQ(row.df, 3550);
    EXPECT_EQ(row.up_ls1, 10);
    EXPECT_EQ(row.up_db1, 150);
    EXPECT_EQ(row.up_cbdatetime, d(2024, 4, 15));
    EXPECT_EQ(row.cb_update, d(2024, 5, 15));
    EXPECT_EQ(row.cb_thisdate, d(2024, 6, 15));
}

// One period's inputs and the expected start, end and previous month.
struct PeriodCase {
    const char* month;
    const char* period;
    const char* settleDay;
    QDate start;
    QDate end;
    const char* upMonth;
};

void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.month << "/" << c.period << "/" << c.settleDay; }

class PreparePeriodDates : public BillEngineTest, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(PreparePeriodDates, StartAndEndOfThePeriod)
{
    const PeriodCase& c = GetParam();
    engine.PreparePeriod(row, QString::fromUtf8(c.month), QStringLiteral("7"), QStringLiteral("张三"),
                         QString::fromUtf8(c.period), QString::fromUtf8(c.settleDay));
    EXPECT_EQ(row.cb_update, c.start);
    EXPECT_EQ(row.cb_thisdate, c.end);
    EXPECT_EQ(row.upthismonth, QString::fromUtf8(c.upMonth));
}

// Settlement day "0" takes the bill month's last day. The end adds the period's months and clamps
// the day, so 31 May plus one month is 30 June. Year periods add years, so 29 Feb 2024 ends on 28
// Feb 2025.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreparePeriodDates,
    ::testing::Values(
        // Month end in a leap February: the 29th, shifted by n months.
        PeriodCase{"202402", "月交租", "0", d(2024, 2, 29), d(2024, 3, 29), "202401"},
        PeriodCase{"202402", "季度交租", "0", d(2024, 2, 29), d(2024, 5, 29), "202311"},
        PeriodCase{"202402", "年交租", "0", d(2024, 2, 29), d(2025, 2, 28), "202302"}, // in years: 29 Feb -> 28 Feb
        PeriodCase{"202302", "月交租", "0", d(2023, 2, 28), d(2023, 3, 28), "202301"},
        PeriodCase{"202405", "月交租", "0", d(2024, 5, 31), d(2024, 6, 30), "202404"}, // day clamped
        PeriodCase{"202402", "月交租", "28", d(2024, 2, 28), d(2024, 3, 28), "202401"},
        PeriodCase{"202412", "双月交租", "28", d(2024, 12, 28), d(2025, 2, 28), "202410"},
        PeriodCase{"202401", "2年交租", "1", d(2024, 1, 1), d(2026, 1, 1), "202201"},
        // Outside the table: not shifted, one month back.
        PeriodCase{"202405", "", "15", d(2024, 5, 15), d(2024, 5, 15), "202404"}));

// Without a settlement day PreparePeriod returns before writing anything, not even the readings.
TEST_F(BillEngineTest, PreparePeriodWithoutSettlementDayWritesNothing)
{
    row.upthismonth = QStringLiteral("keep");
    row.ls = 5;
    engine.PreparePeriod(row, QStringLiteral("202405"), QStringLiteral("7"), QStringLiteral("张三"), kMonthly, QString());
    EXPECT_EQ(row.upthismonth, QStringLiteral("keep"));
    EXPECT_EQ(row.ls, 5);
    EXPECT_FALSE(row.cb_update.isValid());
}

// Water 130 - 120 = 10 × 3.5 = 35. Electricity 3425 - 3400 = 25 runs through the tiers as 10 × 1 +
// 10 × 2 + 5 × 3 = 45, at the reached band's price of 3. The total 1180 is rent, both utilities,
// field2 and the two fees.
TEST_F(BillEngineTest, MonthlyBillComplete)
{
    engine.PreparePeriod(row, QStringLiteral("202405"), QStringLiteral("7"), QStringLiteral("张三"), kMonthly,
                         QStringLiteral("15"));
    row.ls = 130;   // 10 units of water
    row.df = 3425;  // 25 units of electricity
    ASSERT_TRUE(engine.ComputeBill(row, QStringLiteral("7"), QStringLiteral("202405")));
    EXPECT_TRUE(engine.Due());
    EXPECT_EQ(row.enddate, d(2025, 3, 14));
    EXPECT_EQ(row.bm_id, 9);
    EXPECT_EQ(row.hth, QStringLiteral("1001"));
    EXPECT_EQ(row.fwzj, 1000);
    EXPECT_EQ(row.fwzj_new, 1000);
    EXPECT_EQ(row.kh_id, 42);
    EXPECT_EQ(row.jfdate, 15);
    EXPECT_EQ(row.jfdate1, QStringLiteral("31"));
    EXPECT_EQ(row.mans, 2);
    EXPECT_EQ(row.dsf, 50);
    EXPECT_EQ(row.swf, 30);
    EXPECT_EQ(row.dsf1, 50);
    EXPECT_EQ(row.swf1, 30);
    EXPECT_EQ(row.field, (std::array<double, 6>{0, 20, 0, 0, 0, 0}));
    EXPECT_EQ(row.lxr, QStringLiteral("张三"));
    EXPECT_EQ(row.lxdh, QStringLiteral("13800000000"));
    EXPECT_EQ(row.sfzh, QStringLiteral("110101199001011234"));
    EXPECT_EQ(row.yhzh, QStringLiteral("6222000011112222"));
    EXPECT_EQ(row.lsyl, 10);
    EXPECT_EQ(row.sfprice, 3.5);
    EXPECT_EQ(row.lsfy, 35);
    EXPECT_EQ(row.ydl, 25);
    EXPECT_EQ(row.dfprice, 3);
    EXPECT_EQ(row.ydfy, 45);
    EXPECT_EQ(row.zj, 1000 + 35 + 45 + 20 + 50 + 30);
    EXPECT_EQ(row.ysje, row.zj);
    EXPECT_EQ(row.ssje, row.zj);
}

// yxq falls in May, so 202405 is due and rent and fees are multiplied by three: 3000, 150, 90, and
// field2 60. June is not due and everything is 0.
TEST_F(BillEngineTest, QuarterlyPayerIsChargedInTheMonthOfItsPaidUntilDate)
{
    data.tenancy->jzlx = kQuarterly;
    ASSERT_TRUE(engine.ComputeBill(row, QStringLiteral("7"), QStringLiteral("202405")));
    EXPECT_TRUE(engine.Due());
    EXPECT_EQ(row.fwzj, 3000);
    EXPECT_EQ(row.dsf, 150);
    EXPECT_EQ(row.swf, 90);
    EXPECT_EQ(row.field[1], 60);
    EXPECT_EQ(row.zj, 3000 + 150 + 90 + 60);

    ASSERT_TRUE(engine.ComputeBill(row, QStringLiteral("7"), QStringLiteral("202406")));
    EXPECT_FALSE(engine.Due());
    EXPECT_EQ(row.fwzj, 0);
    EXPECT_EQ(row.dsf, 0);
    EXPECT_EQ(row.swf, 0);
    EXPECT_EQ(row.field[1], 0);
    EXPECT_EQ(row.zj, 0);

    // SfZj "0": the period's rent in every bill, the fees still only when due.
    engine.SetOptions({QStringLiteral("0"), QStringLiteral("水费"), QStringLiteral("电费")});
    ASSERT_TRUE(engine.ComputeBill(row, QStringLiteral("7"), QStringLiteral("202406")));
    EXPECT_EQ(row.fwzj, 3000);
    EXPECT_EQ(row.dsf, 0);
    EXPECT_EQ(row.field[1], 0);
}

// BillRentRule multiplies the rent by the period's months in the month of the paid-until date and
// sets due. A yearly period bills 800 × 12 = 9600 in January and 0 with due false in February. A
// monthly period is due even with no date. FeeRule multiplies the same way when due.
TEST_F(BillEngineTest, BillRentAndFeeRule)
{
    bool due = true;
    EXPECT_EQ(BillRentRule(kMonthly, 800, QStringLiteral("202401"), QDate(), QStringLiteral("1"), due), 800);
    EXPECT_TRUE(due);
    EXPECT_EQ(BillRentRule(QStringLiteral("年交租"), 800, QStringLiteral("202401"), d(2024, 1, 31),
                           QStringLiteral("1"), due),
              9600);
    EXPECT_TRUE(due);
    EXPECT_EQ(BillRentRule(QStringLiteral("年交租"), 800, QStringLiteral("202402"), d(2024, 1, 31),
                           QStringLiteral("1"), due),
              0);
    EXPECT_FALSE(due);
    // Outside the table: no months, so no rent even in the due month.
    EXPECT_EQ(BillRentRule(QString(), 800, QStringLiteral("202401"), d(2024, 1, 31), QStringLiteral("1"), due), 0);
    EXPECT_TRUE(due);
    EXPECT_EQ(FeeRule(kQuarterly, 40, true), 120);
    EXPECT_EQ(FeeRule(kQuarterly, 40, false), 0);
    EXPECT_EQ(FeeRule(QString(), 40, true), 0);
}

// The Due flag persists between calls: FeeForPeriod after a due bill gives 10 × 3 = 30, and after
// a quarterly bill for July (not due, paid until May) it gives 0.
TEST_F(BillEngineTest, ComputeBillClearsTheDueFlagOfTheLastBill)
{
    ASSERT_TRUE(engine.ComputeBill(row, QStringLiteral("7"), QStringLiteral("202405")));
    EXPECT_TRUE(engine.Due());
    EXPECT_EQ(engine.FeeForPeriod(kQuarterly, 10), 30); // the flag carries to a lone fee call
    data.tenancy->jzlx = kQuarterly;
    ASSERT_TRUE(engine.ComputeBill(row, QStringLiteral("7"), QStringLiteral("202407")));
    EXPECT_FALSE(engine.Due());
    EXPECT_EQ(engine.FeeForPeriod(kQuarterly, 10), 0);
}

// With no client, fwzj_new, the fees, field2, the occupant count and the contact are empty, while
// fwzj still comes from the tenancy row.
TEST_F(BillEngineTest, TenancyWithoutClientHasNoFeesOrContact)
{
    data.tenancy->kh_id = 0;
    ASSERT_TRUE(engine.ComputeBill(row, QStringLiteral("7"), QStringLiteral("202405")));
    EXPECT_EQ(row.fwzj, 1000); // the rent comes from the tenancy-with-house row
    EXPECT_EQ(row.fwzj_new, 0);
    EXPECT_EQ(row.dsf, 0);
    EXPECT_EQ(row.field[1], 0);
    EXPECT_EQ(row.mans, 0);
    EXPECT_EQ(row.lxr, QString());
}

// typedUsage is used only for a replaced meter; the expected usage, fee and price follow.
struct UtilityCase {
    const char* what;
    bool replaced;
    double previous, current, typedUsage;
    double multiplier, minimum;
    bool tiered;
    double usage, fee, price;
};

void PrintTo(const UtilityCase& c, std::ostream* os) { *os << c.what; }

class UtilityTest : public ::testing::TestWithParam<std::tuple<Utility, UtilityCase>> {};

TEST_P(UtilityTest, UsageAndFee)
{
    const auto [which, c] = GetParam();
    UtilityTariff t;
    t.multiplier = c.multiplier;
    t.minimum = c.minimum;
    t.flatPrice = 2.5;
    t.tiered = c.tiered;
    t.bounds = {10, 20, 30};
    t.prices = {1, 2, 3, 4};
    // The fourth and fifth members start at -1, so the assertions prove ComputeUtility writes
    // price and fee itself.
    UtilityReading r{c.previous, c.current, c.typedUsage, -1, -1, c.replaced};
    QString refusal;
    // Traces: multiplier 5 × 2 = 10 at 2.5 is 25. With minimum 12, the 10 is raised to 12, a fee
    // of 30. Tier 3 at 25 units is 10 + 20 + 15 = 45. A replaced meter's typed 40 is taken without
    // the multiplier: 40 × 2.5 = 100.
    ASSERT_TRUE(ComputeUtility(which, false, t, QStringLiteral("水费"), r, refusal)) << c.what;
    EXPECT_DOUBLE_EQ(r.usage, c.usage) << c.what;
    EXPECT_DOUBLE_EQ(r.fee, c.fee) << c.what;
    EXPECT_DOUBLE_EQ(r.price, c.price) << c.what;
}

// Cases that hold for water and electricity alike.
INSTANTIATE_TEST_SUITE_P(
    BothUtilities, UtilityTest,
    ::testing::Combine(::testing::Values(Utility::Water, Utility::Power),
                       ::testing::Values(UtilityCase{"flat", false, 100, 112, 0, 1, 0, false, 12, 30, 2.5},
                                         UtilityCase{"multiplier", false, 100, 105, 0, 2, 0, false, 10, 25, 2.5},
                                         UtilityCase{"minimum after multiplier", false, 100, 105, 0, 2, 12, false, 12,
                                                     30, 2.5},
                                         UtilityCase{"no usage", false, 100, 100, 0, 1, 0, true, 0, 0, 1},
                                         UtilityCase{"tier 1 bound", false, 0, 10, 0, 1, 0, true, 10, 10, 1},
                                         UtilityCase{"tier 2", false, 0, 11, 0, 1, 0, true, 11, 12, 2},
                                         UtilityCase{"tier 2 bound", false, 0, 20, 0, 1, 0, true, 20, 30, 2},
                                         UtilityCase{"tier 3", false, 0, 25, 0, 1, 0, true, 25, 45, 3},
                                         UtilityCase{"tier 3 bound", false, 0, 30, 0, 1, 0, true, 30, 60, 3},
                                         UtilityCase{"tier 4", false, 0, 35, 0, 1, 0, true, 35, 80, 4},
                                         UtilityCase{"replaced: typed usage", true, 500, 3, 40, 2, 0, false, 40, 100,
                                                     2.5})));

TEST(ComputeUtility, ReplacedMeterBelowTheMinimum)
{
    UtilityTariff t;
    t.minimum = 12;
    t.flatPrice = 1;
    QString refusal;
    // Same typed usage for both utilities: water is raised to the minimum of 12, while electricity
    // keeps the typed 5 and a fee of 5 × 1.
    UtilityReading water{0, 0, 5, 0, 0, true};
    ASSERT_TRUE(ComputeUtility(Utility::Water, false, t, QStringLiteral("水费"), water, refusal));
    EXPECT_EQ(water.usage, 12); // raised to the minimum
    UtilityReading power{0, 0, 5, 0, 0, true};
    ASSERT_TRUE(ComputeUtility(Utility::Power, false, t, QStringLiteral("电费"), power, refusal));
    EXPECT_EQ(power.usage, 5); // the typed usage stands
    EXPECT_EQ(power.fee, 5);
}

TEST(ComputeUtility, NegativeTypedUsageIsRefused)
{
    UtilityTariff t;
    t.flatPrice = 1;
    for (Utility which : {Utility::Water, Utility::Power}) {
        QString refusal;
        // A negative typed usage is refused with a message built from the label passed in,
        // whatever the utility, and the fee keeps its 9.
        UtilityReading r{10, 20, -5, 7, 9, true};
        EXPECT_FALSE(ComputeUtility(which, false, t, QStringLiteral("电费"), r, refusal));
        EXPECT_EQ(refusal, QStringLiteral("【电费用量】换表后输入的用量不能小于0，请核对！"));
        EXPECT_EQ(r.fee, 9); // nothing computed
    }
}

TEST(ComputeUtility, ExemptTenancyChargesNothingAndKeepsThePrice)
{
    UtilityTariff t;
    t.flatPrice = 3;
    QString refusal;
    // Exempt water zeroes both readings, usage and fee but keeps the price 1.7, and accepts even a
    // falling reading.
    UtilityReading r{100, 80, 5, 1.7, 9, false}; // even a falling reading passes
    ASSERT_TRUE(ComputeUtility(Utility::Water, true, t, QStringLiteral("水费"), r, refusal));
    EXPECT_EQ(r.previous, 0);
    EXPECT_EQ(r.current, 0);
    EXPECT_EQ(r.usage, 0);
    EXPECT_EQ(r.fee, 0);
    EXPECT_EQ(r.price, 1.7);
}

TEST_F(BillEngineTest, FallingWaterReadingIsRefusedBeforeAnythingElse)
{
    // Water falls from 130 to 120, so ComputeBill stops at the water check. Rent and fees are
    // already written, but electricity and the total keep their old values.
    row.upls = 130;
    row.ls = 120;
    row.upydl = 3400;
    row.df = 3500;
    row.ydfy = 11;
    row.zj = 77;
    EXPECT_FALSE(engine.ComputeBill(row, QStringLiteral("7"), QStringLiteral("202405")));
    EXPECT_EQ(engine.LastRefusal(), QStringLiteral("【水费刻度】本月刻度不能小于上月或初始刻度，请核对！"));
    EXPECT_EQ(row.ydfy, 11); // electricity and total untouched
    EXPECT_EQ(row.zj, 77);
    EXPECT_EQ(row.fwzj, 1000); // rent and fees were written before the readings
}

TEST_F(BillEngineTest, FallingElectricityReadingNamesElectricity)
{
    row.upls = 100;
    row.ls = 110;
    row.upydl = 3400;
    row.df = 3399;
    // ComputeUtilities alone computes water first (10 × 3.5 = 35) and then refuses electricity for
    // falling from 3400 to 3399.
    EXPECT_FALSE(engine.ComputeUtilities(row));
    EXPECT_EQ(engine.LastRefusal(), QStringLiteral("【电费刻度】本月刻度不能小于上月或初始刻度，请核对！"));
    EXPECT_EQ(row.lsfy, 35); // water was done
}

TEST_F(BillEngineTest, ExemptTenancyBill)
{
    // Both utilities exempt: their fees are 0 and the readings zeroed, leaving 1000 rent + 20
    // field2 + 50 + 30 = 1100.
    data.tenancy->isls = true;
    data.tenancy->isdf = true;
    row.upls = 100;
    row.ls = 110;
    row.upydl = 3400;
    row.df = 3500;
    ASSERT_TRUE(engine.ComputeBill(row, QStringLiteral("7"), QStringLiteral("202405")));
    EXPECT_EQ(row.lsfy, 0);
    EXPECT_EQ(row.ydfy, 0);
    EXPECT_EQ(row.ls, 0);
    EXPECT_EQ(row.upydl, 0);
    EXPECT_EQ(row.zj, 1100);
}

struct TotalCase {
    double rent;
    double total;
};

void PrintTo(const TotalCase& c, std::ostream* os) { *os << c.rent; }

class BillTotalTest : public BillEngineTest, public ::testing::WithParamInterface<TotalCase> {};

TEST_P(BillTotalTest, RoundedToWholeYuan)
{
    // Fees and fields are cleared so the total is the rent alone, rounded to whole yuan; 1234.50
    // goes up to 1235.
    data.tenancy->myzj = GetParam().rent;
    data.tenancy->expand13 = 0;
    data.tenancy->expand14 = 0;
    data.tenancy->field = {};
    ASSERT_TRUE(engine.ComputeBill(row, QStringLiteral("7"), QStringLiteral("202405")));
    EXPECT_EQ(row.zj, GetParam().total);
    EXPECT_EQ(row.ysje, GetParam().total);
}

INSTANTIATE_TEST_SUITE_P(Sums, BillTotalTest,
                         ::testing::Values(TotalCase{1234.48, 1234}, TotalCase{1234.49, 1234}, TotalCase{1233.49, 1234},
                                           TotalCase{1234.50, 1235}, TotalCase{1234.51, 1235},
                                           TotalCase{1234.60, 1235}));

class IncreasedBillTest : public BillEngineTest {
protected:
    void SetUp() override
    {
        BillEngineTest::SetUp();
        // Base rent 1000 rises to 1100 from 2024-06-01. The period runs from 2024-05-16 to
        // 2024-06-15, and dz_oldzj of -7 shows whether the split was written.
        data.steps.myzj = 1000;
        data.steps.steps[0] = {true, d(2024, 6, 1), 1100};
        row.cb_update = d(2024, 5, 16);
        row.zjyxq = d(2024, 6, 15);
        row.dz.dz_oldzj = -7; // marks an untouched split
    }
};

TEST_F(IncreasedBillTest, SplitRentWhenTheFirstStepIsOn)
{
    ASSERT_TRUE(engine.ComputeBill(row, QStringLiteral("7"), QStringLiteral("202405")));
    const double rent = engine.BillRentIncreased(row, QStringLiteral("7"), QStringLiteral("202405"), kMonthly);
    // Sixteen days at the old rent and fifteen at the new, over a 30-day month: (16 × 1000 + 15 ×
    // 1100) / 30 = 1083.33.
    EXPECT_NEAR(rent, 1083.33, 0.005);
    EXPECT_EQ(row.dz, (RentSplit{0, 16, 1000, 0, 15, d(2024, 6, 1), 1100}));
}

TEST_F(IncreasedBillTest, PlainRentWhenTheFirstStepIsOffButTheSplitIsRecorded)
{
    data.steps.steps[0].enabled = false;
    data.steps.steps[1] = {true, d(2024, 6, 1), 1100};
    // With the first step off, a later step still records the split's new rent 1100, but the bill
    // keeps the plain 1000.
    const double rent = engine.BillRentIncreased(row, QStringLiteral("7"), QStringLiteral("202405"), kMonthly);
    EXPECT_EQ(rent, 1000);
    EXPECT_EQ(row.dz.dz_newzj, 1100);
}

TEST_F(IncreasedBillTest, NoIncreaseBeforeTheStep)
{
    row.cb_update = d(2024, 4, 16);
    row.zjyxq = d(2024, 5, 15);
    // The period ends before the step date, so the rent is plain and the split is left untouched.
    const double rent = engine.BillRentIncreased(row, QStringLiteral("7"), QStringLiteral("202404"), kMonthly);
    EXPECT_EQ(rent, 1000);
    EXPECT_EQ(row.dz.dz_oldzj, -7);
}

TEST_F(IncreasedBillTest, AfterTheStepTheWholePeriodAtTheNewRent)
{
    row.cb_update = d(2024, 6, 16);
    row.zjyxq = d(2024, 7, 15);
    // The whole period starts after the step, so it is billed at 1100 with no split written.
    EXPECT_EQ(engine.BillRentIncreased(row, QStringLiteral("7"), QStringLiteral("202406"), kMonthly), 1100);
    EXPECT_EQ(row.dz.dz_oldzj, -7);
}

TEST_F(IncreasedBillTest, LongerPeriodNotDueThisMonthStaysFreeOfRent)
{
    data.tenancy->jzlx = kQuarterly;
    row.jzlx = kQuarterly;
    row.cb_update = d(2024, 6, 16);
    row.zjyxq = d(2024, 8, 15); // the house is paid beyond this bill
    ASSERT_TRUE(engine.ComputeBill(row, QStringLiteral("7"), QStringLiteral("202406")));
    // June is not due for this quarterly tenancy, so no rent. The due-month call gives 3 × 1100 =
    // 3300 because the row's period lies after the step.
    EXPECT_EQ(engine.BillRentIncreased(row, QStringLiteral("7"), QStringLiteral("202406"), kQuarterly), 0);
    EXPECT_FALSE(engine.Due());
    // In its due month the increased rent is charged.
    EXPECT_EQ(engine.BillRentIncreased(row, QStringLiteral("7"), QStringLiteral("202405"), kQuarterly), 3300);
}

TEST_F(IncreasedBillTest, WithRentInEveryBillTheNotDueMonthsCarryTheIncreasedRent)
{
    // sf_zj "0": a longer period bills its rent every month, so the increase applies
    // in the months between the due ones as well.
    engine.SetOptions({QStringLiteral("0"), QStringLiteral("水费"), QStringLiteral("电费")});
    data.tenancy->jzlx = kQuarterly;
    row.jzlx = kQuarterly;
    row.cb_update = d(2024, 6, 16);
    row.zjyxq = d(2024, 8, 15);
    ASSERT_TRUE(engine.ComputeBill(row, QStringLiteral("7"), QStringLiteral("202406")));
    EXPECT_FALSE(engine.Due());
    EXPECT_EQ(engine.BillRentIncreased(row, QStringLiteral("7"), QStringLiteral("202406"), kQuarterly), 3300);
    // Before the step the plain period rent, as in a due month.
    row.cb_update = d(2024, 3, 16);
    row.zjyxq = d(2024, 5, 15);
    // The period from 2024-03-16 to 2024-05-15 ends before the step, so three months at the plain
    // rent: 3 × 1000 = 3000.
    EXPECT_EQ(engine.BillRentIncreased(row, QStringLiteral("7"), QStringLiteral("202403"), kQuarterly), 3000);
}

} // namespace

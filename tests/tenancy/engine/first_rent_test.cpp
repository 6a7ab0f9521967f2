/*
 * Checks the rent, fees and total that CalcFirstRent charges at check-in. checkIn builds each
 * input from a start date, a settlement-day text and a period text, and takes the due date from
 * NextDueDate. The parameterised cases then fix the odd days, the rent, the expand13 fee and the
 * total for each such trio. The single tests cover deposits, the other fee columns, rent steps
 * that are or are not yet in force, an agreed rent unlike the house's, a period text outside the
 * table, a settlement day that is no number, and HouseFeeValue.
 */
#include "tenancy/engine/FirstRent.h"
#include "tenancy/engine/RentPeriods.h"

#include <gtest/gtest.h>

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// Rent 1000, the house's expand13 50, every other fee 0, no deposits.
FirstRentInput checkIn(QDate start, const char* settleDay, const char* period)
{
    FirstRentInput in;
    in.jzlx = QString::fromUtf8(period);
    in.startdate = start;
    in.jfdate = QString::fromUtf8(settleDay);
    // NextDueDate writes the day unpadded ("2016-04-5"), so the format uses "d", which reads one
    // or two digits. An empty result, as for a period text outside the table, leaves zjyxq_zx an
    // invalid date.
    in.zjyxq_zx = QDate::fromString(NextDueDate(in.jzlx, in.jfdate, start), QStringLiteral("yyyy-MM-d"));
    in.monthlyRent = 1000;
    in.fees.expand13 = 50;
    // The house's rent in the step table equals the agreed rent here; the test at 108 changes only
    // monthlyRent so that the two differ.
    in.steps.myzj = 1000;
    return in;
}

// The expected rzfzts, yjfy, rzds and ysje for one check-in; rzqt is always expected to be 0
// because expand14 and the field fees stay 0.
struct FirstCase {
    QDate start;
    const char* settleDay;
    const char* period;
    int oddDays;
    double yjfy;
    double rzds;
    double ysje;
};

void PrintTo(const FirstCase& c, std::ostream* os)
{
    *os << c.start.toString(Qt::ISODate).toStdString() << "/" << c.settleDay << "/" << c.period;
}

class FirstRentTest : public ::testing::TestWithParam<FirstCase> {};

TEST_P(FirstRentTest, FirstPayment)
{
    const FirstCase& c = GetParam();
    const FirstRentResult r = CalcFirstRent(checkIn(c.start, c.settleDay, c.period));
    EXPECT_EQ(r.rzfzts, c.oddDays);
    // For 2016-03-10, settlement day "0" and monthly rent, the due date is 2016-03-31, giving 22
    // of 31 days: 1000 * 22 / 31 = 709.68, which rounds to 710. A quarter adds two whole months:
    // 2709.68 rounds to 2710.
    EXPECT_EQ(r.yjfy, c.yjfy);
    // The expand13 fee of 50 is prorated like the rent. In the leap February case it is 50 * 6 /
    // 29 = 10.34, giving 10, while the rent is 1000 * 6 / 29 = 206.9, giving 207.
    EXPECT_EQ(r.rzds, c.rzds);
    EXPECT_EQ(r.rzqt, 0);
    EXPECT_EQ(r.ysje, c.ysje);
    EXPECT_EQ(r.hj, c.ysje);
    // No step is enabled, so no rent split is reported.
    EXPECT_FALSE(r.split);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, FirstRentTest,
    ::testing::Values(FirstCase{d(2016, 3, 15), "14", "月交租", 31, 1000, 50, 1050},
                      FirstCase{d(2016, 3, 10), "0", "月交租", 22, 710, 35, 745},      // 709.68, 35.48
                      FirstCase{d(2016, 3, 10), "0", "季度交租", 22, 2710, 135, 2845},
                      FirstCase{d(2016, 3, 15), "15", "月交租", 1, 32, 2, 34},         // start day alone
                      FirstCase{d(2016, 3, 31), "0", "月交租", 1, 32, 2, 34},
                      FirstCase{d(2016, 2, 15), "20", "月交租", 6, 207, 10, 217},      // leap February
                      FirstCase{d(2016, 3, 20), "10", "年交租", 22, 11710, 585, 12295},
                      FirstCase{d(2016, 2, 1), "31", "月交租", 31, 1069, 53, 1122},    // day beyond the month
                      FirstCase{d(2016, 1, 31), "28", "月交租", 29, 935, 47, 982},
                      FirstCase{d(2015, 2, 1), "0", "月交租", 28, 1000, 50, 1050},     // whole February
                      FirstCase{d(2016, 3, 2), "1", "双月交租", 31, 2000, 100, 2100}));

TEST(CalcFirstRent, DepositsAreAddedUnrounded)
{
    FirstRentInput in = checkIn(d(2016, 3, 15), "14", "月交租");
    // The deposit enters ysje before rounding, so the total lands exactly on a half, and only the
    // cent lift takes it up to 2551.
    in.sbyj = 1500.5;
    EXPECT_EQ(CalcFirstRent(in).ysje, 2551); // 2550.5 + 0.01
}

TEST(CalcFirstRent, EveryFeeGoesToItsColumnRoundedOnItsOwn)
{
    FirstRentInput in = checkIn(d(2016, 3, 10), "0", "月交租"); // A = 22 of 31
    in.fees.expand14 = 10;
    in.fees.field = {1, 2, 3, 4, 5, 6};
    const FirstRentResult r = CalcFirstRent(in);
    EXPECT_EQ(r.rzqt, 7); // 7.10
    EXPECT_EQ(r.field, (std::array<double, 6>{1, 1, 2, 3, 4, 4})); // 0.71 1.42 2.13 2.84 3.55 4.26
    // ysje is expected to be the sum of the separately rounded columns.
    EXPECT_EQ(r.ysje, 710 + 35 + 7 + 1 + 1 + 2 + 3 + 4 + 4);
}

TEST(CalcFirstRent, IncreasedRentReplacesTheProRataRent)
{
    FirstRentInput in = checkIn(d(2016, 3, 15), "14", "月交租"); // to 2016-04-14
    in.steps.steps[0] = {true, d(2016, 4, 1), 1100};
    const FirstRentResult r = CalcFirstRent(in);
    // From 2016-03-15 to 2016-04-14 there are 17 days before the step and 14 from it, each over
    // 30. That gives 566.67 + 513.33 = 1080, which replaces the prorated 1000.
    EXPECT_EQ(r.yjfy, 1080); // 1000 * 17 / 30 + 1100 * 14 / 30
    // The step changes the rent only; the expand13 fee stays at one whole month.
    EXPECT_EQ(r.rzds, 50);
    EXPECT_EQ(r.ysje, 1130);
    ASSERT_TRUE(r.split);
    EXPECT_EQ(*r.split, (RentSplit{0, 17, 1000, 0, 14, d(2016, 4, 1), 1100}));
}

TEST(CalcFirstRent, StepNotYetInForceKeepsTheProRataRent)
{
    FirstRentInput in = checkIn(d(2016, 3, 10), "0", "月交租");
    in.steps.steps[0] = {true, d(2016, 6, 1), 1100}; // gives the marker R = rent
    // Until 2016-03-31 the step is not yet in force, so RentWithIncreases returns the house's
    // rent, 1000. That equals the agreed rent, so the prorated 710 is kept and nothing is split.
    const FirstRentResult r = CalcFirstRent(in);
    EXPECT_EQ(r.yjfy, 710);
    EXPECT_FALSE(r.split);
}

TEST(CalcFirstRent, AgreedRentOtherThanTheHousesIsNotReplacedByTheNoIncreaseMarker)
{
    FirstRentInput in = checkIn(d(2016, 3, 10), "0", "季度交租"); // to 2016-05-31
    in.monthlyRent = 900;                                         // the house asks 1000
    in.steps.steps[0] = {true, d(2017, 1, 1), 1100};
    const FirstRentResult r = CalcFirstRent(in);
    // 900 * 22 / 31 = 638.71, plus two months of 900, gives 2438.71, which rounds to 2439.
    EXPECT_EQ(r.yjfy, 2439); // 900 * 22 / 31 + 900 * 2, not the house's 1000
    EXPECT_FALSE(r.split);
}

TEST(CalcFirstRent, PeriodOutsideTheTableChargesNoFees)
{
    FirstRentInput in = checkIn(d(2016, 3, 10), "0", "");
    // With no months in the period, the input's own yjfy passes through and is only rounded, and
    // no expand13 fee is charged.
    in.yjfy = 333.3;
    const FirstRentResult r = CalcFirstRent(in);
    EXPECT_EQ(r.yjfy, 333);
    EXPECT_EQ(r.rzds, 0);
    EXPECT_EQ(r.ysje, 333);
}

TEST(CalcFirstRent, SettlementDayThatIsNoNumberRaises)
{
    EXPECT_THROW(CalcFirstRent(checkIn(d(2016, 3, 10), "", "月交租")), SettleDayError);
}

TEST(HouseFeeValue, EmptyIsZeroOtherTextRaises)
{
    // A null text and a text of blanks both count as zero; any other text must parse whole as a
    // number, so a trailing unit raises.
    EXPECT_EQ(HouseFeeValue(QString()), 0);
    EXPECT_EQ(HouseFeeValue(QStringLiteral(" ")), 0);
    EXPECT_EQ(HouseFeeValue(QStringLiteral("12.5")), 12.5);
    EXPECT_THROW(HouseFeeValue(QStringLiteral("12元")), std::invalid_argument);
}

} // namespace

#include "tenancy/engine/RentIncreases.h"

#include <gtest/gtest.h>

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }
const QString kMonthly = QStringLiteral("月交租");
const QString kQuarterly = QStringLiteral("季度交租");

// A house with R = 1000 and ascending steps: 2024-06-01 1100, 2025-06-01 1200,
// 2026-06-01 1300, 2027-06-01 1400, 2028-06-01 1500, 2029-06-01 1600; the
// listed steps are enabled.
RentSteps house(std::initializer_list<int> enabled)
{
    RentSteps h;
    h.myzj = 1000;
    for (int k = 1; k <= 6; ++k) {
        h.steps[k - 1].date = d(2023 + k, 6, 1);
        h.steps[k - 1].rent = 1000 + 100 * k;
    }
    for (int k : enabled)
        h.steps[k - 1].enabled = true;
    return h;
}

TEST(RentWithIncreases, NoStepEnabledGivesZero)
{
    const IncreasedRent r = RentWithIncreases(house({}), kMonthly, d(2030, 1, 1), d(2029, 12, 2));
    EXPECT_EQ(r.rent, 0);
    EXPECT_FALSE(r.split);
}

TEST(RentWithIncreases, PeriodEndingBeforeTheFirstStepGivesOneMonthsRent)
{
    for (const QString& p : {kMonthly, kQuarterly, QStringLiteral("年交租")}) {
        const IncreasedRent r = RentWithIncreases(house({1, 2, 3}), p, d(2024, 5, 31), d(2024, 3, 1));
        EXPECT_EQ(r.rent, 1000) << p.toStdString();
        EXPECT_FALSE(r.split);
    }
}

TEST(RentWithIncreases, PeriodAcrossTheIncreaseDateIsSplit)
{
    const IncreasedRent r = RentWithIncreases(house({1}), kMonthly, d(2024, 6, 15), d(2024, 5, 16));
    EXPECT_NEAR(r.rent, 1000.0 * 16 / 30 + 1100.0 * 15 / 30, 1e-9);
    EXPECT_NEAR(r.rent, 1083.33, 0.005);
    ASSERT_TRUE(r.split);
    EXPECT_EQ(*r.split, (RentSplit{0, 16, 1000, 0, 15, d(2024, 6, 1), 1100}));
}

TEST(RentWithIncreases, QuarterAcrossTheIncreaseDate)
{
    const IncreasedRent r = RentWithIncreases(house({1}), kQuarterly, d(2024, 8, 15), d(2024, 5, 16));
    EXPECT_NEAR(r.rent, 2 * 1100 + 1000.0 * 16 / 30 + 1100.0 * 15 / 30, 1e-9);
    ASSERT_TRUE(r.split);
    EXPECT_EQ(r.split->dz_month2, 2);
    EXPECT_EQ(r.split->dz_day2, 15);
}

TEST(RentWithIncreases, PeriodStartingOnOrAfterTheStepIsWholeMonthsAtTheNewRent)
{
    IncreasedRent r = RentWithIncreases(house({1}), kQuarterly, d(2024, 9, 30), d(2024, 7, 1));
    EXPECT_EQ(r.rent, 3 * 1100);
    EXPECT_FALSE(r.split);
    r = RentWithIncreases(house({1}), kMonthly, d(2024, 6, 30), d(2024, 6, 1)); // starts on the date
    EXPECT_EQ(r.rent, 1100);
    EXPECT_FALSE(r.split);
    // A period text outside the table has no months.
    EXPECT_EQ(RentWithIncreases(house({1}), QString(), d(2024, 9, 30), d(2024, 7, 1)).rent, 0);
}

TEST(RentWithIncreases, SevenToElevenMonthPeriodsAtTheIncreasedRent)
{
    const char* texts[] = {"七月交租", "八月交租", "九月交租", "十月交租", "十一月交租"};
    for (int i = 0; i < 5; ++i) {
        const IncreasedRent r =
            RentWithIncreases(house({1, 2}), QString::fromUtf8(texts[i]), d(2026, 1, 1), d(2025, 7, 1));
        EXPECT_EQ(r.rent, 1200.0 * (7 + i)) << texts[i];
    }
}

TEST(RentWithIncreases, PeriodEndingOnTheIncreaseDateCountsTwoNewDays)
{
    const IncreasedRent r = RentWithIncreases(house({1}), kMonthly, d(2024, 6, 1), d(2024, 5, 16));
    ASSERT_TRUE(r.split);
    EXPECT_EQ(r.split->dz_month2, 0);
    EXPECT_EQ(r.split->dz_day2, 2);
    EXPECT_NEAR(r.rent, 1000.0 * 16 / 30 + 1100.0 * 2 / 30, 1e-9);
}

TEST(RentWithIncreases, HighestStepPricesAgainstTheStepInForceAtTheEnd)
{
    // Steps 1..3 or 1..4 on, the period ends between d1 and d2: step 1.
    for (auto enabled : {std::initializer_list<int>{1, 2, 3}, std::initializer_list<int>{1, 2, 3, 4}}) {
        const IncreasedRent r = RentWithIncreases(house(enabled), kMonthly, d(2024, 6, 15), d(2024, 5, 16));
        EXPECT_NEAR(r.rent, 1083.333333, 1e-5);
        ASSERT_TRUE(r.split);
        EXPECT_EQ(r.split->dz_oldzj, 1000);
        EXPECT_EQ(r.split->dz_newzj, 1100);
    }
    // Ending between d2 and d3: old rent r1, new rent r2.
    const IncreasedRent r = RentWithIncreases(house({1, 2, 3}), kMonthly, d(2025, 6, 15), d(2025, 5, 16));
    EXPECT_NEAR(r.rent, 1100.0 * 16 / 30 + 1200.0 * 15 / 30, 1e-9);
    // Past the last step: priced against it.
    const IncreasedRent last = RentWithIncreases(house({1, 2, 3, 4, 5, 6}), kMonthly, d(2031, 1, 15), d(2030, 12, 16));
    EXPECT_EQ(last.rent, 1600);
}

TEST(RentWithIncreases, StepTwoAsTheHighestDoesNotSplitAtTheFirstDate)
{
    // Ends between d1 and d2, starts before d1: the whole period at r1.
    IncreasedRent r = RentWithIncreases(house({1, 2}), kMonthly, d(2024, 6, 15), d(2024, 5, 16));
    EXPECT_EQ(r.rent, 1100);
    EXPECT_FALSE(r.split);
    r = RentWithIncreases(house({1, 2}), kQuarterly, d(2024, 8, 15), d(2024, 5, 16));
    EXPECT_EQ(r.rent, 3300);
    // Across d2 it is split, the old rent being r1.
    r = RentWithIncreases(house({1, 2}), kMonthly, d(2025, 6, 15), d(2025, 5, 16));
    EXPECT_NEAR(r.rent, 1186.67, 0.005);
    ASSERT_TRUE(r.split);
    EXPECT_EQ(r.split->dz_oldzj, 1100);
}

TEST(RentWithIncreases, DisabledLowerStepsStillTakePart)
{
    // Only step 3 on; steps 1 and 2 have no dates or rents: the period ending
    // before d3 falls to step 2's zero date and zero rent.
    RentSteps h;
    h.myzj = 1000;
    h.steps[2] = {true, d(2024, 6, 1), 1300};
    EXPECT_EQ(RentWithIncreases(h, kMonthly, d(2024, 3, 15), d(2024, 2, 16)).rent, 0);
    EXPECT_EQ(RentWithIncreases(h, kMonthly, d(2024, 7, 15), d(2024, 6, 16)).rent, 1300);
}

TEST(RentWithIncreases, DatesNotAscendingFollowTheTestsInOrder)
{
    // Step 2 dated before step 1: its own test (E >= d2) comes first.
    RentSteps h = house({1, 2});
    h.steps[1].date = d(2024, 3, 1);
    const IncreasedRent r = RentWithIncreases(h, kMonthly, d(2024, 4, 15), d(2024, 4, 1));
    EXPECT_EQ(r.rent, 1200);
}

} // namespace

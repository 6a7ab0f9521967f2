/*
 * Checks RoundMoney, which turns a sum into whole yuan by adding one cent and then rounding halves
 * to the even neighbour. The parameterised sums show where the lift moves a value onto or past the
 * half. RoundHalfEven is also tested alone on exact and near halves.
 */
#include "tenancy/engine/MoneyRound.h"

#include <gtest/gtest.h>

namespace {

struct RoundCase {
    double sum;
    double expected;
};

// Names each parameterised case by its sum in test output.
void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.sum; }

class RoundMoneyTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundMoneyTest, WholeYuanWithTheCentLiftAndHalfToEven)
{
    // Exact comparison holds because every expected result is a whole number.
    EXPECT_EQ(RoundMoney(GetParam().sum), GetParam().expected) << GetParam().sum;
}

// With the lift, 1234.49 becomes exactly 1234.5 and goes to the even 1234, while 1233.49 becomes
// 1233.5 and goes up to 1234. A negative half at -0.5 comes out as 0.
INSTANTIATE_TEST_SUITE_P(Sums, RoundMoneyTest,
                         ::testing::Values(RoundCase{1234.48, 1234}, // lifted to .49: down
                                           RoundCase{1234.49, 1234}, // lifted to exactly .5: even
                                           RoundCase{1233.49, 1234}, // lifted to exactly .5: even (up)
                                           RoundCase{1234.50, 1235}, // lifted past the half
                                           RoundCase{1234.51, 1235},
                                           RoundCase{1234.60, 1235},
                                           RoundCase{709.68, 710},
                                           RoundCase{35.48, 35},
                                           RoundCase{1.61, 2},
                                           RoundCase{0, 0},
                                           RoundCase{-0.51, 0}, // -0.5 to even, no "-0"
                                           RoundCase{-10.2, -10}));

TEST(RoundHalfEven, ExactHalvesGoToTheEvenNeighbour)
{
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(-1.5), -2);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    // Values off the half by any amount round to the nearer whole number.
    EXPECT_EQ(RoundHalfEven(2.4999), 2);
    EXPECT_EQ(RoundHalfEven(2.5001), 3);
}

} // namespace

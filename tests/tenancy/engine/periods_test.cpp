/*
 * Checks the payment-period table and the date arithmetic built on it. PeriodMonths,
 * PeriodMonthCount and PeriodYears map the sixteen exact period texts to month and year counts;
 * any other text has none. NextDueDate moves a base date on by the period and writes the due date
 * as text, placing the settlement day in the final month or, for "0", a month end. It looks up the
 * period before it reads the settlement day. NextMonthDueDate always moves one month, and
 * MonthsAndDaysBetween splits a span into whole months and odd days.
 */
#include "tenancy/engine/RentPeriods.h"

#include <gtest/gtest.h>

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

TEST(PaymentPeriods, SixteenTextsWithTheirMonths)
{
    // The texts come in order of their month counts: 1 to 12, then 24, 36, 60 and 120.
    const QStringList texts = PaymentPeriodTexts();
    const int months[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 24, 36, 60, 120};
    ASSERT_EQ(texts.size(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(PeriodMonths(texts[i]), months[i]) << texts[i].toStdString();
    EXPECT_EQ(texts.front(), QStringLiteral("月交租"));
    EXPECT_EQ(texts.back(), QStringLiteral("10年交租"));
    EXPECT_EQ(PeriodYears(QStringLiteral("年交租")), 1);
    EXPECT_EQ(PeriodYears(QStringLiteral("5年交租")), 5);
    // Only the year texts have a year count; month texts give 0.
    EXPECT_EQ(PeriodYears(QStringLiteral("十一月交租")), 0);
}

TEST(PaymentPeriods, OnlyExactTextsMatch)
{
    // Matching is exact: a surrounding blank, a missing part or an unlisted word gives no months.
    for (const QString t : {QString(), QStringLiteral("月"), QStringLiteral("月交租 "), QStringLiteral(" 月交租"),
                            QStringLiteral("一月交租"), QStringLiteral("月交")}) {
        EXPECT_FALSE(PeriodMonths(t).has_value()) << t.toStdString();
        EXPECT_EQ(PeriodMonthCount(t), 0);
    }
    EXPECT_EQ(PeriodMonths(QStringLiteral("双月交租")), 2);
}

struct DueCase {
    const char* period;
    const char* settleDay;
    QDate base;
    const char* expected;
};

void PrintTo(const DueCase& c, std::ostream* os)
{
    *os << c.period << "/" << c.settleDay << "/" << c.base.toString(Qt::ISODate).toStdString();
}

class NextDueDateTest : public ::testing::TestWithParam<DueCase> {};

// The day part is the settlement text as passed ("5", "05"). It is replaced by the month's last
// day when the text is "0", "00" or a day beyond the month's length.
TEST_P(NextDueDateTest, EndOfThePaidPeriod)
{
    const DueCase& c = GetParam();
    EXPECT_EQ(NextDueDate(QString::fromUtf8(c.period), QString::fromUtf8(c.settleDay), c.base),
              QString::fromUtf8(c.expected));
}

// A nonzero day lands n months on, clamped to the month's length: "30" from 2024-01-31 gives
// 2024-02-29. "0" lands on the month end n - 1 months on, so a yearly period from 2024-03-10 gives
// 2025-02-28, while "00" goes the full n months.
INSTANTIATE_TEST_SUITE_P(
    Examples, NextDueDateTest,
    ::testing::Values(DueCase{"月交租", "15", d(2024, 1, 31), "2024-02-15"},
                      DueCase{"月交租", "30", d(2024, 1, 31), "2024-02-29"},   // clamped, leap year
                      DueCase{"月交租", "0", d(2024, 1, 31), "2024-01-31"},    // month end: n-1 months on
                      DueCase{"月交租", "00", d(2024, 1, 31), "2024-02-29"},   // "00": n months on
                      DueCase{"季度交租", "5", d(2024, 11, 20), "2025-02-5"},  // unpadded day
                      DueCase{"年交租", "0", d(2024, 3, 10), "2025-02-28"},
                      DueCase{"年交租", "10", d(2024, 3, 10), "2025-03-10"},
                      DueCase{"2年交租", "15", d(2024, 2, 29), "2026-02-15"},
                      DueCase{"半年交租", "0", d(2024, 8, 15), "2025-01-31"},
                      DueCase{"10年交租", "0", d(2024, 2, 10), "2034-01-31"},
                      DueCase{"十一月交租", "28", d(2024, 3, 31), "2025-02-28"},
                      DueCase{"月交租", "28", d(2025, 1, 28), "2025-02-28"},
                      DueCase{"月交租", "31", d(2023, 1, 10), "2023-02-28"},  // not a leap year
                      DueCase{"月交租", "05", d(2024, 1, 10), "2024-02-05"},  // text kept as passed
                      DueCase{"月交租", "0", d(2024, 12, 31), "2024-12-31"},
                      DueCase{"双月交租", "0", d(2024, 12, 1), "2025-01-31"}, // across a year end
                      DueCase{"", "15", d(2024, 1, 31), ""},
                      DueCase{"月交租 ", "5", d(2024, 1, 31), ""},
                      DueCase{"", "abc", d(2024, 1, 31), ""})); // period looked up first

// Every period length, settled on the 5th and at month end, from 2024-01-20.
struct LengthCase {
    // The due date for settlement day "5" and for month end "0", both from 2024-01-20.
    const char* period;
    const char* onFifth;
    const char* atMonthEnd;
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.period; }

class PeriodLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(PeriodLengthTest, DueDateMovesByThePeriod)
{
    const LengthCase& c = GetParam();
    const QString p = QString::fromUtf8(c.period);
    EXPECT_EQ(NextDueDate(p, QStringLiteral("5"), d(2024, 1, 20)), QString::fromUtf8(c.onFifth));
    // A period of n months lands on the 5th n months on, or on the month end n - 1 months on:
    // 2024-01-31 for a monthly period, 2024-12-31 for a yearly one.
    EXPECT_EQ(NextDueDate(p, QStringLiteral("0"), d(2024, 1, 20)), QString::fromUtf8(c.atMonthEnd));
}

INSTANTIATE_TEST_SUITE_P(AllSixteen, PeriodLengthTest,
                         ::testing::Values(LengthCase{"月交租", "2024-02-5", "2024-01-31"},
                                           LengthCase{"双月交租", "2024-03-5", "2024-02-29"},
                                           LengthCase{"季度交租", "2024-04-5", "2024-03-31"},
                                           LengthCase{"四月交租", "2024-05-5", "2024-04-30"},
                                           LengthCase{"五月交租", "2024-06-5", "2024-05-31"},
                                           LengthCase{"半年交租", "2024-07-5", "2024-06-30"},
                                           LengthCase{"七月交租", "2024-08-5", "2024-07-31"},
                                           LengthCase{"八月交租", "2024-09-5", "2024-08-31"},
                                           LengthCase{"九月交租", "2024-10-5", "2024-09-30"},
                                           LengthCase{"十月交租", "2024-11-5", "2024-10-31"},
                                           LengthCase{"十一月交租", "2024-12-5", "2024-11-30"},
                                           LengthCase{"年交租", "2025-01-5", "2024-12-31"},
                                           LengthCase{"2年交租", "2026-01-5", "2025-12-31"},
                                           LengthCase{"3年交租", "2027-01-5", "2026-12-31"},
                                           LengthCase{"5年交租", "2029-01-5", "2028-12-31"},
                                           LengthCase{"10年交租", "2034-01-5", "2033-12-31"}));

// Only digit texts are accepted: empty, letters, a sign and a decimal point all raise
// SettleDayError.
TEST(NextDueDate, SettlementDayThatIsNoNumberRaises)
{
    const QString monthly = QStringLiteral("月交租");
    EXPECT_THROW(NextDueDate(monthly, QString(), d(2024, 1, 31)), SettleDayError);
    EXPECT_THROW(NextDueDate(monthly, QStringLiteral("x"), d(2024, 1, 31)), SettleDayError);
    // A sign would put "--1" into a date text.
    EXPECT_THROW(NextDueDate(monthly, QStringLiteral("-1"), d(2024, 1, 31)), SettleDayError);
    // NextMonthDueDate applies the same check on the settlement text.
    EXPECT_THROW(NextMonthDueDate(QStringLiteral("1.5"), d(2024, 1, 31)), SettleDayError);
}

TEST(NextMonthDueDate, SettlementDateInTheNextMonth)
{
    // Unlike monthly NextDueDate, "0" here already moves into the next month and gives its last
    // day, as "00" does.
    EXPECT_EQ(NextMonthDueDate(QStringLiteral("0"), d(2024, 1, 31)), QStringLiteral("2024-02-29"));
    EXPECT_EQ(NextMonthDueDate(QStringLiteral("0"), d(2023, 1, 31)), QStringLiteral("2023-02-28"));
    // A day beyond the month's length is clamped: the 31st in April becomes the 30th.
    EXPECT_EQ(NextMonthDueDate(QStringLiteral("31"), d(2024, 3, 15)), QStringLiteral("2024-04-30"));
    EXPECT_EQ(NextMonthDueDate(QStringLiteral("5"), d(2024, 12, 20)), QStringLiteral("2025-01-5"));
    EXPECT_EQ(NextMonthDueDate(QStringLiteral("00"), d(2024, 12, 31)), QStringLiteral("2025-01-31"));
    EXPECT_EQ(NextMonthDueDate(QStringLiteral("28"), d(2024, 1, 28)), QStringLiteral("2024-02-28"));
}

// The whole months and odd days MonthsAndDaysBetween should give from one date to another.
struct SpanCase {
    QDate from;
    QDate to;
    int months;
    int days;
};

void PrintTo(const SpanCase& c, std::ostream* os)
{
    *os << c.from.toString(Qt::ISODate).toStdString() << ".." << c.to.toString(Qt::ISODate).toStdString();
}

class MonthsAndDaysTest : public ::testing::TestWithParam<SpanCase> {};

TEST_P(MonthsAndDaysTest, WholeMonthsAndDays)
{
    const SpanCase& c = GetParam();
    EXPECT_EQ(MonthsAndDaysBetween(c.from, c.to), (MonthsAndDays{c.months, c.days}))
        << c.from.toString(Qt::ISODate).toStdString() << " .. " << c.to.toString(Qt::ISODate).toStdString();
}

// When the end day is above the start day, the days are the difference: 1 to 15 gives 14. Equal
// days count 1. When the end day is below the start day, a month is borrowed: 16 May to 1 June
// gives 31 - 16 + 1 = 16. If the start day exceeds the borrowed month's length, the days are the
// end day alone: 31 January to 2 March 2023 gives 1 month and 2 days.
INSTANTIATE_TEST_SUITE_P(Spans, MonthsAndDaysTest,
                         ::testing::Values(SpanCase{d(2024, 6, 1), d(2024, 6, 15), 0, 14},
                                           SpanCase{d(2024, 5, 16), d(2024, 7, 16), 2, 1},   // equal days: 1
                                           SpanCase{d(2024, 6, 1), d(2024, 6, 1), 0, 1},
                                           SpanCase{d(2024, 5, 16), d(2024, 6, 1), 0, 16},   // borrow May
                                           SpanCase{d(2023, 11, 20), d(2024, 2, 10), 2, 21}, // across a year end
                                           SpanCase{d(2024, 5, 16), d(2025, 5, 1), 11, 15},  // same month, next year
                                           // start day past the borrowed month's length
                                           SpanCase{d(2024, 1, 31), d(2024, 3, 1), 1, 1},
                                           SpanCase{d(2024, 1, 30), d(2024, 3, 1), 1, 1},
                                           SpanCase{d(2023, 1, 31), d(2023, 3, 2), 1, 2},
                                           SpanCase{d(2024, 2, 29), d(2025, 2, 28), 11, 30}));

} // namespace

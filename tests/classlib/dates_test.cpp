/*
 * Exercises the shared DatetimePart's date helpers (month end, clamped month arithmetic, shifting
 * yyyymmdd strings, formatting date numbers) and the restrict part's PadLeft. Message boxes are
 * caught by tvtest::ScriptedDialogs, which records each one instead of showing it; every case
 * opens its own recorder so its count starts at zero. Passing inputs must raise no dialog, failing
 * ones exactly one with a fixed text.
 */
#include "classlib/csAllClass.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {
// Every test reaches the same shared datetime part through the root.
TclassDatetimeBase& dt() { return *GetAllClass()->DatetimePart; }
const QString kKindMsg = QStringLiteral("输入的时间标识超出范围，表示为0，1，2！");
const QString kDateMsg = QStringLiteral("时间处理出错，请查看传入的时间格式是否20001102这格式！");
const QString kNumberMsg = QStringLiteral("时间处理出错，请查看传入的时间格式是否20001112这格式！");
} // namespace

TEST(Dates, LastDayOfMonth)
{
    struct Case { QDate in, out; } cases[] = {
        {QDate(2024, 2, 1), QDate(2024, 2, 29)},  {QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {QDate(2023, 2, 15), QDate(2023, 2, 28)}, {QDate(2025, 12, 1), QDate(2025, 12, 31)},
        {QDate(2025, 12, 31), QDate(2025, 12, 31)}, {QDate(2025, 4, 10), QDate(2025, 4, 30)},
        {QDate(1900, 2, 3), QDate(1900, 2, 28)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dt().LastDayOfMonth(c.in), c.out) << c.in.toString(Qt::ISODate).toStdString();
}

TEST(Dates, AddMonthsClamped)
{
    // Each case is months to add, year, month, day and the expected date; a day past the target
    // month's end is cut to its last day, so one month from 2024-01-31 gives 2024-02-29, and April
    // 31 with zero months already becomes April 30.
    struct Case { int n, y, m, d; QDate out; } cases[] = {
        {1, 2024, 1, 31, QDate(2024, 2, 29)},   {1, 2023, 1, 31, QDate(2023, 2, 28)},
        {-1, 2024, 3, 31, QDate(2024, 2, 29)},  {-1, 2025, 1, 15, QDate(2024, 12, 15)},
        {12, 2025, 5, 10, QDate(2026, 5, 10)},  {-12, 2025, 12, 1, QDate(2024, 12, 1)},
        {0, 2025, 6, 30, QDate(2025, 6, 30)},   {11, 2025, 2, 28, QDate(2026, 1, 28)},
        {10, 2025, 2, 28, QDate(2025, 12, 28)}, {-2, 2025, 2, 28, QDate(2024, 12, 28)},
        {-14, 2025, 2, 28, QDate(2023, 12, 28)}, {25, 2025, 1, 31, QDate(2027, 2, 28)},
        {0, 2025, 4, 31, QDate(2025, 4, 30)},   {-13, 2025, 1, 5, QDate(2023, 12, 5)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dt().AddMonthsClamped(c.n, c.y, c.m, c.d), c.out) << c.n << " " << c.y << "-" << c.m << "-" << c.d;
}

TEST(Dates, AddMonthsClampedRejectsDayZeroAndYearsOutOfRange)
{
    EXPECT_THROW(dt().AddMonthsClamped(1, 2025, 1, 0), EConvertError);
    EXPECT_THROW(dt().AddMonthsClamped(1, 2025, 1, -3), EConvertError);
    EXPECT_THROW(dt().AddMonthsClamped(1, 9999, 12, 1), EConvertError);
}

TEST(Dates, ShiftDateStr)
{
    // Kind picks the unit: 0 years, 1 months, 2 days. Here 20240229 plus one year clamps to
    // 20250228, and 20240131 plus one month to 20240229.
    struct Case { const char* in; int amount, kind; const char* out; } cases[] = {
        {"20240229", 1, 0, "20250228"},  {"20240131", 1, 1, "20240229"}, {"20251231", 1, 2, "20260101"},
        {"20240301", -1, 2, "20240229"}, {"20160431", 0, 0, "20160430"}, {"20160431", 0, 1, "20160430"},
        {"20250115", -1, 1, "20241215"}, {"20251130", 1, 1, "20251230"}, {"20240229", 4, 0, "20280229"},
        {"2025011599", 1, 2, "20250116"}, // characters after the eighth are ignored
        {"2025013", 1, 2, "20250104"},    // seven characters: the day is the seventh alone
    };
    for (const auto& c : cases) {
        tvtest::ScriptedDialogs dlg;
        EXPECT_EQ(dt().ShiftDateStr(QString::fromLatin1(c.in), c.amount, c.kind), QString::fromLatin1(c.out))
            << c.in << " " << c.amount << " kind " << c.kind;
        EXPECT_EQ(dlg.count(), 0);
    }
}

TEST(Dates, ShiftDateStrFailuresShowTheirMessageAndGiveNothing)
{
    // A kind outside 0 to 2 gives the kind message; a date that cannot be built gives the date
    // message, including April 31 under the day kind, although kinds 0 and 1 clamp it. The last
    // case only checks that no dialog appears.
    struct Case { const char* in; int amount, kind; QString message; } cases[] = {
        {"20250101", 1, 3, kKindMsg},   {"20250101", 1, -1, kKindMsg}, {"20160431", 0, 2, kDateMsg},
        {"2025ab01", 1, 2, kDateMsg},   {"", 1, 0, kDateMsg},          {"20250230", 1, 2, kDateMsg},
        {"20250001", 1, 0, kDateMsg},   {"99991231", 1, 2, kDateMsg},  {"20250101", 1, 1, QString()},
    };
    for (const auto& c : cases) {
        tvtest::ScriptedDialogs dlg;
        const QString out = dt().ShiftDateStr(QString::fromLatin1(c.in), c.amount, c.kind);
        if (c.message.isEmpty()) {
            EXPECT_EQ(dlg.count(), 0);
            continue;
        }
        EXPECT_TRUE(out.isEmpty()) << c.in;
        ASSERT_EQ(dlg.count(), 1) << c.in;
        EXPECT_EQ(dlg.last().text, c.message);
        EXPECT_EQ(dlg.last().caption, QStringLiteral("Tenvoro物业租赁系统"));
        EXPECT_EQ(dlg.last().kind, tv::ui::MessageKind::Plain);
    }
}

TEST(Dates, FormatDateNumber)
{
    // Short numbers are zero-padded ("1102" gives 0000-11-02), a leading minus is kept and a ninth
    // digit is dropped.
    struct Case { const char* in; const char* out; } cases[] = {
        {"20001102", "2000-11-02"}, {"1102", "0000-11-02"}, {"-20001102", "-2000-11-02"},
        {"200011021", "2000-11-02"}, {"0", "0000-00-00"},
    };
    for (const auto& c : cases) {
        tvtest::ScriptedDialogs dlg;
        EXPECT_EQ(dt().FormatDateNumber(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
        EXPECT_EQ(dlg.count(), 0);
    }
    for (const char* bad : {"abc", "", "2000-11-02", "99999999999"}) {
        tvtest::ScriptedDialogs dlg;
        EXPECT_TRUE(dt().FormatDateNumber(QString::fromLatin1(bad)).isEmpty()) << bad;
        ASSERT_EQ(dlg.count(), 1);
        EXPECT_EQ(dlg.last().text, kNumberMsg);
    }
}

TEST(Dates, PadLeft)
{
    // The cases pin the edges: an empty fill pads with blanks, longer text keeps its first width
    // characters, and "7" filled with "ab" to width 4 gives "abab7", five characters.
    struct Case { const char* text; const char* fill; int width; const char* out; } cases[] = {
        {"abc", "", 5, "  abc"}, {"abcdef", "0", 4, "abcd"}, {"7", "ab", 4, "abab7"},
        {"12", "0", 2, "12"},    {"", "0", 3, "000"},        {"x", "0", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetRestrictBase()->PadLeft(QString::fromLatin1(c.text), QString::fromLatin1(c.fill), c.width),
                  QString::fromLatin1(c.out));
}

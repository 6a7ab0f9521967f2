#include "tenancy/engine/RentPeriods.h"

#include "tenancy/engine/TenancyDates.h"

#include <array>

namespace {

struct PeriodRow {
    const char* text;
    int months;
    int years; // shift unit of the yearly texts
};

const std::array<PeriodRow, 16> kPeriods{{
    {"月交租", 1, 0},
    {"双月交租", 2, 0},
    {"季度交租", 3, 0},
    {"四月交租", 4, 0},
    {"五月交租", 5, 0},
    {"半年交租", 6, 0},
    {"七月交租", 7, 0},
    {"八月交租", 8, 0},
    {"九月交租", 9, 0},
    {"十月交租", 10, 0},
    {"十一月交租", 11, 0},
    {"年交租", 12, 1},
    {"2年交租", 24, 2},
    {"3年交租", 36, 3},
    {"5年交租", 60, 5},
    {"10年交租", 120, 10},
}};

const PeriodRow* findPeriod(const QString& period)
{
    for (const auto& row : kPeriods)
        if (period == QString::fromUtf8(row.text))
            return &row;
    return nullptr;
}

bool isMonthEnd(const QString& settleDay)
{
    return settleDay == QLatin1String("0") || settleDay == QLatin1String("00");
}

// Day part of a due date: the text as passed, or the month's last day.
QString dueDay(const QString& settleDay, int dayValue, int daysOfMonth)
{
    if (isMonthEnd(settleDay) || dayValue > daysOfMonth)
        return QString::number(daysOfMonth);
    return settleDay;
}

} // namespace

SettleDayError::SettleDayError(const QString& t)
    : std::invalid_argument(QStringLiteral("'%1' is not a valid settlement day").arg(t).toStdString())
    , text(t)
{
}

const QStringList& PaymentPeriodTexts()
{
    static const QStringList texts = [] {
        QStringList list;
        for (const auto& row : kPeriods)
            list << QString::fromUtf8(row.text);
        return list;
    }();
    return texts;
}

std::optional<int> PeriodMonths(const QString& period)
{
    if (const PeriodRow* row = findPeriod(period))
        return row->months;
    return std::nullopt;
}

int PeriodMonthCount(const QString& period)
{
    return PeriodMonths(period).value_or(0);
}

int PeriodYears(const QString& period)
{
    const PeriodRow* row = findPeriod(period);
    return row ? row->years : 0;
}

int SettleDayNumber(const QString& settleDay)
{
    // Digits only: a sign would put "-" into the date texts built from it.
    bool ok = !settleDay.isEmpty();
    for (QChar c : settleDay)
        ok = ok && c >= u'0' && c <= u'9';
    const int value = ok ? settleDay.toInt(&ok) : 0;
    if (!ok)
        throw SettleDayError(settleDay);
    return value;
}

QString NextDueDate(const QString& period, const QString& settleDay, const QDate& base)
{
    const PeriodRow* row = findPeriod(period);
    if (!row)
        return {};
    const int dayValue = SettleDayNumber(settleDay);

    // Only the year and month of the shifted date count, so the library's
    // day clamping never shows. "0" ends the period a month earlier than "00".
    const bool lastDay = settleDay == QLatin1String("0");
    QString shifted;
    if (row->years > 0 && !lastDay)
        shifted = ShiftDate8(DateText8(base), row->years, 0);
    else
        shifted = ShiftDate8(DateText8(base), lastDay ? row->months - 1 : row->months, 1);
    if (shifted.size() < 6)
        return {};
    const int year = shifted.left(4).toInt();
    const int month = shifted.mid(4, 2).toInt();
    return MonthDayText(year, month, dueDay(settleDay, dayValue, DaysOfMonth(year, month)));
}

QString NextMonthDueDate(const QString& settleDay, const QDate& base)
{
    const int dayValue = SettleDayNumber(settleDay);
    const QString shifted = ShiftDate8(DateText8(base), 1, 1);
    if (shifted.size() < 6)
        return {};
    const int year = shifted.left(4).toInt();
    const int month = shifted.mid(4, 2).toInt();
    return MonthDayText(year, month, dueDay(settleDay, dayValue, DaysOfMonth(year, month)));
}

MonthsAndDays MonthsAndDaysBetween(const QDate& from, const QDate& to)
{
    const int dF = from.day();
    const int dT = to.day();
    const int m = 12 * (to.year() - from.year()) + (to.month() - from.month());
    if (dT > dF)
        return {m, dT - dF};
    if (dT == dF)
        return {m, 1};
    // Borrow the month before T. A start day beyond that month's length
    // (the 30th or 31st before a short month) counts as its last day, so the
    // days never come out zero or negative: 01-31 to 03-01 is 1 month 1 day.
    const QDate before = QDate(to.year(), to.month(), 1).addMonths(-1);
    const int p = DaysOfMonth(before.year(), before.month());
    return {m - 1, p - std::min(dF, p) + dT};
}

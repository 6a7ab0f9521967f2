/*
 * Converts between QDate and the two date texts tenancy records use ("yyyymmdd" and "yyyy-mm-dd"),
 * builds integer day keys for comparisons, and hands month arithmetic to the class library's
 * DatetimePart through GetAllClass().
 */
#include "tenancy/engine/TenancyDates.h"

#include "classlib/csAllClass.h"
#include "classlib/csDatetimeBase.h"

#include <QRegularExpression>

DateTextError::DateTextError(const QString& t)
    : std::invalid_argument(QStringLiteral("'%1' is not a valid date").arg(t).toStdString())
    , text(t)
{
}

QString DateText8(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QString();
}

QString DateTextIso(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QDate DateFromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // The dashed form takes one- or two-digit months and days; the digit form needs exactly eight
    // digits.
    static const QRegularExpression dashed(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    static const QRegularExpression digits(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    QRegularExpressionMatch m = dashed.match(t);
    if (!m.hasMatch())
        m = digits.match(t);
    const QDate date = m.hasMatch() ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt())
                                    : QDate();
    // Raises both for text matching neither pattern and for a matched text naming no real day,
    // such as "2025-02-30"; the error keeps the untrimmed text.
    if (!date.isValid())
        throw DateTextError(text);
    return date;
}

int DayKey(const QDate& date)
{
    static const QDate zero(1899, 12, 30);
    const QDate& d = date.isValid() ? date : zero;
    // For example, 2025-02-05 gives 20250205, and an invalid date gives 18991230; since month and
    // day stay below 100, the keys sort in calendar order.
    return d.year() * 10000 + d.month() * 100 + d.day();
}

int DaysOfMonth(int year, int month)
{
    return GetAllClass()->DatetimePart->LastDayOfMonth(QDate(year, month, 1)).day();
}

QString ShiftDate8(const QString& date8, int amount, int kind)
{
    return GetAllClass()->DatetimePart->ShiftDateStr(date8, amount, kind);
}

QString FormatDate8(const QString& digits)
{
    return GetAllClass()->DatetimePart->FormatDateNumber(digits);
}

QString MonthDayText(int year, int month, const QString& day)
{
    // For example, (2025, 2, "5") gives "2025-02-5", which DateFromText's dashed pattern accepts.
    return QStringLiteral("%1-%2-%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day);
}

#pragma once
// Payment periods of a tenancy and the due-date routines built on them.
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// Raised when a settlement-day text is not a whole number of 0 or more.
class SettleDayError : public std::invalid_argument {
public:
    explicit SettleDayError(const QString& text);
    QString text;
};

// The sixteen payment-period texts ("月交租" ... "10年交租") in table order.
const QStringList& PaymentPeriodTexts();

// Months one payment covers; none for a text outside the table (the match is
// exact, character for character).
std::optional<int> PeriodMonths(const QString& period);
// The same, 0 for a text outside the table.
int PeriodMonthCount(const QString& period);
// 1, 2, 3, 5 or 10 for the yearly texts (shifted in years), else 0.
int PeriodYears(const QString& period);

// Value of a settlement-day text: "0" (month end), "1".."28", also "00" and
// days up to "31" and beyond (clamped by the callers). Raises SettleDayError.
int SettleDayNumber(const QString& settleDay);

// End of the paid period that starts with the settlement on `base`:
// year-"mm"-day, the day as passed or the month's last day. Empty for a period
// text outside the table.
QString NextDueDate(const QString& period, const QString& settleDay, const QDate& base);

// Settlement date in the month after base's month ("0"/"00": its last day).
QString NextMonthDueDate(const QString& settleDay, const QDate& base);

struct MonthsAndDays {
    int months = 0;
    int days = 0;
    bool operator==(const MonthsAndDays&) const = default;
};

// Whole months and remaining days from `from` to `to` (from not after to).
// Equal days of month give one day, not zero.
MonthsAndDays MonthsAndDaysBetween(const QDate& from, const QDate& to);

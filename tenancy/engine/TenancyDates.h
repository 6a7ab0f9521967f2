#pragma once
// Date helpers shared by the tenancy computations: texts the way the tenancy
// records write them, and the class library's month arithmetic.
#include <QDate>
#include <QString>
#include <stdexcept>

// Raised when a date text built by a computation is not a real date (the
// record's date column would refuse it).
class DateTextError : public std::invalid_argument {
public:
    explicit DateTextError(const QString& text);
    QString text;
};

// "yyyymmdd" (the class library's date text); empty for a null date.
QString DateText8(const QDate& date);
// "yyyy-mm-dd"; empty for a null date.
QString DateTextIso(const QDate& date);
// Reads "yyyy-m-d" with or without padding ("2025-02-5") and "yyyymmdd".
// Empty text gives a null date; any other text that is no date raises.
QDate DateFromText(const QString& text);

// Calendar-day key yyyymmdd for comparisons; an empty date counts as the
// zero date 1899-12-30, as the house's empty step dates always have.
int DayKey(const QDate& date);

// Number of days of a month, from the class library's LastDayOfMonth.
int DaysOfMonth(int year, int month);

// The class library's ShiftDateStr (kind 0 years, 1 months, 2 days) and
// FormatDateNumber, on "yyyymmdd" texts.
QString ShiftDate8(const QString& date8, int amount, int kind);
QString FormatDate8(const QString& digits);

// "yyyy-mm-" followed by a day text exactly as given (unpadded days stay so).
QString MonthDayText(int year, int month, const QString& day);

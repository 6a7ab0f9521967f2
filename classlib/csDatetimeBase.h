#pragma once
// Date part: month arithmetic on which rent periods, bills and alarms rest.
//  LastDayOfMonth(d)                     last day of d's month
//  AddMonthsClamped(n, y, m, d)          n months from y-m, on day d or the month's last day
//                                        when that is earlier; raises EConvertError for d <= 0
//                                        or a year outside 1..9999
//  ShiftDateStr("yyyymmdd", amount, kind) kind 0 years, 1 months (clamped), 2 days -> "yyyymmdd";
//                                        a bad kind or date shows its message and gives ""
//  FormatDateNumber("20001102")          "2000-11-02"; not a number -> message and ""
// Messages are plain boxes (tv::ui::Dialogs::plain); the routines never raise except
// AddMonthsClamped.
#include "classlib/ClassLibError.h"

#include <QDate>
#include <QString>

class TclassDatetimeBase {
public:
    QDate LastDayOfMonth(const QDate& date) const;
    QDate AddMonthsClamped(int count, int year, int month, int day) const;
    QString ShiftDateStr(const QString& text, int amount, int kind) const;
    QString FormatDateNumber(const QString& text) const;

    static QString DateSeparator() { return QStringLiteral("-"); }
};

/*
 * Date arithmetic on QDate. makeDate keeps years within 1..9999 and yields an invalid date outside
 * that range. ShiftDateStr reads a yyyymmdd text at fixed offsets and shifts years itself, months
 * through AddMonthsClamped and days through QDate. Any parse or range failure becomes one plain
 * message and an empty result.
 */
#include "classlib/csDatetimeBase.h"
#include "classlib/csRestrictBase.h"
#include "platform/ui/Dialogs.h"

namespace {
constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;

QDate makeDate(int y, int m, int d)
{
    if (y < kMinYear || y > kMaxYear)
        return {};
    return QDate(y, m, d);
}

// Whole decimal number (optional sign); false for anything else.
bool readInt(const QString& s, int& v)
{
    bool ok = false;
    v = s.trimmed().toInt(&ok, 10);
    return ok;
}
} // namespace

QDate TclassDatetimeBase::LastDayOfMonth(const QDate& date) const
{
    const int y = date.year(), m = date.month();
    // December rolls over to January 1 of the next year. The day before the next month's first is
    // the month's last day, so February 2024 gives 29.
    const QDate firstOfNext = m == 12 ? QDate(y + 1, 1, 1) : QDate(y, m + 1, 1);
    return firstOfNext.addDays(-1);
}

QDate TclassDatetimeBase::AddMonthsClamped(int count, int year, int month, int day) const
{
    // s is the target month counted from this year's January. Month 2 with count -3 gives s = -1,
    // which takes the s % 12 branch below: year 2023, month 11. Count 23 from January gives s =
    // 24: year + 1, month 12.
    const int s = month + count;
    int ty, tm;
    if (count > 0) {
        if (s <= 12) {
            ty = year;
            tm = s;
        } else if (s % 12 != 0) {
            ty = year + s / 12;
            tm = s % 12;
        } else {
            ty = year + s / 12 - 1;
            tm = 12;
        }
    } else {
        if (s > 0) {
            ty = year;
            tm = s;
        } else if (s % 12 != 0) {
            ty = year + s / 12 - 1;
            tm = s % 12 + 12;
        } else {
            ty = year + s / 12 - 1;
            tm = 12;
        }
    }
    const QDate first = makeDate(ty, tm, 1);
    if (!first.isValid() || day <= 0)
        throw EConvertError(QStringLiteral("'%1-%2-%3' is not a valid date").arg(ty).arg(tm).arg(day));
    const int last = LastDayOfMonth(first).day();
    // The day is clamped to the month's end, so January 31 2024 plus one month gives February 29.
    return QDate(ty, tm, last < day ? last : day);
}

QString TclassDatetimeBase::ShiftDateStr(const QString& text, int amount, int kind) const
{
    if (kind < 0 || kind > 2) {
        tv::ui::Dialogs::plain(QStringLiteral("输入的时间标识超出范围，表示为0，1，2！"));
        return {};
    }
    QDate r;
    try {
        int y, m, d;
        if (!readInt(text.mid(0, 4), y) || !readInt(text.mid(4, 2), m) || !readInt(text.mid(6, 2), d))
            throw EConvertError(text);
        if (kind == 0) {
            r = makeDate(y + amount, m, d);
            // A February 29 shifted into a common year falls back to February 28.
            if (!r.isValid())
                r = makeDate(y + amount, m, d - 1);
        } else if (kind == 1) {
            r = AddMonthsClamped(amount, y, m, d);
        } else {
            const QDate from = makeDate(y, m, d);
            if (from.isValid())
                r = from.addDays(amount);
        }
        if (!r.isValid() || r.year() < kMinYear || r.year() > kMaxYear)
            throw EConvertError(text);
    } catch (const EConvertError&) {
        tv::ui::Dialogs::plain(QStringLiteral("时间处理出错，请查看传入的时间格式是否20001102这格式！"));
        return {};
    }
    return QString::asprintf("%04d%02d%02d", r.year(), r.month(), r.day());
}

QString TclassDatetimeBase::FormatDateNumber(const QString& text) const
{
    int n = 0;
    if (!readInt(text, n)) {
        tv::ui::Dialogs::plain(QStringLiteral("时间处理出错，请查看传入的时间格式是否20001112这格式！"));
        return {};
    }
    // Widened to 64 bits so that the magnitude of the most negative int fits.
    const QString digits = QString::number(qAbs(qint64(n)));
    QString r = GetRestrictBase()->PadLeft(digits, QStringLiteral("0"), 8);
    r.insert(4, DateSeparator());
    // Offset 7 counts the separator already inserted, so 20001102 becomes 2000-11-02.
    r.insert(7, DateSeparator());
    if (n < 0)
        r.prepend(QLatin1Char('-'));
    return r;
}

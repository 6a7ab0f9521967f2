/*
 * Parses, validates, formats and computes SQL Server style datetime values held as broken-down
 * DateTime fields. Arithmetic converts a date to a day count from 1900-01-01 (daysFrom and civil)
 * or to milliseconds from then (toMs and fromMs), works there and converts back; month-based
 * additions work on a month count instead. parse takes the canonical 23-character form on a fast
 * path and a few other shapes on the general path. Every result must pass valid, which keeps years
 * from 1753 to 9999. format renders the numbered CONVERT styles.
 */
#include "appserver/sql/DateTime.h"

#include <cstdio>
#include <cstring>

namespace tv::sql::dt {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static const int dim[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : dim[m - 1];
}

// Rounds the quotient toward negative infinity, so floorDiv(-1, 7) is -1 where plain division
// gives 0. The week and time-of-day arithmetic relies on this for dates before 1900.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Reads 1..max digits; returns the count read.
int digits(std::string_view s, size_t& i, int maxCount, int& value)
{
    int n = 0;
    value = 0;
    while (i < s.size() && n < maxCount && isDigit(s[i])) {
        value = value * 10 + (s[i] - '0');
        ++i;
        ++n;
    }
    return n;
}

// Also serves as the range check after arithmetic: add returns nullopt for any result outside it.
bool valid(const DateTime& d)
{
    return d.year >= 1753 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1
        && d.day <= daysInMonth(d.year, d.month) && d.hour >= 0 && d.hour < 24 && d.minute >= 0 && d.minute < 60
        && d.second >= 0 && d.second < 60 && d.msec >= 0 && d.msec < 1000;
}

// Reads h:mm, with optional :ss and a fraction after '.' or ':'. Only the first three fraction
// digits count, padded to three, so .5 gives 500 ms and .1239 gives 123. An AM/PM suffix after
// optional spaces is rejected unless the hour is 1 to 12: "12:15 AM" becomes hour 0 and "1:00 PM"
// hour 13. Any text after the time is left to the caller through i.
bool parseTime(std::string_view s, size_t& i, DateTime& d)
{
    int v = 0;
    if (!digits(s, i, 2, v))
        return false;
    d.hour = v;
    if (i >= s.size() || s[i] != ':')
        return false;
    ++i;
    if (!digits(s, i, 2, v))
        return false;
    d.minute = v;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!digits(s, i, 2, v))
            return false;
        d.second = v;
        if (i < s.size() && (s[i] == '.' || s[i] == ':')) {
            ++i;
            int ms = 0, n = 0;
            while (i < s.size() && isDigit(s[i])) {
                if (n < 3) {
                    ms = ms * 10 + (s[i] - '0');
                    ++n;
                }
                ++i;
            }
            if (n == 0)
                return false;
            while (n < 3) {
                ms *= 10;
                ++n;
            }
            d.msec = ms;
        }
    }
    size_t j = i;
    while (j < s.size() && s[j] == ' ')
        ++j;
    if (j + 2 <= s.size() && lower(s[j + 1]) == 'm' && (lower(s[j]) == 'a' || lower(s[j]) == 'p')) {
        if (d.hour < 1 || d.hour > 12)
            return false;
        bool pm = lower(s[j]) == 'p';
        d.hour = d.hour % 12 + (pm ? 12 : 0);
        i = j + 2;
    }
    return true;
}

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

// Ignores case, accepts SQL Server's full names and abbreviations, and returns nullopt for
// anything else.
std::optional<Part> partByName(std::string_view n)
{
    std::string s;
    for (char c : n)
        s += lower(c);
    if (s == "year" || s == "yy" || s == "yyyy")
        return Part::Year;
    if (s == "quarter" || s == "qq" || s == "q")
        return Part::Quarter;
    if (s == "month" || s == "mm" || s == "m")
        return Part::Month;
    if (s == "dayofyear" || s == "dy" || s == "y")
        return Part::DayOfYear;
    if (s == "day" || s == "dd" || s == "d")
        return Part::Day;
    if (s == "week" || s == "wk" || s == "ww")
        return Part::Week;
    if (s == "weekday" || s == "dw" || s == "w")
        return Part::Weekday;
    if (s == "hour" || s == "hh")
        return Part::Hour;
    if (s == "minute" || s == "mi" || s == "n")
        return Part::Minute;
    if (s == "second" || s == "ss" || s == "s")
        return Part::Second;
    if (s == "millisecond" || s == "ms")
        return Part::Millisecond;
    return std::nullopt;
}

// The fast path accepts only a fully valid canonical string and never falls back to the general
// path.
bool parse(std::string_view s, DateTime& out)
{
    // Fast path: already canonical.
    if (s.size() == 23 && s[4] == '-' && s[7] == '-' && s[10] == ' ' && s[13] == ':' && s[16] == ':' && s[19] == '.') {
        auto n = [&](size_t p, size_t len) {
            int v = 0;
            for (size_t k = p; k < p + len; ++k) {
                if (!isDigit(s[k]))
                    return -1;
                v = v * 10 + (s[k] - '0');
            }
            return v;
        };
        DateTime d{n(0, 4), n(5, 2), n(8, 2), n(11, 2), n(14, 2), n(17, 2), n(20, 3)};
        if (d.year >= 0 && d.month >= 0 && d.day >= 0 && d.hour >= 0 && d.minute >= 0 && d.second >= 0 && d.msec >= 0
            && valid(d)) {
            out = d;
            return true;
        }
        return false;
    }
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    s = s.substr(b, e - b);
    DateTime d;
    // Blank input succeeds with a default-constructed DateTime.
    if (s.empty()) {
        out = d;
        return true;
    }
    size_t i = 0;
    // Time only.
    {
        size_t k = 0;
        int v;
        // One or two digits followed by ':' mark a time without a date; the date fields keep their
        // defaults.
        if (digits(s, k, 2, v) && k < s.size() && s[k] == ':') {
            if (!parseTime(s, i, d) || i != s.size() || !valid(d))
                return false;
            out = d;
            return true;
        }
    }
    int v = 0;
    int n = digits(s, i, 8, v);
    // Eight digits are read as yyyyMMdd, so 20240131 gives year 2024, month 1, day 31. Four digits
    // and a separator start y-m-d, where both separators must match, so 2024/01-31 fails.
    if (n == 8) {
        d.year = v / 10000;
        d.month = v / 100 % 100;
        d.day = v % 100;
    } else if (n == 4 && i < s.size() && (s[i] == '-' || s[i] == '/' || s[i] == '.')) {
        char sep = s[i++];
        d.year = v;
        if (!digits(s, i, 2, v))
            return false;
        d.month = v;
        if (i >= s.size() || s[i] != sep)
            return false;
        ++i;
        if (!digits(s, i, 2, v))
            return false;
        d.day = v;
    } else {
        return false;
    }
    // The date may be followed by 'T' or by spaces and then a time, which must end the text.
    if (i < s.size()) {
        if (s[i] == 'T' || s[i] == 't') {
            ++i;
        } else if (s[i] == ' ') {
            while (i < s.size() && s[i] == ' ')
                ++i;
        } else {
            return false;
        }
        if (!parseTime(s, i, d))
            return false;
        if (i != s.size())
            return false;
    }
    if (!valid(d))
        return false;
    out = d;
    return true;
}

// Writes exactly 23 characters with no terminator. Each field is zero-padded, and digits beyond
// its width are dropped.
void formatCanonical(const DateTime& d, char o[23])
{
    auto put = [&](int pos, int len, int v) {
        for (int k = len - 1; k >= 0; --k) {
            o[pos + k] = char('0' + v % 10);
            v /= 10;
        }
    };
    put(0, 4, d.year);
    o[4] = '-';
    put(5, 2, d.month);
    o[7] = '-';
    put(8, 2, d.day);
    o[10] = ' ';
    put(11, 2, d.hour);
    o[13] = ':';
    put(14, 2, d.minute);
    o[16] = ':';
    put(17, 2, d.second);
    o[19] = '.';
    put(20, 3, d.msec);
}

std::string canonical(const DateTime& d)
{
    char buf[23];
    formatCanonical(d, buf);
    return std::string(buf, 23);
}

// daysFrom(1900, 1, 1) is 0 and daysFrom(1900, 1, 2) is 1; earlier dates give negative counts. The
// year shift moves January and February to the end of a March-based year, so the leap day falls
// last.
std::int64_t daysFrom(int y, int m, int d)
{
    // Howard Hinnant's days_from_civil, shifted to 1900-01-01.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = unsigned((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468 + 25567;
}

// Inverse of daysFrom: civil(0) yields 1900-01-01.
void civil(std::int64_t z, int& y, int& m, int& d)
{
    z += 719468 - 25567;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(std::int64_t(yoe) + era * 400 + (m <= 2));
}

std::int64_t toMs(const DateTime& d)
{
    return daysFrom(d.year, d.month, d.day) * 86400000LL + d.hour * 3600000LL + d.minute * 60000LL
        + d.second * 1000LL + d.msec;
}

// Splits with floor division, so a negative time still gets a time of day from 0 to 23:59:59.999.
// For example, -1 ms is 1899-12-31 23:59:59.999.
DateTime fromMs(std::int64_t ms)
{
    DateTime d;
    std::int64_t days = floorDiv(ms, 86400000LL);
    std::int64_t rest = ms - days * 86400000LL;
    civil(days, d.year, d.month, d.day);
    d.hour = int(rest / 3600000);
    d.minute = int(rest / 60000 % 60);
    d.second = int(rest / 1000 % 60);
    d.msec = int(rest % 1000);
    return d;
}

// Fractional days become milliseconds rounded half away from zero, so 1.5 gives 1900-01-02
// 12:00:00.000.
DateTime fromNumber(double days)
{
    double ms = days * 86400000.0;
    return fromMs(std::int64_t(ms < 0 ? ms - 0.5 : ms + 0.5));
}

// Counts boundaries crossed, not time elapsed: Year from 2023-12-31 to 2024-01-01 is 1, and Hour
// from 10:59 to 11:00 is 1.
std::int64_t diff(Part p, const DateTime& a, const DateTime& b)
{
    const std::int64_t da = daysFrom(a.year, a.month, a.day), db = daysFrom(b.year, b.month, b.day);
    switch (p) {
    case Part::Year:
        return b.year - a.year;
    case Part::Quarter:
        return (b.year * 4 + (b.month - 1) / 3) - (a.year * 4 + (a.month - 1) / 3);
    case Part::Month:
        return (b.year * 12 + b.month) - (a.year * 12 + a.month);
    case Part::Day:
    case Part::DayOfYear:
    case Part::Weekday:
        return db - da;
    case Part::Week: // boundaries are Sundays; day 0 (1900-01-01) was a Monday
        // From Saturday 1900-01-06 (day 5) to Sunday 1900-01-07 (day 6) this gives floorDiv(7, 7)
        // - floorDiv(6, 7) = 1.
        return floorDiv(db + 1, 7) - floorDiv(da + 1, 7);
    case Part::Hour:
        return (db * 24 + b.hour) - (da * 24 + a.hour);
    case Part::Minute:
        return (db * 1440 + b.hour * 60 + b.minute) - (da * 1440 + a.hour * 60 + a.minute);
    case Part::Second:
        return (toMs(b) / 1000) - (toMs(a) / 1000);
    case Part::Millisecond:
        return toMs(b) - toMs(a);
    }
    return 0;
}

// Month-based parts move a month count and clamp the day to the target month's length. 2024-01-31
// plus one month gives total 24289, year 2024, month 2 and day min(31, 29) = 29. Other parts shift
// milliseconds. A result outside valid's range gives nullopt.
std::optional<DateTime> add(Part p, std::int64_t n, const DateTime& d)
{
    DateTime r = d;
    auto months = [&](std::int64_t k) {
        std::int64_t total = std::int64_t(d.year) * 12 + (d.month - 1) + k;
        r.year = int(floorDiv(total, 12));
        r.month = int(total - std::int64_t(r.year) * 12) + 1;
        r.day = std::min(d.day, daysInMonth(r.year < 1 ? 2000 : r.year, r.month));
    };
    switch (p) {
    case Part::Year:
        months(n * 12);
        break;
    case Part::Quarter:
        months(n * 3);
        break;
    case Part::Month:
        months(n);
        break;
    case Part::Day:
    case Part::DayOfYear:
    case Part::Weekday:
        r = fromMs(toMs(d) + n * 86400000LL);
        break;
    case Part::Week:
        r = fromMs(toMs(d) + n * 7 * 86400000LL);
        break;
    case Part::Hour:
        r = fromMs(toMs(d) + n * 3600000LL);
        break;
    case Part::Minute:
        r = fromMs(toMs(d) + n * 60000LL);
        break;
    case Part::Second:
        r = fromMs(toMs(d) + n * 1000LL);
        break;
    case Part::Millisecond:
        r = fromMs(toMs(d) + n);
        break;
    }
    if (!valid(r))
        return std::nullopt;
    return r;
}

int datePart(Part p, const DateTime& d)
{
    switch (p) {
    case Part::Year:
        return d.year;
    case Part::Quarter:
        return (d.month - 1) / 3 + 1;
    case Part::Month:
        return d.month;
    case Part::DayOfYear:
        // Counts from 1: January 1 gives 1, and March 1 of a leap year gives 61.
        return int(daysFrom(d.year, d.month, d.day) - daysFrom(d.year, 1, 1)) + 1;
    case Part::Day:
        return d.day;
    case Part::Week: {
        std::int64_t jan1 = daysFrom(d.year, 1, 1);
        std::int64_t days = daysFrom(d.year, d.month, d.day);
        // Week 1 contains January 1, and each Sunday starts a new week, the same boundary rule
        // diff uses.
        return int(floorDiv(days + 1, 7) - floorDiv(jan1 + 1, 7)) + 1;
    }
    case Part::Weekday: { // 1 = Sunday (DATEFIRST 7)
        std::int64_t days = daysFrom(d.year, d.month, d.day);
        // Day 0 was a Monday, so 1900-01-01 gives (0 + 1) % 7 + 1 = 2. The extra +7 keeps negative
        // day counts before 1900 in range.
        return int(((days + 1) % 7 + 7) % 7) + 1;
    }
    case Part::Hour:
        return d.hour;
    case Part::Minute:
        return d.minute;
    case Part::Second:
        return d.second;
    case Part::Millisecond:
        return d.msec;
    }
    return 0;
}

bool format(const DateTime& d, int style, std::string& out)
{
    char buf[64];
    // Styles of 100 and above print a four-digit year through y, and styles below 100 print two
    // digits. Style 1 writes 2024-03-05 as 03/05/24, style 101 as 03/05/2024. Styles 0, 9 and 13
    // and the ISO styles always print the full year.
    const bool century = style >= 100;
    const int yy = century ? d.year : d.year % 100;
    const char* yf = century ? "%04d" : "%02d";
    char y[8];
    std::snprintf(y, sizeof y, yf, yy);
    // On the 12-hour clock, hours 0 and 12 both show as 12, with AM before noon.
    const int h12 = d.hour % 12 == 0 ? 12 : d.hour % 12;
    const char* ampm = d.hour < 12 ? "AM" : "PM";
    switch (style) {
    case 0:
    case 100:
        std::snprintf(buf, sizeof buf, "%s %2d %04d %2d:%02d%s", kMonths[d.month - 1], d.day, d.year, h12, d.minute, ampm);
        break;
    case 1:
    case 101:
        std::snprintf(buf, sizeof buf, "%02d/%02d/%s", d.month, d.day, y);
        break;
    case 2:
    case 102:
        std::snprintf(buf, sizeof buf, "%s.%02d.%02d", y, d.month, d.day);
        break;
    case 3:
    case 103:
        std::snprintf(buf, sizeof buf, "%02d/%02d/%s", d.day, d.month, y);
        break;
    case 4:
    case 104:
        std::snprintf(buf, sizeof buf, "%02d.%02d.%s", d.day, d.month, y);
        break;
    case 5:
    case 105:
        std::snprintf(buf, sizeof buf, "%02d-%02d-%s", d.day, d.month, y);
        break;
    case 6:
    case 106:
        std::snprintf(buf, sizeof buf, "%02d %s %s", d.day, kMonths[d.month - 1], y);
        break;
    case 7:
    case 107:
        std::snprintf(buf, sizeof buf, "%s %02d, %s", kMonths[d.month - 1], d.day, y);
        break;
    case 8:
    case 108:
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", d.hour, d.minute, d.second);
        break;
    case 9:
    case 109:
        std::snprintf(buf, sizeof buf, "%s %2d %04d %2d:%02d:%02d:%03d%s", kMonths[d.month - 1], d.day, d.year, h12,
                      d.minute, d.second, d.msec, ampm);
        break;
    case 10:
    case 110:
        std::snprintf(buf, sizeof buf, "%02d-%02d-%s", d.month, d.day, y);
        break;
    case 11:
    case 111:
        std::snprintf(buf, sizeof buf, "%s/%02d/%02d", y, d.month, d.day);
        break;
    case 12:
    case 112:
        std::snprintf(buf, sizeof buf, "%s%02d%02d", y, d.month, d.day);
        break;
    case 13:
    case 113:
        std::snprintf(buf, sizeof buf, "%02d %s %04d %02d:%02d:%02d:%03d", d.day, kMonths[d.month - 1], d.year, d.hour,
                      d.minute, d.second, d.msec);
        break;
    case 14:
    case 114:
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d:%03d", d.hour, d.minute, d.second, d.msec);
        break;
    case 20:
    case 120:
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
        break;
    case 21:
    case 25:
    case 121:
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year, d.month, d.day, d.hour, d.minute,
                      d.second, d.msec);
        break;
    case 23:
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
        break;
    case 126:
    case 127:
        // These ISO 8601 styles print milliseconds only when they are nonzero.
        if (d.msec)
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year, d.month, d.day, d.hour,
                          d.minute, d.second, d.msec);
        else
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                          d.second);
        break;
    // An unknown style returns false and leaves out unchanged.
    default:
        return false;
    }
    out.assign(buf);
    return true;
}

} // namespace tv::sql::dt

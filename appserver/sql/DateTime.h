#pragma once
// SQL Server datetime semantics on canonical text "yyyy-mm-dd hh:nn:ss.zzz".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tv::sql::dt {

struct DateTime {
    int year = 1900, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

enum class Part { Year, Quarter, Month, DayOfYear, Day, Week, Weekday, Hour, Minute, Second, Millisecond };

// SQL Server's datepart names and abbreviations ("day", "dd", "d", "month", "mm", ...).
std::optional<Part> partByName(std::string_view name);

// Parses as SQL Server reads a character string into datetime ("" -> 1900-01-01).
bool parse(std::string_view text, DateTime& out);
// The canonical 23-character text.
void formatCanonical(const DateTime& d, char out[23]);
std::string canonical(const DateTime& d);

// Days since 1900-01-01 (SQL Server's day 0) and back.
std::int64_t daysFrom(int y, int m, int d);
void civil(std::int64_t days, int& y, int& m, int& d);
// Milliseconds since 1900-01-01 00:00:00.000 and back.
std::int64_t toMs(const DateTime& d);
DateTime fromMs(std::int64_t ms);
// A number as SQL Server converts it to datetime: days since 1900-01-01, fraction = time of day.
DateTime fromNumber(double days);

std::int64_t diff(Part p, const DateTime& a, const DateTime& b);
std::optional<DateTime> add(Part p, std::int64_t n, const DateTime& d);
int datePart(Part p, const DateTime& d);

// convert(varchar, date, style); false for a style we do not know.
bool format(const DateTime& d, int style, std::string& out);

} // namespace tv::sql::dt

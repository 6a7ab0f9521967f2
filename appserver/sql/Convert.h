#pragma once
// SQL Server's conversions between text and numbers, shared by the translator
// (constant folding) and the SQLite functions (run time).
#include <cstdint>
#include <string>
#include <string_view>

namespace tv::sql::conv {

// Text to int/float/bit as SQL Server converts it ('' and blanks give 0).
bool toInt(std::string_view s, std::int64_t& out);
bool toReal(std::string_view s, double& out);
bool toBit(std::string_view s, int& out); // 'true'/'false' or a number

// A number as text (integral values without decimals).
std::string numberText(double v);

// char(n) / varchar(n): cut to n characters (0 = no limit), blank-padded when fixed.
std::string fitLength(std::string s, int n, bool fixed);

// Length of s without its trailing blanks (ASCII and the ideographic space U+3000).
size_t trimBlanks(const char* s, size_t n);

// Trailing blanks and ASCII case ignored, as SQL Server's default collation compares.
int compareCi(const char* a, size_t na, const char* b, size_t nb);

// LIKE with SQL Server's wildcards: % _ [abc] [a-z] [^abc]; ASCII case ignored.
bool like(std::string_view pattern, std::string_view value, int escape = -1);

} // namespace tv::sql::conv

/*
 * Implements SQL Server's conversions of text to numbers, plus comparison and LIKE over UTF-8
 * strings that ignore width and ASCII case. The numeric parsers trim whitespace and read an empty
 * string as zero. compareCi and like fold characters through the same code-point folding. Trailing
 * blanks are dropped by trimBlanks before comparing and skipped at the end of a LIKE match.
 */
#include "appserver/sql/Convert.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tv::sql::conv {

namespace {

std::string_view trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return s.substr(b, e - b);
}

inline unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

} // namespace

// "  -42 " gives -42. "+" alone, "1.5" and digits that would overflow give false and leave out
// untouched.
bool toInt(std::string_view s, std::int64_t& out)
{
    s = trim(s);
    if (s.empty()) {
        out = 0;
        return true;
    }
    size_t i = 0;
    bool neg = false;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        ++i;
    }
    if (i >= s.size())
        return false;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        if (v > (INT64_MAX - 9) / 10)
            return false;
        v = v * 10 + (s[i] - '0');
    }
    out = neg ? -v : v;
    return true;
}

// strtod must consume the whole text and give a finite value. Text containing x or n is refused,
// so hexadecimal forms, inf and nan do not convert, while " 2.5 " gives 2.5.
bool toReal(std::string_view s, double& out)
{
    s = trim(s);
    if (s.empty()) {
        out = 0;
        return true;
    }
    std::string buf(s);
    char* end = nullptr;
    out = std::strtod(buf.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out) && buf.find_first_of("xXnN") == std::string::npos;
}

// The words are compared case-insensitively with lower-case literals, so "TRUE" gives 1. Anything
// else goes through toReal: "2.5" gives 1, "0" and blank text give 0, and "yes" fails.
bool toBit(std::string_view s, int& out)
{
    s = trim(s);
    auto ieq = [&](const char* w) {
        size_t n = std::strlen(w);
        if (s.size() != n)
            return false;
        for (size_t i = 0; i < n; ++i)
            if (fold(static_cast<unsigned char>(s[i])) != static_cast<unsigned char>(w[i]))
                return false;
        return true;
    };
    if (ieq("true")) {
        out = 1;
        return true;
    }
    if (ieq("false")) {
        out = 0;
        return true;
    }
    double d;
    if (!toReal(s, d))
        return false;
    out = d != 0;
    return true;
}

// Integral values below 1e15 print without decimals, 3.0 as "3" and -0.0 as "0". Other values use
// 15 significant digits, so 0.1 stays "0.1" and 1e20 becomes "1e+20".
std::string numberText(double v)
{
    char buf[40];
    if (std::fabs(v) < 1e15 && v == std::floor(v)) {
        std::snprintf(buf, sizeof buf, "%.0f", v);
        if (std::strcmp(buf, "-0") == 0)
            return "0";
        return buf;
    }
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// Steps over whole UTF-8 characters by their lead byte, so a cut never splits one: "héllo" with n
// 3 keeps "hél", four bytes. With fixed, "ab" and n 4 gives "ab  ". A byte that is not a valid
// lead byte counts as one character.
std::string fitLength(std::string s, int n, bool fixed)
{
    if (n <= 0)
        return s;
    // Count UTF-8 characters.
    size_t i = 0;
    int count = 0;
    while (i < s.size() && count < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        i += len;
        ++count;
    }
    if (i < s.size())
        s.resize(i);
    else if (fixed && count < n)
        s.append(size_t(n - count), ' ');
    return s;
}

namespace {

// Full-width forms (U+FF01..U+FF5E, U+3000) read as their ASCII letters: SQL Server's default
// Chinese collation is width-insensitive as well as case-insensitive.
inline std::uint32_t foldCp(std::uint32_t cp)
{
    if (cp >= 0xFF01 && cp <= 0xFF5E)
        cp -= 0xFEE0;
    else if (cp == 0x3000)
        cp = ' ';
    if (cp >= 'A' && cp <= 'Z')
        cp += 32;
    return cp;
}

std::uint32_t decode(const char* s, size_t n, size_t& i)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    std::uint32_t cp = len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : len == 4 ? (c & 0x07) : c;
    ++i;
    for (int k = 1; k < len && i < n; ++k, ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3f);
    return cp;
}

} // namespace

// Both sides lose their trailing blanks first, so "abc  " equals "ABC". ASCII pairs compare byte
// by byte after folding; any other pair is decoded and compared as folded code points. A string
// that is a prefix of the other sorts first, so "ab" < "abc".
int compareCi(const char* a, size_t na, const char* b, size_t nb)
{
    na = trimBlanks(a, na);
    nb = trimBlanks(b, nb);
    size_t i = 0, j = 0;
    while (i < na && j < nb) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
        if (x < 0x80 && y < 0x80) {
            x = fold(x);
            y = fold(y);
            if (x != y)
                return x < y ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        std::uint32_t p = foldCp(decode(a, na, i)), q = foldCp(decode(b, nb, j));
        if (p != q)
            return p < q ? -1 : 1;
    }
    if (i < na)
        return 1;
    if (j < nb)
        return -1;
    return 0;
}

namespace {

// Decodes one UTF-8 character at s[i]; advances i.
std::uint32_t next(std::string_view s, size_t& i)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return fold(c);
    }
    return foldCp(decode(s.data(), s.size(), i));
}

// Walks the pattern and the value together. Only % recurses: it tries the rest of the pattern at
// every character boundary of the value, including its end.
bool matchHere(std::string_view p, size_t pi, std::string_view v, size_t vi, int esc)
{
    while (pi < p.size()) {
        unsigned char pc = static_cast<unsigned char>(p[pi]);
        // An escape character followed by another character matches that next character literally,
        // still case-folded. An escape at the very end of the pattern is compared as an ordinary
        // character.
        if (esc >= 0 && pc == static_cast<unsigned char>(esc) && pi + 1 < p.size()) {
            ++pi;
            if (vi >= v.size())
                return false;
            size_t pj = pi;
            if (next(p, pj) != next(v, vi))
                return false;
            pi = pj;
            continue;
        }
        if (pc == '%') {
            // A run of % acts as one, and a % that ends the pattern matches whatever is left.
            while (pi < p.size() && p[pi] == '%')
                ++pi;
            if (pi == p.size())
                return true;
            for (size_t k = vi; k <= v.size();) {
                if (matchHere(p, pi, v, k, esc))
                    return true;
                if (k == v.size())
                    break;
                next(v, k);
            }
            return false;
        }
        if (vi >= v.size())
            return false;
        if (pc == '_') {
            ++pi;
            next(v, vi);
            continue;
        }
        if (pc == '[') {
            // The search for ']' starts one past the first member, so in "[]a]" the first ']' is a
            // member. Ranges compare folded code points, so [A-Z] tests 'a' to 'z'. A '[' with no
            // closing bracket falls through to a literal comparison.
            size_t close = p.find(']', pi + 2);
            if (close != std::string_view::npos) {
                size_t k = pi + 1;
                bool negate = false;
                if (p[k] == '^') {
                    negate = true;
                    ++k;
                }
                std::uint32_t c = next(v, vi);
                bool hit = false;
                while (k < close) {
                    std::uint32_t lo = next(p, k);
                    if (k + 1 < close && p[k] == '-') {
                        ++k;
                        std::uint32_t hi = next(p, k);
                        if (c >= lo && c <= hi)
                            hit = true;
                    } else if (c == lo) {
                        hit = true;
                    }
                }
                if (hit == negate)
                    return false;
                pi = close + 1;
                continue;
            }
        }
        size_t pj = pi;
        if (next(p, pj) != next(v, vi))
            return false;
        pi = pj;
    }
    // SQL Server ignores trailing blanks of a varchar value.
    while (vi < v.size() && v[vi] == ' ')
        ++vi;
    return vi == v.size();
}

} // namespace

bool like(std::string_view pattern, std::string_view value, int escape)
{
    return matchHere(pattern, 0, value, 0, escape);
}

// Loops so that a mixed run of spaces and ideographic spaces at the end is removed entirely; the
// three bytes tested are that space's UTF-8 form.
size_t trimBlanks(const char* s, size_t n)
{
    for (;;) {
        if (n && s[n - 1] == ' ')
            --n;
        else if (n >= 3 && s[n - 3] == '\xE3' && s[n - 2] == '\x80' && s[n - 1] == '\x80')
            n -= 3;
        else
            return n;
    }
}

} // namespace tv::sql::conv

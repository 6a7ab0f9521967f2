// SQLite functions and the collation the translated SQL calls. Kept cheap: they run per row.
#include "appserver/sql/Convert.h"
#include "appserver/sql/DateTime.h"
#include "appserver/sql/Translator.h"

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/uscript.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

namespace tv::sql {

namespace {

// Shared by dateArg, fnAddDays and the other date readers, so every unreadable date reports the
// same message.
const char* const kDateError = "Conversion failed when converting date and/or time from character string.";

// The byte count is read after sqlite3_value_text, so it measures the text form of a number
// argument, not its binary form. A NULL value gives a null pointer, which becomes an empty view
// rather than an error.
std::string_view textArg(sqlite3_value* v)
{
    auto p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
}

// Reads a date argument: canonical text, any text SQL Server reads as a date, or a number of days.
// false: NULL (result set to NULL) or an error (result set to the error).
bool dateArg(sqlite3_context* ctx, sqlite3_value* v, dt::DateTime& out)
{
    // Integer and real storage go through the same double reader, so 1 and 1.0 give the same date.
    // Blobs fall into the text branch with text.
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return false;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        out = dt::fromNumber(sqlite3_value_double(v));
        return true;
    default:
        if (!dt::parse(textArg(v), out)) {
            sqlite3_result_error(ctx, kDateError, -1);
            return false;
        }
        return true;
    }
}

// formatCanonical fills exactly 23 bytes with no terminator, so the length is passed explicitly.
// SQLITE_TRANSIENT makes SQLite copy the bytes before this stack buffer goes away.
void resultDate(sqlite3_context* ctx, const dt::DateTime& d)
{
    char buf[23];
    dt::formatCanonical(d, buf);
    sqlite3_result_text(ctx, buf, 23, SQLITE_TRANSIENT);
}

// SQLite copies the bytes, so the caller may pass a temporary string.
void resultText(sqlite3_context* ctx, const std::string& s)
{
    sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

// Lets the string functions return NULL as soon as any argument is NULL, before any argument is
// read as text.
bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

// Byte offset of the n-th (0-based) UTF-8 character, or s.size().
size_t charOffset(std::string_view s, std::int64_t n)
{
    // Steps by the length the lead byte announces: 1 for ASCII, and 2, 3 or 4 for the 110, 1110
    // and 11110 prefixes. A stray continuation byte or other invalid byte counts as one character,
    // so the loop always advances. Example: in "aé" with n = 2 it steps 1 + 2, giving offset 3.
    size_t i = 0;
    while (n > 0 && i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        i += c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        --n;
    }
    // A sequence cut short at the end can step past the last byte. Clamping keeps the result a
    // valid end for substr: "é" cut to one byte steps i to 2 but returns 1.
    return std::min(i, s.size());
}

std::int64_t charCount(std::string_view s)
{
    // Counts every byte that is not a 10xxxxxx continuation byte, which agrees with charOffset on
    // well-formed UTF-8.
    std::int64_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// ASCII case-insensitive search; byte offset or npos.
size_t findCi(std::string_view hay, std::string_view needle, size_t from)
{
    // An empty needle never matches. fnCharIndex then returns 0, and fnReplace leaves the text as
    // it is instead of looping without advancing.
    if (needle.empty())
        return std::string_view::npos;
    // Only A–Z fold, so bytes of multibyte UTF-8 characters must match exactly and accented
    // capitals do not match their lower case.
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    // The loop stops once the needle could no longer fit, so a from at or past the end simply
    // yields npos.
    for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && fold(static_cast<unsigned char>(hay[i + k])) == fold(static_cast<unsigned char>(needle[k])))
            ++k;
        if (k == needle.size())
            return i;
    }
    return std::string_view::npos;
}

// tv_date(x): rewrites any accepted date input as the canonical text. NULL and errors are already
// set by dateArg.
void fnDate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    dt::DateTime d;
    if (dateArg(ctx, argv[0], d))
        resultDate(ctx, d);
}

void fnAddDays(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    dt::DateTime d;
    // The day count is checked for NULL before the date is read, so a NULL count gives NULL even
    // when the date text is invalid.
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!dateArg(ctx, argv[0], d))
        return;
    double days;
    // A day count given as text must parse through conv::toReal, otherwise it fails with the date
    // message. Any other type is read as a double.
    if (sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        if (!conv::toReal(textArg(argv[1]), days)) {
            sqlite3_result_error(ctx, kDateError, -1);
            return;
        }
    } else {
        days = sqlite3_value_double(argv[1]);
    }
    // Fractional days become milliseconds, rounded half away from zero. 1.5 days gives 129600000
    // ms, and -0.0001 days gives -8.64 ms, which becomes -9.14 and truncates to -9.
    const double ms = days * 86400000.0;
    const dt::DateTime r = dt::fromMs(dt::toMs(d) + std::int64_t(ms < 0 ? ms - 0.5 : ms + 0.5));
    // The year range is checked on the result, so moving a valid date out of 1753–9999 is an error
    // rather than a date.
    if (r.year < 1753 || r.year > 9999) {
        sqlite3_result_error(ctx, "Arithmetic overflow error converting expression to data type datetime.", -1);
        return;
    }
    resultDate(ctx, r);
}

// Whole days and fractions on the scale of dt::toMs: 12 hours add exactly 0.5 (43200000 /
// 86400000).
void fnDayNum(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    dt::DateTime d;
    if (dateArg(ctx, argv[0], d))
        sqlite3_result_double(ctx, double(dt::toMs(d)) / 86400000.0);
}

// argv[0] carries the date part as an integer code cast to dt::Part. Both dates are checked for
// NULL first, so NULL wins over an unreadable other date.
void fnDateDiff(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    dt::DateTime a, b;
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!dateArg(ctx, argv[1], a) || !dateArg(ctx, argv[2], b))
        return;
    sqlite3_result_int64(ctx, dt::diff(dt::Part(sqlite3_value_int(argv[0])), a, b));
}

void fnDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    dt::DateTime d;
    // A NULL amount gives NULL before the date in argv[2] is read. The amount is read as a 64-bit
    // integer, so a fractional amount is cut by SQLite's integer conversion.
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!dateArg(ctx, argv[2], d))
        return;
    auto r = dt::add(dt::Part(sqlite3_value_int(argv[0])), sqlite3_value_int64(argv[1]), d);
    // An empty result from dt::add is reported with SQL Server's datetime overflow message.
    if (!r) {
        sqlite3_result_error(ctx, "Adding a value to a 'datetime' column caused an overflow.", -1);
        return;
    }
    resultDate(ctx, *r);
}

void fnDatePart(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    dt::DateTime d;
    // No separate NULL check is needed, because dateArg already sets a NULL result and returns
    // false.
    if (dateArg(ctx, argv[1], d))
        sqlite3_result_int(ctx, dt::datePart(dt::Part(sqlite3_value_int(argv[0])), d));
}

// tv_datestr(date, style, length, fixed)
void fnDateStr(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    dt::DateTime d;
    if (!dateArg(ctx, argv[0], d))
        return;
    const int style = sqlite3_value_int(argv[1]);
    const int len = sqlite3_value_int(argv[2]);
    const bool fixed = sqlite3_value_int(argv[3]) != 0;
    // The styles lists use (112, 120, 121, 23) straight from the canonical form, no allocation.
    char canon[23];
    char buf[64];
    int n = -1;
    // Fast path: these styles are slices of the canonical text. 20 and 21 take the same slices as
    // 120 and 121.
    if (style == 112 || style == 120 || style == 20 || style == 121 || style == 21 || style == 23) {
        dt::formatCanonical(d, canon);
        // Style 112 copies bytes 0–3, 5–6 and 8–9 of the canonical form, dropping the separators
        // at offsets 4 and 7, for 8 characters.
        if (style == 112) {
            std::memcpy(buf, canon, 4);
            std::memcpy(buf + 4, canon + 5, 2);
            std::memcpy(buf + 6, canon + 8, 2);
            n = 8;
        } else {
            // The other fast styles are prefixes: 10 bytes for style 23, 19 for 120 and 20, and
            // all 23 for 121 and 21.
            n = style == 23 ? 10 : (style == 120 || style == 20) ? 19 : 23;
            std::memcpy(buf, canon, size_t(n));
        }
    }
    // Used only when the requested length fits the 64-byte buffer. A len of zero or less leaves
    // the text neither cut nor padded.
    if (n >= 0 && len <= int(sizeof buf)) {
        // Example: style 121 with len 10 cuts 23 characters to 10. Style 112 with len 10 and fixed
        // set pads its 8 characters with two spaces.
        if (len > 0 && n > len)
            n = len;
        else if (len > 0 && fixed)
            while (n < len)
                buf[n++] = ' ';
        sqlite3_result_text(ctx, buf, n, SQLITE_TRANSIENT);
        return;
    }
    // Any other style, or a length too big for the buffer, goes through dt::format and
    // conv::fitLength, which allocate. A style dt::format rejects is an error.
    std::string out;
    if (!dt::format(d, style, out)) {
        sqlite3_result_error(ctx, "Unsupported date style.", -1);
        return;
    }
    resultText(ctx, conv::fitLength(std::move(out), len, fixed));
}

// tv_str(value, length, fixed): char(n)/varchar(n) of any value.
void fnStr(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::string s;
    // Integers print with std::to_string and reals with conv::numberText. Text and blobs are taken
    // byte for byte, and fitLength then applies the length and the fixed padding.
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
        s = std::to_string(sqlite3_value_int64(argv[0]));
        break;
    case SQLITE_FLOAT:
        s = conv::numberText(sqlite3_value_double(argv[0]));
        break;
    default:
        s = std::string(textArg(argv[0]));
        break;
    }
    resultText(ctx, conv::fitLength(std::move(s), sqlite3_value_int(argv[1]), sqlite3_value_int(argv[2]) != 0));
}

void fnBit(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Any nonzero number is 1, including 0.5. Text must pass conv::toBit, and a failure quotes the
    // original text in the message.
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_int(ctx, sqlite3_value_double(argv[0]) != 0);
        return;
    default: {
        int b;
        if (!conv::toBit(textArg(argv[0]), b)) {
            std::string msg = "Conversion failed when converting the varchar value '" + std::string(textArg(argv[0]))
                              + "' to data type bit.";
            sqlite3_result_error(ctx, msg.c_str(), -1);
            return;
        }
        sqlite3_result_int(ctx, b);
    }
    }
}

// tv_like(pattern, value [, escape])
void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // A NULL pattern, value or escape gives NULL. The pattern comes first, then the value being
    // tested.
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    int esc = -1;
    if (argc > 2) {
        auto e = textArg(argv[2]);
        // The escape must be exactly one byte, so a multibyte UTF-8 character is rejected as
        // invalid.
        if (e.size() != 1) {
            std::string msg = "The invalid escape character \"" + std::string(e) + "\" was specified in a LIKE predicate.";
            sqlite3_result_error(ctx, msg.c_str(), -1);
            return;
        }
        // Read as unsigned so a byte above 0x7F stays non-negative and cannot collide with -1,
        // which means no escape.
        esc = static_cast<unsigned char>(e[0]);
    }
    sqlite3_result_int(ctx, conv::like(textArg(argv[0]), textArg(argv[1]), esc));
}

void fnNow(sqlite3_context* ctx, int, sqlite3_value**)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    // localtime_r converts to the server's local wall-clock time and writes into this thread's own
    // tm.
    localtime_r(&t, &tm);
    dt::DateTime d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    // to_time_t drops the sub-second part, so the milliseconds come from the same time point as
    // the seconds and belong to that second.
    d.msec = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    resultDate(ctx, d);
}

void fnSubstring(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    auto s = textArg(argv[0]);
    // start and length are 1-based character counts as in T-SQL. A negative length is an error,
    // and a start below 1 still uses up length from start.
    std::int64_t start = sqlite3_value_int64(argv[1]), len = sqlite3_value_int64(argv[2]);
    if (len < 0) {
        sqlite3_result_error(ctx, "Invalid length parameter passed to the substring function.", -1);
        return;
    }
    // Example: start 0 with len 3 gives [1, 3), the first two characters. Start 2 with len 3 gives
    // characters 2 to 4, taken from byte offsets charOffset(s, 1) to charOffset(s, 4).
    std::int64_t first = std::max<std::int64_t>(start, 1), last = start + len; // [first, last)
    // The window ends before character 1, or the length is 0, so the result is empty text, not
    // NULL.
    if (last <= first) {
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
        return;
    }
    size_t b = charOffset(s, first - 1), e = charOffset(s, last - 1);
    sqlite3_result_text(ctx, s.data() + b, int(e - b), SQLITE_TRANSIENT);
}

void fnLeft(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    auto s = textArg(argv[0]);
    std::int64_t n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        sqlite3_result_error(ctx, "Invalid length parameter passed to the left function.", -1);
        return;
    }
    // charOffset clamps, so an n beyond the length returns the whole string.
    sqlite3_result_text(ctx, s.data(), int(charOffset(s, n)), SQLITE_TRANSIENT);
}

void fnRight(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    auto s = textArg(argv[0]);
    std::int64_t n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        sqlite3_result_error(ctx, "Invalid length parameter passed to the right function.", -1);
        return;
    }
    // Counts characters first, so only whole UTF-8 characters are taken. Example: "abcdé" with n =
    // 2 gives total 5, starts at character offset 3, and returns "dé". An n of at least the length
    // returns everything.
    std::int64_t total = charCount(s);
    size_t b = n >= total ? 0 : charOffset(s, total - n);
    sqlite3_result_text(ctx, s.data() + b, int(s.size() - b), SQLITE_TRANSIENT);
}

void fnCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // The needle comes before the text searched. A start below 1 is treated as 1.
    auto needle = textArg(argv[0]), hay = textArg(argv[1]);
    std::int64_t start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    size_t from = charOffset(hay, std::max<std::int64_t>(start, 1) - 1);
    size_t at = findCi(hay, needle, from);
    // Converts the byte offset of the match back into a 1-based character position, with 0 when
    // there is no match. Example: "B" in "abc" matches at byte 1, one character precedes it, so
    // the result is 2.
    sqlite3_result_int64(ctx, at == std::string_view::npos ? 0 : charCount(hay.substr(0, at)) + 1);
}

void fnReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    auto s = textArg(argv[0]), a = textArg(argv[1]), b = textArg(argv[2]);
    std::string out;
    size_t pos = 0;
    for (;;) {
        // The search resumes after each match, so replacement text is never searched again.
        // Matching is ASCII case-insensitive: replace("aAa", "a", "b") gives "bbb".
        size_t at = findCi(s, a, pos);
        if (at == std::string_view::npos)
            break;
        out.append(s.substr(pos, at - pos));
        out.append(b);
        pos = at + a.size();
    }
    out.append(s.substr(pos));
    resultText(ctx, out);
}

// tv_round(x, digits [, truncate]): half away from zero on the decimal value the amount stands for.
void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // digits is read even for the integer path. A negative value rounds to tens, hundreds and so
    // on.
    const int digits = sqlite3_value_int(argv[1]);
    const bool truncate = argc > 2 && sqlite3_value_int(argv[2]) != 0;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        std::int64_t v = sqlite3_value_int64(argv[0]);
        // An integer has no fractional digits, so a digits of zero or more returns it as it is.
        if (digits >= 0) {
            sqlite3_result_int64(ctx, v);
            return;
        }
        std::int64_t f = 1;
        // The factor stops at 10^18, the largest power of ten an int64 holds.
        for (int i = 0; i < -digits && i < 18; ++i)
            f *= 10;
        std::int64_t q = v / f, r = v % f;
        // Half away from zero: -1250 with digits -2 gives f = 100, q = -12 and r = -50. Since |r|
        // * 2 >= 100, q becomes -13 and the result is -1300. With truncate set, q stays and the
        // result is -1200.
        if (!truncate && std::llabs(r) * 2 >= f)
            q += v < 0 ? -1 : 1;
        sqlite3_result_int64(ctx, q * f);
        return;
    }
    const double v = sqlite3_value_double(argv[0]);
    const double f = std::pow(10.0, digits);
    double x = v * f;
    // Amounts are stored as binary doubles: nudge by a relative epsilon so 2.675 rounds as the decimal it means.
    const double eps = std::fabs(x) * 1e-12;
    // Example: 2.675 with digits 2 gives x = 267.49999999999997. eps is about 2.7e-10, which lifts
    // x past 267.5, so it rounds to 268 and the result is 2.68. The nudge follows the sign, so
    // negatives are treated the same.
    x = truncate ? std::trunc(x + (x < 0 ? -eps : eps)) : std::round(x + (x < 0 ? -eps : eps));
    sqlite3_result_double(ctx, x / f);
}

// floor() and ceiling(): integers and NULL pass through unchanged.
template <double (*Op)(double)>
void fnRoundWhole(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // An integer keeps its integer type. Text and blobs are read as doubles and passed to Op.
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        return;
    default:
        sqlite3_result_double(ctx, Op(sqlite3_value_double(argv[0])));
    }
}

// Plain functions with one signature, usable as the template argument where the overloaded
// std::floor and std::ceil cannot be named directly.
double floorOf(double x) { return std::floor(x); }
double ceilingOf(double x) { return std::ceil(x); }

void fnIsNumeric(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // NULL gives 0 rather than NULL, and any number gives 1.
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_int(ctx, 0);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_int(ctx, 1);
        return;
    default: {
        auto s = textArg(argv[0]);
        double d;
        // Empty text or text of only spaces and tabs gives 0 whatever conv::toReal would say. Any
        // other text is numeric only if conv::toReal parses it.
        bool blank = s.find_first_not_of(" \t") == std::string_view::npos;
        sqlite3_result_int(ctx, !blank && conv::toReal(s, d));
    }
    }
}

// tv_single(x, anchor): the one value x of a scalar subquery; SQL Server refuses a second row.
struct Single {
    // Number of rows stepped so far, including those after the first.
    sqlite3_int64 rows;
    // Copy of the first row's value. argv values are valid only during the call, so this copy
    // outlives it.
    sqlite3_value* value;
};

void singleStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // SQLite zero-fills the context on first allocation, so rows starts at 0 and value at null. A
    // null return means the allocation failed.
    auto* s = static_cast<Single*>(sqlite3_aggregate_context(ctx, sizeof(Single)));
    if (!s)
        return;
    if (++s->rows == 1) {
        s->value = sqlite3_value_dup(argv[0]);
        return;
    }
    // Any row after the first sets the error. The first value stays stored so that singleFinal can
    // free it.
    sqlite3_result_error(ctx,
                         "Subquery returned more than 1 value. This is not permitted when the subquery follows =, !=, "
                         "<, <= , >, >= or when the subquery is used as an expression.",
                         -1);
}

void singleFinal(sqlite3_context* ctx)
{
    // A size of 0 returns null when no row was ever stepped, so an empty subquery gives NULL.
    auto* s = static_cast<Single*>(sqlite3_aggregate_context(ctx, 0));
    if (!s || !s->value) {
        sqlite3_result_null(ctx);
        return;
    }
    // sqlite3_result_value copies the value, so the duplicate is freed right after on both the
    // one-row and the many-row path.
    if (s->rows == 1)
        sqlite3_result_value(ctx, s->value);
    sqlite3_value_free(s->value);
    s->value = nullptr;
}

// Collation tvci. Equality is SQL Server's (case, width and trailing blanks ignored); order is
// pinyin for Chinese as SQL Server's Chinese_PRC collations sort, through ICU's "zh" collator at
// secondary strength (case and width are tertiary differences there), Latin before Han.
// One collator clone per connection: a connection runs on one thread at a time.
UCollator* baseCollator()
{
    // Built once, on the first call, by a thread-safe static initialisation. It stays null if ICU
    // cannot open "zh", and every caller then falls back to conv::compareCi.
    static UCollator* base = [] {
        UErrorCode err = U_ZERO_ERROR;
        UCollator* c = ucol_open("zh", &err);
        if (U_FAILURE(err)) {
            if (c)
                ucol_close(c);
            return static_cast<UCollator*>(nullptr);
        }
        ucol_setStrength(c, UCOL_SECONDARY);
        const int32_t order[] = {USCRIPT_LATIN, USCRIPT_HAN};
        ucol_setReorderCodes(c, order, 2, &err);
        return c;
    }();
    return base;
}

int collateCi(void* user, int na, const void* pa, int nb, const void* pb)
{
    const char* a = static_cast<const char*>(pa);
    const char* b = static_cast<const char*>(pb);
    // Trailing blanks are trimmed before anything else, so 'a' and 'a  ' compare equal.
    size_t la = conv::trimBlanks(a, size_t(na)), lb = conv::trimBlanks(b, size_t(nb));
    // Equal but for ASCII case: equal for ICU too, and by far the most common case of a match.
    if (la == lb) {
        size_t i = 0;
        for (; i < la; ++i) {
            unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
            // Two bytes pass only if they are equal or are ASCII letters that differ only in bit
            // 0x20. '@' and '`' share the folded value 0x60, but that is below 'a', so they fall
            // through to ICU.
            if (x != y && ((x | 0x20) != (y | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z'))
                break;
        }
        if (i == la)
            return 0;
    }
    auto* coll = static_cast<UCollator*>(user);
    // There is no collator when ICU was unavailable or the clone failed. The conv::compareCi
    // ordering is then used for every comparison.
    if (!coll)
        return conv::compareCi(a, la, b, lb);
    UErrorCode err = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(coll, a, int32_t(la), b, int32_t(lb), &err);
    // An ICU failure on a single comparison falls back to the same comparison, so the result is
    // always defined.
    if (U_FAILURE(err))
        return conv::compareCi(a, la, b, lb);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

// SQLite calls this when the collation is replaced or the connection closes. It frees only this
// connection's clone, never the shared base.
void closeCollator(void* user)
{
    if (user)
        ucol_close(static_cast<UCollator*>(user));
}

} // namespace

// Installs every tv_* function and the tvci collation on one connection, throwing Error with
// SQLite's message on the first failure. The same name with different argument counts, as for
// tv_like, registers separate overloads.
void registerFunctions(sqlite3* db)
{
    struct Fn {
        const char* name;
        int argc;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
        bool deterministic;
    };
    static const Fn fns[] = {
        {"tv_date", 1, fnDate, true},
        {"tv_adddays", 2, fnAddDays, true},
        {"tv_daynum", 1, fnDayNum, true},
        {"tv_datediff", 3, fnDateDiff, true},
        {"tv_dateadd", 3, fnDateAdd, true},
        {"tv_datepart", 2, fnDatePart, true},
        {"tv_datestr", 4, fnDateStr, true},
        {"tv_str", 3, fnStr, true},
        {"tv_bit", 1, fnBit, true},
        {"tv_like", 2, fnLike, true},
        {"tv_like", 3, fnLike, true},
        {"tv_now", 0, fnNow, false},
        {"tv_substring", 3, fnSubstring, true},
        {"tv_left", 2, fnLeft, true},
        {"tv_right", 2, fnRight, true},
        {"tv_charindex", 2, fnCharIndex, true},
        {"tv_charindex", 3, fnCharIndex, true},
        {"tv_replace", 3, fnReplace, true},
        {"tv_round", 2, fnRound, true},
        {"tv_round", 3, fnRound, true},
        {"tv_floor", 1, fnRoundWhole<floorOf>, true},
        {"tv_ceiling", 1, fnRoundWhole<ceilingOf>, true},
        {"tv_isnumeric", 1, fnIsNumeric, true},
    };
    for (const auto& f : fns) {
        // tv_now is flagged deterministic too: SQLite then evaluates it once per statement run,
        // as SQL Server evaluates getdate() once per statement.
        int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | (f.deterministic ? SQLITE_INNOCUOUS : 0);
        // Only entries marked deterministic also get SQLITE_INNOCUOUS, so tv_now stays usable only
        // where SQLite allows non-innocuous functions.
        if (sqlite3_create_function_v2(db, f.name, f.argc, flags, nullptr, f.fn, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw Error(std::string("Cannot register ") + f.name + ": " + sqlite3_errmsg(db));
    }
    // tv_single is registered as an aggregate (step and final, no scalar function) and carries
    // neither the deterministic nor the innocuous flag.
    if (sqlite3_create_function_v2(db, "tv_single", 2, SQLITE_UTF8, nullptr, nullptr, singleStep, singleFinal, nullptr)
        != SQLITE_OK)
        throw Error(std::string("Cannot register tv_single: ") + sqlite3_errmsg(db));
    // Each connection gets its own clone of the shared base collator. It stays null when ICU is
    // missing or the clone fails, and collateCi then uses the fallback.
    UCollator* coll = nullptr;
    if (UCollator* base = baseCollator()) {
        UErrorCode err = U_ZERO_ERROR;
        coll = ucol_clone(base, &err);
        if (U_FAILURE(err))
            coll = nullptr;
    }
    // Ownership of coll passes to SQLite, which releases it through closeCollator.
    if (sqlite3_create_collation_v2(db, "tvci", SQLITE_UTF8, coll, collateCi, closeCollator) != SQLITE_OK)
        throw Error(std::string("Cannot register collation tvci: ") + sqlite3_errmsg(db));
}

std::string collationVersion()
{
    // Names the ordering tvci really uses: "codepoint" without ICU, otherwise the ICU "zh"
    // collator's version, so the string changes whenever that collator's ordering data changes.
    UCollator* base = baseCollator();
    if (!base)
        return "codepoint";
    UVersionInfo v;
    ucol_getVersion(base, v);
    char buf[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(v, buf);
    return std::string("icu-zh-") + buf;
}

} // namespace tv::sql

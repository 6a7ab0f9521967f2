/*
 * Feeds amounts written as text through MoneyToChinese and compares each result with the expected
 * capital-figure wording. Zero digits inside a number collapse to a single 零, and a zero yuan part
 * leaves only 元. "整" is added when the fraction is absent, empty or "00". Blanks around the amount
 * are trimmed, and only two fraction digits are read. Any sign other than one leading minus, and
 * any non-digit inside the number, raises EConvertError.
 */
#include "classlib/csAllClass.h"

#include <gtest/gtest.h>

namespace {
// The helper goes through the shared GetAllClass() instance, so every case uses the same
// FormBasePart.
QString capitals(const QString& s) { return GetAllClass()->FormBasePart->MoneyToChinese(s); }
}

TEST(Money, WorkedAmounts)
{
    // Traced examples: "12.345" keeps 3 and 4 as 叁角肆分 and drops the 5. "12.0" gives no 整, while
    // "12.00" and "12." do. "0.5" prints no digit before 元. Leading zeros are ignored, so "05"
    // reads as 伍元整.
    struct Case { const char* in; const char* out; } cases[] = {
        {"12", "壹拾贰元整"},
        {"12.5", "壹拾贰元伍角"},
        {"12.05", "壹拾贰元伍分"},
        {"12.50", "壹拾贰元伍角"},
        {"12.00", "壹拾贰元整"},
        {"12.0", "壹拾贰元"},
        {"12.345", "壹拾贰元叁角肆分"},
        {"-12.5", "负壹拾贰元伍角"},
        {"10", "壹拾元整"},
        {"101", "壹佰零壹元整"},
        {"110", "壹佰壹拾元整"},
        {"100.05", "壹佰元伍分"},
        {"1005", "壹仟零伍元整"},
        {"120500", "壹拾贰万零伍佰元整"},
        {"10000001", "壹仟万零壹元整"},
        {"10010000", "壹仟零壹万元整"},
        {"100000009", "壹亿零玖元整"},
        {"110000000", "壹亿壹仟万元整"},
        {"100010000", "壹亿零壹万元整"},
        {"1000050000", "壹拾亿零伍万元整"},
        {"1200003000000", "壹万贰仟亿零叁佰万元整"},
        {"1234567.89", "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分"},
        {"0.5", "元伍角"},
        {"0.05", "元伍分"},
        {"0", "元整"},
        {"100000000", "壹亿元整"},
        {"1000000000000", "壹万亿元整"},
        // edges
        {"  12 ", "壹拾贰元整"},
        {"\t919.77\r\n", "玖佰壹拾玖元柒角柒分"},
        {"12.", "壹拾贰元整"},
        {".5", "元伍角"},
        {"", "元整"},
        {"-0", "负元整"},
        {"1021", "壹仟零贰拾壹元整"},
        {"12345678901234", "壹贰万叁仟肆佰伍拾陆亿柒仟捌佰玖拾万零壹仟贰佰叁拾肆元整"},
        {"05", "伍元整"},
        {"00.50", "元伍角"},
        {"-007", "负柒元整"},
        {"12.34x", "壹拾贰元叁角肆分"}, // what follows the second fraction digit is not read
    };
    // The raw input is streamed after a failure, so a broken case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(capitals(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(Money, NonDigitsRaiseAConversionError)
{
    // Commas, exponents, a second point, a plus sign, a doubled minus and Chinese numerals all
    // throw. Contrast "12.34x", which passes because the text after two fraction digits is not
    // read.
    for (const char* bad : {"1,234.00", "1e3", "12a", "1.2.3", "1.x", "--5", "+5", "壹"})
        EXPECT_THROW(capitals(QString::fromUtf8(bad)), EConvertError) << bad;
}

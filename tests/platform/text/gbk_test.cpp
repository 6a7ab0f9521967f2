/*
 * Tests the GBK helpers: encoding and decoding, byte lengths, cutting a string at a byte limit
 * without splitting a character, single-character codes, and checking UTF-8 validity.
 */
#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

using namespace tv::text;

TEST(Gbk, RoundTripAndLengths)
{
    const QString s = QStringLiteral("张三A1租金");
    const QByteArray b = toGbk(s);
    // Four Chinese characters at two bytes each, plus "A1", give 10 bytes.
    EXPECT_EQ(b.size(), 10);
    EXPECT_EQ(fromGbk(b), s);
    EXPECT_EQ(QByteArray("\xD5\xC5"), toGbk(QStringLiteral("张")));
    EXPECT_EQ(gbkLength(QStringLiteral("房租押金")), 8);
    EXPECT_EQ(gbkLength(QString()), 0);
    // Characters GBK cannot hold count as one "?" each.
    EXPECT_EQ(toGbk(QStringLiteral("a😀b")), QByteArray("a?b"));
}

TEST(Gbk, LeftGbkNeverSplitsACharacter)
{
    // With a limit of 7, "房租押金电费" keeps three characters (6 bytes), because the fourth would need
    // 8. With a limit of 3, "ab房租" keeps "ab", because 房 would need bytes 3 and 4.
    struct Case { const char* in; int max; const char* out; } cases[] = {
        {"房租押金电费", 8, "房租押金"}, {"房租押金电费", 7, "房租押"}, {"ab房租", 3, "ab"},
        {"ab房租", 4, "ab房"},           {"abc", 0, ""},               {"abc", 10, "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(leftGbk(QString::fromUtf8(c.in), c.max), QString::fromUtf8(c.out)) << c.in << " " << c.max;
}

TEST(Gbk, CodesOfCharacters)
{
    EXPECT_EQ(gbkCode(QChar(0x554A)), 0xB0A1); // 啊: first level-one character
    EXPECT_EQ(gbkCode(QChar(u'张')), 0xD5C5);
    EXPECT_EQ(gbkCode(QChar('a')), 0);
    EXPECT_TRUE(isValidUtf8(QByteArray("租金")));
    // The GBK bytes of 租金 are not valid UTF-8.
    EXPECT_FALSE(isValidUtf8(toGbk(QStringLiteral("租金"))));
}

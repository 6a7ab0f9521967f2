// Resident ID numbers and region names.
#include "core/ascidnum.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An 18-character number with the right check character for its 17 digits.
QString withCheck(const QString& first17)
{
    // A placeholder makes the string 18 characters long, since IdCheckDigit reads only the first
    // 17 but returns a blank for shorter input. The placeholder is then overwritten with the real
    // check character.
    QString n = first17 + QLatin1Char('0');
    n[17] = IdCheckDigit(n);
    return n;
}

// The same number with a check character that is certainly wrong.
QString withWrongCheck(const QString& first17)
{
    QString n = withCheck(first17);
    // Any character other than the right one will do: '1' is swapped for '2', and anything else
    // becomes '1'.
    n[17] = n[17] == QLatin1Char('1') ? QLatin1Char('2') : QLatin1Char('1');
    return n;
}

TEST(IdNumber, CheckCharacterFollowsTheWeights)
{
    // 11010519491231002 weighs to 167, 167 mod 11 = 2 -> "X"
    EXPECT_EQ(IdCheckDigit(QStringLiteral("110105194912310020")), QLatin1Char('X'));
    // 44052418800101001 weighs to 195, 195 mod 11 = 8 -> "4"
    EXPECT_EQ(IdCheckDigit(QStringLiteral("44052418800101001?")), QLatin1Char('4'));
    // Fewer than 18 characters, empty included, give a blank instead of a check character.
    EXPECT_EQ(IdCheckDigit(QStringLiteral("11010519491231002")), QLatin1Char(' '));
    EXPECT_EQ(IdCheckDigit(QString()), QLatin1Char(' '));
}

// kind is 0 for a 15-character number and 1 for an 18-character one. sex is 1 for an odd sex digit
// and 2 for an even one. checkState is 2 when an 18-character check passed and 0 otherwise. A sex
// of 0 in a valid row means Sex is not compared.
struct ParseCase {
    const char* name;
    QString id;
    bool valid;
    int kind;
    QString region;
    QDate birth;
    int sex;
    int checkState;
};

TEST(IdNumber, ParseTable)
{
    // a first-17 whose check character is X
    QString xNumber;
    // Tries serials 000 to 999 until the check character is X. The sex of the number found depends
    // on the serial, which is why the X rows carry sex 0.
    for (int serial = 0; serial < 1000 && xNumber.isEmpty(); ++serial) {
        const QString n = withCheck(QStringLiteral("44030019850615%1").arg(serial, 3, 10, QLatin1Char('0')));
        if (n.endsWith(QLatin1Char('X')))
            xNumber = n;
    }
    // ASSERT ends the test if no serial gave X, so the rows below never see an empty number.
    ASSERT_FALSE(xNumber.isEmpty());
    QString xLower = xNumber;
    // The same number with a lower-case x, which the table expects to be accepted as well.
    xLower[17] = QLatin1Char('x');

    // A 15-character number reads its year as 19yy, so "000229" is 29 Feb 1900 and invalid. When
    // only the check character is wrong, region, birth date and sex are still filled. A bad date
    // leaves the region filled but the birth date null and sex 0. A letter among the digits or a
    // leading blank leaves the region empty.
    const ParseCase cases[] = {
        {"15 digits, 1999-12-31, odd", QStringLiteral("110105991231003"), true, 0, QStringLiteral("110105"), QDate(1999, 12, 31), 1, 0},
        {"15 digits, even sex digit 0", QStringLiteral("110105991231000"), true, 0, QStringLiteral("110105"), QDate(1999, 12, 31), 2, 0},
        {"15 digits, 29 Feb 1900", QStringLiteral("110105000229001"), false, 0, QStringLiteral("110105"), QDate(), 0, 0},
        {"15 with a letter", QStringLiteral("11010599123100A"), false, 0, QString(), QDate(), 0, 0},
        {"18 valid, female", withCheck(QStringLiteral("11010520000229002")), true, 1, QStringLiteral("110105"), QDate(2000, 2, 29), 2, 2},
        {"18 valid, male", withCheck(QStringLiteral("50022919850615001")), true, 1, QStringLiteral("500229"), QDate(1985, 6, 15), 1, 2},
        {"18 check X", xNumber, true, 1, QStringLiteral("440300"), QDate(1985, 6, 15), 0, 2},
        {"18 check x", xLower, true, 1, QStringLiteral("440300"), QDate(1985, 6, 15), 0, 2},
        {"18 wrong check", withWrongCheck(QStringLiteral("11010519850615001")), false, 1, QStringLiteral("110105"), QDate(1985, 6, 15), 1, 0},
        {"18 future date accepted", withCheck(QStringLiteral("11010521000101001")), true, 1, QStringLiteral("110105"), QDate(2100, 1, 1), 1, 2},
        {"18 month 13", withCheck(QStringLiteral("11010519851315001")), false, 1, QStringLiteral("110105"), QDate(), 0, 0},
        {"18 month 00", withCheck(QStringLiteral("11010519850015001")), false, 1, QStringLiteral("110105"), QDate(), 0, 0},
        {"18 day 00", withCheck(QStringLiteral("11010519850600001")), false, 1, QStringLiteral("110105"), QDate(), 0, 0},
        {"18 31 April", withCheck(QStringLiteral("11010519850431001")), false, 1, QStringLiteral("110105"), QDate(), 0, 0},
        {"18 29 Feb common year", withCheck(QStringLiteral("11010519010229001")), false, 1, QStringLiteral("110105"), QDate(), 0, 0},
        {"18 year 0000", withCheck(QStringLiteral("11010500000101001")), false, 1, QStringLiteral("110105"), QDate(), 0, 0},
        {"18 letter inside", QStringLiteral("1101051985A615001X"), false, 1, QString(), QDate(), 0, 0},
        {"18 last char Y", QStringLiteral("11010519850615001Y"), false, 1, QString(), QDate(), 0, 0},
        {"empty", QString(), false, 0, QString(), QDate(), 0, 0},
        {"17 characters", QStringLiteral("11010519850615001"), false, 0, QString(), QDate(), 0, 0},
        {"leading blank", QStringLiteral(" 110105991231003"), false, 0, QString(), QDate(), 0, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        TIDNumInfo info;
        // Preset to "stale" to show that ParseIdNumber clears the region name every time; only
        // FillIdRegion fills it.
        info.RegionName = QStringLiteral("stale");
        const bool ok = ParseIdNumber(c.id, info);
        EXPECT_EQ(ok, c.valid);
        EXPECT_EQ(info.IdKind, c.kind);
        EXPECT_EQ(info.RegionCode, c.region);
        EXPECT_EQ(info.BirthDate, c.birth);
        // Sex is compared for each invalid row and for valid rows with a fixed sex.
        if (c.sex != 0 || !c.valid)
            EXPECT_EQ(info.Sex, c.sex);
        EXPECT_EQ(info.CheckState, c.checkState);
        EXPECT_TRUE(info.RegionName.isEmpty());
    }
}

// SplitText returns the number of parts and replaces what the array held. "a,,b" keeps its empty
// middle part, "," gives two empty parts, and an empty text gives none.
TEST(IdNumber, SplitTextTable)
{
    const struct {
        const char* text;
        QStringList parts;
    } cases[] = {
        {"a,b", {"a", "b"}}, {"a,", {"a", ""}}, {",a", {"", "a"}}, {"a,,b", {"a", "", "b"}},
        {"ab", {"ab"}},      {"", {}},          {",", {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TStrArray parts{QStringLiteral("old")};
        EXPECT_EQ(SplitText(QString::fromUtf8(c.text), QLatin1Char(','), parts), c.parts.size());
        EXPECT_EQ(parts, c.parts);
    }
}

// Each test writes regioncode.dat into its own temporary directory. TearDown clears the global
// RegionTable that LoadRegionCodes fills, so no table outlives a test.
class RegionFile : public ::testing::Test {
protected:
    QString write(const QByteArray& content)
    {
        const QString path = dir.filePath(QStringLiteral("regioncode.dat"));
        QFile f(path);
        // Truncate lets a second write in the same test replace the first file's contents.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        return path;
    }
    void TearDown() override { RegionTable.clear(); }
    QTemporaryDir dir;
};

// Three lines survive: the two plain ones, whether ended by CRLF or LF, and "110106", whose name
// keeps its trailing blank, so names are not trimmed. Comments, blank lines, a code with a leading
// blank, an empty name, a letter or a seventh digit in the code, and the CR-ended line with an
// extra field are each dropped.
TEST_F(RegionFile, SkipsWhatItCannotUse)
{
    const QString path = write("# comment\r\n"
                               "\r\n"
                               "110000,北京市\r\n"
                               "110100,市辖区\n"
                               " 110101,东城区\n"
                               "110102,西城区,extra\r"
                               "110105,\n"
                               "11010A,x\n"
                               "1101050,x\n"
                               "110106,丰台区 \n");
    TRegionCodeTransArray table;
    ASSERT_TRUE(LoadRegionTable(path, table));
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].Code, QStringLiteral("110000"));
    EXPECT_EQ(table[1].Name, QStringLiteral("市辖区"));
    EXPECT_EQ(table[2].Name, QStringLiteral("丰台区 "));

    TRegionCodeTransArray bad{{QStringLiteral("110000"), QStringLiteral("x")}};
    // A file with no usable line returns false and empties the table passed in, dropping its
    // earlier row; a missing file returns false too.
    EXPECT_FALSE(LoadRegionTable(write("# only comments\n,\n12,x\n"), bad));
    EXPECT_TRUE(bad.empty());
    EXPECT_FALSE(LoadRegionTable(dir.filePath(QStringLiteral("missing.dat")), bad));
}

// Bytes that are not valid UTF-8 are read as GBK.
TEST_F(RegionFile, ReadsGbkFilesToo)
{
    QByteArray gbk("110000,");
    gbk += QByteArray::fromHex("B1B1BEA9CAD0");   // 北京市
    TRegionCodeTransArray table;
    ASSERT_TRUE(LoadRegionTable(write(gbk), table));
    EXPECT_EQ(table[0].Name, QStringLiteral("北京市"));
}

// LookupRegionName builds the name from the province (the first two digits followed by 0000), the
// city (the first four followed by 00) and the code itself. A missing city or county is left out,
// while an unknown province or a code that is not six digits gives an empty name.
TEST_F(RegionFile, RegionNames)
{
    ASSERT_TRUE(LoadRegionCodes(write("110000,北京市\n110100,市辖区\n110101,东城区\n"
                                      "130000,河北省\n130100,石家庄市\n130102,长安区\n"
                                      "500000,重庆市\n500200,县\n500229,城口县\n")));
    const struct {
        const char* code;
        const char* name;
    } cases[] = {
        {"110101", "北京市东城区"},     // municipality: "市辖区" left out
        {"500229", "重庆市城口县"},     // "县" placeholder left out
        {"130102", "河北省石家庄市长安区"},
        {"130100", "河北省石家庄市"},   // a city names itself once
        {"130000", "河北省"},
        {"130199", "河北省石家庄市"},   // unknown county
        {"139901", "河北省"},           // unknown city
        {"120101", ""},                 // unknown province
        {"100000", ""},                 // province pair 10 or less
        {"11010", ""},
        {"11010a", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Preset to "old" to show that a failed lookup still overwrites the name.
        QString name = QStringLiteral("old");
        LookupRegionName(QString::fromLatin1(c.code), name);
        EXPECT_EQ(name, QString::fromUtf8(c.name));
    }

    // FillIdRegion looks up the RegionCode left by ParseIdNumber and reports whether a name was
    // found. info is reused, so the empty name below also shows that the earlier name is cleared.
    TIDNumInfo info;
    ASSERT_TRUE(ParseIdNumber(withCheck(QStringLiteral("13010219850615001")), info));
    EXPECT_TRUE(FillIdRegion(info));
    EXPECT_EQ(info.RegionName, QStringLiteral("河北省石家庄市长安区"));
    ASSERT_TRUE(ParseIdNumber(withCheck(QStringLiteral("12010119850615001")), info));
    EXPECT_FALSE(FillIdRegion(info));
    EXPECT_TRUE(info.RegionName.isEmpty());

    // A failed reload leaves the table empty.
    EXPECT_FALSE(LoadRegionCodes(dir.filePath(QStringLiteral("missing.dat"))));
    EXPECT_TRUE(RegionTable.empty());
}

// TENVORO_APP_DIR names the directory that holds the shipped table. The test requires codes in
// strictly ascending order as integers, more than 3000 of them, and then checks three regions.
TEST_F(RegionFile, ShippedFileIsSortedAndNamesRegions)
{
    const QString path = QDir(qEnvironmentVariable("TENVORO_APP_DIR")).filePath(QStringLiteral("regioncode.dat"));
    ASSERT_TRUE(LoadRegionCodes(path)) << path.toStdString();
    ASSERT_GT(RegionTable.size(), 3000u);
    for (size_t i = 1; i < RegionTable.size(); ++i)
        ASSERT_LT(RegionTable[i - 1].Code.toInt(), RegionTable[i].Code.toInt()) << i;
    QString name;
    LookupRegionName(QStringLiteral("110101"), name);
    EXPECT_EQ(name, QStringLiteral("北京市东城区"));
    LookupRegionName(QStringLiteral("500229"), name);
    EXPECT_EQ(name, QStringLiteral("重庆市城口县"));
    LookupRegionName(QStringLiteral("440305"), name);
    EXPECT_EQ(name, QStringLiteral("广东省深圳市南山区"));
}

} // namespace

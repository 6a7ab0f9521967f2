// The house list's rules without widgets, and its listings run on the stand-in
// with rows made by the shared test-data builders.
#include "tenancy/shared/HouseList.h"

#include "core/Session.h"
#include "core/SqlText.h"
#include "platform/data/ClientDataSet.h"

#include "tests/support/Builders.h"
#include "tests/support/ConnectedClient.h"

#include <QDir>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QFile>
#include <gtest/gtest.h>

using namespace tv::tenancy;

namespace {

// Parses a yyyy-MM-dd text; an empty text gives an invalid QDate, which is how the cases below
// pass a NULL paid-until date.
QDate d(const char* text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

// Each case feeds the rented flag, paid-until date, advance-days text and today into
// HouseRowColourOf; with paid-until 2016-03-10 and advance "-3" the 12th is still Rented and the
// 13th is Due, so a negative advance moves the due day that many days later, while "5" gives the
// same results as "0".
TEST(HouseRowColour, Thresholds)
{
    struct Case {
        const char* what;
        bool rented;
        const char* paidUntil;   // "" = NULL
        const char* advance;
        const char* today;
        HouseRowColour expected;
    };
    const Case cases[] = {
        {"rented, paid ahead", true, "2016-03-10", "0", "2016-03-09", HouseRowColour::Rented},
        {"rented, due on the day", true, "2016-03-10", "0", "2016-03-10", HouseRowColour::Due},
        {"positive advance days change nothing", true, "2016-03-10", "5", "2016-03-10", HouseRowColour::Due},
        {"positive advance days change nothing (before)", true, "2016-03-10", "5", "2016-03-09", HouseRowColour::Rented},
        {"grace days: not yet on the 12th", true, "2016-03-10", "-3", "2016-03-12", HouseRowColour::Rented},
        {"grace days: due on the 13th", true, "2016-03-10", "-3", "2016-03-13", HouseRowColour::Due},
        {"advance days that are no number", true, "2016-03-10", "x", "2016-04-01", HouseRowColour::Rented},
        {"rented without paid-until", true, "", "-3", "2016-03-13", HouseRowColour::NoPaidUntil},
        {"vacant without paid-until", false, "", "0", "2016-03-13", HouseRowColour::NoPaidUntil},
        {"vacant with paid-until", false, "2016-01-01", "0", "2016-03-13", HouseRowColour::Default},
    };
    // The case description is streamed into each expectation so a failing row names itself.
    for (const Case& c : cases)
        EXPECT_EQ(HouseRowColourOf(c.rented, d(c.paidUntil), QString::fromLatin1(c.advance), d(c.today)), c.expected)
            << c.what;
}

// SplitRoomCode prefixes the default building only when the code has no '#': "101" with "A" gives
// "A#101", while "B#205" keeps building B, and the room is everything after the first '#', so
// "B#2#05" gives room "2#05".
TEST(HouseRules, RoomCodeAndExtensionAndJournalStart)
{
    EXPECT_EQ(SplitRoomCode("101", "A").code, "A#101");
    EXPECT_EQ(SplitRoomCode("101", "A").room, "101");
    EXPECT_EQ(SplitRoomCode("B#205", "A").code, "B#205");
    EXPECT_EQ(SplitRoomCode("B#205", "A").room, "205");
    EXPECT_EQ(SplitRoomCode("B#2#05", "A").room, "2#05");

    // A vacant house is Vacant whatever its date; for a rented house a paid-until of 2016-03-05
    // counts as already extended and 2016-03-02 as allowed.
    EXPECT_EQ(CheckExtension(false, d("2016-03-02")), ExtensionCheck::Vacant);
    EXPECT_EQ(CheckExtension(true, d("2016-03-05")), ExtensionCheck::AlreadyExtended);
    EXPECT_EQ(CheckExtension(true, d("2016-03-02")), ExtensionCheck::Allowed);

    // One year back; from the leap day 2024-02-29 it lands on 2023-02-28 because the earlier year
    // has no 29th.
    EXPECT_EQ(JournalStartDate(d("2024-02-29")), d("2023-02-28"));
    EXPECT_EQ(JournalStartDate(d("2016-03-31")), d("2015-03-31"));
}

// Each hostile text is used as both account and room: the result must begin with /prog/image_dj/,
// still have /prog/image_dj as its first parts once cleaned, and its folder name must hold no '/'
// and never be "..".
TEST(HouseRules, PictureFolderStaysInside)
{
    const QString base = QStringLiteral("/prog/");
    for (const char* code : {"../..", "..", ".", "A/../../etc", "A\\..\\x", "", "a\nb"}) {
        const QString folder = PictureFolder(base, QString::fromUtf8(code), QString::fromUtf8(code));   // account and room
        EXPECT_TRUE(folder.startsWith(QStringLiteral("/prog/image_dj/"))) << code;
        // The leading '/' makes section 0 empty, so sections 0 to 2 of "/prog/image_dj/x" are
        // "/prog/image_dj".
        EXPECT_EQ(QDir::cleanPath(folder).section(QLatin1Char('/'), 0, 2), QStringLiteral("/prog/image_dj")) << code;
        EXPECT_FALSE(PictureFolderName(QString::fromUtf8(code)).contains(QLatin1Char('/'))) << code;
        EXPECT_NE(PictureFolderName(QString::fromUtf8(code)), QStringLiteral("..")) << code;
    }
    // A '/' in the account becomes '_' and ".." becomes "__", while the room code "A#101" is kept
    // as given.
    EXPECT_EQ(PictureFolder("/prog/", "总部/一号", "A#101"), "/prog/image_dj/总部_一号/A#101");
    EXPECT_EQ(PictureFolder("/prog/", "..", "A#101"), "/prog/image_dj/__/A#101");
}

// Two accounts' "A#101" keep their photos apart; the folder of the room code
// alone, from before, stays the desk's own account's.
TEST(HouseRules, PictureFolderIsKeptPerAccount)
{
    QTemporaryDir prog;
    ASSERT_TRUE(prog.isValid());
    // A temporary directory serves as the base, so every folder made here is removed with it.
    const QString base = prog.path() + QLatin1Char('/');
    const QString own = QStringLiteral("一号帐套");
    const QString unkeyed = base + "image_dj/A#101";
    // With nothing on disk, the own account's path has the account name between image_dj and the
    // room code.
    EXPECT_EQ(HousePictureFolder(base, own, own, "A#101"), base + "image_dj/一号帐套/A#101");
    // The folder keyed by room code alone now exists for the cases below.
    ASSERT_TRUE(QDir().mkpath(unkeyed));
    const struct {
        const char* account;
        bool keyedExists;
        QString folder;
    } cases[] = {
        {"一号帐套", false, unkeyed},
        {"二号帐套", false, base + "image_dj/二号帐套/A#101"},
        {"一号帐套", true, base + "image_dj/一号帐套/A#101"},
    };
    // Order matters: the own account falls back to the unkeyed folder only while its keyed folder
    // is absent, another account never uses it, and the third case makes the keyed folder, which
    // then wins, so it must run last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        const QString account = QString::fromUtf8(c.account);
        if (c.keyedExists)
            ASSERT_TRUE(QDir().mkpath(PictureFolder(base, account, "A#101")));
        EXPECT_EQ(HousePictureFolder(base, account, own, "A#101"), c.folder);
    }
}

// A folder that cannot be made says why, naming the part in the way.
TEST(HouseRules, APictureFolderThatCannotBeMadeSaysWhy)
{
    QTemporaryDir prog;
    ASSERT_TRUE(prog.isValid());
    const QString folder = PictureFolder(prog.path(), "一号帐套", "A#101");
    QString why;
    // MakePictureFolder makes the nested folders and returns true, and a second call on an
    // existing folder succeeds too.
    ASSERT_TRUE(MakePictureFolder(folder, &why)) << why.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(MakePictureFolder(folder, &why));   // there already

    // An empty plain file named "blocked" becomes the base, so every path below it needs a folder
    // where a file already stands.
    QFile inTheWay(prog.path() + "/blocked");
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    EXPECT_FALSE(MakePictureFolder(PictureFolder(prog.path() + "/blocked", "一号帐套", "A#101"), &why));
    // The message names the blocking file in native separators.
    EXPECT_EQ(why, QDir::toNativeSeparators(prog.path() + "/blocked") + QStringLiteral(" 是一个文件，不是文件夹"));
}

TEST(HouseRules, LikePatternsMatchThemselves)
{
    // The text is wrapped in '%' and its single quote doubled: "o'k" gives '%o''k%'.
    EXPECT_EQ(SqlLikeContains("o'k"), "'%o''k%'");
}

// Listings on the stand-in: typed search texts are searched for, never read as SQL or wildcards.
class HouseListings : public ConnectedClient {
protected:
    // Runs the SQL through OpenSql and collects the code column in the order the rows come back.
    QStringList codes(const QString& sql)
    {
        tv::data::ClientDataSet rows;
        OpenSql(sql, &rows);
        QStringList out;
        for (rows.First(); !rows.Eof(); rows.Next())
            out << rows.FieldByName("code").AsString();
        return out;
    }
};

// Five houses and a tenancy on h1 belong to the session's account; the client and house made with
// account "other" must never appear.
TEST_F(HouseListings, SearchTextsAndBuildingsAndTenants)
{
    auto make = builders();
    make.building({.number = "A"});
    make.building({.number = "B'1"});
    const qint64 h1 = make.house({.code = "A#101"});
    make.house({.code = "A#1%1"});
    make.house({.code = "A#1_2"});
    make.house({.code = "B'1#7\\8"});
    const qint64 h5 = make.house({.code = "A#x'y"});
    const qint64 c1 = make.client({.name = "王'五%"});
    make.tenancy({.houseId = h1, .clientId = c1, .paidUntil = "2016-03-10"});
    make.client({.name = "赵六", .account = "other"});
    make.house({.code = "A#999", .account = "other"});

    // A#999 of the other account is missing, and the rest come in the order they were made.
    EXPECT_EQ(codes(AllHousesSql()), (QStringList{"A#101", "A#1%1", "A#1_2", "B'1#7\\8", "A#x'y"}));
    // Only h1 has a tenancy, so it alone is left out of the vacant list.
    EXPECT_EQ(codes(VacantHousesSql()), (QStringList{"A#1%1", "A#1_2", "B'1#7\\8", "A#x'y"}));
    EXPECT_EQ(codes(BuildingHousesSql("B'1")), QStringList{"B'1#7\\8"});
    EXPECT_EQ(codes(BuildingHousesSql(kAllBuildings)).size(), 5);
    // '%' and '_' are matched literally, each finding only the one code that contains it, not
    // every code.
    EXPECT_EQ(codes(SearchHousesSql("%", {})), QStringList{"A#1%1"});
    EXPECT_EQ(codes(SearchHousesSql("_", {})), QStringList{"A#1_2"});
    // A quote finds both codes holding one, and a backslash finds only B'1#7\8.
    EXPECT_EQ(codes(SearchHousesSql("'", {})), (QStringList{"B'1#7\\8", "A#x'y"}));
    EXPECT_EQ(codes(SearchHousesSql("\\", {})), QStringList{"B'1#7\\8"});
    // The injection text is searched for as plain text and matches nothing.
    EXPECT_EQ(codes(SearchHousesSql("' or '1'='1", {})), QStringList{});
    EXPECT_EQ(codes(SearchHousesSql("", {QString::number(h5)})), QStringList{"A#x'y"});
    // House ids must be numbers; a text like "1 or 1=1" throws SqlNumberError while the SQL is
    // being built.
    EXPECT_THROW(SearchHousesSql("", {"1 or 1=1"}), SqlNumberError);

    tv::data::ClientDataSet ids;
    // The tenant name "王'五%" is found by a text holding a quote and a '%', giving h1 as a string
    // id.
    OpenSql(TenantHouseIdsSql("'五%"), &ids);
    EXPECT_EQ(HouseIdsOf(ids), QStringList{QString::number(h1)});
    OpenSql(TenantHouseIdsSql("赵"), &ids);   // another account's tenant is not found
    EXPECT_TRUE(HouseIdsOf(ids).isEmpty());

    // The builders marked the house rented with its paid-until date.
    EXPECT_EQ(server.value(QStringLiteral("select expand10 from baseinfo where id=%1").arg(h1)), "1");
}

} // namespace

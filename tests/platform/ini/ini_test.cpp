/*
 * Tests IniFile reading, writing and deleting on files in a temporary directory. Reads match
 * sections and keys without regard to case, take the first match, trim spaces and strip matching
 * quotes. Writes change only the target line, add keys at the end of their section, create the
 * file or section when missing and keep the file's line endings and GBK encoding. Writes that
 * would change how the file parses are refused with errorString filled and the file left as it
 * was.
 */
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using tv::ini::IniFile;

namespace {
QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A failed open gives empty bytes, so a file that is absent compares as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(Ini, ReadsTheWayTheProfileFunctionsDo)
{
    tvtest::TempDir dir;
    const QString file = dir.write("login.ini",
                                   "; comment line\r\n"
                                   "[Login1]\r\n"
                                   "  IP  =  192.168.1.5  \r\n"
                                   "quoted=\"  a b \"\r\n"
                                   "single='x'\r\n"
                                   "half=\"open\r\n"
                                   "expr=a=b;c\r\n"
                                   "empty=\r\n"
                                   "dk=211\r\n"
                                   "dk=999\r\n"
                                   "[ffield]\r\n"
                                   "w_sd=1\r\n"
                                   "[login1]\r\n"
                                   "late=never read\r\n");
    IniFile ini(file);
    // Spaces around key and value are trimmed. Matching double or single quotes are stripped with
    // the inner spaces kept, and a lone quote is kept. Only the first = splits, and ; mid-value is
    // text. The first dk wins, the second [login1] is never read, and a comment line is no key.
    struct Case { const char* section; const char* key; const char* value; } cases[] = {
        {"login1", "ip", "192.168.1.5"}, {"LOGIN1", "Ip", "192.168.1.5"}, {"login1", "quoted", "  a b "},
        {"login1", "single", "x"},        {"login1", "half", "\"open"},     {"login1", "expr", "a=b;c"},
        {"login1", "empty", ""},          {"login1", "dk", "211"},          {"Ffield", "W_SD", "1"},
        {"login1", "late", "<def>"},      {"login1", "; comment line", "<def>"}, {"nope", "dk", "<def>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, "<def>"), QString::fromUtf8(c.value)) << c.section << "/" << c.key;
    EXPECT_EQ(ini.readInteger("login1", "dk", -1), 211);
    EXPECT_EQ(ini.readInteger("login1", "ip", -1), -1);
    EXPECT_TRUE(ini.readBool("ffield", "w_sd"));
    // The keys of the first [login1] section come in file order with their written case, and
    // duplicates are kept.
    EXPECT_EQ(ini.keys("LOGIN1"), (QStringList{"IP", "quoted", "single", "half", "expr", "empty", "dk", "dk"}));
    EXPECT_TRUE(ini.sectionExists("FFIELD"));
    // dk exists only in another section, so it does not count here.
    EXPECT_FALSE(ini.valueExists("ffield", "dk"));
}

TEST(Ini, AMissingFileReadsEmptyAndIsNotCreated)
{
    tvtest::TempDir dir;
    IniFile ini(dir.file("none.ini"));
    EXPECT_EQ(ini.readString("a", "b"), QString());
    EXPECT_EQ(ini.readInteger("a", "b", 7), 7);
    EXPECT_TRUE(ini.sections().isEmpty());
    // Reads give defaults without creating the file.
    EXPECT_FALSE(QFileInfo::exists(dir.file("none.ini")));
}

TEST(Ini, WritingChangesOnlyItsOwnLine)
{
    tvtest::TempDir dir;
    const QString file = dir.write("fields.ini",
                                   "; kept\r\n"
                                   "[Ffield]\r\n"
                                   "W_SD=0\r\n"
                                   "other = x \r\n"
                                   "\r\n"
                                   "[login1]\r\n"
                                   "ip=1.2.3.4");
    IniFile ini(file);
    ASSERT_TRUE(ini.writeString("ffield", "w_sd", "1"));
    ASSERT_TRUE(ini.writeString("FFIELD", "dx1", QStringLiteral("尊敬的%s租户")));
    ASSERT_TRUE(ini.writeString("login1", "dk", "211"));
    ASSERT_TRUE(ini.writeInteger("new", "n", 42));
    // W_SD keeps its written case and takes the new value. dx1 goes after the section's last key,
    // before the blank line. dk follows the unterminated ip line, which gains a CRLF, and [new] is
    // appended at the end, all with the file's CRLF endings.
    EXPECT_EQ(readAll(file), QStringLiteral("; kept\r\n"
                                            "[Ffield]\r\n"
                                            "W_SD=1\r\n"
                                            "other = x \r\n"
                                            "dx1=尊敬的%s租户\r\n"
                                            "\r\n"
                                            "[login1]\r\n"
                                            "ip=1.2.3.4\r\n"
                                            "dk=211\r\n"
                                            "[new]\r\n"
                                            "n=42\r\n")
                                 .toUtf8());
    EXPECT_EQ(ini.readString("ffield", "dx1"), QStringLiteral("尊敬的%s租户"));
}

TEST(Ini, WritingCreatesFileAndSection)
{
    tvtest::TempDir dir;
    IniFile ini(dir.file("kmz.ini"));
    ASSERT_TRUE(ini.writeString("kmz", "phone", "13800000000"));
    // A file created from nothing uses \n endings.
    EXPECT_EQ(readAll(dir.file("kmz.ini")), QByteArray("[kmz]\nphone=13800000000\n"));
}

TEST(Ini, WritesThatWouldBreakTheFileAreRefused)
{
    tvtest::TempDir dir;
    const QString file = dir.write("a.ini", "[s]\nk=v\n");
    IniFile ini(file);
    // Each case would add a line or section, or a key the reader parses differently: a newline in
    // the value, = or [ in the key, a CR, an empty key or section, or ] in the section name.
    struct Case { const char* section; const char* key; const char* value; } cases[] = {
        {"s", "k", "v\n[x]\ny=1"}, {"s", "a=b", "v"}, {"s", "", "v"}, {"", "k", "v"}, {"s]x", "k", "v"},
        {"s", "k\r", "v"},         {"s", "[k", "v"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ini.writeString(c.section, c.key, c.value)) << c.section << "/" << c.key;
        EXPECT_FALSE(ini.errorString().isEmpty());
    }
    EXPECT_EQ(readAll(file), QByteArray("[s]\nk=v\n"));
}

TEST(Ini, WriteFailuresAreReported)
{
    tvtest::TempDir dir;
    const QString plain = dir.write("plain", "x");
    // A path under a regular file, or under a directory that does not exist, cannot be written.
    IniFile inFile(plain + "/x.ini");
    EXPECT_FALSE(inFile.writeString("a", "b", "c"));
    EXPECT_FALSE(inFile.errorString().isEmpty());
    IniFile inMissing(dir.file("missing/x.ini"));
    EXPECT_FALSE(inMissing.writeString("a", "b", "c"));

    const QString ro = dir.write("ro.ini", "[a]\nb=1\n");
    QFile::setPermissions(ro, QFileDevice::ReadOwner);
    // Where rights override permissions the read-only case cannot be shown, so the test is
    // skipped.
    if (QFileInfo(ro).isWritable())
        GTEST_SKIP() << "running with rights that ignore file permissions";
    IniFile readOnly(ro);
    EXPECT_FALSE(readOnly.writeString("a", "b", "2"));
    EXPECT_EQ(readAll(ro), QByteArray("[a]\nb=1\n"));
}

TEST(Ini, GbkFilesAreReadAndWrittenBackAsGbk)
{
    tvtest::TempDir dir;
    const QByteArray gbk = tv::text::toGbk(QStringLiteral("[Ffield]\r\ndx1=租金\r\n"));
    const QString file = dir.write("fields.ini", gbk);
    IniFile ini(file);
    EXPECT_EQ(ini.readString("Ffield", "dx1"), QStringLiteral("租金"));
    ASSERT_TRUE(ini.writeString("Ffield", "dx2", QStringLiteral("电费")));
    // The file is read as GBK and written back as GBK, keeping its CRLF endings.
    EXPECT_EQ(readAll(file), tv::text::toGbk(QStringLiteral("[Ffield]\r\ndx1=租金\r\ndx2=电费\r\n")));
}

TEST(Ini, DeleteKeyAndEraseSection)
{
    tvtest::TempDir dir;
    const QString file = dir.write("a.ini", "[a]\nx=1\ny=2\n[b]\nz=3\n");
    IniFile ini(file);
    // Both matches ignore case. Erasing removes the header and its remaining lines, which leaves
    // only [b].
    EXPECT_TRUE(ini.deleteKey("A", "X"));
    EXPECT_TRUE(ini.eraseSection("a"));
    EXPECT_EQ(readAll(file), QByteArray("[b]\nz=3\n"));
}

/*
 * Tests TclassFileBase's ini helpers and its daily error log, using temp folders, drive letters
 * mapped by tvtest::TempDrives and a clock held by tvtest::FixedClock. Ini reads must create no
 * file and match section and key regardless of case; a failed write shows one message and leaves
 * the file as it was. WriteErrorLog is expected to append the text plus CRLF to the current day's
 * file and then raise, so the tests catch what it raised.
 */
#include "classlib/csAllClass.h"
#include "tests/support/Environment.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
TclassFileBase& files() { return *GetAllClass()->FilePart; }

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs WriteErrorLog and returns the message it raised.
QString logAndCatch(const QString& text)
{
    // EFileError is passed through first, so a failed write is not mistaken for the message the
    // log raises.
    try {
        GetFileBase()->WriteErrorLog(text);
    } catch (const EFileError&) {
        throw;
    } catch (const EClassLibError& e) {
        return e.message();
    }
    ADD_FAILURE() << "WriteErrorLog returned";
    return {};
}
} // namespace

TEST(IniStrings, ReadsWhatWasWrittenAndCreatesNothingOnRead)
{
    tvtest::TempDir dir;
    const QString file = dir.file("login.ini");
    tvtest::ScriptedDialogs dlg;

    EXPECT_EQ(files().ReadIniString(file, "login1", "dk"), QString());
    EXPECT_FALSE(QFileInfo::exists(file));

    EXPECT_TRUE(files().WriteIniString(file, "login1", "dk", "211"));
    EXPECT_TRUE(files().WriteIniString(file, "Ffield", "dx1", "尊敬的租户"));
    // Written in one case and read back in another, so the lookup ignores case.
    EXPECT_EQ(files().ReadIniString(file, "LOGIN1", "DK"), "211");
    EXPECT_EQ(files().ReadIniString(file, "ffield", "dx1"), QStringLiteral("尊敬的租户"));
    EXPECT_EQ(files().ReadIniString(file, "login1", "missing"), QString());
    EXPECT_EQ(files().ReadIniString(file, "nosection", "dk"), QString());
    EXPECT_EQ(dlg.count(), 0);
}

TEST(IniStrings, AFileThatCannotBeWrittenShowsTheMessageOnceAndStaysAsItWas)
{
    tvtest::TempDir dir;
    tvtest::ScriptedDialogs dlg;
    // A folder that is a file: no rights make that writable.
    const QString notAFolder = dir.write("plain", "x");
    EXPECT_FALSE(files().WriteIniString(notAFolder + "/x.ini", "a", "b", "c"));
    ASSERT_EQ(dlg.count(), 1);
    EXPECT_EQ(dlg.last().text, QStringLiteral("写InI文件错误，请查看输入信息是否正确！"));
    EXPECT_EQ(dlg.last().caption, QStringLiteral("Tenvoro物业租赁系统"));

    const QString file = dir.write("fields.ini", "[Ffield]\nw_sd=1\n");
    // Owner-read only should make the write fail; rights that ignore permissions leave the file
    // writable, and the test is then skipped.
    QFile::setPermissions(file, QFileDevice::ReadOwner);
    if (QFileInfo(file).isWritable())
        GTEST_SKIP() << "running with rights that ignore file permissions";
    EXPECT_FALSE(files().WriteIniString(file, "Ffield", "w_sd", "0"));
    // The count rises from one to two: each failed write shows exactly one message, and the file's
    // bytes stay untouched.
    EXPECT_EQ(dlg.count(), 2);
    EXPECT_EQ(readAll(file), QByteArray("[Ffield]\nw_sd=1\n"));
}

TEST(IniStrings, DrivePathsAreMapped)
{
    tvtest::TempDrives drives;
    tvtest::ScriptedDialogs dlg;
    EXPECT_TRUE(files().WriteIniString("d:\\cfg.ini", "s", "k", "v"));
    EXPECT_TRUE(QFileInfo::exists(drives.d() + "/cfg.ini"));
    EXPECT_EQ(files().ReadIniString("D:\\cfg.ini", "s", "k"), "v");
}

TEST(ErrorLog, AppendsToTheDaysFileAndRaisesWithTheText)
{
    tvtest::TempDrives drives;
    tvtest::FixedClock clock(QDate(2025, 3, 7));
    const QString day = drives.c() + "/2025-03-07Log.Txt";
    EXPECT_EQ(TclassFileBase::ErrorLogFileName(), day);

    EXPECT_EQ(logAndCatch("select 1 frm x"), QStringLiteral("select 1 frm x\r\n"));
    EXPECT_EQ(logAndCatch(QStringLiteral("第二条")), QStringLiteral("第二条\r\n"));
    EXPECT_EQ(readAll(day), QStringLiteral("select 1 frm x\r\n第二条\r\n").toUtf8());

    // Even an empty text is written and raised as a lone CRLF, adding an empty line to the file.
    EXPECT_EQ(logAndCatch(QString()), QStringLiteral("\r\n"));
    EXPECT_EQ(readAll(day), QStringLiteral("select 1 frm x\r\n第二条\r\n\r\n").toUtf8());

    // A day later the entry goes to the new day's file; the old file keeps its three line ends.
    clock.advanceDays(1);
    logAndCatch("next day");
    EXPECT_EQ(readAll(drives.c() + "/2025-03-08Log.Txt"), QByteArray("next day\r\n"));
    EXPECT_EQ(readAll(day).count("\r\n"), 3);
}

TEST(ErrorLog, ALogThatCannotBeWrittenRaisesTheFileError)
{
    tvtest::TempDrives drives;
    tvtest::FixedClock clock(QDate(2025, 3, 7));
    // The day's log name taken by a folder: the file cannot be opened, whatever the rights.
    QDir().mkpath(drives.c() + "/2025-03-07Log.Txt");
    EXPECT_THROW(GetFileBase()->WriteErrorLog("x"), EFileError);
}

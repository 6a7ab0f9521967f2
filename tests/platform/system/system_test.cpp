/*
 * Tests for PathMap, Clock, Desktop and computerName. PathMap turns drive-letter paths into
 * folders on disk, taken from the environment or a default. Clock can be pinned to a set time by a
 * FixedClock. Desktop opens files and starts programs through a replaceable opener and starter:
 * DesktopRecorder records the calls instead, while an empty setter brings back the real behaviour.
 * Each helper restores the shared state when it goes out of scope.
 */
#include "platform/system/Clock.h"
#include "platform/system/Desktop.h"
#include "platform/system/PathMap.h"
#include "tests/support/Environment.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <gtest/gtest.h>

using namespace tv::system;

TEST(PathMapping, DrivesAndTheWindowsFolderMapIntoTheirFolders)
{
    tvtest::TempDrives drives;
    // The drive letter may be upper or lower case, backslashes become slashes, and a bare "D:"
    // maps to the drive's folder itself. Paths without a single-letter drive ("cd:", absolute,
    // relative) come back unchanged.
    struct Case { QString in, out; } cases[] = {
        {"c:\\2025-01-02Log.Txt", drives.c() + "/2025-01-02Log.Txt"},
        {"C:\\a\\b.txt", drives.c() + "/a/b.txt"},
        {"d:\\book1.xlsx", drives.d() + "/book1.xlsx"},
        {"d:/x", drives.d() + "/x"},
        {"D:", drives.d()},
        {"/home/x/login.ini", "/home/x/login.ini"},
        {"relative\\name", "relative\\name"},
        {"cd:\\x", "cd:\\x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathMap::map(c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(PathMap::windowsFolder(), drives.windows());
}

TEST(PathMapping, EnvironmentAndDefaults)
{
    tvtest::TempDrives drives; // restores the run's folders afterwards
    tvtest::TempDir dir;
    // The reset comes before the variable is set, so the lookups below are expected to follow
    // TENVORO_DRIVE_D.
    PathMap::reset();
    qputenv("TENVORO_DRIVE_D", (dir.path() + "/dd/").toUtf8());
    // The trailing slash in the variable is dropped, so ".../dd/" gives ".../dd".
    EXPECT_EQ(PathMap::driveFolder('d'), dir.path() + "/dd");
    EXPECT_EQ(PathMap::map("d:\\f"), dir.path() + "/dd/f");
    EXPECT_TRUE(QFileInfo(dir.path() + "/dd").isDir()); // a drive root always exists
    qunsetenv("TENVORO_DRIVE_D");
    qunsetenv("TENVORO_DRIVE_C");
    // With neither variable set, drive c falls back to a default folder ending in "/Tenvoro/c".
    EXPECT_TRUE(PathMap::driveFolder('c').endsWith("/Tenvoro/c"));
}

TEST(ClockTest, FixedAndReal)
{
    const QDateTime t(QDate(2024, 2, 29), QTime(8, 30));
    {
        tvtest::FixedClock clock(t);
        EXPECT_EQ(Clock::now(), t);
        EXPECT_EQ(Clock::today(), QDate(2024, 2, 29));
        // 2024 is a leap year, so one day after 29 February is 1 March.
        clock.advanceDays(1);
        EXPECT_EQ(Clock::today(), QDate(2024, 3, 1));
    }
    // Once the FixedClock has gone, Clock follows the system time again, within 5 seconds.
    EXPECT_FALSE(Clock::isFixed());
    EXPECT_LE(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())), 5);
}

TEST(DesktopTest, RecorderSeesOpensAndStarts)
{
    tvtest::DesktopRecorder desk;
    EXPECT_TRUE(Desktop::open("/tmp/a.xlsx"));
    EXPECT_TRUE(Desktop::start("/opt/app/relayup"));
    desk.startSucceeds = false;
    QString error;
    EXPECT_FALSE(Desktop::start("/opt/app/relayup", {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(desk.opened, QStringList{"/tmp/a.xlsx"});
    // The refused start is recorded too, so two starts appear.
    ASSERT_EQ(desk.started.size(), 2);
    EXPECT_EQ(desk.started[0].program, "/opt/app/relayup");
}

TEST(DesktopTest, StartingAProgramReportsFailure)
{
    // An empty starter makes start() do the real work: a missing path reports "not found", and a
    // file without the execute bit reports "not executable".
    Desktop::setStarter({});
    tvtest::TempDir dir;
    QString error;
    EXPECT_FALSE(Desktop::start(dir.file("relayup"), {}, &error));
    EXPECT_EQ(error, "not found");
    const QString notExec = dir.write("relayup", "#!/bin/sh\n");
    EXPECT_FALSE(Desktop::start(notExec, {}, &error));
    EXPECT_EQ(error, "not executable");

    // A real start: the program leaves a mark in its own folder (its working folder).
    const QString script = dir.write("mark.sh", "#!/bin/sh\necho started > started.txt\n");
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(Desktop::start(script, {}, &error)) << error.toStdString();
    // The script runs on its own, so this polls for the mark, up to 100 × 20 ms = 2 s.
    for (int i = 0; i < 100 && !QFileInfo::exists(dir.file("started.txt")); ++i)
        QThread::msleep(20);
    EXPECT_TRUE(QFileInfo::exists(dir.file("started.txt")));
    tvtest::DesktopRecorder restore; // back to the harness's refusing desktop when it ends
}

TEST(DesktopTest, AMissingFileIsNotHandedOn)
{
    Desktop::setOpener({});
    tvtest::TempDir dir;
    EXPECT_FALSE(Desktop::open(dir.file("book1.xlsx")));
    tvtest::DesktopRecorder restore;
}

// Without a program set for folders, xdg-open would start and fail unseen:
// the folder is not handed on, so the caller can say why.
TEST(DesktopTest, AFolderWithoutAProgramForFoldersIsNotHandedOn)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "no xdg-mime to ask";
    Desktop::setOpener({});
    tvtest::TempDir dir;
    tvtest::TempDir xdg; // a desktop with no program set for anything
    // All four XDG variables point at an empty folder, so no MIME association can be found.
    const char* vars[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"};
    QList<QByteArray> saved;
    for (const char* v : vars) {
        saved << qgetenv(v);
        qputenv(v, xdg.path().toLocal8Bit());
    }
    EXPECT_FALSE(Desktop::open(dir.path()));
    for (int i = 0; i < 4; ++i) {
        // An empty saved value is treated as unset.
        if (saved[i].isEmpty())
            qunsetenv(vars[i]);
        else
            qputenv(vars[i], saved[i]);
    }
    tvtest::DesktopRecorder restore;
}

TEST(ComputerName, IsTheHostName)
{
    EXPECT_EQ(computerName(), QSysInfo::machineHostName());
}

/*
 * Checks the updater's process lookup against copies of /bin/sleep started under chosen paths.
 * ProcessesOf, TerminateProcessByName, FindProcessByName and KillProcessByName must match clients
 * by their full program file. GetWindowsDir must create its folder closed to group and others.
 */
#include "tests/support/Environment.h"
#include "tests/support/TempDir.h"
#include "tests/updater/UpdaterTestUtil.h"
#include "updater/csUpdaterSystem.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// Clients are found by their program file, not by their short name.
TEST(UpdaterProcesses, EndsEveryClientOfThisFolderOnly)
{
    tvtest::TempDir ours, other;
    const QString client = ours.file(QStringLiteral("Tenvoro物业租赁系统"));
    const QString elsewhere = other.file(QStringLiteral("Tenvoro物业租赁系统"));
    const QString unrelated = ours.file(QStringLiteral("sleeper"));
    updtest::DummyProcesses procs;
    // Two clients run in this folder, one with the same name in another folder, and one other
    // program in this folder. start returns 0 on failure.
    const qint64 a = procs.start(client);
    const qint64 b = procs.start(client);
    const qint64 c = procs.start(elsewhere);
    const qint64 e = procs.start(unrelated);
    ASSERT_TRUE(a && b && c && e);

    EXPECT_EQ(TclassUpdaterSystem::ProcessesOf(client).size(), 2);
    EXPECT_EQ(TclassUpdaterSystem::TerminateProcessByName(client), 2);
    EXPECT_TRUE(procs.waitEnded(a));
    EXPECT_TRUE(procs.waitEnded(b));
    EXPECT_TRUE(updtest::alive(c));
    EXPECT_TRUE(updtest::alive(e));
    // Once both are ended, the lookup finds nothing, so Kill reports false.
    EXPECT_EQ(TclassUpdaterSystem::FindProcessByName(client), 0);
    EXPECT_FALSE(TclassUpdaterSystem::KillProcessByName(client));
}

TEST(UpdaterProcesses, KillEndsTheFirstClientFound)
{
    tvtest::TempDir ours;
    const QString client = ours.file(QStringLiteral("Tenvoro物业租赁系统"));
    updtest::DummyProcesses procs;
    const qint64 a = procs.start(client);
    ASSERT_NE(a, 0);
    EXPECT_EQ(TclassUpdaterSystem::FindProcessByName(client), a);
    EXPECT_TRUE(TclassUpdaterSystem::KillProcessByName(client));
    EXPECT_TRUE(procs.waitEnded(a));
}

TEST(UpdaterProcesses, WindowsFolderIsPrivateToTheUser)
{
    tvtest::TempDrives drives;
    // The folder is removed first, so GetWindowsDir has to create it.
    QDir(drives.windows()).removeRecursively();
    QString dir;
    TclassUpdaterSystem::GetWindowsDir(dir);
    EXPECT_EQ(dir, drives.windows());
    ASSERT_TRUE(QDir(dir).exists());
    // The read and write bits for group and others must all be clear.
    EXPECT_EQ(QFile::permissions(dir) & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup
                                        | QFileDevice::WriteGroup),
              QFileDevice::Permissions());
}

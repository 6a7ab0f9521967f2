/*
 * Checks the harness's own file helpers. A TempDir writes a file under a nested relative path. A
 * ProgramFolder either starts empty or holds copies of the application folder's files, with no
 * executables and no CMakeFiles folder, and new files can be written into it.
 */
#include "tests/support/TempDir.h"
#include <gtest/gtest.h>
#include <QFile>

TEST(Harness, TempDirWritesFiles)
{
    tvtest::TempDir d;
    const QString p = d.write("a/b.txt", "x");
    EXPECT_TRUE(QFile::exists(p));
}

#include "tests/support/Environment.h"
#include <QDir>
#include <QFileInfo>

TEST(Harness, ProgramFolderCopiesTheProgramsFilesButNoPrograms)
{
    tvtest::ProgramFolder empty(tvtest::ProgramFolder::Empty);
    EXPECT_TRUE(empty.path().endsWith('/'));
    EXPECT_FALSE(QFileInfo::exists(empty.file("login.ini")));

    tvtest::ProgramFolder prog;
    EXPECT_TRUE(QFileInfo(prog.file("report")).isDir());
    // login.ini is only expected in the copy when the application folder itself has one.
    const QString app = tvtest::appDir();
    if (QFileInfo::exists(app + "/login.ini"))
        EXPECT_TRUE(QFileInfo::exists(prog.file("login.ini")));
    EXPECT_FALSE(QFileInfo::exists(prog.file("CMakeFiles")));
    for (const QFileInfo& fi : QDir(prog.path()).entryInfoList(QDir::Files))
        EXPECT_FALSE(fi.isExecutable()) << fi.fileName().toStdString();
    prog.write("kmz.ini", "[a]\nb=1\n");
    EXPECT_TRUE(QFileInfo::exists(prog.file("kmz.ini")));
}

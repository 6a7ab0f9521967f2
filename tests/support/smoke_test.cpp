#include "tests/support/TempDir.h"
#include <gtest/gtest.h>
#include <QFile>

TEST(Harness, TempDirWritesFiles)
{
    tvtest::TempDir d;
    const QString p = d.write("a/b.txt", "x");
    EXPECT_TRUE(QFile::exists(p));
}

/*
 * Checks the local layout database helpers against a small SQLite file written in SetUp and opened
 * through openLocalDatabase. SetUp creates the file on a temporary connection, drops that
 * connection, then opens the file under the "layout" name that every test's query uses. OpenAdoSql
 * is expected to leave the query on its first row and, on failure, to write the SQL to the error
 * log and throw it. ExecAdoSql is expected to return false without logging. A last test checks
 * that a missing file is never created.
 */
#include "classlib/csAllClass.h"
#include "tests/support/Environment.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

class LocalSql : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A layout file with one table, made the way the shipped file is.
        path = dir.file("bd_fields.mdb");
        {
            auto db = QSqlDatabase::addDatabase("QSQLITE", "make");
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("create table cxgrid_fields (id integer, name text)"));
            ASSERT_TRUE(q.exec("insert into cxgrid_fields values (1, 'a'), (2, 'b')"));
            db.close();
        }
        QSqlDatabase::removeDatabase("make");
        // On success openLocalDatabase fills the member db, which every test hands to its
        // QSqlQuery.
        ASSERT_TRUE(tv::classlib::openLocalDatabase("layout", path, &db));
    }
    void TearDown() override
    {
        // The member's handle is dropped first for the same reason as in SetUp: removeDatabase
        // must find no live handle to "layout".
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("layout");
    }
    QByteArray log() const
    {
        QFile f(TclassFileBase::ErrorLogFileName());
        // An unreadable or absent log reads as empty, so isEmpty() checks pass whether no file was
        // written or an empty one was.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    tvtest::TempDir dir;
    tvtest::TempDrives drives;
    tvtest::FixedClock clock{QDate(2025, 5, 20)};
    QString path;
    QSqlDatabase db;
    TclassDataType& sql = *GetAllClass()->DataTypePart;
};

} // namespace

TEST_F(LocalSql, OpenStandsOnTheFirstRowAndLogsNothing)
{
    QSqlQuery q(db);
    sql.OpenAdoSql("select id, name from cxgrid_fields order by id", q);
    // isValid() holds without a call to next(), so OpenAdoSql has already positioned the query on
    // the first row, id 1.
    ASSERT_TRUE(q.isValid());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toString(), "b");
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(LocalSql, FailingOpenLogsTheSqlAndRaisesIt)
{
    QSqlQuery q(db);
    bool after = false;
    try {
        sql.OpenAdoSql("select nope from cxgrid_fields", q);
        // This line runs only if OpenAdoSql returned normally, so after staying false proves that
        // it threw.
        after = true;
    } catch (const EClassLibError& e) {
        // Both the raised message and the log line are the SQL text followed by CRLF.
        EXPECT_EQ(e.message(), QStringLiteral("select nope from cxgrid_fields\r\n"));
    }
    EXPECT_FALSE(after);
    EXPECT_EQ(log(), QByteArray("select nope from cxgrid_fields\r\n"));
}

TEST_F(LocalSql, ExecReportsSuccessAndFailureSilently)
{
    QSqlQuery q(db);
    EXPECT_TRUE(sql.ExecAdoSql("update cxgrid_fields set name = 'z' where id = 1", q));
    EXPECT_FALSE(sql.ExecAdoSql("update no_table set x = 1", q));
    // The failed update leaves q inactive, and the row changed by the earlier successful update
    // still reads back as "z".
    EXPECT_FALSE(q.isActive());
    EXPECT_TRUE(log().isEmpty());
    sql.OpenAdoSql("select name from cxgrid_fields where id = 1", q);
    EXPECT_EQ(q.value(0).toString(), "z");
}

TEST(LocalDatabase, AMissingFileIsNeverCreated)
{
    tvtest::TempDir dir;
    const QString missing = dir.file("bd_fields.mdb");
    QString error;
    // With a null database pointer the call still reports its reason through the error string.
    EXPECT_FALSE(tv::classlib::openLocalDatabase("missing", missing, nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(missing));
    QSqlDatabase::removeDatabase("missing");
}

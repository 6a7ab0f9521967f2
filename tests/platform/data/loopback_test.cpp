// ClientDataSet against the real app-server stand-in on loopback: loading query
// results, applying edits to a provider, refused rows, joins and empty results.
#include "platform/data/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "platform/widgets/GridView.h"
#include "tests/support/AppServerFixture.h"

#include <gtest/gtest.h>

using namespace tv::data;
using tv::remote::SocketConnection;
using tv::remote::textRef;
using tv::remote::varRef;

namespace {

class DataSetLoopback : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The server is built once and shared by the whole suite, so changes one test makes to
        // these rows are seen by tests that run after it.
        server = new tvtest::AppServerFixture();
        // phone() serves as ztname for every seeded row and for the row appended in the edit test.
        const QString zt = server->phone();
        // 9001 gets a date and a fractional myzj. 9002 leaves zjyxq out, so it reads as null in
        // LoadsKindsAndNulls.
        server->sql(QStringLiteral("insert into baseinfo(id,flag,code,myzj,zjyxq,ztname) values(9001,4,'A#101',1200.5,'2026-03-01','%1')").arg(zt));
        server->sql(QStringLiteral("insert into baseinfo(id,flag,code,myzj,ztname) values(9002,4,'A#102',800,'%1')").arg(zt));
        // 9007 points to 9001 through fw_id. This gives the join exactly one row and gives the
        // grid lookup a name for 9001 but none for 9002.
        server->sql(QStringLiteral("insert into client_into(id,fw_id,fw_code,zkhname,ztname) values(9007,9001,'A#101','张三','%1')").arg(zt));
    }
    static void TearDownTestSuite()
    {
        delete server;
        // It is reset to null so nothing reaches the freed fixture afterwards.
        server = nullptr;
    }
    void SetUp() override
    {
        // Every test connects anew with the fixture's host, port and credentials.
        // setConnected(true) comes only after all settings are made.
        conn.setAddress(server->host());
        conn.setPort(server->port());
        conn.setServerName("zjc1");
        conn.setCredentials(server->phone(), server->password());
        conn.setTimeoutMs(20000);
        conn.setConnected(true);
        cds.setObjectName("cdsFw");
        // The connection and the provider name dsFw are what ApplyUpdates uses to send the change
        // log.
        cds.setRemoteServer(&conn);
        cds.setProviderName("dsFw");
    }
    // OpenSql as the data module does it: FOnOpenData fills the packet argument.
    void open(const QString& text, ClientDataSet& into)
    {
        // The call gets references to the locals sql and packet, and into.setData runs only after
        // the call returns. A query that throws therefore leaves into untouched, as the
        // refused-row test checks.
        QString sql = text;
        Value packet;
        conn.call("FOnOpenData", {textRef(sql), varRef(packet)});
        into.setData(packet);
    }
    void open(const QString& text) { open(text, cds); }

    // The suite owns this fixture: it is created in SetUpTestSuite and deleted in
    // TearDownTestSuite.
    static tvtest::AppServerFixture* server;
    SocketConnection conn;
    ClientDataSet cds;
};
tvtest::AppServerFixture* DataSetLoopback::server = nullptr;

} // namespace

TEST_F(DataSetLoopback, LoadsKindsAndNulls)
{
    // "order by id" fixes the row order, so the cursor starts on 9001 and Next() moves to 9002.
    open("select id,code,myzj,zjyxq,expand10,expand20 from baseinfo where id in (9001,9002) order by id");
    ASSERT_EQ(cds.RecordCount(), 2);
    EXPECT_EQ(cds.FieldByName("id").DataType(), ColumnKind::Integer);
    EXPECT_EQ(cds.FieldByName("code").DataType(), ColumnKind::Text);
    EXPECT_EQ(cds.FieldByName("myzj").DataType(), ColumnKind::Real);
    EXPECT_EQ(cds.FieldByName("zjyxq").DataType(), ColumnKind::DateTime);
    EXPECT_EQ(cds.FieldByName("code").AsString(), "A#101");
    EXPECT_EQ(cds.FieldByName("myzj").AsFloat(), 1200.5);
    EXPECT_EQ(cds.FieldByName("zjyxq").AsDateTime(), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    cds.Next();
    // 9002 has no zjyxq and neither row sets expand20. A null field gives an empty QString from
    // AsString.
    EXPECT_TRUE(cds.FieldByName("zjyxq").IsNull());
    EXPECT_EQ(cds.FieldByName("zjyxq").AsString(), QString());
    EXPECT_TRUE(cds.FieldByName("expand20").IsNull());
    EXPECT_EQ(cds.FieldByName("expand20").AsString(), QString());
}

TEST_F(DataSetLoopback, EmptyResultKeepsColumnsAndJoinsKeepTheFirstName)
{
    // No row has id -1, yet the dataset is active and keeps all of baseinfo's columns, more than
    // 100, so FindField works on an empty set.
    open("select * from baseinfo where id=-1");
    EXPECT_TRUE(cds.Active());
    EXPECT_TRUE(cds.IsEmpty());
    EXPECT_GT(cds.FieldCount(), 100);
    EXPECT_NE(cds.FindField("expand30"), nullptr);

    ClientDataSet join;
    // Both tables have an id column. FieldByName gives the first one, baseinfo's 9001 rather than
    // client_into's 9007.
    open("select a.*,b.* from baseinfo a,client_into b where a.id=b.fw_id and b.id=9007", join);
    ASSERT_EQ(join.RecordCount(), 1);
    EXPECT_EQ(join.FieldByName("id").AsInteger(), 9001);            // baseinfo's id, the first
    EXPECT_EQ(join.FieldByName("zkhname").AsString(), QStringLiteral("张三"));
    // Counting ignores case. A result of exactly two shows that neither id column was dropped or
    // renamed.
    int ids = 0;
    for (int i = 0; i < join.FieldCount(); ++i)
        ids += join.Fields(i).FieldName().compare("id", Qt::CaseInsensitive) == 0;
    EXPECT_EQ(ids, 2);
}

TEST_F(DataSetLoopback, EditInsertDeleteApplyToTheProvider)
{
    const QString zt = server->phone();
    open("select * from baseinfo where flag=4 and id>9000 order by id");
    // Locate returns false when no row matches, and ASSERT then stops the test before it edits the
    // wrong row.
    ASSERT_TRUE(cds.Locate("id", Value(9002)));
    cds.Edit();
    cds.FieldByName("tp").setAsString("特殊");
    cds.FieldByName("myzj").setAsFloat(850);
    cds.Post();
    cds.Append();
    // The server's FGetMaxid result for baseinfo arrives as text. toLongLong turns text that is
    // not a number into 0.
    cds.FieldByName("id").setAsInteger(conn.call("FGetMaxid", {"baseinfo"}).toText().toLongLong());
    cds.FieldByName("flag").setAsInteger(4);
    cds.FieldByName("code").setAsString("B#201");
    // The date is given as text with a one-digit month and day. The check below expects the stored
    // value in zero-padded form.
    cds.FieldByName("zjyxq").setAsString("2026-7-9");
    cds.FieldByName("ztname").setAsString(zt);
    cds.Post();
    // Post leaves the cursor on the appended row, so this reads the id just set.
    const qint64 newId = cds.FieldByName("id").AsInteger();
    // The edit of 9002 and the appended row are two logged changes, and a successful apply empties
    // the log.
    EXPECT_EQ(cds.ChangeCount(), 2);
    EXPECT_EQ(cds.ApplyUpdates(-1), 0);
    EXPECT_EQ(cds.ChangeCount(), 0);
    // server->value reads what the database holds, so these checks see what the provider wrote and
    // not the dataset's own values.
    EXPECT_EQ(server->value("select tp from baseinfo where id=9002", true), QStringLiteral("特殊"));
    EXPECT_EQ(server->value("select myzj from baseinfo where id=9002", true).toDouble(), 850.0);
    EXPECT_EQ(server->value(QStringLiteral("select code from baseinfo where id=%1").arg(newId), true), "B#201");
    EXPECT_TRUE(server->value(QStringLiteral("select zjyxq from baseinfo where id=%1").arg(newId), true).startsWith("2026-07-09"));

    // Applied rows can be changed again: their new values are the originals now.
    cds.Edit();
    // The cursor is still on the applied new row, and this second apply has to match it by its
    // applied values.
    cds.FieldByName("code").setAsString("B#202");
    cds.Post();
    EXPECT_EQ(cds.ApplyUpdates(-1), 0);
    cds.Delete();
    EXPECT_EQ(cds.ApplyUpdates(-1), 0);
    EXPECT_EQ(server->value(QStringLiteral("select count(*) from baseinfo where id=%1").arg(newId), true), "0");
}

TEST_F(DataSetLoopback, RefusedRowRaisesAndStaysInTheLog)
{
    // The row is read while myzj is still 1200.5. The server then changes it to 1300, so the later
    // update no longer matches the row as read.
    open("select * from baseinfo where id=9001");
    // Another client changes the row after we read it.
    server->sql("update baseinfo set myzj=1300 where id=9001");
    cds.Edit();
    cds.FieldByName("tp").setAsString("mine");
    cds.Post();
    // FAIL catches an apply that returns without raising. The refusal must come as a DataSetError
    // carrying the server's text.
    try {
        cds.ApplyUpdates(-1);
        FAIL() << "a refused row must raise";
    } catch (const DataSetError& e) {
        EXPECT_TRUE(e.text().contains("Record changed by another user")) << e.text().toStdString();
    }
    // The refused change stays both in the log and in the dataset's current value, while the
    // server's tp keeps its own value.
    EXPECT_EQ(cds.ChangeCount(), 1);
    EXPECT_EQ(cds.FieldByName("tp").AsString(), "mine");
    // ifnull turns a null tp into '', so the comparison holds whether tp was null or set.
    EXPECT_NE(server->value("select ifnull(tp,'') from baseinfo where id=9001", true), "mine");

    // A failed query leaves the dataset as it was.
    EXPECT_THROW(open("select nosuchcolumn from baseinfo"), tv::remote::RemoteError);
    // setData never ran for the failed query, so the earlier row and the pending change remain.
    EXPECT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.ChangeCount(), 1);
    // Dropping the pending change and putting myzj back to 1200.5 returns the shared row to its
    // seeded state for later tests.
    cds.CancelUpdates();
    server->sql("update baseinfo set myzj=1200.5 where id=9001");
}

TEST_F(DataSetLoopback, GridShowsServerRowsWithFooterAndLookup)
{
    open("select * from baseinfo where flag=4 and id>9000 order by id");
    ClientDataSet cdsStat1;
    open("select fw_id,zkhname from client_into", cdsStat1);
    tv::widgets::DataSource ds(&cds);
    tv::widgets::GridView grid;
    grid.setDataSource(&ds);
    const int code = grid.addColumn({.caption = "房号", .fieldName = "code"});
    auto lookup = std::make_shared<tv::widgets::LookupSource>();
    lookup->dataSet = &cdsStat1;
    lookup->keyField = "fw_id";
    lookup->listField = "zkhname";
    // This column is bound to id and shows zkhname from the cdsStat1 row whose fw_id equals it.
    // 9001 matches the 9007 client row, and 9002 matches none, so it shows empty text.
    const int client = grid.addColumn({.caption = "客户名称", .fieldName = "id", .lookup = lookup});
    const int rent = grid.addColumn({.caption = "每月租金", .fieldName = "myzj"});
    // The count footer puts the record count after the format text. The sum footer uses "0.00", so
    // totals show two decimals.
    grid.addSummary({.column = code, .kind = tv::widgets::SummaryKind::Count, .format = "记录数："});
    grid.addSummary({.column = rent, .kind = tv::widgets::SummaryKind::Sum, .format = "0.00"});
    ASSERT_GE(grid.rowCount(), 2);
    EXPECT_EQ(grid.displayText(0, code), "A#101");
    EXPECT_EQ(grid.displayText(0, client), QStringLiteral("张三"));
    EXPECT_EQ(grid.displayText(1, client), QString());
    EXPECT_EQ(grid.footerText(code), QStringLiteral("记录数：%1").arg(cds.RecordCount()));
    double sum = 0;
    // The loop moves cds's cursor and covers every row matching the query. With only the seeded
    // values 1200.5 and 800 the footer would read "2000.50".
    for (cds.First(); !cds.Eof(); cds.Next())
        sum += cds.FieldByName("myzj").AsFloat();
    EXPECT_EQ(grid.footerText(rent), QString::number(sum, 'f', 2));
}

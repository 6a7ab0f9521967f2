// 批量抄表: the month's work list, the processing run, the reading sheet and
// the remote reading of three simulated meters, against the stand-in.
#include "tenancy/meters/zdb.h"
#include "tenancy/readings/BatchSettlement.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/excel/Xlsx.h"
#include "platform/system/Clock.h"
#include "tests/sim/MeterSim.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/TempDir.h"
#include "tests/support/QtValues.h"

#include <QFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using tv::data::ClientDataSet;

namespace {

// The titles of this desk's list (water and power named 水费 and 电费 here).
const QStringList kDeskTitles{"抄表月份", "房号", "客户名称", "水费前刻度", "水费现刻度", "电费前刻度", "电费现刻度",
                              "特殊标志", "租金有效期"};

// A sheet written as the operator's spreadsheet program would: numbers as numbers.
class SheetTable : public tv::excel::TableView {
public:
    // Each inner list is one data row written under the caption row, so rows[i] lands on sheet row
    // i + 2; the titles default to this desk's export captions.
    explicit SheetTable(QList<QList<QVariant>> rows, QStringList titles = kDeskTitles)
        : rows_(std::move(rows)), titles_(std::move(titles)) {}
    // The column count comes from the titles, not from the rows, so the writer sees exactly as
    // many columns as there are captions.
    int columnCount() const override { return int(titles_.size()); }
    QString columnCaption(int c) const override { return titles_[c]; }
    int rowCount() const override { return int(rows_.size()); }
    // The text is only the string form of cellValue, so a number such as 112.5 is still handed to
    // the writer as a number and reads back as "112.5".
    QString cellText(int r, int c) const override { return cellValue(r, c).toString(); }
    // A row shorter than the titles reads as empty text past its end; for example, cells[4] =
    // {none} has one cell, so its columns 1 to 8 all read as "". The caller must keep r below
    // rowCount().
    QVariant cellValue(int r, int c) const override { return c < rows_[r].size() ? rows_[r][c] : QVariant(QString()); }

private:
    QList<QList<QVariant>> rows_;
    QStringList titles_;
};

// Fixture that writes houses, tenants, tenancies and bills straight into the server's tables for
// one account, and rebuilds the work list into `list`.
class BatchTest : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        // A failed base setup (no connection, for instance) stops here, so nothing below runs
        // against a missing server.
        if (HasFatalFailure())
            return;
        // Today is fixed at 2024-05-12 10:00, so the paid-until dates in the tests fall on known
        // sides of today: 05-20 is later, while 05-10 and 05-06 are earlier.
        tv::system::Clock::setFixed(QDateTime(QDate(2024, 5, 12), QTime(10, 0)));
        // These names must match the desk titles "水费前刻度" … "电费现刻度" in kDeskTitles, which the sheet
        // tests write and read back.
        WaterItemName = QStringLiteral("水费");
        PowerItemName = QStringLiteral("电费");
        FunctionCode = 21;
        // The server's phone, quoted as an SQL literal, is written as ztname on every inserted row
        // so that the rows belong to the connected account.
        acct = QLatin1Char('\'') + server.phone() + QLatin1Char('\'');
    }
    void TearDown() override
    {
        list.Close();
        tv::system::Clock::clearFixed();
        ConnectedClient::TearDown();
    }

    // A let house (rent 1000, water 2, power 1 per unit), its tenant and a
    // monthly tenancy settled on the 15th with check-in readings 100 / 1000.
    void house(int id, const QString& code, const char* paidUntil, const QString& meter = QString(), bool rented = true)
    {
        // The room code goes in through the @code@ placeholder only after the arg chain, so that
        // arg's %n substitution never scans the code's own characters. bm_id is 1000 - id, so a
        // higher id sorts first: 603 gets 397 and 601 gets 399, and B#603 leads the list.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand7,dxze,expand6,zdb,ztname,expand10,myzj,bl2,bl3,z2,z3,"
                                  "zjyxq,bm_id,tp) values(%1,4,@code@,'B','N%1','S%1','%2',%3,%4,1000,1,1,2,1,'%5',%6,'M%1')")
                       .arg(id)
                       .arg(meter, acct)
                       .arg(rented ? 1 : 0)
                       .arg(QLatin1String(paidUntil))
                       .arg(1000 - id)
                       .replace(QStringLiteral("@code@"), tvtest::Builders::text(code)));
        // The tenant's row takes id + 1000, and the tenancy below links to that id as kh_id.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,name,ztname) values(%1,2,'%1','租户%2',%3)")
                       .arg(id + 1000)
                       .arg(id)
                       .arg(acct));
        // The tenancy takes id + 2000 and settles on day 15. Its ls 100 and df 1000 are the
        // check-in readings, which become the previous readings when the house has no bill.
        server.sql(QStringLiteral("insert into client_into(id,fw_id,fw_code,kh_id,zkhname,jzlx,jfdate,ls,df,startdate,enddate,"
                                  "istrue,ztname) values(%1,%2,@code@,%3,'租户%2','月交租',15,100,1000,'2024-01-15','2026-01-14',1,%4)")
                       .arg(id + 2000)
                       .arg(id)
                       .arg(id + 1000)
                       .arg(acct)
                       .replace(QStringLiteral("@code@"), tvtest::Builders::text(code)));
    }
    // The bill id is 9000 + house × 10 + the month's last digit; for example, house 601 and
    // "202404" give 9000 + 6010 + 4 = 15014.
    void bill(int house, const QString& code, const char* month, double water, double power, bool paid)
    {
        server.sql(QStringLiteral("insert into cb(id,fw_id,fw_code,thismonth,lxr,ls,df,isover,istrue,ztname) values(%1,%2,@code@,'%3',"
                                  "'租户%2',%4,%5,%6,1,%7)")
                       .arg(9000 + house * 10 + QString::fromLatin1(month).right(1).toInt())
                       .arg(house)
                       .arg(QLatin1String(month))
                       .arg(water)
                       .arg(power)
                       .arg(paid ? 1 : 0)
                       .arg(acct)
                       .replace(QStringLiteral("@code@"), tvtest::Builders::text(code)));
    }

    // These are the options for May 2024 with today as 2024-05-12. forced is the "ticked"
    // whole-month choice, and advance shifts the day limit, as the work-list cases show.
    RebuildOptions month(bool forced = false, int advance = 0)
    {
        return {QStringLiteral("202405"), forced, advance, QDate(2024, 5, 12)};
    }
    // Walks the list from First to Eof in list order, collecting room codes; afterwards the cursor
    // sits at Eof.
    QStringList rooms()
    {
        QStringList r;
        for (list.First(); !list.Eof(); list.Next())
            r << list.FieldByName(QStringLiteral("fw_code")).AsString();
        return r;
    }
    // The tests rely on Locate landing on the first matching row: with two B#601 rows from the
    // sheet, field("ls") reads 112.5 from the first.
    bool at(const QString& room)
    {
        return list.Locate(QStringLiteral("fw_code"), tv::data::Value(room));
    }
    double field(const char* name) { return list.FieldByName(QLatin1String(name)).AsFloat(); }

    QString acct;
    // Rebuilt or replaced by each test and closed in TearDown.
    ClientDataSet list;
};

TEST_F(BatchTest, WorkListFollowsThePaidUntilDateAndToday)
{
    house(601, QStringLiteral("B#601"), "2024-05-20");
    house(602, QStringLiteral("B#602"), "2024-05-10");
    house(603, QStringLiteral("B#603"), "2024-05-06");
    house(604, QStringLiteral("B#604"), "2024-05-25");   // a bill of May, paid or not: left out
    house(605, QStringLiteral("B#605"), "2024-06-20");   // paid beyond May
    house(606, QStringLiteral("B#606"), "2024-05-20", QString(), false);
    bill(604, QStringLiteral("B#604"), "202405", 1, 1, true);

    // Each case rebuilds the same list with other options, and the expected rooms are given in
    // display order.
    const struct {
        const char* what;
        bool forced;
        int advance;
        QStringList want; // in the houses' display order (bm_id falls with the id)
    } cases[] = {
        {"not ticked: paid until today or later", false, 0, {"B#601"}},
        {"ticked: the whole month", true, 0, {"B#603", "B#602", "B#601"}},
        {"five days of grace", false, -5, {"B#602", "B#601"}},
        {"days ahead change nothing", false, 3, {"B#601"}},
    };
    // The same six houses serve every case; only the options change between rebuilds.
    for (const auto& c : cases) {
        QStringList panels;
        RebuildWorkList(list, month(c.forced, c.advance), {}, &panels);
        EXPECT_EQ(rooms(), c.want) << c.what;
        // Panel lines are filled only when the month is not forced, so an empty panel list means a
        // forced rebuild.
        EXPECT_EQ(panels.isEmpty(), c.forced) << c.what;
    }
    // The account's work table holds the last list.
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from plcb")), QStringLiteral("1"));

    // Panels: 6 houses, 1 vacant, 1 paid beyond May, overdue before today (05-10, 05-06), May bills unpaid 0, paid this month 1.
    QStringList panels;
    // Rebuilt unforced to read the panels. B#604 is the house counted as paid this month, through
    // its May bill.
    RebuildWorkList(list, month(), {}, &panels);
    EXPECT_EQ(panels, (QStringList{"房间总数：6", "空房数：1", "当前不收：1", "当前欠费：2", "本月已结算：0", "本月已收(1)",
                                   "当前结算房数：1"}));
}

TEST_F(BatchTest, PreviousReadingsComeFromTheTenantsLatestBillOrTheCheckIn)
{
    house(601, QStringLiteral("B#601"), "2024-05-20");
    house(602, QStringLiteral("B#602"), "2024-05-20");
    // The previous reading is taken from the latest bill by month, whether paid or not, so
    // 202404's 120 / 3400 wins over 202403's 110 / 3000.
    bill(601, QStringLiteral("B#601"), "202403", 110, 3000, true);
    bill(601, QStringLiteral("B#601"), "202404", 120, 3400, false); // the latest, unpaid: still the previous reading
    RebuildWorkList(list, month(), {}, nullptr);
    ASSERT_TRUE(at(QStringLiteral("B#601")));
    // lsyl and ls (like ydl and df) start equal, so a row nobody types into bills zero usage.
    EXPECT_EQ((QList<double>{field("lsyl"), field("ls"), field("ydl"), field("df")}), (QList<double>{120, 120, 3400, 3400}));
    EXPECT_EQ(list.FieldByName(QStringLiteral("tp")).AsString(), QStringLiteral("M601"));
    // House 601 was given no meter here, so the meter field comes out empty.
    EXPECT_EQ(list.FieldByName(QStringLiteral("db_no")).AsString(), QString());
    ASSERT_TRUE(at(QStringLiteral("B#602")));
    EXPECT_EQ((QList<double>{field("lsyl"), field("ls"), field("ydl"), field("df")}), (QList<double>{100, 100, 1000, 1000}));
}

TEST_F(BatchTest, RunMakesOneBillPerRowAndListsTheRest)
{
    house(601, QStringLiteral("B#601"), "2024-05-20");
    house(602, QStringLiteral("B#602"), "2024-05-20");
    house(603, QStringLiteral("B#603"), "2024-05-20");
    RebuildWorkList(list, month(), {}, nullptr);
    ASSERT_EQ(list.RecordCount(), 3);
    // Sets both current readings on the located row and posts them, as typing into the grid would.
    auto type = [&](const char* room, double water, double power) {
        ASSERT_TRUE(at(QString::fromLatin1(room)));
        list.Edit();
        list.FieldByName(QStringLiteral("ls")).setAsFloat(water);
        list.FieldByName(QStringLiteral("df")).setAsFloat(power);
        list.Post();
    };
    type("B#601", 110, 1100);
    type("B#602", 90, 1100); // below the previous 100: raised to it
    ASSERT_TRUE(at(QStringLiteral("B#603")));
    list.Edit();
    // "2024-5" is not in yyyymm form, so this row is refused when the run reaches it.
    list.FieldByName(QStringLiteral("ts")).setAsString(QStringLiteral("2024-5"));
    list.Post();

    QStringList shown;
    // memo receives each message line as it is produced; the test checks that these lines match
    // r.messages in the same order.
    BatchRun run;
    run.memo = [&](const QString& l) { shown << l; };
    const BatchRunResult r = run.Run(list);
    EXPECT_EQ(r.done, 2);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(shown, r.messages);
    // Rows that succeed add no line of their own; only the failure line and the closing summary
    // appear. B#603 is row 1 because it leads the display order.
    EXPECT_EQ(r.messages, (QStringList{"第1条数据：B#603没抄表月份或抄表月份格式错误，处理失败", "共3条数据：生成2户，失败1户，未处理0户"}));

    const QList<QStringList> rows = server.rows(QStringLiteral(
        "select fw_code,cb_month,convert(char(10),cb_update,120),convert(char(10),cb_thisdate,120),jfdate1,"
        "convert(char(10),cbdatetime,120),convert(char(10),zjyxq,120),convert(char(10),zjyxq_sd,120),upls,ls,lsfy,ydfy,fwzj,zj,"
        "ysje,isover,glc,lxr,isnull(convert(char(10),cldate,120),'') from cb order by fw_code"));
    ASSERT_EQ(rows.size(), 2);
    // Usage is charged at the house prices: water 100 → 110 at 2 gives lsfy 20, and power 1000 →
    // 1100 at 1 gives ydfy 100. The total is 1000 rent + 20 + 100 = 1120.
    EXPECT_EQ(rows[0], (QStringList{"B#601", "5", "2024-05-16", "2024-06-15", "15", "2024-05-15", "2024-06-15", "2024-06-15",
                                    "100", "110", "20", "100", "1000", "1120", "1120", "0", "B", "租户601", ""}));
    // Columns 8 to 13 for B#602: water raised to 100 bills 0, power 1000 → 1100 bills 100, so the
    // total is 1000 + 100 = 1100.
    EXPECT_EQ(rows[1].mid(8, 6), (QStringList{"100", "100", "0", "100", "1000", "1100"}));
    ASSERT_TRUE(at(QStringLiteral("B#602")));
    EXPECT_EQ(field("ls"), 100); // the list shows the raised reading
    // One log line per run, recorded as an addition by system, not one line per bill.
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from log1 where gn='批量结算' and dz='新增' and czr='system'")),
              QStringLiteral("1"));

    // A second run makes nothing: every row has its bill.
    const BatchRunResult again = run.Run(list);
    // Each row already has its May bill, so nothing is made. B#601 is numbered 3 because the list
    // runs B#603, B#602, B#601.
    EXPECT_EQ(again.done, 0);
    EXPECT_TRUE(again.messages.contains(QStringLiteral("第3条数据：B#601的202405已经抄过表，不能再生成数据")));
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb")), QStringLiteral("2"));
    // The empty second run still writes its own log line, which brings the count to 2.
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from log1 where gn='批量结算'")), QStringLiteral("2"));
}

// A rent-free month that is no yyyymm is skipped with a note; the note is one
// of the run's lines, so cb_error.txt and the reopened memo keep it.
TEST_F(BatchTest, RentFreeSkipNotesAreKeptWithTheRunsLines)
{
    house(601, QStringLiteral("B#601"), "2024-05-20");
    // mz1 is given "2024-6", which is not a yyyymm month. The house is still billed (done is 1),
    // and the note comes first of the two lines.
    server.sql(QStringLiteral("update baseinfo set mz1='2024-6' where id=601"));
    RebuildWorkList(list, month(), {}, nullptr);
    ASSERT_EQ(list.RecordCount(), 1);
    QStringList shown;
    BatchRun run;
    run.memo = [&](const QString& l) { shown << l; };
    const BatchRunResult r = run.Run(list);
    EXPECT_EQ(r.done, 1);
    EXPECT_EQ(shown, r.messages);
    ASSERT_EQ(r.messages.size(), 2);
    EXPECT_TRUE(r.messages[0].startsWith(QStringLiteral("B#601的免租月份不是年月（yyyymm）格式，未计算："))) << r.messages[0].toStdString();
}

TEST_F(BatchTest, AFailedHouseIsListedAndTheOthersAreSaved)
{
    house(601, QStringLiteral("B#601"), "2024-05-20");
    house(602, QStringLiteral("B#602"), "2024-05-20");
    house(603, QStringLiteral("B#603"), "2024-05-20");
    RebuildWorkList(list, month(), {}, nullptr);
    BatchRun run;
    // saveUnit wraps the normal DataModule save, throwing only for B#602, so the run's per-row
    // failure handling is exercised while the other rows really save.
    const BatchIo normal = DataModuleBatchIo();
    run.io.saveUnit = [&](ClientDataSet& cb, const QString& forbidSql, const QString& refusal, const QStringList& also) {
        if (cb.FieldByName(QStringLiteral("fw_code")).AsString() == QStringLiteral("B#602"))
            throw std::runtime_error("服务器拒绝保存");
        normal.saveUnit(cb, forbidSql, refusal, also);
    };
    const BatchRunResult r = run.Run(list);
    EXPECT_EQ(r.done, 2);
    EXPECT_EQ(r.failed, 1);
    // The exception's text is carried into the row's failure line.
    EXPECT_TRUE(r.messages.contains(QStringLiteral("第2条数据：B#602处理失败：服务器拒绝保存")));
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb where fw_code in ('B#601','B#603')")), QStringLiteral("2"));
    // The failed row leaves no bill behind, and the rows after it are still saved.
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb where fw_code='B#602'")), QStringLiteral("0"));
}

TEST_F(BatchTest, RunChecksEveryTypedRow)
{
    house(601, QStringLiteral("B#601"), "2024-05-20");
    house(602, QStringLiteral("B'602"), "2024-05-20");
    // Starts from an empty work list so that each row below is appended by hand, with whatever
    // month and room text it carries.
    OpenSql(EmptyWorkListSql(), &list);
    const struct {
        const char* ts;
        QString room;
    } rows[] = {{"202405", QString()},
                {"202413", QStringLiteral("B#601")},
                {"2024' or '1'='1", QStringLiteral("B#601")},
                {"202405", QStringLiteral("B#601' or '1'='1")},
                {"202405", QStringLiteral("C#1")},
                {"202405", QStringLiteral("B'602")}};
    // The rows hold no room, month 13, a month with quote-and-condition text, a room with the same
    // kind of text, an unknown room, and a real room whose code holds a quote.
    for (const auto& row : rows) {
        list.Append();
        list.FieldByName(QStringLiteral("ts")).setAsString(QString::fromLatin1(row.ts));
        list.FieldByName(QStringLiteral("fw_code")).setAsString(row.room);
        list.FieldByName(QStringLiteral("ls")).setAsFloat(105);
        list.FieldByName(QStringLiteral("df")).setAsFloat(1005);
        list.Post();
    }
    const BatchRunResult r = BatchRun().Run(list);
    // Rows are numbered by list position. The quoted text in the month is refused as a bad month,
    // and in the room as an unknown room.
    EXPECT_EQ(r.messages.mid(0, 5), (QStringList{"第1条数据：没房号，处理失败", "第2条数据：B#601没抄表月份或抄表月份格式错误，处理失败",
                                                 "第3条数据：B#601没抄表月份或抄表月份格式错误，处理失败",
                                                 "第4条数据：B#601' or '1'='1无法识别", "第5条数据：C#1无法识别"}));
    EXPECT_EQ(r.done, 1);
    // Only the last row is billed, with its quote kept as part of the room code.
    EXPECT_EQ(server.value(QStringLiteral("select fw_code from cb")), QStringLiteral("B'602"));
}

TEST_F(BatchTest, RunMessagesAreKeptInTheFile)
{
    tvtest::TempDir dir;
    const QString path = dir.path() + QStringLiteral("/cb_error.txt");
    // A file that does not exist loads as no lines.
    EXPECT_TRUE(LoadBatchMessages(path).isEmpty());
    SaveBatchMessages(path, {QStringLiteral("第1条数据：没房号，处理失败"), QStringLiteral("共1条数据：生成0户，失败1户")});
    EXPECT_EQ(LoadBatchMessages(path), (QStringList{"第1条数据：没房号，处理失败", "共1条数据：生成0户，失败1户"}));
    // Saving an empty list leaves a file that loads as no lines.
    SaveBatchMessages(path, {});
    EXPECT_TRUE(LoadBatchMessages(path).isEmpty());
}

// --- the reading sheet -----------------------------------------------------------------------

TEST_F(BatchTest, SheetRowsReplaceTheListOnlyWhenTheFileWasRead)
{
    house(601, QStringLiteral("B#601"), "2024-05-20");
    // A room code with a quote, carried through the sheet and the run like any other code.
    house(602, QStringLiteral("B'1#2"), "2024-05-20");
    RebuildWorkList(list, month(), {}, nullptr);
    ASSERT_EQ(list.RecordCount(), 2);
    tvtest::TempDir dir;

    // Neither a missing file nor an Excel 97-2003 file touches the list or the work table.
    const QString legacy = dir.write(QStringLiteral("old.xls"), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest", 12));
    // Each refusal case is a path together with the message that ReadReadingSheet must return.
    const struct {
        QString path;
        QString message;
    } refusals[] = {{QString(), QStringLiteral("请选择EXCEL数据表格！")},
                    {dir.path() + QStringLiteral("/none.xlsx"), QStringLiteral("请选择EXCEL数据表格！")},
                    {legacy, QStringLiteral("不能读取Excel 97-2003格式（.xls）的抄表单，请在Excel中另存为Excel工作簿（.xlsx）后再导入！")}};
    // ReadReadingSheet only reads, so a refusal leaves the list and the work table as the rebuild
    // left them.
    for (const auto& c : refusals) {
        QList<SheetRow> rows;
        QString error;
        EXPECT_FALSE(ReadReadingSheet(c.path, rows, error));
        EXPECT_EQ(error, c.message);
    }
    EXPECT_EQ(list.RecordCount(), 2);
    // The work table still holds one row per listed house.
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from plcb")), QStringLiteral("2"));

    // Sheet rows 2-5 and 8 with names; 6 and 7 empty; 9 without a name; 3000 read, 3001 not.
    // (The captions are row 1; cells[i] is row i + 2.)
    QList<QList<QVariant>> cells(3000);
    // An empty text cell, used for blank readings and blank rows.
    const QVariant none = QString();
    // The month is a number here, yet it is read as the text "202405" (checked below).
    cells[0] = {202405, "B#601", "租户601", 100, 112.5, 1000, 1100, "M601", "2024-05-20"};
    // "12a" and an empty cell both read as 0 for the current readings. The rent date is given as a
    // spreadsheet day number.
    cells[1] = {"202405", "B'1#2", "租户602", 100, "12a", 1000, none, "", 45432};
    // This row is kept by the reader and refused later by the run, because "2024-5" is a bad
    // month.
    cells[2] = {"2024-5", "B#601", "租户601", 1, 2, 3, 4, "", ""};
    cells[3] = {"202405", "C#9", "某人", 0, 0, 0, 0, "", ""};
    // Sheet rows 6 and 7 are empty and skipped, while row 8 after them is still read.
    cells[4] = cells[5] = {none};
    cells[6] = {"202405", "B#8", "第八行", 1, 2, 3, 4, "", ""};
    // A name of only spaces counts as no name, so B#777 is left out.
    cells[7] = {"202405", "B#777", "  ", 1, 2, 3, 4, "", ""};
    // Blank filler up to sheet row 2999, so the next two entries fall on rows 3000 and 3001.
    for (int r = 8; r < 2998; ++r)
        cells[r] = {none};
    cells[2998] = {"202405", "B#3000", "末行", 0, 0, 0, 0, "", ""};
    // cells[2999] is sheet row 3001, one past the last row read.
    cells[2999] = {"202405", "B#3001", "超出", 0, 0, 0, 0, "", ""};
    const QString sheet = dir.path() + QStringLiteral("/sheet.xlsx");
    ASSERT_TRUE(tv::excel::writeXlsx(SheetTable(cells), sheet));

    QList<SheetRow> rows;
    QString error;
    ASSERT_TRUE(ReadReadingSheet(sheet, rows, error)) << error.toStdString();
    // Replacing the list with the sheet's rows clears the account's work table; plcb goes from 2
    // to 0.
    ReplaceWorkListWithSheet(list, rows);
    // The list keeps the sheet's row order, duplicates included.
    EXPECT_EQ(rooms(), (QStringList{"B#601", "B'1#2", "B#601", "C#9", "B#8", "B#3000"}));
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from plcb")), QStringLiteral("0"));
    ASSERT_TRUE(at(QStringLiteral("B'1#2")));
    // The previous readings come from the sheet's 100 and 1000; the unreadable and empty current
    // readings become 0.
    EXPECT_EQ((QList<double>{field("lsyl"), field("ls"), field("ydl"), field("df")}), (QList<double>{100, 0, 1000, 0}));
    EXPECT_EQ(list.FieldByName(QStringLiteral("zjyxq")).AsDateTime().date(), QDate(2024, 5, 20)); // Excel day 45432
    ASSERT_TRUE(at(QStringLiteral("B#601")));
    EXPECT_EQ(field("ls"), 112.5);
    EXPECT_EQ(list.FieldByName(QStringLiteral("tp")).AsString(), QStringLiteral("M601"));
    EXPECT_EQ(list.FieldByName(QStringLiteral("ts")).AsString(), QStringLiteral("202405"));

    // The run takes the sheet's rows: the quote is a room code like any other.
    const BatchRunResult r = BatchRun().Run(list);
    // B#601 and B'1#2 are billed, the latter with readings raised to the previous ones. The
    // bad-month row, C#9, B#8 and B#3000 are not billed.
    EXPECT_EQ(r.done, 2);
    EXPECT_TRUE(r.messages.contains(QStringLiteral("第3条数据：B#601没抄表月份或抄表月份格式错误，处理失败")));
    EXPECT_TRUE(r.messages.contains(QStringLiteral("第4条数据：C#9无法识别")));
    // (112.5 - 100) × 2 = 25.
    EXPECT_EQ(server.value(QStringLiteral("select lsfy from cb where fw_code='B#601'")), QStringLiteral("25"));
}

// Sheets of other titles: each is read right (the month's bill of water
// 100 → 105 and power 1000 → 1020 is 1000 + 5 × 2 + 20 × 1) or refused naming
// the column, with the list and the bills as they were; none is read as zeros.
TEST_F(BatchTest, ASheetIsReadByItsTitlesOrInTheListsOrderOrRefused)
{
    house(601, QStringLiteral("B#601"), "2024-05-20");
    // The refusal for a reading column found neither by its title in row 1 nor by the export's
    // column order.
    const QString notFound = QStringLiteral("抄表单中找不到“%1”一列：第1行没有这个标题，按导出的抄表单的列顺序也对不上，数据没有导入！");
    const QList<QVariant> row{"202405", "B#601", "租户601", 100, 105, 1000, 1020, "M601", "2024-05-20"};
    // Like row, but with the text "按时" in the special-flag column, so a note column read in a
    // reading's position meets text on row 2.
    const QList<QVariant> filed{"202405", "B#601", "租户601", 100, 105, 1000, 1020, "按时", "2024-05-20"};
    struct Case {
        const char* name;
        QStringList titles;
        QList<QVariant> cells;
        QString refusal; // "" when read
    };
    // Cases that are read: the desk's titles, the same titles moved, other item names in export
    // order, hand-made titles in list order, and a leading account column. Cases that are refused:
    // a reading column left out with a number or a note in its place, left out at the end, or a
    // moved layout whose reading has a title of its own.
    const Case cases[] = {
        {"this desk's export", kDeskTitles, row, {}},
        {"this desk's export, columns moved",
         {"房号", "客户名称", "电费现刻度", "电费前刻度", "水费现刻度", "水费前刻度", "抄表月份"},
         {"B#601", "租户601", 1020, 1000, 105, 100, "202405"},
         {}},
        {"exported where the items are named otherwise",
         {"抄表月份", "房号", "客户名称", "自来水前刻度", "自来水现刻度", "用电前刻度", "用电现刻度", "特殊标志", "租金有效期"},
         row,
         {}},
        {"made by hand in the list's order",
         {"抄表月份", "房号", "客户名称", "上月水表", "本月水表", "上月电表", "本月电表"},
         row.mid(0, 7),
         {}},
        {"the head office's export, items named otherwise",
         {"帐套", "抄表月份", "房号", "客户名称", "自来水前刻度", "自来水现刻度", "用电前刻度", "用电现刻度", "特殊标志",
          "租金有效期"},
         QList<QVariant>{server.phone()} + row,
         {}},
        {"a reading column left out, the next one in its place",
         {"抄表月份", "房号", "客户名称", "上月水表", "本月水表", "本月电表", "特殊标志", "租金有效期"},
         {"202405", "B#601", "租户601", 100, 105, 1020, "M601", "2024-05-20"},
         notFound.arg(QStringLiteral("电费现刻度"))},
        {"a reading column left out at the end",
         {"抄表月份", "房号", "客户名称", "上月水表", "本月水表", "本月电表"},
         {"202405", "B#601", "租户601", 100, 105, 1020},
         notFound.arg(QStringLiteral("电费现刻度"))},
        {"a reading column left out, a note in its place",
         {"抄表月份", "房号", "客户名称", "上月水表", "本月水表", "上月电表", "备注"},
         filed.mid(0, 5) + QList<QVariant>{1020, "按时"},
         QStringLiteral("抄表单第7列“备注”按导出的抄表单的列顺序应是“电费现刻度”，但第2行是“按时”，不是数字，数据没有导入！")},
        {"columns moved, a reading by a title of its own",
         {"房号", "客户名称", "抄表月份", "水费前刻度", "水费现刻度", "电费前刻度", "本月电表"},
         {"B#601", "租户601", "202405", 100, 105, 1000, 1020},
         notFound.arg(QStringLiteral("电费现刻度"))},
    };
    tvtest::TempDir dir;
    // Each case starts with no bills and a freshly rebuilt single-row list.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        server.sql(QStringLiteral("delete from cb"));
        RebuildWorkList(list, month(), {}, nullptr);
        ASSERT_EQ(rooms(), QStringList{"B#601"});
        const QString path = dir.path() + QStringLiteral("/sheet.xlsx");
        // The previous case's file is removed before the new sheet is written.
        QFile::remove(path);
        ASSERT_TRUE(tv::excel::writeXlsx(SheetTable({k.cells}, k.titles), path));
        QList<SheetRow> rows;
        QString error;
        const bool read = ReadReadingSheet(path, rows, error);
        EXPECT_EQ(error, k.refusal);
        // A refusal comes with no rows and leaves the work table row and the list's ls of 100 in
        // place.
        if (!read) {
            EXPECT_FALSE(k.refusal.isEmpty());
            EXPECT_TRUE(rows.isEmpty());
            // Refused before anything was replaced: the list and the work rows stay.
            EXPECT_EQ(server.value(QStringLiteral("select count(*) from plcb")), QStringLiteral("1"));
            EXPECT_EQ(field("ls"), 100);
            continue;
        }
        ReplaceWorkListWithSheet(list, rows);
        ASSERT_EQ(rooms(), QStringList{"B#601"});
        EXPECT_EQ((QList<double>{field("lsyl"), field("ls"), field("ydl"), field("df")}),
                  (QList<double>{100, 105, 1000, 1020}));
        const BatchRunResult r = BatchRun().Run(list);
        EXPECT_EQ(r.done, 1) << r.messages.join(QLatin1Char('\n')).toStdString();
        // lsyl and ydl hold the usages, 5 and 20; zj is their charges plus the rent.
        EXPECT_EQ(server.rows(QStringLiteral("select lsyl,ydl,zj from cb")), (QList<QStringList>{{"5", "20", "1030"}}));
    }
}

// --- remote reading ------------------------------------------------------------------------------

class RemoteReadingTest : public BatchTest {
protected:
    // The simulator's port must be open, and any meter port a previous test left open is closed
    // first; its message is not needed.
    void SetUp() override
    {
        BatchTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(sim.isOpen());
        QString ignored;
        CloseMeterPort(ignored);
    }
    // Stopping the receiver's timer keeps a pending time-out from firing into the next test.
    void TearDown() override
    {
        QString ignored;
        CloseMeterPort(ignored);
        if (MeterReceiver())
            MeterReceiver()->timer()->stop();
        BatchTest::TearDown();
    }
    tvsim::MeterSim sim;
};

TEST_F(RemoteReadingTest, ThreeMetersOneSilentOneLate)
{
    const QString a = QStringLiteral("000000000601"), b = QStringLiteral("000000000602"), c = QStringLiteral("000000000603");
    house(600, QStringLiteral("B#600"), "2024-05-20"); // no meter: the last row
    house(601, QStringLiteral("B#601"), "2024-05-20", a);
    house(602, QStringLiteral("B#602"), "2024-05-20", b);
    house(603, QStringLiteral("B#603"), "2024-05-20", c);
    sim.addMeter(a, 123456); // 1234.56 kWh
    sim.addMeter(b, 200000);
    sim.addMeter(c, 300050);
    tvsim::MeterSim::Behaviour late;
    // Answers only after the client has given up on this meter. It must not be credited to B#602,
    // which is asked next.
    late.delayMs = 1800; // after the client gave up on it, while the next meter is awaited
    sim.setBehaviour(c, late);
    tvsim::MeterSim::Behaviour silent;
    silent.silent = true;
    sim.setBehaviour(b, silent);
    RebuildWorkList(list, month(), {}, nullptr);
    // House 600 has the highest bm_id, so it lists last.
    ASSERT_EQ(rooms(), (QStringList{"B#603", "B#602", "B#601", "B#600"}));

    QStringList memo;
    bool done = false;
    {
        // Scoped so that the reading is destroyed before the simulator is drained below.
        RemoteMeterReading reading(&list);
        reading.memo = [&](const QString& l) { memo << l; };
        reading.finished = [&] { done = true; };
        reading.Start(sim.device());
        QTRY_VERIFY_WITH_TIMEOUT(done, 8000);
        EXPECT_FALSE(reading.running());
    }
    // Waits out the late answer and lets its arrival be handled, so the checks see what it did to
    // the list.
    sim.waitForQuiet();
    QTest::qWait(100);
    ASSERT_TRUE(at(QStringLiteral("B#603")));
    EXPECT_EQ(field("df"), 1000); // late: kept
    ASSERT_TRUE(at(QStringLiteral("B#602")));
    EXPECT_EQ(field("df"), 1000); // silent, and not given the late answer of B#603
    ASSERT_TRUE(at(QStringLiteral("B#601")));
    EXPECT_EQ(field("df"), 1234.56);
    EXPECT_EQ(field("ls"), 100); // water untouched
    EXPECT_TRUE(memo.contains(QStringLiteral("房号:B#603读表失败：电表异常")));
    EXPECT_TRUE(memo.contains(QStringLiteral("房号:B#602读表失败：电表异常")));
    // B#600 fails without a request. The three failures are B#603 (late), B#602 (silent) and B#600
    // (no meter number).
    EXPECT_EQ(memo.mid(memo.size() - 2), (QStringList{"B#600无表号。", "共4条数据：读取1户，失败3户，未读取0户"}));
    // Only the three houses with meter numbers are asked.
    EXPECT_EQ(sim.requests().size(), 3);
}

TEST_F(RemoteReadingTest, ClosingWhileAMeterIsAwaitedDetachesTheReading)
{
    const QString a = QStringLiteral("000000000601");
    house(601, QStringLiteral("B#601"), "2024-05-20", a);
    sim.addMeter(a, 100);
    tvsim::MeterSim::Behaviour silent;
    silent.silent = true;
    sim.setBehaviour(a, silent);
    RebuildWorkList(list, month(), {}, nullptr);
    int lines = 0;
    bool done = false;
    // Made on the heap so that it can be destroyed while a request is still outstanding.
    auto* reading = new RemoteMeterReading(&list);
    reading->memo = [&](const QString&) { ++lines; };
    reading->finished = [&] { done = true; };
    reading->Start(sim.device());
    ASSERT_TRUE(sim.waitForRequests(1));
    ASSERT_TRUE(reading->running());
    delete reading; // the form closes
    const int before = lines;
    // Waits long enough for the silent meter's time-out to come due; neither memo nor finished may
    // be called after the deletion.
    QTest::qWait(1800); // the time-out comes and finds nobody
    EXPECT_EQ(lines, before);
    EXPECT_FALSE(done);
}

TEST_F(RemoteReadingTest, WithoutAPortEveryRowFailsAndTheReadingEnds)
{
    house(601, QStringLiteral("B#601"), "2024-05-20", QStringLiteral("000000000601"));
    house(602, QStringLiteral("B#602"), "2024-05-20");
    RebuildWorkList(list, month(), {}, nullptr);
    QStringList memo;
    bool done = false;
    RemoteMeterReading reading(&list);
    reading.memo = [&](const QString& l) { memo << l; };
    reading.finished = [&] { done = true; };
    // With an empty port name, the whole reading ends inside Start, so done is already true on
    // return.
    reading.Start(QString());
    EXPECT_TRUE(done);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("智能电表端口没设置，请到[基础设置]功能设置！"));
    // Lines follow list order, B#602 before B#601. The house without a meter gets its note; the
    // one with a meter fails for want of the component.
    EXPECT_EQ(memo, (QStringList{"B#602无表号。", "房号:B#601读表失败：通讯组件未创建", "共2条数据：读取0户，失败2户，未读取0户"}));
}

} // namespace

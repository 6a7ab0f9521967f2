/*
 * These tests drive the tenancy billing engine against a fake query server instead of a database.
 * SetUp points the engine's query hook at a FakeServer that answers by SQL prefix with canned
 * rows, and it builds an unposted bill row in cb. Each test calls one engine entry point and then
 * checks the bill or tenancy fields it wrote, any dialogs it showed, and the SQL texts it sent.
 * The helpers fill in-memory datasets whose column kinds come from the types of the sample values.
 */
#include "tenancy/engine/TenancyDataSets.h"

#include "core/Session.h"
#include "core/SqlText.h"
#include "platform/data/ClientDataSet.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QVariant>
#include <map>

using tv::data::ClientDataSet;
using tv::remote::ColumnKind;
using tv::remote::PacketColumn;

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

using Cells = std::vector<std::pair<const char*, QVariant>>;

// Picks a dataset column kind from a sample value's type. Any type not listed, including QString
// and a null QVariant, becomes Text, so text columns need no case of their own.
ColumnKind kindOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return ColumnKind::Integer;
    case QMetaType::Double:
        return ColumnKind::Real;
    case QMetaType::Bool:
        return ColumnKind::Boolean;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return ColumnKind::DateTime;
    default:
        return ColumnKind::Text;
    }
}

// Loads rows (all with the columns of the first) into a local dataset.
void fill(ClientDataSet* ds, const std::vector<Cells>& rows, const Cells& columnsWhenEmpty = {})
{
    // With no rows, the column layout comes from columnsWhenEmpty, so an empty answer still has
    // named columns. Every later row is written by name into this layout, so any extra name it
    // carries must already be a column here.
    const Cells& shape = rows.empty() ? columnsWhenEmpty : rows.front();
    std::vector<PacketColumn> cols;
    for (const auto& [name, v] : shape)
        cols.push_back({QString::fromLatin1(name), kindOf(v), 0});
    ds->CreateDataSet(cols);
    for (const Cells& row : rows) {
        ds->Append();
        for (const auto& [name, v] : row) {
            // QDate samples build DateTime columns in kindOf, so they are stored as midnight of
            // that day rather than passed through as a bare date.
            if (v.typeId() == QMetaType::QDate)
                ds->FieldByName(QString::fromLatin1(name)).setAsDateTime(v.toDate().startOfDay());
            else
                ds->FieldByName(QString::fromLatin1(name)).setAsVariant(v);
        }
        ds->Post();
    }
    // After loading, the change log is merged and the cursor goes to the first row, so the engine
    // reads the canned data from row one.
    ds->MergeChangeLog();
    ds->First();
}

// Answers the engine's queries from canned rows, matched by the start of the
// SQL text, and records every text.
struct FakeServer {
    // Prefix-to-rows pairs, tried in the order they were registered, so the first matching prefix
    // wins. Each test can add more answers after SetUp.
    std::vector<std::pair<QString, std::vector<Cells>>> answers;
    // Every SQL text received, duplicates included, so tests can check that an exact query was
    // sent.
    QStringList sql;

    void on(const QString& prefix, std::vector<Cells> rows) { answers.emplace_back(prefix, std::move(rows)); }
    void run(const QString& text, ClientDataSet* into)
    {
        sql << text;
        for (const auto& [prefix, rows] : answers)
            if (text.startsWith(prefix)) {
                fill(into, rows, {{"id", 0}});
                return;
            }
        // An unmatched query gets an empty dataset with a single id column, not an error.
        fill(into, {}, {{"id", 0}});
    }
};

Cells tenancyRow()
{
    // A tenancy-with-house row as the engine reads it: a reading of 120 and 3400, a previous
    // reading on 2024-03-15, and customer 42. Its field1 of 999 differs from the house's 0, so a
    // test can tell which source the bill used.
    return {{"id", 3},          {"fw_id", 7},        {"jzlx", QStringLiteral("月交租")},
            {"enddate", d(2025, 3, 14)}, {"hth", 1001},   {"kh_id", 42},
            {"jfdate", 15},     {"jznum", 2},        {"isls", false},
            {"isdf", false},    {"ls", 120.0},       {"df", 3400.0},
            {"cs_cb_date", d(2024, 3, 15)}, {"field1", 999.0}, // the tenancy's own check-in fee
            {"expand13", 50.0}, {"expand14", 30.0},  {"myzj", 1000.0},
            {"bl2", 1.0},       {"bl3", 1.0},        {"z2", 3.5},
            {"z3", 1.0},        {"zd2", 0.0},        {"zd3", 0.0},
            {"yxq", d(2024, 5, 15)}, {"bm", 9}};
}

Cells houseFeesRow()
{
    // The house's fee row: rent 1000, expand13 50, expand14 30, field2 20 and all other field
    // columns 0.
    return {{"jzlx", QStringLiteral("月交租")}, {"kh_id", 42}, {"jfdate", 15}, {"jznum", 2},
            {"id", 7}, {"myzj", 1000.0}, {"expand13", 50.0}, {"expand14", 30.0},
            {"field1", 0.0}, {"field2", 20.0}, {"field3", 0.0}, {"field4", 0.0}, {"field5", 0.0}, {"field6", 0.0}};
}

Cells tariffRow()
{
    // Tariff row: the tenancy columns plus water and power tier settings. Power tiers have bounds
    // 10/20/30 and prices 1 through 4, and water tiering is off.
    Cells c = tenancyRow();
    c.push_back({"lsjt", false});
    c.push_back({"dbjt", true});
    c.push_back({"dbxydy1", 10.0});
    c.push_back({"dbxydy2", 20.0});
    c.push_back({"dbxydy3", 30.0});
    c.push_back({"dbdj1", 1.0});
    c.push_back({"dbdj2", 2.0});
    c.push_back({"dbdj3", 3.0});
    c.push_back({"dbdj4", 4.0});
    return c;
}

// Every column of a bill the engine touches, on one row being inserted.
void newBill(ClientDataSet* cb)
{
    const char* reals[] = {"upls", "upydl", "ls", "df", "up_ls1", "up_db1", "fwzj", "fwzj_new", "dsf", "swf",
                           "dsf1", "swf1", "field1", "field2", "field3", "field4", "field5", "field6", "lsyl", "ydl",
                           "sfprice", "dfprice", "lsfy", "ydfy", "zj", "ysje", "ssje", "dz_oldzj", "dz_newzj"};
    const char* ints[] = {"id", "fw_id", "bm_id", "kh_id", "jfdate", "mans", "hth", "dz_month1", "dz_day1",
                          "dz_month2", "dz_day2"};
    const char* texts[] = {"jzlx", "upthismonth", "jfdate1", "lxr", "lxdh", "sfzh", "yhzh"};
    const char* dates[] = {"up_cbdatetime", "cb_update", "cb_thisdate", "enddate", "zjyxq", "dz_sjd"};
    std::vector<PacketColumn> cols;
    for (auto n : reals)
        cols.push_back({QString::fromLatin1(n), ColumnKind::Real, 0});
    for (auto n : ints)
        cols.push_back({QString::fromLatin1(n), ColumnKind::Integer, 0});
    for (auto n : texts)
        cols.push_back({QString::fromLatin1(n), ColumnKind::Text, 0});
    for (auto n : dates)
        cols.push_back({QString::fromLatin1(n), ColumnKind::DateTime, 0});
    cols.push_back({QStringLiteral("isls"), ColumnKind::Boolean, 0});
    cols.push_back({QStringLiteral("isdb"), ColumnKind::Boolean, 0});
    cb->CreateDataSet(cols);
    // Append is not followed by Post, so cb stays on a row being inserted, as the engine expects.
    // fw_id and jzlx are preset the way a caller would set them.
    cb->Append();
    cb->FieldByName(QStringLiteral("fw_id")).setAsInteger(7);
    cb->FieldByName(QStringLiteral("jzlx")).setAsString(QStringLiteral("月交租"));
}

class TenancyDataSetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session is reset before the account name and item names are set, so no state from an
        // earlier test leaks in.
        ResetSession();
        SetAccountName(QStringLiteral("东区"));
        SfZj = QStringLiteral("1");
        WaterItemName = QStringLiteral("水费");
        PowerItemName = QStringLiteral("电费");
        // All engine queries go through server.run. pub and temp are handed over as the engine's
        // working datasets, and tests read temp back afterwards.
        SetTenancyQueries({[this](const QString& sql, ClientDataSet* into) { server.run(sql, into); }, &pub, &temp});
        // These prefixes do not overlap, so registration order does not matter here. A test that
        // clears answers must register again every query it needs.
        server.on(QStringLiteral("select a.*,b.expand13"), {tenancyRow()});
        server.on(QStringLiteral("select a.jzlx"), {houseFeesRow()});
        server.on(QStringLiteral("select a.*,b.*"), {tariffRow()});
        server.on(QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=2"),
                  {{{"name", QStringLiteral("张三")}, {"expand4", QStringLiteral("13800000000")},
                    {"expand2", QStringLiteral("110101199001011234")}, {"expand19", QString()}}});
        newBill(&cb);
    }
    void TearDown() override
    {
        // Resets the query hook, which the inline comment says returns it to the data module's.
        SetTenancyQueries({}); // back to the data module's
        ResetSession();
    }

    QString cbText(const char* name) { return cb.FieldByName(QString::fromLatin1(name)).AsString(); }
    double cbNum(const char* name) { return cb.FieldByName(QString::fromLatin1(name)).AsFloat(); }
    QDate cbDate(const char* name) { return cb.FieldByName(QString::fromLatin1(name)).AsDateTime().date(); }

    FakeServer server;
    ClientDataSet pub, temp, cb;
};

// Checks that names are quoted by doubling the apostrophe, that the account name is appended, and
// that id arguments that are not plain numbers, such as an injected clause or an empty string,
// throw SqlNumberError.
TEST_F(TenancyDataSetsTest, QueriesCarryTheAccountAndQuoteTheName)
{
    EXPECT_EQ(PaidBillsSql(QStringLiteral("7"), QStringLiteral("O'Neil")),
              QStringLiteral("select * from cb where isover=1 and istrue=1 and fw_id=7 and lxr='O''Neil' and "
                             "ztname='东区' order by thismonth desc"));
    EXPECT_EQ(TenancyWithHouseSql(QStringLiteral("7")),
              QStringLiteral("select a.*,b.expand13,b.expand14,b.myzj,b.bszj as base_bszj,b.bl2,b.bl3,b.z1,b.z2,b.z3,"
                             "b.z4,b.zd2,b.zd3,b.zjyxq as yxq,b.bm_id as bm from client_into a,baseinfo b where "
                             "a.fw_id=b.id and a.istrue=1 and a.fw_id = 7 and a.ztname='东区' and a.ztname=b.ztname"));
    // Only the last 24 characters are compared, so this checks just the tail of the statement.
    EXPECT_EQ(RentStepsSql(QStringLiteral("7")).right(24), QStringLiteral("from baseinfo where flag=4 and id=7").right(24));
    EXPECT_THROW(FirstStepSql(QStringLiteral("7 or 1=1")), SqlNumberError);
    EXPECT_THROW(TenancyTariffsSql(QString()), SqlNumberError);
}

TEST_F(TenancyDataSetsTest, PreparePeriodAndComputeBillFillTheBillRow)
{
    PreparePeriod(&cb, QStringLiteral("202405"), QStringLiteral("7"), QStringLiteral("张三"), QStringLiteral("月交租"),
                  QStringLiteral("15"));
    // For period 202405 the previous month is 202404. The earlier readings 120 and 3400 and the
    // date 2024-03-15 come from the tenancy row.
    EXPECT_EQ(cbText("upthismonth"), QStringLiteral("202404"));
    EXPECT_EQ(cbNum("upls"), 120);
    EXPECT_EQ(cbNum("upydl"), 3400);
    EXPECT_EQ(cbDate("up_cbdatetime"), d(2024, 3, 15));
    EXPECT_EQ(cbDate("cb_update"), d(2024, 5, 15));
    EXPECT_EQ(cbDate("cb_thisdate"), d(2024, 6, 15));

    // Water rises by 10 (130 − 120) and power by 25 (3425 − 3400).
    cb.FieldByName(QStringLiteral("ls")).setAsFloat(130);
    cb.FieldByName(QStringLiteral("df")).setAsFloat(3425);
    tvtest::ScriptedDialogs dialogs;
    ASSERT_TRUE(ComputeBill(&cb, QStringLiteral("7"), QStringLiteral("202405")));
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(cbNum("fwzj"), 1000);
    EXPECT_EQ(cbNum("dsf"), 50);
    EXPECT_EQ(cbNum("field1"), 0); // the house's fee, not the tenancy's
    EXPECT_EQ(cbNum("field2"), 20);
    EXPECT_EQ(cbText("jfdate1"), QStringLiteral("31"));
    EXPECT_EQ(cbText("hth"), QStringLiteral("1001"));
    EXPECT_EQ(cbText("lxr"), QStringLiteral("张三"));
    EXPECT_EQ(cbNum("lsfy"), 35);
    EXPECT_EQ(cbNum("ydfy"), 45);
    EXPECT_EQ(cbNum("dfprice"), 3);
    // The total is the sum of the house's rent, expand13, expand14, field2, water and power costs:
    // 1000 + 50 + 30 + 20 + 35 + 45 = 1180.
    EXPECT_EQ(cbNum("zj"), 1180);
    EXPECT_EQ(cbNum("ssje"), 1180);
    // The tenancy-with-house row stays in cdsTemp for the callers.
    EXPECT_EQ(temp.FieldByName(QStringLiteral("myzj")).AsFloat(), 1000);
    // The contact details come from the customer query for kh_id 42, restricted to the current
    // account.
    EXPECT_TRUE(server.sql.contains(
        QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=2 and id=42 and ztname='东区'")));
}

TEST_F(TenancyDataSetsTest, RefusedReadingShowsTheMessage)
{
    // A current water reading of 129 is below the previous 130, so ComputeBill refuses, shows
    // exactly one message and leaves the total at 0.
    cb.FieldByName(QStringLiteral("upls")).setAsFloat(130);
    cb.FieldByName(QStringLiteral("ls")).setAsFloat(129);
    tvtest::ScriptedDialogs dialogs;
    EXPECT_FALSE(ComputeBill(&cb, QStringLiteral("7"), QStringLiteral("202405")));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("【水费刻度】本月刻度不能小于上月或初始刻度，请核对！"));
    EXPECT_EQ(dialogs.last().caption, QStringLiteral("提示信息"));
    EXPECT_EQ(cbNum("zj"), 0);
}

TEST_F(TenancyDataSetsTest, ExemptTenancyKeepsTheStoredPrice)
{
    // Answers are cleared so that the only tariff row on offer has isls set to true.
    server.answers.clear();
    Cells exempt = tariffRow();
    for (auto& [name, v] : exempt)
        if (QLatin1String(name) == QLatin1String("isls"))
            v = true;
    server.on(QStringLiteral("select a.*,b.*"), {exempt});
    cb.FieldByName(QStringLiteral("sfprice")).setAsFloat(2.8);
    ASSERT_TRUE(ComputeUtilities(&cb));
    // With isls true, the water price already on the bill is kept and no water cost is charged.
    EXPECT_EQ(cbNum("sfprice"), 2.8);
    EXPECT_EQ(cbNum("lsfy"), 0);
}

TEST_F(TenancyDataSetsTest, IncreasedRentWritesTheSplitOnlyWhenThereIsOne)
{
    server.on(QStringLiteral("select is_dz1"), {{{"is_dz1", true}}});
    server.on(QStringLiteral("select id,code,is_dz1"),
              {{{"id", 7}, {"is_dz1", true}, {"dzrq1", d(2024, 6, 1)}, {"dzzj1", 1100.0}, {"myzj", 1000.0}}});
    // Period 2024-04-16 to 2024-05-15 ends before the 2024-06-01 increase, so the plain rent of
    // 1000 is billed and no split date is written.
    cb.FieldByName(QStringLiteral("cb_update")).setAsDateTime(d(2024, 4, 16).startOfDay());
    cb.FieldByName(QStringLiteral("zjyxq")).setAsDateTime(d(2024, 5, 15).startOfDay());
    EXPECT_EQ(BillRentIncreased(&cb, QStringLiteral("7"), QStringLiteral("202404"), QStringLiteral("月交租")), 1000);
    EXPECT_TRUE(cb.FieldByName(QStringLiteral("dz_sjd")).IsNull());

    cb.FieldByName(QStringLiteral("cb_update")).setAsDateTime(d(2024, 5, 16).startOfDay());
    cb.FieldByName(QStringLiteral("zjyxq")).setAsDateTime(d(2024, 6, 15).startOfDay());
    // Period 2024-05-16 to 2024-06-15 covers the increase: 16 days at 1000 and 15 at 1100.
    // 1000×16/30 + 1100×15/30 = 533.33 + 550 = 1083.33.
    EXPECT_NEAR(BillRentIncreased(&cb, QStringLiteral("7"), QStringLiteral("202405"), QStringLiteral("月交租")), 1083.33,
                0.005);
    EXPECT_EQ(cbDate("dz_sjd"), d(2024, 6, 1));
    EXPECT_EQ(cbNum("dz_day1"), 16);
    EXPECT_EQ(cbNum("dz_day2"), 15);
    EXPECT_EQ(cbNum("dz_newzj"), 1100);
}

TEST_F(TenancyDataSetsTest, FirstPaymentOnTheTenancyRow)
{
    // The house fee values arrive as text here, and an empty expand14 is used to cover a blank
    // value.
    server.on(QStringLiteral("select  * from baseinfo where flag=4"),
              {{{"id", 7}, {"expand13", QStringLiteral("50")}, {"expand14", QString()}, {"field1", QStringLiteral("0")}}});
    ClientDataSet ci;
    fill(&ci, {{{"fw_id", 7},
                {"jzlx", QStringLiteral("月交租")},
                {"startdate", d(2016, 3, 10)},
                {"jfdate", 0},
                {"zjyxq_zx", d(2016, 3, 31)},
                {"sbyj", 500.0},
                {"yjfy", 0.0}, {"rzds", 0.0}, {"rzqt", 0.0}, {"field1", 0.0}, {"field2", 0.0}, {"field3", 0.0},
                {"field4", 0.0}, {"field5", 0.0}, {"field6", 0.0}, {"rzfzts", 0}, {"ysje", 0.0}, {"hj", 0.0}}});
    ci.Edit();
    // Ci must be in edit state before the call, which writes straight into its columns.
    CalcFirstRent(QStringLiteral("月交租"), &ci, 1000);
    // Moving in on 2016-03-10 with paid-to 2016-03-31 gives 22 days. 1000×22/31 ≈ 709.68 rounds to
    // 710 and 50×22/31 ≈ 35.48 rounds to 35. The amount due is 710 + 35 + the 500 deposit = 1245.
    EXPECT_EQ(ci.FieldByName(QStringLiteral("yjfy")).AsFloat(), 710);
    EXPECT_EQ(ci.FieldByName(QStringLiteral("rzds")).AsFloat(), 35);
    EXPECT_EQ(ci.FieldByName(QStringLiteral("rzfzts")).AsInteger(), 22);
    EXPECT_EQ(ci.FieldByName(QStringLiteral("ysje")).AsFloat(), 1245);
    EXPECT_EQ(ci.FieldByName(QStringLiteral("hj")).AsFloat(), 1245);
    EXPECT_TRUE(server.sql.contains(QStringLiteral("select  * from baseinfo where flag=4 and id=7 and ztname='东区'")));
}

TEST_F(TenancyDataSetsTest, HouseFeeThatIsNoAmountChangesNothingOnTheTenancyRow)
{
    server.on(QStringLiteral("select  * from baseinfo where flag=4"),
              {{{"id", 7}, {"expand13", QStringLiteral("50")}, {"expand14", QString()}, {"field1", QStringLiteral("1O")}}});
    ClientDataSet ci;
    // Every output column starts at 7, so any write made before the throw would show up as a
    // changed value.
    fill(&ci, {{{"fw_id", 7},
                {"jzlx", QStringLiteral("月交租")},
                {"startdate", d(2016, 3, 10)},
                {"jfdate", 0},
                {"zjyxq_zx", d(2016, 3, 31)},
                {"sbyj", 500.0},
                {"yjfy", 7.0}, {"rzds", 7.0}, {"rzqt", 7.0}, {"field1", 7.0}, {"field2", 7.0}, {"field3", 7.0},
                {"field4", 7.0}, {"field5", 7.0}, {"field6", 7.0}, {"rzfzts", 7}, {"ysje", 7.0}, {"hj", 7.0}}});
    ci.Edit();
    EXPECT_THROW(CalcFirstRent(QStringLiteral("月交租"), &ci, 1000), std::invalid_argument);
    // Refused before the first column is written: no half-computed payment.
    for (const char* name : {"yjfy", "rzds", "rzqt", "field1", "field2", "field3", "field4", "field5", "field6",
                             "rzfzts", "ysje", "hj"})
        EXPECT_EQ(ci.FieldByName(QString::fromLatin1(name)).AsFloat(), 7) << name;
}

} // namespace

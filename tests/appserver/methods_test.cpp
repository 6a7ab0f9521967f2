// Remote methods and applying, in process (SQLite text, no translation).
#include "appserver/Methods.h"
#include "appserver/Query.h"
#include "appserver/Store.h"
#include "platform/remote/DataPacket.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace tv::appserver;
using tv::remote::ColumnKind;
using tv::remote::DataPacket;
using tv::remote::Value;

namespace {

// The phone number of the account that SetUp creates; kClause filters on the same number as
// ztname, so the two literals must change together.
const QString kPhone = QStringLiteral("13800000000");
const QString kClause = QStringLiteral(" and ztname='13800000000'");

// Each test gets a fresh temp directory and an initialised store, with two Db handles on the same
// path: one for the Data module and one for the Account module, both using Syntax::Plain so the
// SQL is SQLite text. The account is created in SetUp, so its rows and logins exist before any
// test calls a method through callMethod.
struct MethodsTest : ::testing::Test {
    tvtest::TempDir dir;
    std::string path = dir.path().toStdString();
    std::unique_ptr<Db> data;
    std::unique_ptr<Db> account;

    // Order matters: the store is initialised before either Db opens it, and the account is
    // created through the account handle before any Fuses or FOnConnADO_fw check runs.
    void SetUp() override
    {
        Store::initialise(path);
        data = std::make_unique<Db>(path, Module::Data, Syntax::Plain);
        account = std::make_unique<Db>(path, Module::Account, Syntax::Plain);
        Store::createAccount(*account, kPhone.toStdString(), "pw");
    }
    // Keeps only the method's result and drops any out-parameters; tests that need a packet from
    // out go through open or call callMethod directly.
    Value call(Db& db, const char* method, Value::List args) { return callMethod(db, QString::fromUtf8(method), args).result; }
    // Runs FOnOpenData with the SQL and a null second argument. The call's own result must be
    // null, and the packet comes back in out under the key "1".
    std::shared_ptr<const DataPacket> open(const std::string& sql)
    {
        const CallResult r = callMethod(*data, QStringLiteral("FOnOpenData"), {Value(QString::fromStdString(sql)), Value()});
        EXPECT_TRUE(r.result.isNull());
        return r.out[QStringLiteral("1")].asPacket();
    }
    // The result is discarded; a failing statement reaches the test as the exception callMethod
    // throws (ServerError in the tests below).
    void exec(const std::string& sql) { callMethod(*data, QStringLiteral("FOnExecData"), {Value(QString::fromStdString(sql))}); }
    // Reads the cell at row 0, column 0 as text, for single-value queries such as count(*).
    QString one(const std::string& sql) { return open(sql)->text(0, 0); }
};

// A packet's column kinds come from the values, including computed, window and concatenated
// columns; NULL cells are flagged rather than turned into empty text.
TEST_F(MethodsTest, QueryPacketsCarryTheColumnsKindsAndNulls)
{
    // One row giving each kind a value: null name, real 35.5 in mj, 1 in the flag column expand10,
    // a canonical date text in expand9 and the blob x'00ff' in tp2.
    exec("insert into baseinfo(id,flag,code,name,mj,expand10,expand9,tp2,ztname) "
         "values(7,4,'A#101',null,35.5,1,'2016-03-05 00:00:00.000',x'00ff','13800000000')");
    // The two-dot database-qualified table name is accepted in SQLite mode as well.
    auto p = open("select id, code, name, mj, expand10, expand9, tp2, mj*2 as m2, count(*) over () as n, "
                  "'x' || code as s from fw_data_xzl_my..baseinfo");
    ASSERT_EQ(p->rowCount(), 1);
    // The expected kinds in select order: mj*2 stays Real, count(*) over () is Integer and the ||
    // concatenation is Text.
    const std::vector<std::pair<QString, ColumnKind>> want = {
        {"id", ColumnKind::Integer}, {"code", ColumnKind::Text},     {"name", ColumnKind::Text},
        {"mj", ColumnKind::Real},    {"expand10", ColumnKind::Boolean}, {"expand9", ColumnKind::DateTime},
        {"tp2", ColumnKind::Bytes},  {"m2", ColumnKind::Real},       {"n", ColumnKind::Integer},
        {"s", ColumnKind::Text}};
    ASSERT_EQ(p->columnCount(), int(want.size()));
    // Name and kind are checked column by column; the streamed c names the failing index.
    for (int c = 0; c < p->columnCount(); ++c) {
        EXPECT_EQ(p->column(c).name, want[size_t(c)].first);
        EXPECT_EQ(p->column(c).kind, want[size_t(c)].second) << c;
    }
    EXPECT_EQ(p->integer(0, 0), 7);
    EXPECT_TRUE(p->isNull(0, 2));
    EXPECT_DOUBLE_EQ(p->real(0, 3), 35.5);
    EXPECT_TRUE(p->boolean(0, 4));
    EXPECT_EQ(p->text(0, 5), "2016-03-05 00:00:00.000");
    // The explicit length 2 keeps the leading zero byte, which would otherwise end the C string.
    EXPECT_EQ(p->bytes(0, 6), QByteArray("\x00\xff", 2));
    EXPECT_EQ(p->text(0, 9), "xA#101");

    // No rows: the columns still come. Duplicate names all come, in order.
    p = open("select a.id, b.id, a.code from baseinfo a, baseinfo b where a.id = 0");
    EXPECT_EQ(p->rowCount(), 0);
    ASSERT_EQ(p->columnCount(), 3);
    EXPECT_EQ(p->column(1).name, "id");
    // With no rows the kind is still Integer, so it cannot come from cell values alone.
    EXPECT_EQ(p->column(0).kind, ColumnKind::Integer);
}

// Declared kinds are kept only while every value fits them. One misfit in a column sends the whole
// column as Text with each value's stored spelling.
TEST_F(MethodsTest, AValueThatDoesNotFitItsColumnTravelsAsText)
{
    // '' written into an integer column, as the client's tidy-up does.
    exec("insert into baseinfo(id,flag,main_tree,expand9,ztname) values(1,222,5,'2016-3-5','a')");
    // Row 2 stores '' in the integer column main_tree and a non-date text in expand9.
    exec("insert into baseinfo(id,flag,main_tree,expand9,ztname) values(2,222,'','not a date','a')");
    exec("insert into baseinfo(id,flag,main_tree,ztname) values(3,222,2.5,'a')");
    auto p = open("select main_tree, expand9 from baseinfo order by id");
    ASSERT_EQ(p->rowCount(), 3);
    // Row 2's '' makes main_tree Text, so row 0's 5 is sent as "5". expand9 is Text too, and
    // "2016-3-5" arrives unchanged, not canonical.
    EXPECT_EQ(p->column(0).kind, ColumnKind::Text);
    EXPECT_EQ(p->text(0, 0), "5");
    EXPECT_EQ(p->text(1, 0), "");
    EXPECT_EQ(p->column(1).kind, ColumnKind::Text);
    EXPECT_EQ(p->text(0, 1), "2016-3-5");
    // An integer expression that turns real widens to real, not to text.
    p = open("select case id when 3 then 2.5 else id end as v from baseinfo order by id");
    EXPECT_EQ(p->column(0).kind, ColumnKind::Real);
    EXPECT_DOUBLE_EQ(p->real(2, 0), 2.5);
    // A date spelt another way is sent canonical.
    exec("update baseinfo set expand9='2016-03-05' where id=2");
    p = open("select expand9 from baseinfo where id=2");
    EXPECT_EQ(p->column(0).kind, ColumnKind::DateTime);
    EXPECT_EQ(p->text(0, 0), "2016-03-05 00:00:00.000");
}

// Several ';'-separated statements in one FOnExecData text form one unit: all are kept or none.
TEST_F(MethodsTest, StatementsOfOneTextStandOrFallTogether)
{
    exec("insert into log1(gn,dz,ztname) values('房屋信息','新增','a'); insert into log1(gn,dz,ztname) values('x','y','a')");
    EXPECT_EQ(one("select count(*) from log1"), "2");
    // The second statement names an unknown table, so the call throws and the first insert is
    // rolled back; the count stays 2.
    EXPECT_THROW(exec("insert into log1(gn) values('z'); insert into nosuch values(1)"), ServerError);
    EXPECT_EQ(one("select count(*) from log1"), "2");
    // A result above the largest frame is an error, not a crash.
    EXPECT_THROW(open("select zeroblob(70000000) as big"), std::exception);
    // The error text has to name the unknown column, so the client can see what failed.
    try {
        exec("select nosuchcolumn from log1");
        FAIL();
    } catch (const ServerError& e) {
        EXPECT_NE(std::string(e.what()).find("nosuchcolumn"), std::string::npos);
    }
}

// FGetPyFields lists the account's names and FGetPyFields_fh its house codes as comma-separated
// text. The only filter is a clause, which is parsed rather than pasted into SQL.
TEST_F(MethodsTest, QuickSearchListsAreTheAccountsNamesAndHouseNumbers)
{
    // Cases: a repeated name (ids 1 and 4), another account (5), flag 678 (3), flag 9 'system' (7)
    // and a name with a comma and a quote (6).
    exec("insert into baseinfo(id,flag,name,ztname) values(1,2,'张三','13800000000'),(2,2,'李 四','13800000000'),"
         "(3,678,'王五','13800000000'),(4,2,'张三','13800000000'),(5,2,'外人','13900000000'),(6,2,'a,\"b','13800000000'),"
         "(7,9,'system','13800000000')");
    exec("insert into baseinfo(id,flag,code,bm_id,ztname) values(10,4,'B#2',2,'13800000000'),(11,4,'A#1',1,'13800000000'),"
         "(12,4,'C#9',1,'13900000000')");
    // 张三 appears once. "李 四" is quoted for its space and a,"b is quoted with the inner quote
    // doubled. 王五 with flag 678 is included, while the other account's name and 'system' are left
    // out.
    EXPECT_EQ(call(*data, "FGetPyFields", {kClause}).toText(), QStringLiteral("张三,\"李 四\",\"a,\"\"b\",王五"));
    // Only this account's flag-4 codes are listed, which excludes C#9.
    EXPECT_EQ(call(*data, "FGetPyFields_fh", {kClause}).toText(), QStringLiteral("A#1,B#2"));
    // The head office (empty clause) sees every account.
    EXPECT_EQ(call(*data, "FGetPyFields_fh", {QString()}).toText(), QStringLiteral("A#1,C#9,B#2"));
    // An account with no rows gives empty text, not an error.
    EXPECT_EQ(call(*data, "FGetPyFields", {QStringLiteral(" and ztname='nobody'")}).toText(), QString());
    // The clause is read, never spliced into SQL.
    for (const char* bad : {" and ztname='x' or 1=1", " or ztname='x'", "; delete from baseinfo", " and ztname='x"})
        EXPECT_THROW(call(*data, "FGetPyFields", {QString::fromUtf8(bad)}), ServerError) << bad;
    // 7 names plus 3 houses make 10, so the injected delete never ran.
    EXPECT_EQ(one("select count(*) from baseinfo"), "10");
}

// FBj_new answers three '|'-separated fields. Fields 1 and 2 are checked against counts that the
// test writes itself in SQLite.
TEST_F(MethodsTest, DashboardCountsMatchTheContractAndVacantLists)
{
    const std::string acc = "'13800000000'";
    // Rows 1–5 are this account's flag-4 houses. Row 6 belongs to another account, row 7 reuses
    // code A#3 with flag 16, and row 8 reuses A#1 under another account.
    exec("insert into baseinfo(id,flag,code,expand10,ztname) values"
         "(1,4,'A#1',1," + acc + "),(2,4,'A#2',1," + acc + "),(3,4,'A#3',0," + acc + "),(4,4,'A#4',0," + acc + "),"
         "(5,4,'A#5',1," + acc + "),(6,4,'X#1',0,'other'),(7,16,'A#3',0," + acc + "),"
         "(8,4,'A#1',1,'other')"); // room codes repeat across accounts
    // Contracts: ends today+20 (due), today+21 (not), long ago (due), no end (not), not current (not), other account.
    exec("insert into client_into(id,fw_code,enddate,istrue,ztname) values"
         "(1,'A#1','2016-04-10 00:00:00.000',1," + acc + "),(2,'A#2','2016-04-11 00:00:00.000',1," + acc + "),"
         "(3,'A#5','2015-01-01 00:00:00.000',1," + acc + "),(4,'A#5',null,1," + acc + "),"
         "(5,'A#1','2016-03-22 00:00:00.000',0," + acc + "),(6,'X#1','2016-03-22 00:00:00.000',1,'other')");
    // Index 2 is the day window, which matches the 20 in the due query below and is made
    // non-numeric at 730. The reference date is passed as a quoted SQL literal.
    const Value::List args = {kClause, QStringLiteral("'2016-03-21'"), QStringLiteral("20"), QStringLiteral("-5"),
                              QStringLiteral("31"), QStringLiteral("0"), kPhone, QStringLiteral("201603")};
    const QStringList f = call(*data, "FBj_new", args).toText().split(QLatin1Char('|'));
    ASSERT_EQ(f.size(), 3);
    // The lists themselves, as the home page runs them (here in SQLite text).
    const QString due = one("select count(*) from client_into a, baseinfo b where a.fw_code=b.code and a.ztname=b.ztname and b.flag=4 and "
                            "a.istrue=1 and julianday(date(a.enddate)) - julianday('2016-03-21') <= 20 and a.ztname=" + acc);
    // Vacant means flag 4 and expand10=0: rows 3 and 4. Row 6 belongs to another account and row 7
    // has flag 16.
    const QString vacant = one("select count(*) from baseinfo where flag=4 and expand10=0 and ztname=" + acc);
    EXPECT_EQ(f[1], due);
    EXPECT_EQ(f[2], vacant);
    EXPECT_EQ(f[1], "2");
    EXPECT_EQ(f[2], "2");
    // Head office: every account.
    Value::List all = args;
    // With an empty clause, contract 6 (X#1, due the next day) also counts, giving 3 due, and row
    // 6 makes 3 vacant.
    all[0] = QString();
    EXPECT_EQ(call(*data, "FBj_new", all).toText(), QStringLiteral("0|3|3"));
    // A non-numeric day count is refused with ServerError.
    all[2] = QStringLiteral("abc");
    EXPECT_THROW(call(*data, "FBj_new", all), ServerError);
}

TEST_F(MethodsTest, LoginMethodsOfTheAccountServer)
{
    // Password matching is case-sensitive. A failure is empty text and a success is "1".
    EXPECT_EQ(call(*account, "Fuses", {kPhone, QStringLiteral("pw")}).toText(), QStringLiteral("1"));
    EXPECT_EQ(call(*account, "Fuses", {kPhone, QStringLiteral("PW")}).toText(), QString());
    EXPECT_EQ(call(*account, "Fuses", {QStringLiteral("13800000001"), QStringLiteral("pw")}).toText(), QString());
    EXPECT_EQ(call(*account, "FOnSj", {QString()}).toText(), QStringLiteral("V2016.03"));
    // Fmemo stays empty until Store::setNotice stores a notice for this phone.
    EXPECT_EQ(call(*account, "Fmemo", {kPhone, QString()}).toText(), QString());
    Store::setNotice(*account, kPhone.toStdString(), "通知");
    EXPECT_EQ(call(*account, "Fmemo", {kPhone, QString()}).toText(), QStringLiteral("通知"));

    // Answers "1" only for the data database name together with an existing account phone;
    // otherwise it answers "0".
    EXPECT_EQ(call(*data, "FOnConnADO_fw", {QStringLiteral("fw_data_xzl_my"), kPhone}).toText(), QStringLiteral("1"));
    EXPECT_EQ(call(*data, "FOnConnADO_fw", {QStringLiteral("fw_data_xzl_my"), QStringLiteral("139")}).toText(),
              QStringLiteral("0"));
    EXPECT_EQ(call(*data, "FOnConnADO_fw", {QStringLiteral("other_db"), kPhone}).toText(), QStringLiteral("0"));
    // On a fresh store, two calls for the same table give 1 and then 2, so each call moves the id
    // on.
    EXPECT_EQ(call(*data, "FGetMaxid", {QStringLiteral("baseinfo")}).toText(), QStringLiteral("1"));
    EXPECT_EQ(call(*data, "FGetMaxid", {QStringLiteral("baseinfo")}).toText(), QStringLiteral("2"));

    // Each module answers its own methods only.
    struct Case {
        Db* db;
        const char* method;
    };
    // Data methods are called on the account module, account methods on the data module, plus an
    // unknown name. Each must give the same refusal text.
    for (const Case& c : {Case{account.get(), "FOnOpenData"}, Case{account.get(), "FGetMaxid"},
                          Case{data.get(), "Fuses"}, Case{data.get(), "FOnSQl"},
                          Case{account.get(), "FGetMx1"}, Case{data.get(), "FNoSuch"}}) {
        try {
            call(*c.db, c.method, {QStringLiteral("x"), QStringLiteral("y")});
            ADD_FAILURE() << c.method;
        } catch (const ServerError& e) {
            EXPECT_EQ(std::string(e.what()), "Method " + std::string(c.method) + " is not supported");
        }
    }
    // The shared blacklist: statements and queries on the account server.
    callMethod(*account, QStringLiteral("FOnExecData"),
               {QStringLiteral("insert into up_data..hmd(name,sfzh,flag) values('张三','110101199001011234',2)")});
    // FOnSQl on the account module reads the row back, and the packet arrives in out under "1".
    const auto r = callMethod(*account, QStringLiteral("FOnSQl"), {QStringLiteral("select id, name from up_data..hmd"), Value()});
    const auto p = r.out[QStringLiteral("1")].asPacket();
    ASSERT_EQ(p->rowCount(), 1);
    // The insert named no id, yet the row holds 1.
    EXPECT_EQ(p->integer(0, 0), 1);   // the server gives the id
}

// Builds one change record: the kind, then "original" (the values the client read, used to find
// and check the row) and "values" (the new ones). Empty maps are left out instead of being sent
// empty.
Value change(const char* kind, Value::Map original, Value::Map values)
{
    Value c = Value::map({{QStringLiteral("change"), Value(kind)}});
    if (!original.empty())
        c.set(QStringLiteral("original"), Value(std::move(original)));
    if (!values.empty())
        c.set(QStringLiteral("values"), Value(std::move(values)));
    return c;
}

TEST_F(MethodsTest, ApplyingWritesTableColumnsAndRefusesStaleRows)
{
    // Three rows with rents of 1200, 900 and 800.
    exec("insert into baseinfo(id,flag,code,myzj,expand10,ztname) values(1,4,'A#101',1200,0,'a'),(2,4,'A#102',900,0,'a'),"
         "(3,4,'A#103',800,0,'a')");
    const Value::List changes = {
        // 0: insert; `yxq` comes from a join and is ignored; flags and dates as the dataset sends them.
        change("insert", {}, {{"id", Value(qint64(10))}, {"flag", Value(4)}, {"code", Value("A#201")},
                              {"expand10", Value("True")}, {"zjyxq", Value("2016-3-5")}, {"yxq", Value("x")},
                              {"ztname", Value("a")}}),
        // 1: update of a row nobody touched.
        change("update", {{"id", Value(qint64(1))}, {"myzj", Value(1200.0)}, {"code", Value("A#101")}},
               {{"myzj", Value(1300.0)}, {"bm", Value(5)}}),
        // 2: someone else changed the rent since it was read.
        change("update", {{"id", Value(qint64(2))}, {"myzj", Value(850.0)}}, {{"myzj", Value(950.0)}}),
        // 3: the row went.
        change("delete", {{"id", Value(qint64(99))}, {"code", Value("A#999")}}, {}),
        // 4: delete of an unchanged row; NULL matches NULL.
        change("delete", {{"id", Value(qint64(3))}, {"name", Value()}, {"expand10", Value(false)}}, {}),
        // 5: a duplicate id.
        change("insert", {}, {{"id", Value(qint64(1))}, {"flag", Value(4)}}),
    };
    // One call applies the changes that succeed and reports the others. Changes 0, 1 and 4 apply,
    // and the errors come in index order: 2, 3, 5.
    const Value r = applyChanges(*data, QStringLiteral("dsFw"), Value(changes));
    EXPECT_EQ(r[QStringLiteral("applied")].toInt(), 3);
    const auto& errors = r[QStringLiteral("errors")].asList();
    ASSERT_EQ(errors.size(), 3u);
    // Change 2 read a rent of 850, but row 2 holds 900, so its original no longer matches.
    EXPECT_EQ(errors[0][QStringLiteral("index")].toInt(), 2);
    EXPECT_EQ(errors[0][QStringLiteral("reason")].toText(), QStringLiteral("Record changed by another user"));
    // No row has id 99.
    EXPECT_EQ(errors[1][QStringLiteral("index")].toInt(), 3);
    EXPECT_EQ(errors[1][QStringLiteral("reason")].toText(), QStringLiteral("Record not found"));
    // Only the index is checked for the duplicate id, not its reason.
    EXPECT_EQ(errors[2][QStringLiteral("index")].toInt(), 5);

    // "True" is stored as 1 and "2016-3-5" in canonical form. istrue was not sent, yet it reads 1.
    EXPECT_EQ(one("select expand10 || '|' || zjyxq || '|' || istrue from baseinfo where id=10"),
              "1|2016-03-05 00:00:00.000|1");
    // Row 1 now has 1300. Row 2 keeps 900 because its change was refused, row 3 is gone, and row
    // 10's rent reads 0.0 although none was sent.
    EXPECT_EQ(one("select group_concat(id || ':' || myzj, ',') from (select * from baseinfo order by id)"),
              "1:1300.0,2:900.0,10:0.0");

    // The parameter row is keyed by the account name.
    exec("insert into cs(comp,ztname,mq) values('c','a',20)");
    // The original has no id, so the cs row is matched on ztname 'a' and mq 20. The result "301"
    // is mq 30 followed by iscb true as 1.
    const Value rc = applyChanges(*data, QStringLiteral("dsCs"),
                                  Value(Value::List{change("update", {{"ztname", Value("a")}, {"mq", Value(20)}},
                                                           {{"mq", Value(30)}, {"iscb", Value(true)}})}));
    EXPECT_EQ(rc[QStringLiteral("applied")].toInt(), 1);
    EXPECT_EQ(one("select mq || iscb from cs"), "301");

    // An unknown provider refuses the whole call instead of reporting per change.
    EXPECT_THROW(applyChanges(*data, QStringLiteral("dsNoSuch"), Value(Value::List{})), ServerError);
    // The shared blacklist's provider lives on the account server only.
    EXPECT_THROW(applyChanges(*data, QStringLiteral("dsHmd"), Value(Value::List{})), ServerError);
    // The same provider works on the account module, and a flag sent as the text "2" is accepted.
    const Value rh = applyChanges(*account, QStringLiteral("dsHmd"),
                                  Value(Value::List{change("insert", {}, {{"name", Value("x")}, {"flag", Value("2")}})}));
    EXPECT_EQ(rh[QStringLiteral("applied")].toInt(), 1);
}

TEST_F(MethodsTest, ScratchDatasetsApplyToTheTableTheirRowsCameFrom)
{
    // A bill and a house share id 5 and code A#1, so id alone cannot tell which table a change is
    // for.
    exec("insert into cb(id,fw_code,isqdtf,otherfy_dq,ztname) values(5,'A#1',1,0,'a')");
    exec("insert into baseinfo(id,flag,code,zjyxq,is_sc,www_date,expand24,ztname) values(5,4,'A#1',null,0,null,0,'a')");
    // Bills read with computed columns (the SMS form), then houses (the tidy-up form).
    const Value bill = change("update", {{"id", Value(qint64(5))}, {"fw_code", Value("A#1")}, {"isqdtf", Value(true)},
                                         {"thismonth", Value()}, {"otherfy_dq", Value(0)}, {"kdr", Value("system")},
                                         {"kdrq", Value("2016-03-21 10:00:00")}},
                              {{"otherfy_dq", Value(1)}, {"kdr", Value("x")}});
    // The house's original names baseinfo columns (code, zjyxq, is_sc, www_date).
    const Value house = change("update", {{"id", Value(qint64(5))}, {"code", Value("A#1")}, {"zjyxq", Value()},
                                          {"is_sc", Value(false)}, {"www_date", Value()}},
                               {{"is_sc", Value(true)}});
    // Too few columns to tell bills from houses or tenancies.
    const Value unclear = change("update", {{"id", Value(qint64(5))}, {"zjyxq", Value()}}, {{"zjyxq", Value("2016-04-01")}});
    // For both scratch providers the bill and the house apply, and the unclear change is refused
    // at index 2.
    for (const char* provider : {"dsTemp", "dsSq_gg"}) {
        const Value r = applyChanges(*data, QString::fromUtf8(provider), Value(Value::List{bill, house, unclear}));
        EXPECT_EQ(r[QStringLiteral("applied")].toInt(), 2) << provider << r.debugText().toStdString();
        ASSERT_EQ(r[QStringLiteral("errors")].size(), 1) << provider;
        EXPECT_EQ(r[QStringLiteral("errors")].at(0)[QStringLiteral("index")].toInt(), 2);
        // Resets the written values so the next provider's originals match again instead of being
        // refused as stale.
        exec("update cb set otherfy_dq=0; update baseinfo set is_sc=0");
    }
    const Value r = applyChanges(*data, QStringLiteral("dsTemp"), Value(Value::List{bill, house}));
    EXPECT_EQ(r[QStringLiteral("applied")].toInt(), 2);
    EXPECT_EQ(one("select otherfy_dq from cb where id=5"), "1");
    // Only is_sc changed; expand24 keeps its 0.
    EXPECT_EQ(one("select is_sc || '/' || expand24 from baseinfo where id=5"), "1/0");
}

// Each data-module provider maps to its table in kDataDb. dsHmd exists only on the account module,
// and dsPublic and account-side dsFw have no table.
TEST(ProviderTable, EveryProviderOfTheClientMapsToItsTable)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"dsFw", "baseinfo"}, {"dsClient", "baseinfo"}, {"dsOpr", "baseinfo"}, {"dsAq", "baseinfo"},
        {"dsYz_fk", "baseinfo"}, {"dsGdzc", "baseinfo"}, {"dsYhhz", "baseinfo"}, {"dszh_type", "baseinfo"},
        {"dsClient_into", "client_into"}, {"dsCb", "cb"}, {"dsTf", "tf"}, {"dsBfy", "bfy"},
        {"dsBfy_yz", "bfy_yz"}, {"dsHmd_my", "hmd"}, {"dsCs", "cs"}};
    for (const auto& [p, t] : cases) {
        const TableDef* d = providerTable(Module::Data, QString::fromUtf8(p));
        ASSERT_NE(d, nullptr) << p;
        EXPECT_EQ(d->name, t) << p;
        EXPECT_EQ(d->database, kDataDb);
    }
    EXPECT_EQ(providerTable(Module::Data, QStringLiteral("dsPublic")), nullptr);
    const TableDef* hmd = providerTable(Module::Account, QStringLiteral("dsHmd"));
    ASSERT_NE(hmd, nullptr);
    EXPECT_EQ(hmd->database, kAccountDb);
    EXPECT_EQ(providerTable(Module::Account, QStringLiteral("dsFw")), nullptr);
}

} // namespace

namespace {

// Builds an "exec" step for applyUnit with its SQL and refusal text. "rows" is the expected count
// of affected rows, and it is omitted when null.
Value execStep(const char* sql, Value rows = Value(), const char* refusal = "")
{
    Value s = Value::map({{"kind", "exec"}, {"sql", sql}, {"refusal", refusal}});
    if (!rows.isNull())
        s.set(QStringLiteral("rows"), rows);
    return s;
}

// applyUnit runs its steps as one transaction. Any refusal rolls back every earlier step and
// reports which step failed.
TEST_F(MethodsTest, UnitOfWorkNamesTheRefusedStepAndKeepsNothing)
{
    exec("insert into baseinfo(id,flag,code,ztname) values(1,4,'A#101','13800000000')");
    // Step 0 in most cases: inserts bill 5 through dsTemp. Each case's assertions show it is
    // undone.
    const Value insertBill = Value::map(
        {{"kind", "apply"},
         {"provider", "dsTemp"},
         {"changes", Value::list({Value::map({{"change", "insert"},
                                              {"values", Value::map({{"id", 5}, {"fw_code", "A#101"}, {"ztname", kPhone},
                                                                      {"thismonth", "201603"}, {"cb_year", "2016"}})}})})}});
    // Deletes id 99, which does not exist, so the step is refused with "Record not found".
    const Value deleteGone = Value::map(
        {{"kind", "apply"},
         {"provider", "dsFw"},
         {"changes", Value::list({Value::map({{"change", "delete"}, {"original", Value::map({{"id", 99}})}})})}});
    struct Case {
        const char* what;
        Value steps;
        // The exact text that the caught exception must carry.
        int refusedStep;   // -1: a failure without a step
        QString text;
    };
    // "row count": row 1 was inserted without expand10=1, so the update changes 0 rows instead of
    // 1, and its refusal text is reported for step 1. "condition": no row has id 2. Statements
    // that write used as a condition, and unknown kinds, fail without a step index.
    const Case cases[] = {
        {"row count", Value::list({insertBill, execStep("update baseinfo set expand10=1 where id=1 and expand10=1", 1, "已出租")}),
         1, "已出租"},
        {"row gone", Value::list({insertBill, deleteGone}), 1, "Record not found"},
        {"condition", Value::list({insertBill, Value::map({{"kind", "require"}, {"sql", "select 1 from baseinfo where id=2"},
                                                           {"refusal", "客户已不存在！"}})}),
         1, "客户已不存在！"},
        {"condition that writes", Value::list({insertBill, Value::map({{"kind", "require"}, {"sql", "delete from baseinfo"}})}),
         -1, "A condition must be a query"},
        {"unknown step", Value::list({insertBill, Value::map({{"kind", "drop"}})}), -1, "Unknown step 'drop'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            applyUnit(*data, c.steps);
            ADD_FAILURE() << "not refused";
        } catch (const UnitRefused& e) {
            EXPECT_EQ(e.step(), c.refusedStep);
            EXPECT_EQ(QString::fromUtf8(e.what()), c.text);
        } catch (const ServerError& e) {
            EXPECT_EQ(c.refusedStep, -1);
            EXPECT_EQ(QString::fromUtf8(e.what()), c.text);
        }
        // After every case the bill count is 0 and the single house remains: step 0's insert was
        // rolled back.
        EXPECT_EQ(one("select count(*) from cb"), QStringLiteral("0"));
        EXPECT_EQ(one("select count(*) from baseinfo"), QStringLiteral("1"));
    }
    // Without the expand10 condition the update changes one row, so the two-step unit returns 2
    // and the bill is kept.
    EXPECT_EQ(applyUnit(*data, Value::list({insertBill, execStep("update baseinfo set expand10=1 where id=1", 1)})), 2);
    EXPECT_EQ(one("select count(*) from cb where fw_code='A#101'"), QStringLiteral("1"));
}

} // namespace

// The store refuses a row that refers to a row of another account, on every
// road a write takes: client SQL, a dataset's changes, a unit of work.
#include "appserver/Methods.h"
#include "appserver/Query.h"
#include "appserver/Store.h"
#include "platform/remote/AccountReferences.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace tv::appserver;
using tv::remote::AccountReference;
using tv::remote::Value;

namespace {

// The account saving, the other one, and rows of no account (a shared list's).
const char* const kMine = "A";
const char* const kOther = "B";

struct AccountRule : ::testing::Test {
    tvtest::TempDir dir;
    std::string path = dir.path().toStdString();
    std::unique_ptr<Db> db;

    void SetUp() override
    {
        Store::initialise(path);
        db = std::make_unique<Db>(path, Module::Data);   // the client's dialect
    }
    std::string one(const std::string& sqliteSql)
    {
        Stmt s(db->handle(), sqliteSql);
        return s.step() ? s.text(0) : std::string("<none>");
    }

    // One target row of the reference in each account and one of no account:
    // what the referring column holds to refer to it, by whose row.
    struct Targets {
        std::string mine, other, shared;
    };
    Targets targets(const AccountReference& r, int base)
    {
        const std::string table = r.target;
        const std::string flag = r.targetKinds.empty() ? std::string() : std::to_string(r.targetKinds.front());
        const bool byText = std::string(r.targetColumn) != "id";
        Targets t;
        int n = 0;
        for (auto [account, value] : {std::pair<std::string, std::string*>{kMine, &t.mine},
                                      {kOther, &t.other}, {"", &t.shared}}) {
            const int id = base + n++;
            *value = byText ? "X" + std::to_string(id) : std::to_string(id);
            std::string cols = "id,ztname", vals = std::to_string(id) + ",'" + account + "'";
            if (!flag.empty())
                cols += ",flag", vals += "," + flag;
            if (byText)
                cols += std::string(",") + r.targetColumn, vals += ",'" + *value + "'";
            execStatements(*db, "insert into fw_data_xzl_my.." + table + "(" + cols + ") values(" + vals + ")");
        }
        return t;
    }
    // The column's value as SQL text: quoted for a text column.
    static std::string literal(const AccountReference& r, const std::string& v)
    {
        const TableDef* t = findTable(kDataDb, r.table);
        const bool text = t && t->column(r.column)->kind == ColKind::Text;
        return text || v.empty() ? "'" + v + "'" : v;
    }
    // A row's key: its id, or for a work table without one (the batch
    // readings' rows) its month column, which the test fills with the number.
    static std::string keyOf(const AccountReference& r)
    {
        const TableDef* t = findTable(kDataDb, r.table);
        return t && t->hasId ? "id" : "ts";
    }
    std::string insertSql(const AccountReference& r, const std::string& value, int id)
    {
        std::string cols = keyOf(r) + ",ztname," + std::string(r.column),
                    vals = "'" + std::to_string(id) + "','" + kMine + "'," + literal(r, value);
        if (!r.kinds.empty())
            cols += ",flag", vals += "," + std::to_string(r.kinds.front());
        return "insert into fw_data_xzl_my.." + std::string(r.table) + "(" + cols + ") values(" + vals + ")";
    }
    std::string stored(const AccountReference& r, int id)
    {
        return one("SELECT count(*) FROM " + std::string(r.table) + " WHERE " + keyOf(r) + "='" + std::to_string(id) + "'");
    }
};

// What a save's refusal says, "" when it was stored.
std::string refusal(const std::function<void()>& save)
{
    try {
        save();
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::string label(const AccountReference& r)
{
    std::string s = std::string(r.table) + "." + r.column;
    for (int k : r.kinds)
        s += " " + std::to_string(k);
    return s;
}

TEST_F(AccountRule, EveryReferenceToAnotherAccountsRowIsRefusedWithItsField)
{
    int base = 1000;
    for (const AccountReference& r : tv::remote::AccountReferences()) {
        SCOPED_TRACE(label(r));
        const Targets t = targets(r, base);
        const std::string message = tv::remote::AccountReferenceRefusal(QString::fromUtf8(r.field)).toStdString();
        ASSERT_TRUE(findTable(kDataDb, r.table));
        auto insertRow = [&](const std::string& value, int id) { execStatements(*db, insertSql(r, value, id)); };
        // Refused: another account's row, nothing stored.
        EXPECT_EQ(refusal([&] { insertRow(t.other, base + 10); }), message);
        EXPECT_EQ(stored(r, base + 10), "0");
        // Stored: the account's own row, none (0, empty), a shared list's row.
        const struct {
            const char* what;
            std::string value;
        } accepted[] = {{"own", t.mine}, {"zero", "0"}, {"empty", ""}, {"shared", t.shared}};
        int id = base + 11;
        for (const auto& a : accepted) {
            if (a.value == "0" && std::string(r.targetColumn) != "id")
                continue;
            EXPECT_EQ(refusal([&] { insertRow(a.value, id); }), "") << a.what;
            EXPECT_EQ(stored(r, id), "1") << a.what;
            ++id;
        }
        // An update that makes a stored row refer across is refused too, in a
        // unit of work (the whole unit goes) and alone.
        const std::string key = keyOf(r);
        const std::string update = "update fw_data_xzl_my.." + std::string(r.table) + " set " + r.column + "="
                                   + literal(r, t.other) + " where " + key + "='" + std::to_string(base + 11) + "'";
        EXPECT_EQ(refusal([&] { execStatements(*db, update); }), message);
        EXPECT_EQ(refusal([&] {
                      applyUnit(*db, Value::list({Value::map({{QStringLiteral("kind"), Value("exec")},
                                                              {QStringLiteral("sql"), Value(QString::fromStdString(
                                                                                          insertSql(r, t.mine, base + 20)))}}),
                                                  Value::map({{QStringLiteral("kind"), Value("exec")},
                                                              {QStringLiteral("sql"), Value(QString::fromStdString(update))}})}));
                  }),
                  message);
        EXPECT_EQ(stored(r, base + 20), "0");
        EXPECT_EQ(one("SELECT " + std::string(r.column) + " FROM " + r.table + " WHERE " + key + "='"
                      + std::to_string(base + 11) + "'"),
                  t.mine);
        base += 100;
    }
}

// The dataset road: a form's changes applied through its provider.
TEST_F(AccountRule, AppliedChangesAreRefusedRowByRow)
{
    execStatements(*db, "insert into fw_data_xzl_my..baseinfo(id,flag,code,ztname) values(1,305,'工商银行','A'),"
                        "(2,305,'工商银行','B'),(3,114,'停车费','B')");
    auto income = [](int id, int bank, int type) {
        Value::Map values = {{QStringLiteral("id"), Value(qint64(id))},       {QStringLiteral("flag"), Value(8)},
                             {QStringLiteral("cw_id"), Value(qint64(bank))}, {QStringLiteral("main_tree"), Value(qint64(type))},
                             {QStringLiteral("dj_h"), Value(QStringLiteral("Srd%1").arg(id, 7, 10, QLatin1Char('0')))},
                             {QStringLiteral("ztname"), Value("A")}};
        return Value::map({{QStringLiteral("change"), Value("insert")}, {QStringLiteral("values"), Value(values)}});
    };
    const Value r = applyChanges(*db, QStringLiteral("dsSbpc"), Value::list({income(10, 1, 0), income(11, 2, 0), income(12, 1, 3)}));
    EXPECT_EQ(r[QStringLiteral("applied")].toInt(), 1);
    const auto& errors = r[QStringLiteral("errors")].asList();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0][QStringLiteral("reason")].toText(),
              QStringLiteral("单号Srd0000011：对应银行属于其他帐套，不能保存！请到“系统错误智能识别”修复。"));
    EXPECT_EQ(errors[1][QStringLiteral("reason")].toText(),
              QStringLiteral("单号Srd0000012：收入类型属于其他帐套，不能保存！请到“系统错误智能识别”修复。"));
    EXPECT_EQ(one("SELECT group_concat(id) FROM baseinfo WHERE flag=8"), "10");
}

// A refusal names the row as the operator knows it (its room or document
// number; a client or owner by name), the field, and where such rows are
// repaired, whichever table the row is in.
TEST_F(AccountRule, ARefusalNamesTheRowTheFieldAndWhereToRepair)
{
    execStatements(*db, "insert into fw_data_xzl_my..baseinfo(id,flag,code,name,ztname) values"
                        "(7,4,'A#101',null,'B'),(2,2,'2','张三','B'),(3,305,'工商银行',null,'B'),(4,678,'A#101','赵业主','B')");
    const std::string hint = "请到“系统错误智能识别”修复。";
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"insert into fw_data_xzl_my..client_into(id,dj_h,fw_code,kh_id,ztname) values(10,'Rzd0000001','A#101',2,'A')",
         "房号A#101（单号Rzd0000001）：客户属于其他帐套，不能保存！"},
        {"insert into fw_data_xzl_my..client_into(id,fw_code,sflx_type,ztname) values(11,'',3,'A')", "对应银行属于其他帐套，不能保存！"},
        {"insert into fw_data_xzl_my..cb(id,dj_h,fw_code,fw_id,ztname) values(12,'Sfd0000001','A#101',7,'A')",
         "单号Sfd0000001（房号A#101）：房号属于其他帐套，不能保存！"},
        {"insert into fw_data_xzl_my..cb(id,dj_h,fw_code,kh_id,ztname) values(13,' ','A#102',2,'A')",
         "房号A#102：客户属于其他帐套，不能保存！"},
        {"insert into fw_data_xzl_my..baseinfo(id,flag,dj_h,code,cw_id,ztname) values(14,8,'Srd0000003','A#101',3,'A')",
         "单号Srd0000003（房号A#101）：对应银行属于其他帐套，不能保存！"},
        {"insert into fw_data_xzl_my..baseinfo(id,flag,code,name,expand8,ztname) values(15,2,'15','李四',7,'A')",
         "客户李四：房号属于其他帐套，不能保存！"},
        {"insert into fw_data_xzl_my..bfy_yz(id,dj_h,code,fw_id,ztname) values(16,'BfY0000001','A#101','4','A')",
         "单号BfY0000001（房号A#101）：业主属于其他帐套，不能保存！"},
        {"insert into fw_data_xzl_my..plcb(ts,fw_code,kh_id,ztname) values('202405','A#103',2,'A')",
         "房号A#103：客户属于其他帐套，不能保存！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(refusal([&] { execStatements(*db, c.sql); }), std::string(c.expected) + hint);
    }
    EXPECT_EQ(one("SELECT (SELECT count(*) FROM client_into)+(SELECT count(*) FROM cb)+(SELECT count(*) FROM bfy_yz)"
                  "+(SELECT count(*) FROM plcb)+(SELECT count(*) FROM baseinfo WHERE id>7)"),
              "0");
}

// The other side: a row does not move to another account while rows of
// another account refer to it (the rule at the referring row alone would
// leave them referring across). A row referred to by none, or only by rows
// of the account it moves to, moves.
TEST_F(AccountRule, ARowReferredToDoesNotMoveToAnotherAccount)
{
    execStatements(*db, "insert into fw_data_xzl_my..baseinfo(id,flag,code,name,ztname) values"
                        "(1,4,'A#101',null,'A'),(2,2,'2','张三','A'),(3,305,'工商银行',null,'A'),(4,305,'建设银行',null,'A'),"
                        "(5,2,'5','王五',''),(6,2,'6','李四','A')");
    execStatements(*db, "insert into fw_data_xzl_my..client_into(id,fw_id,fw_code,kh_id,ztname) values(10,1,'A#101',2,'A'),"
                        "(11,0,'',5,'B')");
    execStatements(*db, "insert into fw_data_xzl_my..baseinfo(id,flag,dj_h,cw_id,ztname) values(20,8,'Srd0000001',3,'A')");
    const std::string hint = "请到“系统错误智能识别”修复。";
    const struct {
        const char* sql;
        const char* expected;   // "" moved
    } cases[] = {
        {"update fw_data_xzl_my..baseinfo set ztname='B' where id=1", "房号A#101：其他帐套的数据还以它为房号，不能改变帐套！"},
        {"update fw_data_xzl_my..baseinfo set ztname='B' where id=2", "客户张三：其他帐套的数据还以它为客户，不能改变帐套！"},
        {"update fw_data_xzl_my..baseinfo set ztname='B' where id=3", "银行工商银行：其他帐套的数据还以它为对应银行，不能改变帐套！"},
        {"update fw_data_xzl_my..baseinfo set ztname='B' where id=4", ""},
        {"update fw_data_xzl_my..baseinfo set ztname='B' where id=5", ""},
        {"update fw_data_xzl_my..baseinfo set ztname='A',name='李四' where id=6", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const std::string expected = *c.expected ? std::string(c.expected) + hint : std::string();
        EXPECT_EQ(refusal([&] { execStatements(*db, c.sql); }), expected);
    }
    EXPECT_EQ(one("SELECT group_concat(id||ztname) FROM baseinfo WHERE id<=6 ORDER BY id"), "1A,2A,3A,4B,5B,6A");
}

// A new client's house is 1 until it is let: a mark, not a house, even where
// another account's house has that id. A row of no account refers to
// anything, and a stored row's other columns change freely.
TEST_F(AccountRule, MarksAndRowsOfNoAccountAreNoReferences)
{
    execStatements(*db, "insert into fw_data_xzl_my..baseinfo(id,flag,code,ztname) values(1,4,'A#101','B'),(2,305,'银行','B')");
    EXPECT_EQ(refusal([&] {
                  execStatements(*db, "insert into fw_data_xzl_my..baseinfo(id,flag,name,expand8,ztname) values(5,2,'张三',1,'A')");
              }),
              "");
    EXPECT_EQ(refusal([&] {
                  execStatements(*db, "insert into fw_data_xzl_my..baseinfo(id,flag,cw_id,ztname) values(6,8,2,'')");
              }),
              "");
    EXPECT_EQ(refusal([&] { execStatements(*db, "update fw_data_xzl_my..baseinfo set name='李四' where id=5"); }), "");
}

// An account is read as the client reads it (tv::core::RowAccount trims): a
// ztname of blanks is no account, "A " is account A. So a row of A refers
// to a list row of blanks (a shared one) and to one of "A "; a row of blanks
// refers to anything; a row of "A " to another account's row is refused.
TEST_F(AccountRule, AnAccountIsReadTrimmedOnBothSides)
{
    int base = 50000;
    for (const AccountReference& r : tv::remote::AccountReferences()) {
        SCOPED_TRACE(label(r));
        const bool byText = std::string(r.targetColumn) != "id";
        const std::string flag = r.targetKinds.empty() ? std::string() : std::to_string(r.targetKinds.front());
        auto target = [&](const std::string& account, int id) {
            const std::string value = byText ? "X" + std::to_string(id) : std::to_string(id);
            std::string cols = "id,ztname", vals = std::to_string(id) + ",'" + account + "'";
            if (!flag.empty())
                cols += ",flag", vals += "," + flag;
            if (byText)
                cols += std::string(",") + r.targetColumn, vals += ",'" + value + "'";
            execStatements(*db, "insert into fw_data_xzl_my.." + std::string(r.target) + "(" + cols + ") values(" + vals + ")");
            return value;
        };
        auto insertAs = [&](const std::string& account, const std::string& value, int id) {
            std::string sql = insertSql(r, value, id);
            const std::string mine = "','" + std::string(kMine) + "',";
            sql.replace(sql.find(mine), mine.size(), "','" + account + "',");
            return refusal([&] { execStatements(*db, sql); });
        };
        const std::string message = tv::remote::AccountReferenceRefusal(QString::fromUtf8(r.field)).toStdString();
        const std::string blanks = target("  ", base), mineSpaced = target("A ", base + 1), other = target(kOther, base + 2);
        EXPECT_EQ(insertAs(kMine, blanks, base + 10), "") << "a list row of blanks is no account's";
        EXPECT_EQ(insertAs(kMine, mineSpaced, base + 11), "") << "\"A \" is A";
        EXPECT_EQ(insertAs("  ", other, base + 12), "") << "a row of blanks is no account's";
        EXPECT_EQ(insertAs("A ", other, base + 13), message) << "\"A \" is A, B is another account";
        EXPECT_EQ(stored(r, base + 13), "0");
        base += 100;
    }
}

} // namespace

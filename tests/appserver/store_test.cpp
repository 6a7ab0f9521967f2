// The store: schema, defaults, ids, accounts, and what client SQL may touch.
#include "appserver/Query.h"
#include "appserver/Schema.h"
#include "appserver/Store.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <set>
#include <thread>

using namespace tv::appserver;

namespace {

struct StoreTest : ::testing::Test {
    tvtest::TempDir dir;
    std::string path = dir.path().toStdString();
    void SetUp() override { Store::initialise(path); }
    std::string one(Db& db, const std::string& sql)
    {
        Stmt s(db.handle(), sql);
        return s.step() ? s.text(0) : std::string("<none>");
    }
};

TEST_F(StoreTest, EveryTableHasEveryColumnWithItsKind)
{
    Db db(path, Module::Data);
    for (const auto& t : businessTables()) {
        std::map<std::string, std::string> decl;
        Stmt info(db.handle(), "PRAGMA " + t.database + ".table_info(" + t.name + ")");
        while (info.step())
            decl[info.text(1)] = info.text(2);
        ASSERT_EQ(decl.size(), t.columns.size()) << t.database << "." << t.name;
        for (const auto& c : t.columns) {
            ASSERT_TRUE(decl.count(c.name)) << t.name << "." << c.name;
            const std::string& d = decl[c.name];
            switch (c.kind) {
            case ColKind::Text: EXPECT_EQ(d, "TEXT") << c.name; break;
            case ColKind::Date: EXPECT_EQ(d, kDeclDate) << c.name; break;
            case ColKind::Flag: EXPECT_EQ(d, kDeclFlag) << c.name; break;
            case ColKind::Amount: EXPECT_EQ(d, "REAL") << c.name; break;
            case ColKind::Integer: EXPECT_EQ(d, "INTEGER") << c.name; break;
            case ColKind::Blob: EXPECT_EQ(d, "BLOB") << c.name; break;
            }
        }
    }
    // A few columns the lists filter on, by name.
    const auto* baseinfo = findTable(kDataDb, "baseinfo");
    ASSERT_NE(baseinfo, nullptr);
    for (const char* c : {"isby32", "expand30", "sbsl20", "dzrq6", "tp2", "mz5", "lsxydy3"})
        EXPECT_NE(baseinfo->column(c), nullptr) << c;
    // Running initialise again on a live store changes nothing.
    EXPECT_NO_THROW(Store::initialise(path));
}

TEST_F(StoreTest, NewRowsReadTheDefaultsTheClientRelies)
{
    Db db(path, Module::Data, Syntax::Plain);
    db.exec("INSERT INTO client_into(id, fw_id, ztname) VALUES(1, 5, 'a')");
    db.exec("INSERT INTO cb(id, fw_id, cb_month, thismonth, zdb, ztname) VALUES(1, 5, '03', '201603', '000012345678', 'a')");
    db.exec("INSERT INTO baseinfo(id, flag, ztname) VALUES(1, 2, 'a')");
    db.exec("INSERT INTO plcb(fw_id, ztname) VALUES(5, 'a')");
    db.exec("INSERT INTO cs(ztname) VALUES('a')");
    EXPECT_EQ(one(db, "SELECT istrue || '/' || rs || '/' || isls || '/' || isdf || '/' || yj1 FROM client_into"), "1/0.0/0/0/0.0");
    EXPECT_EQ(one(db, "SELECT rsfy || '/' || mqfy || '/' || up_yskye || '/[' || cb_jsr || ']' FROM cb"), "0.0/0.0/0.0/[]");
    // Text columns keep what was written: "03" is not 3, meter numbers keep their zeros.
    EXPECT_EQ(one(db, "SELECT cb_month || '/' || zdb || '/' || typeof(thismonth) FROM cb"), "03/000012345678/text");
    EXPECT_EQ(one(db, "SELECT istrue || '/' || coalesce(isby32, 'null') FROM baseinfo"), "1/null");
    EXPECT_EQ(one(db, "SELECT '[' || jzlx || ']' FROM plcb"), "[]");
    // The parameter row's alarm percentages stay empty until set (the client then uses 4, 2, 5).
    EXPECT_EQ(one(db, "SELECT coalesce(ls, 'e') || coalesce(ls3, 'e') || coalesce(rs3, 'e') || coalesce(iscb, 'e') FROM cs"),
              "eeee");
    // Text comparisons ignore case and trailing blanks, as the client's SQL expects.
    EXPECT_EQ(one(db, "SELECT count(*) FROM baseinfo WHERE ztname='A  '"), "1");
}

TEST_F(StoreTest, IdsAreNeverHandedOutTwice)
{
    // Many connections at once.
    std::vector<std::vector<std::int64_t>> got(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] {
            Db db(path, Module::Data);
            for (int i = 0; i < 40; ++i)
                got[t].push_back(Store::nextId(db, "cb"));
        });
    for (auto& th : threads)
        th.join();
    std::set<std::int64_t> all;
    for (const auto& v : got)
        for (auto id : v)
            EXPECT_TRUE(all.insert(id).second) << "duplicate id " << id;
    EXPECT_EQ(all.size(), 320u);

    Db db(path, Module::Data, Syntax::Plain);
    // A row written with its own, larger id moves the sequence past it; a row
    // written without an id never takes an id already handed out.
    db.exec("INSERT INTO cb(id, ztname) VALUES(1000, 'a')");
    EXPECT_EQ(Store::nextId(db, "cb"), 1001);
    db.exec("INSERT INTO cb(ztname) VALUES('a')");
    EXPECT_EQ(one(db, "SELECT max(id) FROM cb"), "1002");
    EXPECT_EQ(Store::nextId(db, "CB"), 1003);
    // Ids survive a reopen, and each table counts on its own.
    Db again(path, Module::Data);
    EXPECT_EQ(Store::nextId(again, "cb"), 1004);
    EXPECT_EQ(Store::nextId(again, "hmd"), 1);
    for (const char* bad : {"log1", "cs", "nosuch", "baseinfo; drop table cb"})
        EXPECT_THROW(Store::nextId(again, bad), ServerError) << bad;
}

TEST_F(StoreTest, AccountsKeepOnlyASaltedHash)
{
    Db db(path, Module::Data);
    Store::createAccount(db, "13800000000", "s3cret-pass");
    Store::createAccount(db, "13900000000", "s3cret-pass");
    EXPECT_TRUE(Store::checkPassword(db, "13800000000", "s3cret-pass"));
    EXPECT_FALSE(Store::checkPassword(db, "13800000000", "s3cret-Pass"));
    EXPECT_FALSE(Store::checkPassword(db, "13800000000", ""));
    EXPECT_FALSE(Store::checkPassword(db, "13700000000", "s3cret-pass"));
    // Same password, different salt: different hashes; the password is nowhere in the file.
    EXPECT_EQ(one(db, "SELECT count(DISTINCT hash) FROM up_data.tv_account"), "2");
    QFile f(dir.file("up_data"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("s3cret-pass"));
    // A new password replaces the old one.
    Store::createAccount(db, "13800000000", "other");
    EXPECT_TRUE(Store::checkPassword(db, "13800000000", "other"));
    EXPECT_FALSE(Store::checkPassword(db, "13800000000", "s3cret-pass"));

    EXPECT_EQ(Store::notice(db, "13800000000"), "");
    Store::setNotice(db, "13800000000", "系统通知：明天停机维护");
    EXPECT_EQ(Store::notice(db, "13800000000"), "系统通知：明天停机维护");
    EXPECT_THROW(Store::setNotice(db, "nobody", "x"), ServerError);
    EXPECT_EQ(Store::version(db), "V2016.03");
    Store::setVersion(db, "V2016.04");
    EXPECT_EQ(Store::version(db), "V2016.04");
}

TEST_F(StoreTest, ClientSqlCannotReachTheServersOwnTables)
{
    Db db(path, Module::Data, Syntax::Plain);
    Store::createAccount(db, "13800000000", "pw");
    for (const char* sql : {"select * from up_data.tv_account", "select hash from tv_account",
                            "update up_data.tv_account set notice='x'", "delete from tv_setting",
                            "attach database '/tmp/x' as x", "pragma up_data.journal_mode=delete"})
        EXPECT_THROW(openQuery(db, sql), ServerError) << sql;
    // The server itself still reads them.
    EXPECT_TRUE(Store::accountExists(db, "13800000000"));
    // The account module sees up_data only.
    Db account(path, Module::Account, Syntax::Plain);
    EXPECT_THROW(openQuery(account, "select * from baseinfo"), ServerError);
    EXPECT_EQ(openQuery(account, "select * from up_data..hmd")->columnCount(), 9);
}

TEST_F(StoreTest, ProvisionedAccountHasParameterRowAndOperator)
{
    Db db(path, Module::Data, Syntax::Plain);
    Store::createAccount(db, "13800000000", "pw");
    Store::provisionAccount(db, "13800000000");
    Store::provisionAccount(db, "13800000000");   // twice: still one of each
    EXPECT_EQ(one(db, "SELECT count(*) || ':' || comp || ',' || mrjz || ',' || ismoney || ',' || rs || ',' || mq FROM cs"),
              "1:13800000000,0,1,-5,20");
    // The operator the login looks up: code "system", empty password, the account.
    EXPECT_EQ(one(db, "SELECT count(*) FROM baseinfo WHERE flag = 9 and code = 'system' and ifnull(expand1,'') ='' "
                      "and ifnull(expand2,'') ='13800000000' and ztname='13800000000' and isby2=1 and isby32=1 "
                      "and expand25=1"),
              "1");
}

} // namespace

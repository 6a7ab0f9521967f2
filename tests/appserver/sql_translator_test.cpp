// The T-SQL translator against the store's real schema: the client's SQL texts, assembled
// as the client assembles them, run on a small account with the rows SQL Server returns.
#include "appserver/Store.h"
#include "appserver/sql/Translator.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <atomic>
#include <functional>
#include <thread>
#include <string>
#include <vector>

using tv::appserver::Db;
using tv::appserver::Module;
namespace Store = tv::appserver::Store;
namespace tsql = tv::sql;

namespace {

// Result of one run(): the column names the translation declares, one kind letter per column, and
// every row rendered as text. Numbers are written in decimal, reals with %g, SQL NULL as the word
// "NULL", and everything else as SQLite's text.
struct Rows {
    std::vector<std::string> names;
    std::string kinds; // one packet kind byte per column
    std::vector<std::vector<std::string>> rows;

    // Collects column c from every row in order. at() makes a row shorter than c+1 throw
    // std::out_of_range rather than read past its end; no rows gives an empty vector.
    std::vector<std::string> column(size_t c) const
    {
        std::vector<std::string> out;
        for (const auto& r : rows)
            out.push_back(r.at(c));
        return out;
    }
};

using Col = std::vector<std::string>;

// Fixture account "zt1" (and a second account "zt2" whose rows must never show):
// houses A#101 (rented, paid until 2016-03-10), a#102 (vacant), B#201 (rented, paid until 2016-03-25).
const char* const kFixture = R"(
INSERT INTO baseinfo(id,flag,ztname,code,expand7,expand30,expand10,zjyxq,expand9,mj,myzj,bm_id,expand4,expand13,expand14,
  field1,field2,field3,field4,field5,field6,zdb,expand1,expand5,tp) VALUES
 (1,4,'zt1','A#101','B1','B1',1,'2016-03-10 00:00:00.000','2016-01-01 08:30:00.000',20,1000,1,'100',10,5,1,1,1,1,1,1,'000012345678','0','1000',''),
 (2,4,'zt1','a#102','B1','B1',0,NULL,'2016-03-01 00:00:00.000',30,800,2,'0',0,0,0,0,0,0,0,0,'','0','800','特'),
 (3,4,'zt1','B#201','B2','B2',1,'2016-03-25 00:00:00.000','2015-12-01 00:00:00.000',25,1200,3,'0',0,0,0,0,0,0,0,0,'','0','1200',''),
 (4,4,'zt2','A#101','X','X',1,'2016-03-01 00:00:00.000',NULL,99,99,1,'0',0,0,0,0,0,0,0,0,'','0','99','');
INSERT INTO baseinfo(id,flag,ztname,code,name,expand2,expand8,istrue) VALUES
 (10,2,'zt1','10','张三','11010119800101123X',1,1),
 (11,2,'zt1','11','李四','330102198001011234',0,1);
INSERT INTO baseinfo(id,flag,ztname,code,expand1,expand2) VALUES (20,9,'zt1','admin',NULL,'acc');
INSERT INTO baseinfo(id,flag,ztname,dj_h) VALUES
 (40,8,'zt1','Srd0000005'),(41,8,'zt1',''),(42,8,'zt1',NULL),(43,8,'zt2','Srd0000009'),(39,8,'zt1','Srd0000004');
INSERT INTO baseinfo(id,flag,ztname,code,expand1,expand9) VALUES
 (50,10,'zt1','未开门','A#101','2016-03-21 09:00:00.000'),
 (51,10,'zt1','未开门','A#101','2016-03-21 18:00:00.000'),
 (52,10,'zt1','未开门','B#201','2016-03-21 10:00:00.000'),
 (53,10,'zt1','未开门','a#102','2016-03-20 10:00:00.000');
INSERT INTO baseinfo(id,flag,ztname,code,istrue,zjyxq,expand16) VALUES
 (30,678,'zt1','O1',1,'2016-04-10 00:00:00.000','2016-03-30 00:00:00.000'),
 (31,678,'zt1','O2',1,'2016-12-31 00:00:00.000','2016-09-30 00:00:00.000');
INSERT INTO baseinfo(id,flag,ztname,code) VALUES (305,305,'zt1','工商银行');
INSERT INTO client_into(id,hth,fw_id,fw_code,kh_id,istrue,startdate,enddate,xzts,yj1,yj2,jfdate,zkhname,zjyxq_zx,bm_id,rzzf,ztname) VALUES
 (100,100,1,'A#101',10,1,'2016-03-05 00:00:00.000','2016-05-01 00:00:00.000',3,100,NULL,5,'张三','2016-03-31 00:00:00.000',1,NULL,'zt1'),
 (101,NULL,3,'B#201',NULL,1,'2016-02-01 00:00:00.000','2017-01-31 00:00:00.000',0,200,50,0,'王五','2016-03-31 00:00:00.000',3,20,'zt1'),
 (102,0,1,'A#101',11,0,'2015-01-01 00:00:00.000','2015-12-31 00:00:00.000',0,0,0,5,'李四',NULL,1,NULL,'zt1'),
 (103,103,4,'A#101',NULL,1,'2016-03-01 00:00:00.000','2016-03-31 00:00:00.000',0,0,0,1,'赵六',NULL,1,NULL,'zt2');
INSERT INTO cb(id,fw_id,fw_code,glc,lxr,thismonth,ysje,isover,istrue,cb_update,cb_thisdate,zjyxq,up_cbdatetime,cbdatetime,fwzj,qfday1,cldate,hth,bm_id,ztname) VALUES
 (200,1,'A#101','B1','张三','201603',1000,0,1,'2016-03-05 00:00:00.000','2016-04-04 00:00:00.000','2016-04-04 00:00:00.000','2016-02-05 00:00:00.000','2016-03-05 00:00:00.000',1000,2,NULL,'100',1,'zt1'),
 (201,1,'A#101','B1','张三','201602',900,1,1,'2016-02-05 00:00:00.000','2016-03-04 00:00:00.000','2016-03-04 00:00:00.000',NULL,NULL,900,5,'2016-02-09 14:00:00.000','100',1,'zt1'),
 (202,3,'B#201','B2','王五','201603',500,1,1,'2016-03-01 00:00:00.000','2016-03-31 00:00:00.000','2016-03-31 00:00:00.000',NULL,NULL,-1,0,'2016-02-28 00:00:00.000','',3,'zt1'),
 (203,4,'A#101','X','赵六','201603',777,0,1,'2016-03-01 00:00:00.000',NULL,NULL,NULL,NULL,99,0,NULL,'103',1,'zt2');
INSERT INTO tf(id,fw_id,fw_code,tfdate,lskd,dbkd,ztname) VALUES
 (300,1,'A#101','2016-01-15 00:00:00.000',12.5,300,'zt1'),
 (301,1,'A#101','2015-06-01 00:00:00.000',3,100,'zt1');
INSERT INTO up_data.hmd(id,name,sfzh,memo,ztname,flag) VALUES (1,'李四','33010219800101123x','欠租','zt9',2);
INSERT INTO dzday(fw_code,fw_id,ztname) VALUES ('A#101',305,'zt1'),('B#201',999,'zt1');
)";

// Each test gets a fresh temporary directory and store with the fixture rows loaded, a Catalog
// read from that connection, and a Translator over the Catalog. Every translated statement in
// run() and plan() is prepared on the same db_ handle.
class SqlTranslator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store is set up in the temporary directory before Db opens it for the Data module,
        // so the connection sees the prepared files.
        Store::initialise(dir_.path().toStdString());
        db_ = std::make_unique<Db>(dir_.path().toStdString(), Module::Data);
        // The translator's SQL functions are registered on this handle, the one every translated
        // statement is later prepared on.
        tsql::registerFunctions(db_->handle());
        // The fixture goes straight to SQLite, not through the translator, so each value is stored
        // exactly as written, with dates already in their 23-character form.
        exec(kFixture);
        // The Catalog is read after the rows are in. TranslationsAreCachedAndFollowSchemaChanges
        // shows that a later schema change is only seen after refresh().
        catalog_ = std::make_unique<tsql::Catalog>(db_->handle());
        // The Translator keeps a reference to *catalog_. catalog_ is declared before translator_,
        // so the Translator is destroyed first and never outlives what it refers to.
        translator_ = std::make_unique<tsql::Translator>(*catalog_);
    }

    // Runs raw SQL, bypassing the translator. FAIL() is fatal only to this function, so a caller
    // such as SetUp goes on after a failed exec and the test is reported as failed.
    void exec(const char* sql)
    {
        char* err = nullptr;
        // sqlite3_exec runs each semicolon-separated statement of the text in turn and stops at
        // the first that fails.
        if (sqlite3_exec(db_->handle(), sql, nullptr, nullptr, &err) != SQLITE_OK) {
            // A failure can come with no message; "?" then keeps the report readable.
            std::string m = err ? err : "?";
            sqlite3_free(err);
            FAIL() << m;
        }
    }

    // Translates and runs every statement; the rows of the last statement that returns rows.
    Rows run(const std::string& text)
    {
        // Throws tsql::Error for text it cannot translate. The result holds one entry per
        // statement, each with its SQL, whether it returns rows, and its declared columns.
        auto t = translator_->translate(text);
        // out is reset only when a row-returning statement starts. An update or delete after a
        // select therefore leaves the select's rows, and a text with no row-returning statement
        // gives empty Rows.
        Rows out;
        for (const auto& st : t->statements) {
            sqlite3_stmt* s = nullptr;
            // The translated SQL is appended to SQLite's message, so a failure shows the exact
            // text SQLite refused.
            if (sqlite3_prepare_v2(db_->handle(), st.sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
                throw tsql::Error(std::string(sqlite3_errmsg(db_->handle())) + " in: " + st.sql);
            if (st.returnsRows) {
                out = Rows{};
                // The declared columns must match what SQLite prepares, both in count and in name.
                // These checks are non-fatal, so the rows are still read and compared.
                EXPECT_EQ(st.columns.size(), size_t(sqlite3_column_count(s))) << st.sql;
                for (size_t i = 0; i < st.columns.size(); ++i) {
                    const auto& c = st.columns[i];
                    out.names.push_back(c.name);
                    out.kinds += char(c.kind);
                    // A column whose declared name is empty is not compared with SQLite's own name
                    // for it. The bound check keeps a declared list longer than SQLite's from
                    // reading past the statement's columns.
                    if (!c.name.empty() && int(i) < sqlite3_column_count(s))
                        EXPECT_EQ(c.name, sqlite3_column_name(s, int(i))) << st.sql;
                }
            }
            int rc;
            // Every statement is stepped to the end, including writes. This is what makes an
            // update or delete take effect.
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                std::vector<std::string> row;
                for (int i = 0; i < sqlite3_column_count(s); ++i) {
                    switch (sqlite3_column_type(s, i)) {
                    case SQLITE_NULL:
                        row.push_back("NULL");
                        break;
                    case SQLITE_INTEGER:
                        row.push_back(std::to_string(sqlite3_column_int64(s, i)));
                        break;
                    case SQLITE_FLOAT: {
                        char buf[40];
                        // %g keeps at most six significant digits and drops a zero fraction. A
                        // stored 1200.0 therefore reads "1200" and 12.5 reads "12.5", which is why
                        // the write test expects "1200" for a column of storage class real.
                        std::snprintf(buf, sizeof buf, "%g", sqlite3_column_double(s, i));
                        row.push_back(buf);
                        break;
                    }
                    default:
                        // Text and any other storage class are both read as text.
                        row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
                    }
                }
                out.rows.push_back(std::move(row));
            }
            // The message is copied before sqlite3_finalize ends the statement, so it belongs to
            // the step that failed.
            std::string err = sqlite3_errmsg(db_->handle());
            sqlite3_finalize(s);
            // A failing step becomes tsql::Error after the statement is finalised. The statements
            // after it in the same text are not run.
            if (rc != SQLITE_DONE)
                throw tsql::Error(err);
        }
        return out;
    }

    // Column c (default the first) of every row of the last row-returning statement.
    Col col(const std::string& text, size_t c = 0) { return run(text).column(c); }
    std::string one(const std::string& text)
    {
        Rows r = run(text);
        EXPECT_EQ(r.rows.size(), 1u) << text;
        return r.rows.empty() ? "<none>" : r.rows[0].at(0);
    }
    // Returns the tsql::Error message from translating or running the text, or "<no error>" when
    // it runs. Any other exception type propagates to the test.
    std::string error(const std::string& text)
    {
        try {
            run(text);
        } catch (const tsql::Error& e) {
            return e.what();
        }
        return "<no error>";
    }

    // How SQLite reads the translated text: its query plan's lines, joined.
    std::string plan(const std::string& text)
    {
        // Only the last translated statement is explained. For a single select that is the whole
        // query.
        auto t = translator_->translate(text);
        std::string out;
        sqlite3_stmt* s = nullptr;
        // A text SQLite refuses returns SQLite's error message in place of a plan, so a test
        // looking for a word in the plan fails with that message shown.
        if (sqlite3_prepare_v2(db_->handle(), ("EXPLAIN QUERY PLAN " + t->statements.back().sql).c_str(), -1, &s, nullptr)
            != SQLITE_OK)
            return sqlite3_errmsg(db_->handle());
        while (sqlite3_step(s) == SQLITE_ROW)
            out += std::string(out.empty() ? "" : "; ") + reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
        sqlite3_finalize(s);
        return out;
    }

    // dir_ is declared first, so it is destroyed last, after db_ has closed its connection on the
    // files inside it.
    tvtest::TempDir dir_;
    std::unique_ptr<Db> db_;
    std::unique_ptr<tsql::Catalog> catalog_;
    std::unique_ptr<tsql::Translator> translator_;
};

// One query text and the first-column values it must return, in order; an empty list means no
// rows.
struct Case {
    std::string sql;
    Col expected;
};

// Each case: the first column of every row the text returns.
void runCases(const std::vector<Case>& cases, const std::function<Col(const std::string&)>& col)
{
    // Every case runs even after a failure. A tsql::Error is turned into a non-fatal failure that
    // shows the text and the message.
    for (const auto& c : cases) {
        try {
            EXPECT_EQ(col(c.sql), c.expected) << c.sql;
        } catch (const tsql::Error& e) {
            ADD_FAILURE() << c.sql << "\n  -> " << e.what();
        }
    }
}

// Taking __VA_ARGS__ lets the braced case list pass through whole despite its commas. The lambda
// captures this, so CASES works only inside a TEST_F body, where col() is a fixture member.
#define CASES(...) runCases(__VA_ARGS__, [this](const std::string& s) { return col(s); })

} // namespace

TEST_F(SqlTranslator, DatabasePrefixesBracketsAndUnicodeLiterals)
{
    // Database prefixes, dbo parts and brackets all resolve to the account's tables. cb's sum for
    // 201603 in zt1 is bills 200 (1000) and 202 (500), giving 1500; zt2's bill 203 is left out.
    // The fixture writes only to up_data.hmd, so the bare hmd is empty.
    CASES({
        {"select sum(ysje) from fw_data_xzl_my..cb where thismonth=201603 and ztname='zt1'", {"1500"}},
        {"select count(*) from fw_data_xzl_my..baseinfo where flag=4 and ztname='zt1'", {"3"}},
        {"select name from up_data..hmd where sfzh='33010219800101123X'", {"李四"}},
        {"select count(*) from hmd", {"0"}}, // the account's own blacklist, not the shared one
        {"select [code] from [fw_data_xzl_my].[dbo].[baseinfo] where [id]=1", {"A#101"}},
        {"select id from baseinfo where name=N'张三'", {"10"}},
        {"select id from fw_data_xzl_my..Tf where fw_id=1 order by id", {"300", "301"}},
        {"select b.code from fw_data_xzl_my..client_into a, baseinfo b where a.fw_id=b.id and a.id=100", {"A#101"}},
    });
}

TEST_F(SqlTranslator, TextComparisonIgnoresCaseAndTrailingBlanks)
{
    // Cases are compared ignoring case and trailing blanks: 'A#102   ' finds a#102. In the
    // descending sort, a#102 still comes between B#201 and A#101 because 102 follows 101 once case
    // is ignored. cb's distinct zt1 houses are A#101 and B#201, giving 2.
    CASES({
        {"select id from fw_data_xzl_my..baseinfo where flag = 4 and code = 'a#101' and ztname='zt1'", {"1"}},
        {"select id from baseinfo where flag = 4 and code = 'A#102   ' and ztname='zt1'", {"2"}},
        {"select id from baseinfo where expand2='11010119800101123x'", {"10"}},
        {"select id from baseinfo where flag=4 and code in ('a#101','b#201') and ztname='zt1' order by id", {"1", "3"}},
        {"select id from baseinfo where flag=4 and code<>'A#101' and ztname='zt1' order by id", {"2", "3"}},
        {"select code from baseinfo where flag=4 and ztname='zt1' order by code desc", {"B#201", "a#102", "A#101"}},
        {"select id from baseinfo where flag=4 and ztname='zt1' order by code desc", {"3", "2", "1"}},
        {"select count(*) from (select distinct fw_code from cb where ztname='zt1') t", {"2"}},
        {"select id from baseinfo where flag=4 and isnull(zdb,'')<>'' and ztname='zt1'", {"1"}},
        // Chinese in pinyin order (li, wang, zhang), after Latin letters, as SQL Server sorts.
        {"select zkhname from client_into where ztname='zt1' order by zkhname", {"李四", "王五", "张三"}},
        {"select x from (select code as x from baseinfo where id in (1,50)) t order by x", {"A#101", "未开门"}},
        // Width-insensitive too: full-width letters and the ideographic space read as ASCII.
        {"select id from baseinfo where flag=4 and code='Ａ＃１０１　' and ztname='ＺＴ１'", {"1"}},
        {"select id from baseinfo where flag=4 and code like 'ａ%' and ztname='zt1' order by id", {"1", "2"}},
    });
}

TEST_F(SqlTranslator, LikeHasSqlServerWildcards)
{
    // '[^a]%' leaves out both A#101 and a#102, since the bracket also ignores case, so only B#201
    // (id 3) remains. The tp case has no account test; only house 2 holds that character.
    CASES({
        {"select id from fw_data_xzl_my..baseinfo where flag=4 and isnull(code,'') like '%#10%' and ztname='zt1' order by bm_id", {"1", "2"}},
        {"select id from baseinfo where flag=4 and code like '[ab]#1%' and ztname='zt1' order by id", {"1", "2"}},
        {"select id from baseinfo where flag=4 and code like '[^a]%' and ztname='zt1'", {"3"}},
        {"select id from baseinfo where flag=4 and code like 'A#10_' and ztname='zt1' order by id", {"1", "2"}},
        {"select id from baseinfo where flag=4 and code not like '%#10%' and ztname='zt1'", {"3"}},
        {"select id from baseinfo where flag=4 and tp like '%特%'", {"2"}},
        {"select id from baseinfo where flag=4 and code like 'A!#101' escape '!' and ztname='zt1'", {"1"}},
    });
}

TEST_F(SqlTranslator, NumbersAgainstTextAndIsnullTyping)
{
    // A bare number compared with text is compared as a number. isnull(hth,'') on the integer hth
    // turns '' into 0, so tenancy 101 (NULL) and 102 (0) both match; 100 and zt2's 103 do not. In
    // hj, expand4 '100' minus 10, 5 and six ones gives 79.
    CASES({
        // thismonth is text, compared with a bare number.
        {"select id from cb where thismonth=201603 and ztname='zt1' order by id", {"200", "202"}},
        {"select id from cb where thismonth<201603 and ztname='zt1'", {"201"}},
        // An expression of text compared with a bare number is compared as a number.
        {"select id from client_into where istrue = 1 and convert(char(6),startdate,112)=201603 and ztname='zt1'", {"100"}},
        {"select count(*) from fw_data_xzl_my..baseinfo where flag=4 and expand10=1 and convert(char(6), zjyxq, 112)=201603 and ztname='zt1'", {"2"}},
        // isnull takes the first argument's type: '' on an integer column is 0.
        {"select id from client_into where isnull(hth,'')='' order by id", {"101", "102"}},
        {"select id from baseinfo where flag=2 and isnull(expand8,0)=0", {"11"}},
        {"select id from cb where isnull(hth,'')='' and ztname='zt1'", {"202"}},
        {"select id from client_into where isnull(kh_id,0)<>0 and ztname='zt1' order by id", {"100", "102"}},
        {"select isnull(rzzf,0) as rzzf from client_into where ztname='zt1' order by id", {"0", "20", "0"}},
        // Quoted numbers into numeric columns, numbers against quoted text.
        {"select id from client_into where hth='100'", {"100"}},
        {"select id from cb where hth=100", {"200", "201"}},
        {"select (isnull(yj1,0)+isnull(yj2,0)) as yj from client_into where id in (100,101) order by id", {"100", "250"}},
        // Arithmetic on a text column.
        {"select (b.expand4-b.expand13-b.expand14-b.field1-b.field2-b.field3-b.field4-b.field5-b.field6) as hj from baseinfo b where id=1", {"79"}},
    });
}

TEST_F(SqlTranslator, ReprintJoinsBillAndTenancyByContractTextAgainstNumber)
{
    // cb.hth is text ('100'), client_into.hth a number (100): the reprint query of a paid
    // bill joins them and returns the bill with its tenancy's dates.
    auto reprint = [&](const std::string& billId) {
        // Bill a joins tenancy b on hth, where cb.hth is text and client_into.hth is a number, and
        // joins house c on fw_id. Bills 200 and 201 both carry '100' and so meet tenancy 100.
        return run("select c.expand20 as cmemo,c.mj as mj,b.startdate,b.enddate,a.*,(case a.fwzj when -1 then '' else "
                   "convert(char(10),a.cb_update,120)+'至'+convert(char(10),a.zjyxq,120) end) as myrq,(case a.fwzj when -1 "
                   "then '' else convert(char(10),a.up_cbdatetime,120)+'至'+convert(char(10),a.cbdatetime,120) end) as cbrq,"
                   "'system' as kdr,'2016-03-21 09:00:00' as kdrq from fw_data_xzl_my..cb a,fw_data_xzl_my..client_into b,"
                   "fw_data_xzl_my..baseinfo c where a.hth=b.hth and c.flag=4 and a.fw_id=c.id and a.id = "
                   + billId + " and a.ztname=b.ztname and a.ztname=c.ztname and a.ztname='zt1'");
    };
    // Both bills join the same tenancy, so each gives house 1's area 20 and tenancy 100's start
    // and end dates.
    for (const char* bill : {"200", "201"}) {
        Rows r = reprint(bill);
        ASSERT_EQ(r.rows.size(), 1u) << bill;
        EXPECT_EQ(r.column(1)[0], "20");
        EXPECT_EQ(r.column(2)[0], "2016-03-05 00:00:00.000");
        EXPECT_EQ(r.column(3)[0], "2016-05-01 00:00:00.000");
    }
    // myrq is fourth from the end, followed by cbrq, kdr and kdrq. For bill 200 it joins cb_update
    // 2016-03-05 and zjyxq 2016-04-04.
    EXPECT_EQ(reprint("200").rows[0][reprint("200").names.size() - 4], "2016-03-05至2016-04-04");
    // Another account's tenancy with the same contract number never doubles the row.
    run("update client_into set hth=100 where id=103");
    EXPECT_EQ(reprint("200").rows.size(), 1u);
}

TEST_F(SqlTranslator, ConvertAndCastGiveSqlServerText)
{
    // Style 112 cut to 8, 6 or 4 characters gives yyyymmdd, yyyymm or yyyy. char(12) pads "A#101"
    // with seven blanks. A plain double rounding of 2.675 to two places gives 2.67, since 2.675
    // has no exact binary form; the decimal case expects 2.68.
    CASES({
        {"select convert(char(8), zjyxq, 112) from baseinfo where id=1", {"20160310"}},
        {"select convert(char(6),zjyxq,112) from baseinfo where id=1", {"201603"}},
        {"select convert(char(4),zjyxq,112) from baseinfo where id=1", {"2016"}},
        {"select convert(char(10),zjyxq,120) from baseinfo where id=1", {"2016-03-10"}},
        {"select convert(varchar(19),expand9,120) from baseinfo where id=1", {"2016-01-01 08:30:00"}},
        {"select convert(varchar(30),expand9,126) from baseinfo where id=1", {"2016-01-01T08:30:00"}},
        {"select convert(varchar(10),expand9,23) from baseinfo where id=1", {"2016-01-01"}},
        {"select convert(char(12), code) + '|' from baseinfo where id=1", {"A#101       |"}},
        {"select cast(convert(char(10), '2016-03-21', 126) as datetime)", {"2016-03-21 00:00:00.000"}},
        {"select cast('2016-3-5' as datetime)", {"2016-03-05 00:00:00.000"}},
        {"select convert(int, '42') + 1", {"43"}},
        {"select cast(mj as int) from baseinfo where id=1", {"20"}},
        {"select convert(varchar(10), id) + code from baseinfo where id=1", {"1A#101"}},
        {"select convert(decimal(10,2), 2.675)", {"2.68"}},
    });
}

// The table hint index(0) reads the table itself rather than through an
// index (cheaper when the account holds most of the table); the rows are the same.
TEST_F(SqlTranslator, IndexZeroHintReadsTheTableItself)
{
    // A plain filter on ztname, whose plan must mention an index.
    const std::string plain = "select id from fw_data_xzl_my..cb where 1=1 and ztname='zt1' order by id";
    const std::string hinted = "select id from fw_data_xzl_my..cb with (index(0)) where 1=1 and ztname='zt1' order by id";
    // Each plan is computed again inside the message so that a failure shows it.
    EXPECT_NE(plan(plain).find("INDEX"), std::string::npos) << plan(plain);
    EXPECT_EQ(plan(hinted).find("INDEX"), std::string::npos) << plan(hinted);
    // The hint changes only the plan; both texts give the same ids in the same order.
    EXPECT_EQ(col(hinted), col(plain));
    // The hint also applies after a table alias. zt2 owns only bill 203.
    EXPECT_EQ(col("select t.id from cb t with (index(0)) where t.ztname='zt2'"), Col{"203"});
    // Other hints change nothing.
    EXPECT_EQ(col("select id from cb with (nolock) where ztname='zt2'"), Col{"203"});
}

TEST_F(SqlTranslator, DateDiffCountsDayBoundaries)
{
    // A fixed date literal in place of the current date keeps every day count stable.
    const std::string today = "'2016-03-21'";
    // From house 1's zjyxq of 2016-03-10 to 03-21 is 11 days. Of the 678 rows, O1 is due
    // 2016-04-10 (20 days, within the limit) and O2 on 12-31, so the count is 1. The month and
    // year cases cross a single boundary each. In the last case, bill 201 runs from cb_update-1
    // (02-04) to cldate 02-09, giving 5; bill 202 runs from 02-29 to 02-28, giving -1; and bill
    // 200's NULL cldate gives 0.
    CASES({
        {"select DATEDIFF(day, zjyxq, cast(convert(char(10), " + today + ", 126) as datetime)) as ts from baseinfo where id=1", {"11"}},
        {"select DateDiff(day, " + today + " , zjyxq) from baseinfo where id in (1,3) order by id", {"-11", "4"}},
        {"select DATEDIFF(d, expand9, '2016-01-02') from baseinfo where id=1", {"1"}}, // 08:30 to midnight is one day boundary
        {"select count(*) from baseinfo where flag=678 and istrue=1 and DateDiff(day, " + today + " , zjyxq) <= 20 and ztname='zt1'", {"1"}},
        {"select datediff(month, '2016-01-31', '2016-02-01')", {"1"}},
        {"select datediff(year, '2015-12-31', '2016-01-01')", {"1"}},
        // The datepart word between double quotes, in ORDER BY.
        {"select id from client_into where istrue=1 and ztname='zt1' order by DateDiff(\"day\", " + today + " , enddate) desc", {"101", "100"}},
        {"select count(*) from fw_data_xzl_my..baseinfo where flag=4 and expand10=1  and DATEDIFF(day, zjyxq+5, cast(convert(char(10), " + today + ", 126) as datetime))>0 and ztname='zt1'", {"1"}},
        {"select isnull(DATEDIFF(d,cb_update-1,cldate),0) from cb where ztname='zt1' order by id", {"0", "5", "-1"}},
    });
}

TEST_F(SqlTranslator, DateArithmeticAndDateParts)
{
    // Adding or subtracting a bare number moves a date by that many days. 2016-03-10 minus 10 is
    // 02-29 in the leap year. One month after January 31 is clipped to February 29. The join lists
    // house 1 twice, once with tenancy 100 (jfdate 5) and once with zt2's 103 (jfdate 1), and
    // house 3 once with 101 (jfdate 0).
    CASES({
        {"select convert(char(8), zjyxq+5, 112) from baseinfo where id=1", {"20160315"}},
        {"select convert(char(6), a.zjyxq+1, 112) from baseinfo a where id=3", {"201603"}},
        {"select zjyxq-10 from baseinfo where id=1", {"2016-02-29 00:00:00.000"}},
        {"select cb_update-1 as ysrq from cb where id=200", {"2016-03-04 00:00:00.000"}},
        {"select dateadd(day, 3, zjyxq) from baseinfo where id=1", {"2016-03-13 00:00:00.000"}},
        {"select convert(int, '2016-03-21' - zjyxq), '2016-03-21' - zjyxq from baseinfo where id=1", {"11"}},
        {"select dateadd(month, 1, '2016-01-31')", {"2016-02-29 00:00:00.000"}},
        {"select convert(varchar(10), day(zjyxq)) + '.' + convert(varchar(10), month(zjyxq)) + '.' + convert(varchar(10), year(zjyxq)) from baseinfo where id=3", {"25.3.2016"}},
        {"select a.id from baseinfo a,client_into b where a.code=b.fw_code and a.flag=4 and b.istrue=1 and day(a.zjyxq)<>b.jfdate and day(a.zjyxq)<=28 and a.ztname='zt1' order by a.id", {"1", "1", "3"}}, // no b.ztname test: zt2's tenancy of A#101 joins too
        {"select count(*) from fw_data_xzl_my..baseinfo where flag=4 and expand10=1 and convert(char(8), zjyxq+5, 112)<'20160321' and ztname='zt1'", {"1"}},
        {"select id from baseinfo where flag=4 and zjyxq >= '2016-3-25' and ztname='zt1'", {"3"}},
        {"select id from baseinfo where flag=4 and zjyxq between '2016-03-01' and '2016-03-10' and ztname='zt1'", {"1"}},
        {"select count(distinct expand1) from fw_data_xzl_my..baseinfo where flag=10 and code='未开门' and convert(char(8), expand9, 112)='20160321' and ztname='zt1'", {"2"}},
    });
}

TEST_F(SqlTranslator, PlusConcatenatesTextAndAddsNumbers)
{
    // + joins text and adds numbers, and text plus NULL is NULL. 100 minus the qfday1 of settled
    // zt1 bills 201 (5) and 202 (0) is 95. bm_id 3 plus '1' is 4. mj is real, so 20/3 is 6.67,
    // which floors to 6 and ceils to 7; -6.67 floors to -7.
    CASES({
        {"select (case a.fwzj when -1 then '' else convert(char(10),a.cb_update,120)+'至'+convert(char(10),a.zjyxq,120) end) as myrq from cb a where a.ztname='zt1' and a.isover=1 order by a.id", {"2016-02-05至2016-03-04", ""}},
        {"select ('收'+convert(char(8), cb_update, 112)+'至'+convert(char(8), cb_thisdate, 112)+'租金') as memo1 from cb where id=200", {"收20160305至20160404租金"}},
        {"select code + '-' + name from baseinfo where id=10", {"10-张三"}},
        {"select code + null from baseinfo where id=10", {"NULL"}},
        {"select mj + myzj from baseinfo where id=1", {"1020"}},
        {"select 100-sum(qfday1) from cb where ztname='zt1' and isover=1", {"95"}},
        {"select expand4 + 1 from baseinfo where id=1", {"101"}},
        {"select bm_id + '1' from baseinfo where id=3", {"4"}},
        {"select floor(mj / 3) from baseinfo where id=1", {"6"}},
        {"select ceiling(mj / 3) from baseinfo where id=1", {"7"}},
        {"select floor(-mj / 3) from baseinfo where id=1", {"-7"}},
        {"select ceiling(id) from baseinfo where id=1", {"1"}},
    });
}

TEST_F(SqlTranslator, TopOrderGroupHavingUnionSubqueries)
{
    // Of zt1's non-empty dj_h values, id 40 is the highest, so it comes first ahead of 39. union
    // removes the second 'A#101' (zt2's house 4), and union all keeps both rows. The not-in
    // subquery removes B#201, the only zt1 house settled for 201603, leaving A#101. In the left
    // join, tenancy 101's house 3 has no open bill, so only 101 has b.id null.
    CASES({
        {"select top 1 dj_h from baseinfo where flag=8 and isnull(dj_h,'')<>'' and ztname='zt1' order by id desc", {"Srd0000005"}},
        {"select top 1 * from fw_data_xzl_my..tf where fw_id=1 and ztname='zt1' order by tfdate desc", {"300"}},
        {"select top (2) id from baseinfo where flag=4 order by id desc", {"4", "3"}},
        {"select fw_code from cb where ztname='zt1' group by fw_code having count(*) > 1", {"A#101"}},
        {"select code from baseinfo where id=1 union select code from baseinfo where id=4", {"A#101"}},
        {"select code from baseinfo where id=2 union all select fw_code from cb where id=202 order by 1 desc", {"B#201", "a#102"}},
        {"select id from cb where isover=0 and istrue=1 and fwzj>0 and thismonth<(select convert(char(6), a.zjyxq, 112) from baseinfo a where a.flag=4 and a.code=fw_code and a.ztname='zt1') and ztname='zt1'", {}},
        {"select id from baseinfo b where flag=4 and exists (select 1 from client_into where fw_id=b.id and istrue=1) and ztname='zt1' order by id", {"1", "3"}},
        {"select count(a.id) from baseinfo a,client_into b where a.code=b.fw_code and a.flag=4 and b.istrue=1 and a.expand10=1 and a.ztname=b.ztname and a.code not in (select fw_code from cb where isover=1 and thismonth='201603' and ztname='zt1') and a.ztname='zt1'", {"1"}},
        {"select case when mj > 21 then 'big' else 'small' end from baseinfo where flag=4 and ztname='zt1' order by id", {"small", "big", "big"}},
        {"select a.id from client_into a left join cb b on b.fw_id = a.fw_id and b.isover = 0 where a.ztname='zt1' and b.id is null order by a.id", {"101"}},
        {"select x.n from (select count(*) as n from cb) x", {"4"}},
        {"select n = count(*), '房数' = max(id) from baseinfo where flag=4", {"4"}},
    });
}

// The day counts here are measured from a fixed date as well.
TEST_F(SqlTranslator, DashboardAndListQueriesAsAssembled)
{
    const std::string today = "'2016-03-21'";
    // Arrears list (home page), with the integrity rebuild's house condition.
    Rows r = run("select expand30 as glc,code as fw_code,myzj as fwzj,id as kh_id,zjyxq, DATEDIFF(day, zjyxq, cast(convert(char(10), "
                 + today + ", 126) as datetime)) as ts from fw_data_xzl_my..baseinfo where flag=4 and expand10=1  and DATEDIFF(day, zjyxq, cast(convert(char(10), "
                 + today + ", 126) as datetime))>0 and ztname='zt1' order by zjyxq");
    // Of the rented zt1 houses, only house 1 (11 days) is overdue; house 3 is paid until 03-25,
    // giving -4.
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.names, (Col{"glc", "fw_code", "fwzj", "kh_id", "zjyxq", "ts"}));
    // One kind letter for each of the six selected columns, in order.
    EXPECT_EQ(r.kinds, "SSFIDI");
    EXPECT_EQ(r.rows[0], (Col{"B1", "A#101", "1000", "1", "2016-03-10 00:00:00.000", "11"}));

    // Contracts due: a.* then computed columns, ordered by a double-quoted datepart.
    r = run("select *,DateDiff(day, " + today + ",a.enddate) as cy,(isnull(a.yj1,0)+isnull(a.yj2,0)+isnull(a.yj3,0)+isnull(a.yj4,0)) as yj,b.zjyxq,b.tp from fw_data_xzl_my..client_into a,baseinfo b where a.fw_code=b.code and b.flag=4 and a.istrue=1 and DateDiff(day,"
            + today + ",a.enddate)<=60 and a.ztname='zt1' order by DateDiff(\"day\", " + today + ",a.enddate)");
    // Tenancy 100 ends on 2016-05-01, which is 41 days after 03-21 (10 + 30 + 1). Tenancy 101 ends
    // in 2017 and is dropped by the 60-day limit.
    ASSERT_EQ(r.rows.size(), 2u); // the text does not join on the account: zt2's house A#101 matches too
    const size_t n = r.names.size();
    EXPECT_EQ(r.names[n - 4], "cy");
    EXPECT_EQ(r.rows[0][n - 4], "41");
    EXPECT_EQ(r.rows[0][n - 3], "100");
    // The kinds of the four trailing columns cy, yj, zjyxq and tp.
    EXPECT_EQ(r.kinds.substr(n - 4), "IFDS");

    // Vacant houses with idle days (catalogue kind 69).
    r = run("select *,DATEDIFF(day, expand9, cast(convert(char(10), " + today
            + ", 126) as datetime)) as xzts from fw_data_xzl_my..baseinfo where flag=4 and expand10=0 and ztname='zt1' order by bm_id");
    ASSERT_EQ(r.rows.size(), 1u);
    // Vacant house 2 has an expand9 of 2016-03-01, which is 20 days before 03-21.
    EXPECT_EQ(r.rows[0].back(), "20");

    // Batch-settlement work rows (insert ... select with convert and a bare month).
    run("delete plcb where ztname='zt1'");
    // Both rented zt1 houses already have a bill for 201603 in cb (200 and 202), so the not-in
    // test leaves nothing to insert.
    run("insert into fw_data_xzl_my..plcb(ts,fw_id,fw_code,kh_id,zkhname,ztname,glc,jfdate,startdate,zjyxq,db_no) select convert(char(6), a.zjyxq, 112),a.id,a.code,b.kh_id,b.zkhname,a.ztname,a.expand7,b.jfdate,b.startdate,a.zjyxq,a.zdb from baseinfo a,client_into b where a.code=b.fw_code and a.flag=4 and b.istrue=1 and a.expand10=1 and a.ztname=b.ztname and convert(char(6), a.zjyxq, 112)=201603 and a.code not in (select fw_code from cb where thismonth='201603' and ztname='zt1') and a.ztname='zt1'");
    EXPECT_EQ(col("select count(*) from plcb"), Col{"0"});
    // With 201604 in the subquery nothing is excluded, and both zjyxq dates fall on or after
    // 03-01, so A#101 and B#201 are inserted.
    run("insert into fw_data_xzl_my..plcb(ts,fw_id,fw_code,kh_id,zkhname,ztname,glc,jfdate,startdate,zjyxq,db_no) select convert(char(6), a.zjyxq, 112),a.id,a.code,b.kh_id,b.zkhname,a.ztname,a.expand7,b.jfdate,b.startdate,a.zjyxq,a.zdb from baseinfo a,client_into b where a.code=b.fw_code and a.flag=4 and b.istrue=1 and a.expand10=1 and a.ztname=b.ztname and convert(char(6), a.zjyxq, 112)=201603 and a.code not in (select fw_code from cb where thismonth='201604' and ztname='zt1') and a.ztname='zt1' and DateDiff(day,'2016-03-01',a.zjyxq+0)>=0");
    r = run("select ts,fw_code,db_no,startdate from plcb order by fw_id");
    ASSERT_EQ(r.rows.size(), 2u);
    // db_no keeps the leading zeros of zdb, and startdate comes from tenancy 100.
    EXPECT_EQ(r.rows[0], (Col{"201603", "A#101", "000012345678", "2016-03-05 00:00:00.000"}));
}

TEST_F(SqlTranslator, WritesCanonicaliseDatesAndConvertValues)
{
    // The quoted '1200' goes into myzj as a number, '2016-4-5' is written in the canonical date
    // form, and '' in a date column becomes 1900-01-01, as canonicalDateTime("") gives.
    run("update fw_data_xzl_my..baseinfo set expand10=1,myzj='1200',zjyxq='2016-4-5',zjyxq_sd='' where flag=4 and id=2 and ztname='zt1'");
    Rows r = run("select myzj, zjyxq, zjyxq_sd, expand10 from baseinfo where id=2");
    EXPECT_EQ(r.kinds, "FDDB");
    EXPECT_EQ(r.rows.at(0), (Col{"1200", "2016-04-05 00:00:00.000", "1900-01-01 00:00:00.000", "1"}));
    sqlite3_stmt* st = nullptr;
    // The storage class is read with raw SQLite so that the translator's rendering cannot hide it.
    sqlite3_prepare_v2(db_->handle(), "select typeof(myzj) from baseinfo where id=2", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "real");
    sqlite3_finalize(st);

    run("update fw_data_xzl_my..baseinfo set zjyxq=dateadd(day,3,zjyxq) where flag=4 and id=2");
    EXPECT_EQ(one("select zjyxq from baseinfo where id=2"), "2016-04-08 00:00:00.000");

    // '1980/1/2' and the single-digit hour 9:05:07 are both stored in the full 23-character form.
    run("insert into fw_data_xzl_my..hmd(id,name,sfzh,csrq,expand15,ztname,flag) values(5,'王','1','1980/1/2','2016-03-21 9:05:07','zt1','2')");
    r = run("select csrq, expand15, flag from hmd where id=5");
    EXPECT_EQ(r.rows.at(0), (Col{"1980-01-02 00:00:00.000", "2016-03-21 09:05:07.000", "2"}));

    // Text keeps its exact form when written from a number.
    run("update cb set thismonth=201604, cb_month=03 where id=200");
    EXPECT_EQ(one("select thismonth + '|' + cb_month from cb where id=200"), "201604|3");

    // The server gives the id of a table with an identity key.
    run("insert into up_data..hmd(name,sfzh,memo,ztname,flag) values('周七','440101199001011234','x','zt1',2)");
    EXPECT_EQ(one("select count(*) from up_data..hmd where id is not null"), "2");
    // The update finds the row although sfzh ends in an upper-case X and the later query asks for
    // a lower-case x.
    run("update up_data..hmd set flag=2,memo=memo+'、帐号：zt1' where sfzh='33010219800101123X'");
    EXPECT_EQ(one("select memo from up_data..hmd where sfzh='33010219800101123x'"), "欠租、帐号：zt1");

    // Bad dates are refused as SQL Server refuses them, and nothing is written.
    EXPECT_EQ(error("update baseinfo set zjyxq='2016-02-30' where id=2"),
              "Conversion failed when converting date and/or time from character string.");
    EXPECT_EQ(one("select zjyxq from baseinfo where id=2"), "2016-04-08 00:00:00.000");
}

TEST_F(SqlTranslator, DeleteWithoutFromAndStatementLists)
{
    // 'a#101' matches A#101 ignoring case, and only open bill 200 has isover=0 for 201603 there.
    run("delete cb where isover=0 and thismonth=201603 and fw_code='a#101' and ztname='zt1'");
    EXPECT_EQ(col("select id from cb where ztname='zt1' order by id"), (Col{"201", "202"}));
    run("delete fw_data_xzl_my..tf where fw_id=1 and ztname='zt1'");
    EXPECT_EQ(one("select count(*) from tf"), "0");

    // The integrity rebuild, as one text of several statements.
    run("delete cx_zs where ztname='zt1';\n"
        "insert into cx_zs(glc,fw_id,fw_code,lxr,tqts,cxzs,ztname) select glc,fw_id,fw_code,lxr,sum(qfday1),100-sum(qfday1),ztname from cb where istrue=1 and isover=1 and lxr in (select zkhname from client_into where istrue=1 and ztname='zt1') and ztname='zt1' group by glc,fw_id,fw_code,lxr,ztname\n"
        "update cx_zs set cxdj='诚信' where cxzs>=90 and ztname='zt1'");
    Rows r = run("select fw_code, cxzs, cxdj, id from cx_zs where ztname='zt1' order by fw_code");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][0], "A#101");
    EXPECT_EQ(r.rows[0][1], "95");
    EXPECT_EQ(r.rows[0][2], "诚信");
    EXPECT_NE(r.rows[0][3], "NULL");

    // A correlated update naming its own table.
    run("update dzday set yhname1=(select code from baseinfo where flag=305 and id=dzday.fw_id and ztname=dzday.ztname) where ztname='zt1'");
    EXPECT_EQ(col("select isnull(yhname1,'-') from dzday order by fw_code"), (Col{"工商银行", "-"}));
    // A scalar subquery whose value is the outer row's own column.
    run("update dzday set yhname1=(select dzday.fw_code + '/' + code from baseinfo where flag=305 and id=dzday.fw_id)");
    EXPECT_EQ(col("select yhname1 from dzday order by fw_code"), (Col{"A#101/工商银行", "NULL"}));
    run("update dzday set yhname1=(select dzday.fw_code from baseinfo where flag=305 and id=dzday.fw_id)");
    EXPECT_EQ(col("select yhname1 from dzday order by fw_code"), (Col{"A#101", "NULL"}));

    // A text of two queries gives the rows of the last.
    EXPECT_EQ(col("select 1; select 2"), Col{"2"});
}

TEST_F(SqlTranslator, ResultColumnKindsFollowTheSchema)
{
    // There is one kind letter for each of the 14 columns. getdate(), being the current time, is
    // checked only for its length.
    Rows r = run("select id, code, istrue, mj, zjyxq, tp2, count(*) as n, sum(mj) as s, max(code) as m, getdate() as now, "
                 "isnull(bm_id,0) as b, convert(char(8),zjyxq,112) as c, 1.5 as x, null as z from baseinfo where id=1 group by id,code,istrue,mj,zjyxq,tp2,bm_id");
    EXPECT_EQ(r.kinds, "ISBFDXIFSDISFI");
    EXPECT_EQ(r.names[0], "id");
    // 23 characters is the yyyy-mm-dd hh:mm:ss.mmm form.
    EXPECT_EQ(r.rows.at(0)[9].size(), 23u); // getdate() in canonical form

    // a.*, b.* keeps both copies of a duplicate name, each with its column's kind.
    r = run("select a.*,b.*,b.zjyxq as yxq from fw_data_xzl_my..client_into a,fw_data_xzl_my..baseinfo b where a.fw_id=b.id and a.istrue=1 and b.flag=4 and a.fw_id = 1 and a.ztname='zt1' and a.ztname=b.ztname");
    int ids = 0;
    for (size_t i = 0; i < r.names.size(); ++i)
        if (r.names[i] == "id") {
            ++ids;
            EXPECT_EQ(r.kinds[i], 'I');
        }
    EXPECT_EQ(ids, 2);
    EXPECT_EQ(r.names.back(), "yxq");
    EXPECT_EQ(r.kinds.back(), 'D');

    // No rows still gives the columns and their kinds.
    r = run("select * from cb where id=0");
    EXPECT_TRUE(r.rows.empty());
    EXPECT_GT(r.names.size(), 50u);
    EXPECT_EQ(r.names[0], "id");
}

TEST_F(SqlTranslator, ErrorsAreCleanMessages)
{
    // Each text must fail with exactly this message.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"select * from nosuch", "Invalid object name 'nosuch'."},
        {"select nosuch from baseinfo", "Invalid column name 'nosuch'."},
        {"select id from baseinfo a, client_into b", "Ambiguous column name 'id'."},
        {"select x.id from baseinfo a", "The multi-part identifier \"x.id\" could not be bound."},
        {"select * from baseinfo where", "Incorrect syntax near 'where'."},
        {"select id from baseinfo where code = 'abc", "Unclosed quotation mark after the character string 'abc'."},
        {"select frobnicate(id) from baseinfo", "'frobnicate' is not a recognized built-in function name."},
        {"select id from baseinfo where zjyxq = 'soon'", "Conversion failed when converting date and/or time from character string."},
        {"select id from baseinfo where id = 'abc'", "Conversion failed when converting the varchar value 'abc' to data type int."},
        {"select datediff(fortnight, zjyxq, zjyxq) from baseinfo", "'fortnight' is not a recognized datediff option."},
        {"select * from nodb..baseinfo", "Database 'nodb' does not exist. Make sure that the name is entered correctly."},
        {"", "The SQL text is empty."},
        {"insert into cb(id, nosuch) values (1, 2)", "Invalid column name 'nosuch'."},
        {"insert into log1(gn, dz) values ('a')", "There are more columns in the INSERT statement than values specified in the VALUES clause. The number of values in the VALUES clause must match the number of columns specified in the INSERT statement."},
    };
    for (const auto& [sql, msg] : cases)
        EXPECT_EQ(error(sql), msg) << sql;

    // Statements the stand-in does not run, and a scalar subquery with several rows.
    for (const char* sql : {"drop table baseinfo", "create table t (a int)", "attach database 'x' as y",
                            "update baseinfo set code='x' from cb", "select id into t2 from baseinfo", "select @@identity"})
        EXPECT_NE(error(sql), "<no error>") << sql;
    // Only the first 31 characters of the message are compared.
    EXPECT_EQ(error("select id from client_into where fw_id = (select id from baseinfo where flag=4)").substr(0, 31),
              "Subquery returned more than 1 v");
    // The refused drop and writes left baseinfo's four houses in place.
    EXPECT_EQ(one("select count(*) from baseinfo where flag=4"), "4"); // nothing harmed
}

TEST_F(SqlTranslator, TranslationsAreCachedAndFollowSchemaChanges)
{
    // The same text twice gives the same cached translation object.
    auto a = translator_->translate("select id from baseinfo where flag=4");
    auto b = translator_->translate("select id from baseinfo where flag=4");
    EXPECT_EQ(a.get(), b.get());

    EXPECT_EQ(error("select extra from baseinfo"), "Invalid column name 'extra'.");
    // refresh() reports whether the schema changed since the last read: false now, true once after
    // the ALTER, then false again.
    EXPECT_FALSE(catalog_->refresh(db_->handle()));
    // The column is added with raw SQLite, so the translator sees it only through refresh(). Its
    // declared type DATE TEXT gives the kind D.
    exec("ALTER TABLE fw_data_xzl_my.baseinfo ADD COLUMN extra DATE TEXT");
    EXPECT_TRUE(catalog_->refresh(db_->handle()));
    EXPECT_FALSE(catalog_->refresh(db_->handle()));
    Rows r = run("select extra from baseinfo where id=1");
    EXPECT_EQ(r.kinds, "D");
    // After the refresh, the text translated earlier is not served from the old cached object.
    EXPECT_NE(translator_->translate("select id from baseinfo where flag=4").get(), a.get());

    // A bounded cache: many distinct texts do not grow it without limit, and still translate.
    tsql::Translator small(*catalog_, 4);
    for (int i = 0; i < 50; ++i)
        EXPECT_NO_THROW(small.translate("select id from baseinfo where id=" + std::to_string(i)));
    auto x = small.translate("select 1");
    EXPECT_EQ(small.translate("select 1").get(), x.get());
}

TEST_F(SqlTranslator, SharedBetweenThreadsWithEvictions)
{
    // 8 threads share a cache of capacity 8 over 20 distinct texts, so entries are evicted and
    // translated again while other threads read. translate returns a shared pointer, so an
    // eviction cannot destroy a result a thread still holds.
    tsql::Translator shared(*catalog_, 8);
    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // For thread t, k runs through (7i + t) mod 20. Thread 0, for example, asks for 0,
                // 7, 14, 1, 8 and so on.
                const int k = (i * 7 + t) % 20;
                auto r = shared.translate("select id, code from baseinfo where flag=4 and bm_id=" + std::to_string(k));
                // Checking for "=k)" keeps k=1 from matching a translation for 13, since "=1)" is
                // not in "=13)". A mismatch is counted in an atomic and asserted after the join.
                if (r->statements.size() != 1 || r->statements[0].columns.size() != 2
                    || r->statements[0].sql.find("=" + std::to_string(k) + ")") == std::string::npos)
                    ++bad;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(bad.load(), 0);
}

// canonicalDateTime returns the canonical text, or nothing for a date it refuses. The refused list
// covers a non-leap February 29, month 13, hour 24, a word, trailing text and the year 1700.
TEST(SqlDates, CanonicalFormAsSqlServerReadsDates)
{
    const std::vector<std::pair<const char*, const char*>> ok = {
        {"2016-03-21", "2016-03-21 00:00:00.000"},
        {"2025-02-5", "2025-02-05 00:00:00.000"},
        {"2016/3/5 8:05", "2016-03-05 08:05:00.000"},
        {"20160305", "2016-03-05 00:00:00.000"},
        {"2016-03-05T08:05:09.5", "2016-03-05 08:05:09.500"},
        {"2016-03-05 08:05:09.123", "2016-03-05 08:05:09.123"},
        {"  ", "1900-01-01 00:00:00.000"},
        {"", "1900-01-01 00:00:00.000"},
        {"2016-02-29 11:59 PM", "2016-02-29 23:59:00.000"},
    };
    for (const auto& [in, out] : ok)
        EXPECT_EQ(tsql::canonicalDateTime(in).value_or("<refused>"), out) << in;
    for (const char* bad : {"2015-02-29", "2016-13-01", "2016-03-21 24:00", "soon", "21/03/2016x", "1700-01-01"})
        EXPECT_FALSE(tsql::canonicalDateTime(bad).has_value()) << bad;
    // quoteLiteral wraps the text in single quotes and doubles each quote inside it.
    EXPECT_EQ(tsql::quoteLiteral("it's"), "'it''s'");
}

TEST_F(SqlTranslator, AnyTextGivesValidSqliteOrACleanError)
{
    // Every prefix of real texts, and hostile shapes: each either translates to SQL SQLite
    // accepts, or fails with a tv::sql::Error; nothing else escapes and nothing crashes.
    const std::vector<std::string> texts = {
        "select c.expand20 as cmemo,c.mj as mj,b.startdate,b.enddate,a.*,(case a.fwzj when -1 then '' else convert(char(10),a.cb_update,120)+'至'+convert(char(10),a.zjyxq,120) end) as myrq,'op' as kdr from fw_data_xzl_my..cb a,fw_data_xzl_my..client_into b,fw_data_xzl_my..baseinfo c where a.hth=b.hth and c.flag=4 and a.fw_id=c.id and a.id = 200 order by c.bm_id",
        "insert into cx_zs(glc,fw_id,fw_code,lxr,cxzs,ztname) select glc,fw_id,fw_code,lxr,100-sum(qfday1),ztname from cb where istrue=1 and isover=1 and fw_code in (select code from baseinfo where flag=4 and expand10=1 and DATEDIFF(day, zjyxq, cast(convert(char(10), '2016-03-21', 126) as datetime))>0 and ztname='zt1') group by glc,fw_id,fw_code,lxr,ztname",
        "update fw_data_xzl_my..baseinfo set expand10=1,myzj='1200',zjyxq='2016-04-05',yj1=100 where flag=4 and id=2 and ztname='zt1'",
        "select top 1 [dj_h] from baseinfo where flag=8 and isnull(dj_h,N'')<>'' and ztname='zt1' order by id desc; delete dx where ztname='zt1'",
    };
    // A translation error is acceptable. Anything else that escapes, or any translated statement
    // SQLite refuses, fails the test.
    auto check = [&](const std::string& text) {
        std::shared_ptr<const tsql::Translation> t;
        try {
            t = translator_->translate(text);
        } catch (const tsql::Error&) {
            return;
        }
        for (const auto& st : t->statements) {
            sqlite3_stmt* s = nullptr;
            // Statements are only prepared, never stepped, so prefixes of the update and delete
            // texts write nothing.
            EXPECT_EQ(sqlite3_prepare_v2(db_->handle(), st.sql.c_str(), -1, &s, nullptr), SQLITE_OK)
                << text << "\n  -> " << st.sql << "\n  " << sqlite3_errmsg(db_->handle());
            // sqlite3_finalize accepts the null pointer left by a failed prepare.
            sqlite3_finalize(s);
        }
    };
    // The prefixes run from the empty text (n = 0) up to the whole text.
    for (const auto& text : texts)
        for (size_t n = 0; n <= text.size(); ++n)
            check(text.substr(0, n));

    // 5000 levels of nesting must end in an error rather than a crash.
    std::string deep = "select " + std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_NE(error(deep), "<no error>");
    std::string longChain = "select count(*) from baseinfo where id=0";
    for (int i = 1; i < 400; ++i)
        longChain += " or id=" + std::to_string(i);
    // The 400 "or" terms cover ids 0 to 399. They match all 19 fixture rows of baseinfo across
    // both accounts, the highest being 305.
    EXPECT_EQ(one(longChain), "19");
    // The extreme lengths, ordinals and styles, bytes that are not valid UTF-8, an unclosed
    // bracket in a pattern, stray semicolons and an overflowing number must each translate to SQL
    // SQLite accepts or fail with tsql::Error.
    for (const char* odd : {"select convert(char(99999999999), code) from baseinfo", "select 1 order by 99999999999999999999",
                            "select '\xff\xfe' + code from baseinfo", "select * from baseinfo where code like '[' ",
                            "select ;;; select 1", "select 1e999", "select convert(char(8), zjyxq, 99999) from baseinfo"})
        check(odd);
}

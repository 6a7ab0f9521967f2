// The financial journal's work table: FGetMx_my fills the calling connection's
// own dzday with one row per money document of the range; the client then
// reads and updates it with its own SQL text.
#include "appserver/Methods.h"
#include "appserver/Query.h"
#include "appserver/Store.h"
#include "platform/remote/DataPacket.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace tv::appserver;
using tv::remote::DataPacket;
using tv::remote::Value;

namespace {

const QString kA = QStringLiteral(" and ztname='A'");

// Account A: house A#101 (building B1), owner 业主甲 (building B2), bank 工商银行,
// one document of every kind in March 2016, an unpaid March bill, a bill paid
// on 1 April; account B has a paid bill with A's document number.
const char* const kFixture = R"(
INSERT INTO fw_data_xzl_my.baseinfo(id,flag,code,name,expand7,ztname) VALUES
 (1,4,'A#101',NULL,'B1','A'),(2,678,'Y-01','业主甲','B2','A'),(3,305,'工商银行',NULL,NULL,'A'),(4,305,'建设银行',NULL,NULL,'B');
INSERT INTO fw_data_xzl_my.client_into(id,dj_h,fw_id,fw_code,zkhname,kdrq,kdr,sflx_type,ysje,yjfy,rzds,rzqt,field1,yj1,yj2,
  js_man,js_date,dh_image,ztname) VALUES
 (10,'Rzd0000001',1,'A#101','张三','2016-03-02 09:00:00.000','op1',3,3500,1000,50,20,30,2000,400,
  'op9','2016-03-03 00:00:00.000','image_dj\Rzd0000001_1.jpg','A');
INSERT INTO fw_data_xzl_my.cb(id,dj_h,isover,cldate,fw_id,fw_code,lxr,oprman_sf,sflx_type,ssje,fwzj,lsfy,ydfy,dsf,swf,ztname) VALUES
 (20,'Sfd0000001',1,'2016-03-05 00:00:00.000',1,'A#101','张三','op1',3,1290,1000,100,120,40,30,'A'),
 (21,'',0,NULL,1,'A#101','张三',NULL,NULL,0,1000,0,0,0,0,'A'),
 (22,'Sfd0000002',1,'2016-04-01 00:00:00.000',1,'A#101','张三','op1',3,1000,1000,0,0,0,0,'A'),
 (23,'Sfd0000003',1,'2016-03-31 18:00:00.000',1,'A#101','张三','op1',3,60,-1,0,0,60,0,'A'),
 (24,'Sfd0000001',1,'2016-03-05 00:00:00.000',9,'C#301','王五','op7',4,999,999,0,0,0,0,'B');
INSERT INTO fw_data_xzl_my.bfy(id,dj_h,fw_id,code,khname,expand9,sfr,sflx_type,hj,fwzj,dsf,yj,ztname) VALUES
 (30,'Bfd0000001',1,'A#101','张三','2016-03-10 00:00:00.000','op1',3,500,300,100,100,'A');
INSERT INTO fw_data_xzl_my.tf(id,dj_h,cldate,tfdate,fw_id,fw_code,lxr,kdr,sflx_type,thfz,wyj,yj1,yj2,tfje,ztname) VALUES
 (40,'Tfd0000001','2016-03-15 00:00:00.000','2016-03-14 00:00:00.000',1,'A#101','张三','op2',3,200,100,2000,400,2100,'A');
INSERT INTO fw_data_xzl_my.baseinfo(id,flag,dj_h,code,name,bm_id,expand3,expand8,expand12,zdb,expand30,cw_id,expand9,ztname) VALUES
 (50,8,'Srd0000001','A#101',NULL,1,'张三',NULL,88,'op1',NULL,3,'2016-03-11 00:00:00.000','A'),
 (51,23,'Zcd0000001',NULL,'买灯泡',NULL,NULL,NULL,25,'op1',NULL,3,'2016-03-12 00:00:00.000','A'),
 (52,29,'Djd0000001','A#101',NULL,1,'李四',NULL,500,'op1',NULL,3,'2016-03-13 00:00:00.000','A'),
 (53,999,'Ffz0000001','Y-01','业主甲',NULL,NULL,2,3000,NULL,'op1',3,'2016-03-14 00:00:00.000','A'),
 (54,111,'Gzc0000001','物业费',NULL,NULL,NULL,NULL,800,NULL,'op1',3,'2016-03-16 00:00:00.000','A');
INSERT INTO fw_data_xzl_my.bfy_yz(id,dj_h,fw_id,code,khname,hj,dsf,swf,sfr,expand9,ztname) VALUES
 (60,'BfY0000001','2','Y-01','业主甲',150,100,50,'op1','2016-03-17 00:00:00.000','A');
)";

struct JournalTest : ::testing::Test {
    tvtest::TempDir dir;
    std::string path = dir.path().toStdString();
    std::unique_ptr<Db> one;   // two operators' connections, the client's SQL dialect
    std::unique_ptr<Db> two;

    void SetUp() override
    {
        Store::initialise(path);
        one = std::make_unique<Db>(path, Module::Data);
        two = std::make_unique<Db>(path, Module::Data);
        one->exec(kFixture);
    }
    static void journal(Db& db, const char* start, const char* end, const QString& clause, const char* room = "")
    {
        callMethod(db, QStringLiteral("FGetMx_my"),
                   {QString::fromLatin1(start), QString::fromLatin1(end), QString::fromUtf8(room), clause,
                    clause.isEmpty() ? QString() : QStringLiteral(" where ztname='A'"), QStringLiteral("fw_data_xzl_my")});
    }
    static std::shared_ptr<const DataPacket> open(Db& db, const char* sql)
    {
        return callMethod(db, QStringLiteral("FOnOpenData"), {QString::fromUtf8(sql), Value()}).out[QStringLiteral("1")].asPacket();
    }
    static std::vector<QString> column(Db& db, const char* sql)
    {
        const auto p = open(db, sql);
        std::vector<QString> out;
        for (int r = 0; r < p->rowCount(); ++r) {
            const auto kind = p->column(0).kind;
            out.push_back(kind == tv::remote::ColumnKind::Real      ? QString::number(p->real(r, 0))
                          : kind == tv::remote::ColumnKind::Integer ? QString::number(p->integer(r, 0))
                                                                    : p->text(r, 0));
        }
        return out;
    }
};

TEST_F(JournalTest, AMonthHasOneRowPerDocumentOfEveryKindWithItsAmounts)
{
    journal(*one, "20160301", "20160331", kA);
    struct Row {
        const char* czy;
        const char* dh;
        const char* room;
        const char* name;
        const char* building;
        const char* cashier;
        qint64 bank;
        double due;
        const char* column;   // the kind's own amount column
        double amount;
    };
    const Row want[] = {
        {"入住★", "Rzd0000001", "A#101", "张三", "B1", "op1", 3, 3500, "yj2", 400},
        {"收取房租★", "Sfd0000001", "A#101", "张三", "B1", "op1", 3, 1290, "lsf", 100},
        {"中途补费★", "Bfd0000001", "A#101", "张三", "B1", "op1", 3, 500, "yj1", 100},
        {"其他收入★", "Srd0000001", "A#101", "张三", "B1", "op1", 3, 88, "pcf", 88},
        {"其他支出★", "Zcd0000001", "", "买灯泡", "", "op1", 3, -25, "wh", 25},
        {"定金★", "Djd0000001", "A#101", "李四", "B1", "op1", 3, 500, "ysje", 500},
        {"付款给业主", "Ffz0000001", "Y-01", "业主甲", "B2", "op1", 3, -3000, "tyj", 3000},
        {"退房★", "Tfd0000001", "A#101", "张三", "B1", "op2", 3, -2100, "yj1", -2000},
        {"固定支出", "Gzc0000001", "", "物业费", "", "op1", 3, -800, "zc", 800},
        {"房源支出", "BfY0000001", "Y-01", "业主甲", "B2", "op1", 0, -150, "qtf", -50},
        // Paid on the last evening of the range; -1 rent means "no rent period".
        {"收取房租★", "Sfd0000003", "A#101", "张三", "B1", "op1", 3, 60, "zj", 0},
    };
    const auto p = open(*one, "select * from fw_data_xzl_my..dzday order by ztname,thismonth");
    ASSERT_EQ(p->rowCount(), int(std::size(want)));
    for (int r = 0; r < p->rowCount(); ++r) {
        const Row& w = want[r];
        SCOPED_TRACE(w.dh);
        EXPECT_EQ(p->text(r, p->indexOf(QStringLiteral("czy"))), QString::fromUtf8(w.czy));
        EXPECT_EQ(p->text(r, p->indexOf(QStringLiteral("dh"))), QString::fromUtf8(w.dh));
        EXPECT_EQ(p->text(r, p->indexOf(QStringLiteral("fw_code"))), QString::fromUtf8(w.room));
        EXPECT_EQ(p->text(r, p->indexOf(QStringLiteral("khname"))), QString::fromUtf8(w.name));
        EXPECT_EQ(p->text(r, p->indexOf(QStringLiteral("glc"))), QString::fromUtf8(w.building));
        EXPECT_EQ(p->text(r, p->indexOf(QStringLiteral("sfr"))), QString::fromUtf8(w.cashier));
        EXPECT_EQ(p->integer(r, p->indexOf(QStringLiteral("fw_id"))), w.bank);
        EXPECT_DOUBLE_EQ(p->real(r, p->indexOf(QStringLiteral("ysje"))), w.due);
        EXPECT_DOUBLE_EQ(p->real(r, p->indexOf(QString::fromUtf8(w.column))), w.amount);
        EXPECT_EQ(p->text(r, p->indexOf(QStringLiteral("ztname"))), QStringLiteral("A"));
    }
    // The audit columns come from the document.
    EXPECT_EQ(p->text(0, p->indexOf(QStringLiteral("js_man"))), QStringLiteral("op9"));
    EXPECT_EQ(p->text(0, p->indexOf(QStringLiteral("dh_image"))), QStringLiteral("image_dj\\Rzd0000001_1.jpg"));
    // A check-out's parts add up to minus its refund; no amount is ever NULL,
    // so the statistics' differences and the footers' sums count every row.
    EXPECT_EQ(column(*one, "select zj+wyj+yj1+yj2 from dzday where dh='Tfd0000001'"), std::vector<QString>{"-2100"});
    EXPECT_EQ(column(*one, "select count(*) from dzday where ysje is null or zj is null or wyj is null or lsf is null or "
                           "df is null or dsf is null or qtf is null or field6 is null or pcf is null or wh is null or "
                           "yj1 is null or yj4 is null or tyj is null or zc is null or yjf is null"),
              std::vector<QString>{"0"});
}

TEST_F(JournalTest, TwoConnectionsKeepTheirOwnRowsWhateverTheClientSends)
{
    journal(*one, "20160301", "20160331", kA);
    journal(*two, "20160401", "20160430", kA);
    EXPECT_EQ(column(*one, "select count(*) from fw_data_xzl_my..dzday").front(), QStringLiteral("11"));
    EXPECT_EQ(column(*two, "select dh from dzday"), std::vector<QString>{"Sfd0000002"});

    // The journal names the banks after each refresh: only the caller's rows change.
    const char* const banks = "update dzday set yhname1=(select code from baseinfo where flag=305 and id=dzday.fw_id and "
                              "ztname=dzday.ztname) where ztname='A'";
    callMethod(*one, QStringLiteral("FOnExecData"), {QString::fromUtf8(banks)});
    EXPECT_EQ(column(*one, "select distinct isnull(yhname1,'-') from dzday where dh='Sfd0000001'"),
              std::vector<QString>{QStringLiteral("工商银行")});
    EXPECT_EQ(column(*two, "select isnull(yhname1,'-') from dzday"), std::vector<QString>{"-"});

    // A refill of one connection leaves the other's rows as they were; so does a
    // failed one (a date that does not exist), which keeps the caller's rows too.
    journal(*two, "20160301", "20160331", kA, "A#1");
    EXPECT_EQ(column(*one, "select count(*) from dzday where yhname1 is not null").front(), QStringLiteral("10"));
    EXPECT_THROW(journal(*one, "20160230", "20160331", kA), ServerError);
    EXPECT_EQ(column(*one, "select count(*) from dzday").front(), QStringLiteral("11"));

    // The store's file keeps no journal rows at all.
    Stmt files(one->handle(), "SELECT count(*) FROM fw_data_xzl_my.sqlite_schema WHERE name='dzday'");
    files.step();
    EXPECT_EQ(files.integer(0), 0);
}

TEST_F(JournalTest, AccountRoomAndDatesNarrowTheRows)
{
    struct Case {
        const char* start;
        const char* end;
        QString clause;
        const char* room;
        std::vector<QString> documents;   // dh ordered by ztname, dh
    };
    const Case cases[] = {
        // Head office (empty clause): every account; A and B share a document number.
        {"20160305", "20160305", QString(), "", {"Sfd0000001", "Sfd0000001"}},
        {"20160305", "20160305", QStringLiteral(" and ztname='B'"), "", {"Sfd0000001"}},
        // Both ends belong to the range.
        {"20160331", "20160401", kA, "", {"Sfd0000002", "Sfd0000003"}},
        // The room filter is a contains-match ignoring case; rows without a room drop out.
        {"20160301", "20160331", kA, "y-", {"BfY0000001", "Ffz0000001"}},
        {"20160301", "20160331", kA, "'; drop table cb; --", {}},
        {"20160401", "20160301", kA, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.clause.toStdString() + " " + c.room);
        journal(*one, c.start, c.end, c.clause, c.room);
        EXPECT_EQ(column(*one, "select dh from dzday order by ztname,dh"), c.documents);
    }

    struct Bad {
        Value::List args;
        const char* error;
    };
    const Bad bad[] = {
        {{"2016-03-01", "20160331", "", kA}, "Invalid start date '2016-03-01'"},
        {{"20160301", "20160230", "", kA}, "Invalid end date '20160230'"},
        {{"20160301", "20160331", "", " or 1=1"}, "Invalid account clause"},
        {{"20160301", "20160331"}, "FGetMx_my expects 4 arguments"},
    };
    for (const Bad& b : bad) {
        try {
            callMethod(*one, QStringLiteral("FGetMx_my"), b.args);
            ADD_FAILURE() << b.error;
        } catch (const ServerError& e) {
            EXPECT_STREQ(e.what(), b.error);
        }
    }
}

} // namespace

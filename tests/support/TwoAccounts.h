#pragma once
// Test base for the head office: two accounts on one stand-in that share room
// codes, document numbers, client names and contract numbers, and a desk that
// can work as the head office ("总公司", which sees every account).
//
//   class HeadOffice : public TwoAccounts {};
//   TEST_F(HeadOffice, SettlesTheRowsOwnAccount) {
//       const Rows& a = rows(mine());              // ids of the account's rows (below)
//       const auto before = snapshot(other());     // every row of the other account, as text
//       headOffice();                              // this desk now works as 总公司
//       ... act on a.house101 / a.unpaidBill ... (read rows back with server.value/rows)
//       EXPECT_TRUE(unchanged(other(), before));   // byte for byte; the message lists what changed
//   }
//
// mine() is the account the client logged in to (server.phone()), other() a
// second account ("13900000009"). SetUp builds the same rows in each, with the
// same texts and numbers, only readings, amounts and ids differ (mine's ids are
// 500 + n, other's 600 + n), so a statement that finds a row by code, number or
// name alone meets both:
//   house101   "A#101" let (expand10=1), paid until 2024-05-15, monthly, day 15,
//              meter "M101"; client101 "张三" (ID number kIdNo); tenancy101
//              current, contract (hth) 7001, number "Rzd0000001";
//              paidBill "Sfd0000001" (202404, paid, until 2024-05-15) and
//              unpaidBill (202405, until 2024-06-15) of it; feeSlip "Bfd0000001".
//   house102   "A#102" vacant since a check-out: tenancy102 (client102 "王五",
//              hth 7002) ended (istrue=0) by checkOut "Tfd0000001" of 2024-03-31,
//              its paid bill oldBill (202403, istrue=0).
//   owner      an owner row (flag 678) "赵业主" of house "A#101" and its owner
//              slip ownerSlip "BfY0000001" (bfy_yz).
// Readings: mine's water 100 / power 1000 on the paid bill's close, other's
// 300 / 3000 (the current tenancy's ls/df the same); amounts of other's rows are
// twice mine's.
//
// snapshot(account) reads every row of the business tables (baseinfo,
// client_into, cb, tf, bfy, bfy_yz, plcb, log1, cs, hmd, dx, cx_zs) whose
// ztname is that account, all columns, as "table|cell|cell|..." lines (NULL as
// "<null>", tables without id sorted as text), through this desk's connection. unchanged(account, before) compares a new
// snapshot with it and names the lines gone and the lines new.
// headOffice() switches this desk's session to 总公司 (ownAccount() back);
// TearDown resets the session anyway. The clock is fixed at 2024-05-20 10:00.
#include "core/DataModule.h"
#include "core/Session.h"

#include "platform/data/ClientDataSet.h"

#include "platform/system/Clock.h"
#include "tests/support/ConnectedClient.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <map>

class TwoAccounts : public ConnectedClient {
protected:
    struct Rows {
        qint64 house101 = 0, client101 = 0, tenancy101 = 0, paidBill = 0, unpaidBill = 0, feeSlip = 0;
        qint64 house102 = 0, client102 = 0, tenancy102 = 0, oldBill = 0, checkOut = 0;
        qint64 owner = 0, ownerSlip = 0;
        QString account;
        double water = 0, power = 0;   // the readings the paid bill closed with
    };
    using Snapshot = QStringList;

    static inline const QString kIdNo = QStringLiteral("110101199001011234");
    static QString otherAccount() { return QStringLiteral("13900000009"); }

    void SetUp() override
    {
        ConnectedClient::SetUp();
        if (HasFatalFailure())
            return;
        tv::system::Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(10, 0)));
        own_ = ZtName;
        rows_[mine()] = build(mine(), 500, 1);
        rows_[other()] = build(other(), 600, 3);
    }
    void TearDown() override
    {
        tv::system::Clock::clearFixed();
        ConnectedClient::TearDown();
    }

    QString mine() const { return own_; }
    QString other() const { return otherAccount(); }
    const Rows& rows(const QString& account) const { return rows_.at(account); }

    // This desk works as the head office, or again as its own account.
    void headOffice() { SetAccountName(HeadOfficeName); }
    void ownAccount() { SetAccountName(own_); }

    // The business tables, each with what orders its rows ("" = sorted as text).
    static const std::vector<std::pair<QString, QString>>& businessTables()
    {
        static const std::vector<std::pair<QString, QString>> t = {
            {"baseinfo", "id"}, {"client_into", "id"}, {"cb", "id"}, {"tf", "id"}, {"bfy", "id"}, {"bfy_yz", "id"},
            {"plcb", ""},       {"log1", ""},          {"cs", ""},    {"hmd", "id"}, {"dx", ""},   {"cx_zs", "id"}};
        return t;
    }

    Snapshot snapshot(const QString& account) const
    {
        Snapshot all;
        for (const auto& [table, order] : businessTables()) {
            QString sql = QStringLiteral("select * from fw_data_xzl_my..%1 where ztname=%2").arg(table, quoted(account));
            if (!order.isEmpty())
                sql += QStringLiteral(" order by ") + order;
            // Read through this desk's connection (one server process per
            // admin statement would make every snapshot slow); the statement
            // names its account itself, whatever the session is.
            tv::data::ClientDataSet ds;
            OpenSql(sql, &ds);
            QStringList lines;
            for (int row = 0; row < ds.RecordCount(); ++row) {
                QString line = table;
                for (int col = 0; col < ds.FieldCount(); ++col)
                    line += QLatin1Char('|') + (ds.cellIsNull(row, col) ? QStringLiteral("<null>") : ds.cellText(row, col));
                lines << line;
            }
            if (order.isEmpty())
                lines.sort();
            all << lines;
        }
        return all;
    }

    ::testing::AssertionResult unchanged(const QString& account, const Snapshot& before) const
    {
        const Snapshot after = snapshot(account);
        if (after == before)
            return ::testing::AssertionSuccess();
        auto r = ::testing::AssertionFailure();
        r << "rows of account " << account.toStdString() << " changed";
        for (const QString& l : before)
            if (!after.contains(l))
                r << "\n  gone: " << l.toStdString();
        for (const QString& l : after)
            if (!before.contains(l))
                r << "\n  new:  " << l.toStdString();
        return r;
    }

    static QString quoted(QString v) { return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

    // What the reports and lists read besides the rows above, in both
    // accounts under the same names: building "A" (flag 16, id base+301) and
    // the house type "单间" (flag 13, base+302) of both houses; 未开门 marks
    // of A#101 today (base+303), mine's also on 2024-05-10 (503 + 1); the
    // current tenancy's idle days before it (xzts) 10 in mine, 40 in other's.
    void addReportRows()
    {
        for (const QString& account : {mine(), other()}) {
            const bool own = account == mine();
            const qint64 base = own ? 500 : 600;
            const Rows& r = rows(account);
            const QString a = quoted(account);
            ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,expand4,ztname) values(%1,16,'A栋','A',%3),"
                                   "(%2,13,'单间',null,%3)")
                        .arg(base + 301)
                        .arg(base + 302)
                        .arg(a));
            ExecSql(QStringLiteral("update baseinfo set expand8=%1 where id in (%2,%3)")
                        .arg(base + 302)
                        .arg(r.house101)
                        .arg(r.house102));
            ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,bm_id,expand1,expand2,expand9,ztname) values"
                                   "(%1,10,'未开门',%2,'A#101','张三','2024-05-20 09:00:00',%3)")
                        .arg(base + 303)
                        .arg(r.house101)
                        .arg(a));
            if (own)
                ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,bm_id,expand1,expand2,expand9,ztname) values"
                                       "(%1,10,'未开门',%2,'A#101','张三','2024-05-10 09:00:00',%3)")
                            .arg(base + 304)
                            .arg(r.house101)
                            .arg(a));
            ExecSql(QStringLiteral("update client_into set xzts=%1 where id=%2").arg(own ? 10 : 40).arg(r.tenancy101));
        }
    }
    // What each account's lists offer, the same names in both (call it from
    // SetUp where a test needs them; ids mine 5000 + n, other's 6000 + n):
    //   cash "现金" and bank "工商银行" (305), house type "住宅" (13), income
    //   type "停车费" (114), expense type "物业费" (22), tenant type "普通"
    //   (115), building "A" (16), fixed expense "保洁" (567, due 2024-05-15),
    //   operator "op1" (9) beside the account's "system", the account's
    //   parameters (cs);
    //   paid with them today (2024-05-20, as the slips): an income of A#101 (8) of 停车费, an
    //   expense (23) of 物业费, a payment to the owner (999), one for the fixed
    //   expense (111) and a transfer from 现金 to 工商银行 (222);
    // and the houses, clients, tenancies, bills, the check-out and the slips
    // refer to them. The other account's documents are numbered further on
    // (each series' 0000001 there is 0000005, 0000000 is 0000004), so a number
    // taken in the wrong account's series shows.
    struct Lists {
        qint64 cash = 0, bank = 0, houseType = 0, incomeType = 0, expenseType = 0, tenantType = 0, building = 0;
        qint64 fixedExpense = 0, op = 0, income = 0, expense = 0, ownerPayment = 0, fixedPayment = 0, transfer = 0;
    };
    // The lists every account names alike: cash "现金", bank "工商银行", house
    // type "住宅", income type "停车费", expense type "物业费", tenant type
    // "普通" and building "A", under the ids of `l`, in the (quoted) account.
    static void insertNamedLists(const Lists& l, const QString& quotedAccount)
    {
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,expand12,expand13,ztname) values(%1,305,'现金',0,0,%3),"
                               "(%2,305,'工商银行',1000,1000,%3)")
                    .arg(l.cash)
                    .arg(l.bank)
                    .arg(quotedAccount));
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(%1,13,'住宅',%5),(%2,114,'停车费',%5),"
                               "(%3,22,'物业费',%5),(%4,115,'普通',%5)")
                    .arg(l.houseType)
                    .arg(l.incomeType)
                    .arg(l.expenseType)
                    .arg(l.tenantType)
                    .arg(quotedAccount));
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand4,expand18,tp1,ztname) "
                               "values(%1,16,'A区','A栋','A','房屋出租','小区',%2)")
                    .arg(l.building)
                    .arg(quotedAccount));
    }
    void sameListsOtherNumbers()
    {
        for (const QString& account : {mine(), other()}) {
            const qint64 base = account == mine() ? 5000 : 6000;
            Lists l;
            l.cash = base + 1;
            l.bank = base + 2;
            l.houseType = base + 3;
            l.incomeType = base + 4;
            l.expenseType = base + 5;
            l.tenantType = base + 6;
            l.building = base + 7;
            l.fixedExpense = base + 8;
            l.op = base + 9;
            l.income = base + 11;
            l.expense = base + 12;
            l.ownerPayment = base + 13;
            l.fixedPayment = base + 14;
            l.transfer = base + 15;
            const Rows& r = rows(account);
            const QString a = quoted(account);
            const QString doc = account == mine() ? QStringLiteral("0000001") : QStringLiteral("0000005");
            insertNamedLists(l, a);
            ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,main_tree,expand12,expand9,expand16,istrue,ztname) "
                                   "values(%1,567,'保洁',%2,300,'2024-01-15','2024-05-15',1,%3)")
                        .arg(l.fixedExpense)
                        .arg(l.expenseType)
                        .arg(a));
            // The account's operators: its "system" (the other account is made by hand here) and "op1".
            if (count(QStringLiteral("select count(*) from baseinfo where flag=9 and code='system' and ztname=%1").arg(a)) == 0)
                ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,expand1,expand2,ztname,isby2,isby7,isby21,isby22,"
                                       "isby23,isby24,isby25,isby26,isby27,isby29,isby31,isby32,expand25) "
                                       "values(%1,9,'system','',%2,%2,1,1,1,1,1,1,1,1,1,1,1,1,1)")
                            .arg(base + 10)
                            .arg(a));
            ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,expand1,expand2,ztname,isby2) values(%1,9,'op1','',%2,%2,1)")
                        .arg(l.op)
                        .arg(a));
            if (count(QStringLiteral("select count(*) from fw_data_xzl_my..cs where ztname=%1").arg(a)) == 0)
                ExecSql(QStringLiteral("insert into fw_data_xzl_my..cs(comp,ztname,mrjz,ismoney,rs,mq,ls,ls3,rs3) "
                                       "values(%1,%1,0,1,-5,20,4,2,5)")
                            .arg(a));
            // The rows of the fixture refer to the account's lists.
            ExecSql(QStringLiteral("update baseinfo set expand8=%1,fwlx='住宅',expand7='A',expand30='A' where flag=4 and ztname=%2")
                        .arg(l.houseType)
                        .arg(a));
            for (const char* table : {"client_into", "cb", "tf", "bfy", "bfy_yz"})
                ExecSql(QStringLiteral("update %1 set sflx_type=%2 where ztname=%3")
                            .arg(QLatin1String(table))
                            .arg(l.cash)
                            .arg(a));
            ExecSql(QStringLiteral("update baseinfo set dxze='普通' where flag=2 and ztname=%1").arg(a));
            // The slips of today, as the lists of the day show them.
            for (const char* table : {"bfy", "bfy_yz"})
                ExecSql(QStringLiteral("update %1 set expand9='2024-05-20' where ztname=%2").arg(QLatin1String(table), a));
            // What was paid with them.
            ExecSql(QStringLiteral("insert into baseinfo(id,flag,dj_h,code,bm_id,expand30,expand3,main_tree,expand2,expand12,"
                                   "zdb,expand9,cw_id,ztname) values(%1,8,'Srd%2','A#101',%3,'A','张三',%4,'停车费',200,"
                                   "'system','2024-05-20',%5,%6)")
                        .arg(l.income)
                        .arg(doc)
                        .arg(r.house101)
                        .arg(l.incomeType)
                        .arg(l.cash)
                        .arg(a));
            ExecSql(QStringLiteral("insert into baseinfo(id,flag,dj_h,name,main_tree,expand2,expand12,zdb,expand9,cw_id,ztname) "
                                   "values(%1,23,'Zcd%2','修水管',%3,'物业费',150,'system','2024-05-20',%4,%5)")
                        .arg(l.expense)
                        .arg(doc)
                        .arg(l.expenseType)
                        .arg(l.cash)
                        .arg(a));
            ExecSql(QStringLiteral("insert into baseinfo(id,flag,dj_h,code,name,expand8,main_tree,expand12,expand15,expand16,"
                                   "www_date,expand9,expand30,cw_id,ztname) values"
                                   "(%1,999,'Ffz%3','A#101','赵业主',%4,null,2000,'2024-04-15','2024-05-14','2024-05-15',"
                                   "'2024-05-20','system',%6,%7),"
                                   "(%2,111,'Gzc%3','保洁',null,%5,%8,300,'2024-04-15','2024-05-14','2024-05-15',"
                                   "'2024-05-20','system',%6,%7)")
                        .arg(l.ownerPayment)
                        .arg(l.fixedPayment)
                        .arg(doc)
                        .arg(r.owner)
                        .arg(l.fixedExpense)
                        .arg(l.cash)
                        .arg(a)
                        .arg(l.expenseType));
            ExecSql(QStringLiteral("insert into baseinfo(id,flag,dj_h,code,expand13,name,main_tree,expand14,expand12,expand9,"
                                   "expand30,ztname) values(%1,222,'Yhz%2','现金',0,'工商银行',%3,1000,300,'2024-05-20',"
                                   "'system',%4)")
                        .arg(l.transfer)
                        .arg(doc)
                        .arg(l.bank)
                        .arg(a));
            lists_[account] = l;
        }
        // The other account's series run further on.
        const QString o = quoted(other());
        const std::pair<const char*, const char*> series[] = {
            {"client_into", "Rzd"}, {"cb", "Sfd"}, {"tf", "Tfd"}, {"bfy", "Bfd"}, {"bfy_yz", "BfY"}};
        for (const auto& [table, prefix] : series)
            for (const auto& [was, now] : {std::pair{"0000001", "0000005"}, std::pair{"0000000", "0000004"}})
                ExecSql(QStringLiteral("update %1 set dj_h='%2%3' where ztname=%4 and dj_h='%2%5'")
                            .arg(QLatin1String(table), QLatin1String(prefix), QLatin1String(now), o, QLatin1String(was)));
    }
    // The head office's own lists, under the same names as the accounts'
    // (ids 7000 + n, lists(HeadOfficeName)): cash "现金", bank "工商银行",
    // house type "住宅", income type "停车费", expense type "物业费", tenant
    // type "普通", building "A" and a client "张三" of no house. A form working
    // in an account that offers or picks one of them shows it.
    void headOfficeLists()
    {
        Lists l;
        l.cash = 7001;
        l.bank = 7002;
        l.houseType = 7003;
        l.incomeType = 7004;
        l.expenseType = 7005;
        l.tenantType = 7006;
        l.building = 7007;
        const QString h = quoted(HeadOfficeName);
        insertNamedLists(l, h);
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand2,expand4,istrue,ztname) values"
                               "(7011,2,'7011','张三',%1,'13900000001',1,%2)")
                    .arg(quoted(kIdNo), h));
        lists_[HeadOfficeName] = l;
    }
    // The head office's own house "A#101" (7012, vacant, building "A", meter
    // "M101") and its own client "张三" (7011, of headOfficeLists) of that
    // house, the same code, name and ID number as the accounts': a statement
    // that finds a row by code or name alone meets them too.
    void headOfficeHouse()
    {
        const QString h = quoted(HeadOfficeName);
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,expand7,expand30,dxze,zdb,expand10,myzj,ckzj,zjyxq,bm_id,mj,"
                               "ztname) values(7012,4,'A#101','A','A','N101','M101',0,500,500,null,7012,50,%1)")
                    .arg(h));
        ExecSql(QStringLiteral("update baseinfo set expand8=7012 where id=7011"));
    }
    // A row stored before the account rule: a current tenancy (699,
    // "Rzd0000002") of mine()'s vacant A#102 naming other()'s client "张三"
    // (the rule's insert trigger on client_into is set aside for the insert
    // and made again, as a store of an older build held such rows).
    void rowStoredBeforeTheRule()
    {
        if (ruleTriggers_.isEmpty())
            for (const QStringList& r : server.rows(QStringLiteral("select name,sql from fw_data_xzl_my.sqlite_schema where "
                                                                   "type='trigger' and tbl_name='client_into' and name like "
                                                                   "'account_ref_%' and name like '%_i'"),
                                                    true))
                if (r.size() == 2)
                    ruleTriggers_ << r;
        QString sql;
        for (const QStringList& t : ruleTriggers_)
            sql += QStringLiteral("drop trigger fw_data_xzl_my.\"%1\";").arg(t[0]);
        const Rows& m = rows(mine());
        const Rows& o = rows(other());
        sql += QStringLiteral("insert into fw_data_xzl_my.client_into(id,dj_h,fw_id,fw_code,glc,kh_id,zkhname,lxdh,sfzh,jzlx,"
                              "jfdate,jznum,fwzj,ls,df,cs_cb_date,enddate,hth,startdate,zjyxq,istrue,ztname) values(699,"
                              "'Rzd0000002',%1,'A#102','A',%2,'张三','13900000001','%3','月交租',15,1,1000,100,1000,"
                              "'2024-04-15','2025-04-14',7003,'2024-04-15','2024-05-15',1,'%4');")
                   .arg(m.house102)
                   .arg(o.client101)
                   .arg(kIdNo, mine());
        for (const QStringList& t : ruleTriggers_) {
            QString create = t[1];
            // Made in the data base it was in.
            create.replace(QRegularExpression(QStringLiteral("^CREATE TRIGGER \"?")), QStringLiteral("CREATE TRIGGER fw_data_xzl_my.\""));
            create.replace(QRegularExpression(QStringLiteral("^(CREATE TRIGGER fw_data_xzl_my\\.\"[^ \"]+)\"? ")),
                           QStringLiteral("\\1\" "));
            sql += create + QLatin1Char(';');
        }
        server.sql(sql, true);
    }
    // Every business row of every account gone and both accounts built
    // again as SetUp built them (with their lists when asked): a walk over
    // many forms starts each on the same rows without a stand-in of its own.
    void rebuild(bool withLists)
    {
        for (const auto& [table, order] : businessTables())
            ExecSql(QStringLiteral("delete from fw_data_xzl_my..%1").arg(table));
        ExecSql(QStringLiteral("delete from up_data..hmd"));
        rows_[mine()] = build(mine(), 500, 1);
        rows_[other()] = build(other(), 600, 3);
        if (withLists)
            sameListsOtherNumbers();
    }
    static int count(const QString& sql)
    {
        tv::data::ClientDataSet ds;
        OpenSql(sql, &ds);
        return ds.RecordCount() ? int(ds.Fields(0).AsInteger()) : 0;
    }
    const Lists& lists(const QString& account) const { return lists_.at(account); }

private:
    Rows build(const QString& account, qint64 base, int factor)
    {
        Rows r;
        r.account = account;
        const QString a = quoted(account);
        const auto n = [](double v) { return QString::number(v); };
        r.water = 100 * factor;
        r.power = 1000 * factor;
        r.house101 = base + 1;
        r.house102 = base + 2;
        r.client101 = base + 11;
        r.client102 = base + 12;
        r.tenancy101 = base + 21;
        r.tenancy102 = base + 22;
        r.paidBill = base + 31;
        r.unpaidBill = base + 32;
        r.oldBill = base + 33;
        r.feeSlip = base + 41;
        r.checkOut = base + 51;
        r.owner = base + 61;
        r.ownerSlip = base + 71;
        const QString rent = n(1000 * factor);
        const auto sql = [](const QString& s) { ExecSql(s); };

        // The houses: tiers as the money tests use them (water 10/20/30 at 1/2/3/4, power at 2, minimum 100 at 1.5).
        sql(QStringLiteral("insert into baseinfo(id,flag,code,expand7,expand30,dxze,zdb,ztname,expand10,myzj,ckzj,expand13,"
                           "expand14,field1,bl2,bl3,z2,z3,zd2,zd3,lsjt,lsxydy1,lsxydy2,lsxydy3,lsdj1,lsdj2,lsdj3,lsdj4,dbjt,"
                           "zjyxq,zjyxq_sd,bm_id,mj) values"
                           "(%1,4,'A#101','A','A','N101','M101',%3,1,%4,%4,50,0,20,1,2,0,1.5,0,100,1,10,20,30,1,2,3,4,0,"
                           "'2024-05-15','2024-05-15',%1,50),"
                           "(%2,4,'A#102','A','A','N102','M102',%3,0,%4,%4,50,0,20,1,2,0,1.5,0,100,1,10,20,30,1,2,3,4,0,"
                           "'2024-04-15','2024-04-15',%2,50)")
                .arg(r.house101)
                .arg(r.house102)
                .arg(a, rent));
        sql(QStringLiteral("update baseinfo set expand9='2024-03-31' where id=%1").arg(r.house102));
        // The clients, the same names and ID number in both accounts.
        sql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand2,expand4,expand8,istrue,ztname) values"
                           "(%1,2,'%1','张三',%3,'13900000001',%4,1,%5),(%2,2,'%2','王五','','13900000002',%6,1,%5)")
                .arg(r.client101)
                .arg(r.client102)
                .arg(quoted(kIdNo))
                .arg(r.house101)
                .arg(a)
                .arg(r.house102));
        // The current tenancy of A#101 and the ended one of A#102.
        sql(QStringLiteral("insert into client_into(id,dj_h,fw_id,fw_code,glc,kh_id,zkhname,lxdh,sfzh,jzlx,jfdate,jznum,fwzj,ls,"
                           "df,cs_cb_date,enddate,hth,startdate,zjyxq,istrue,tf_id,tfdate,ztname) values"
                           "(%1,'Rzd0000001',%2,'A#101','A',%3,'张三','13900000001',%4,'月交租',15,1,%5,%6,%7,'2024-01-15',"
                           "'2025-01-14',7001,'2024-01-15','2024-05-15',1,null,null,%8),"
                           "(%9,'Rzd0000000',%10,'A#102','A',%11,'王五','13900000002','','月交租',15,1,%5,%6,%7,'2023-04-15',"
                           "'2024-04-14',7002,'2023-04-15','2024-04-15',0,%12,'2024-03-31',%8)")
                .arg(r.tenancy101)
                .arg(r.house101)
                .arg(r.client101)
                .arg(quoted(kIdNo), rent, n(r.water), n(r.power), a)
                .arg(r.tenancy102)
                .arg(r.house102)
                .arg(r.client102)
                .arg(r.checkOut));
        // Bills: A#101's paid April and unpaid May, A#102's paid March (ended with its tenancy).
        const QString bills = QStringLiteral(
            "insert into cb(id,dj_h,fw_id,fw_code,glc,hth,kh_id,lxr,thismonth,cb_year,cb_month,jzlx,jfdate,cb_update,"
            "cb_thisdate,zjyxq,zjyxq_sd,fwzj,upls,ls,upydl,df,zj,ysje,ssje,isover,istrue,iscb,cldate,sflx_type,bm_id,ztname) "
            "values");
        const auto bill = [&](qint64 id, const char* no, qint64 house, const char* code, int hth, qint64 client,
                              const char* name, const char* month, const char* from, const char* to, const char* until,
                              double prevW, double w, double prevP, double p, bool paid, bool current) {
            const QString total = n(1000 * factor);
            return QStringLiteral("(%1,'%2',%3,'%4','A',%5,%6,'%7','%8','%9','%10','月交租',15,'%11','%12','%13','%13',%14,"
                                  "%15,%16,%17,%18,%19,%19,%20,%21,%22,1,%23,1,%3,%24)")
                .arg(id)
                .arg(QLatin1String(no))
                .arg(house)
                .arg(QLatin1String(code))
                .arg(hth)
                .arg(client)
                .arg(QString::fromUtf8(name))
                .arg(QLatin1String(month), QLatin1String(month).left(4), QLatin1String(month).right(2),
                     QLatin1String(from), QLatin1String(to), QLatin1String(until), rent, n(prevW), n(w), n(prevP))
                .arg(n(p), total, paid ? total : QStringLiteral("0"), paid ? QStringLiteral("1") : QStringLiteral("0"),
                     current ? QStringLiteral("1") : QStringLiteral("0"),
                     paid ? QStringLiteral("'") + QLatin1String(from) + QLatin1Char('\'') : QStringLiteral("null"), a);
        };
        sql(bills
            + bill(r.paidBill, "Sfd0000001", r.house101, "A#101", 7001, r.client101, "张三", "202404", "2024-04-15",
                   "2024-05-14", "2024-05-15", r.water - 10, r.water, r.power - 100, r.power, true, true)
            + QLatin1Char(',')
            + bill(r.unpaidBill, "", r.house101, "A#101", 7001, r.client101, "张三", "202405", "2024-05-15", "2024-06-14",
                   "2024-06-15", r.water, r.water, r.power, r.power, false, true)
            + QLatin1Char(',')
            + bill(r.oldBill, "Sfd0000000", r.house102, "A#102", 7002, r.client102, "王五", "202403", "2024-03-15",
                   "2024-04-14", "2024-04-15", r.water - 20, r.water - 10, r.power - 200, r.power - 100, true, false));
        // The check-out of A#102.
        sql(QStringLiteral("insert into tf(id,dj_h,cldate,tfdate,fw_id,fw_code,glc,lxr,lxdh,jzlx,hth,fwzj,upls,lskd,upydl,dbkd,"
                           "yj,yj1,tfje,dxze,bszj,sflx,sflx_type,kdr,ztname) values(%1,'Tfd0000001','2024-03-31','2024-03-31',"
                           "%2,'A#102','A','王五','13900000002','月交租',7002,%3,%4,%4,%5,%5,%3,%3,%3,'',0,'现金',1,'system',%6)")
                .arg(r.checkOut)
                .arg(r.house102)
                .arg(rent, n(r.water - 10), n(r.power - 100), a));
        // A mid-term fee slip of A#101.
        sql(QStringLiteral("insert into bfy(id,dj_h,fw_id,code,glc,khname,hth,dsf,hj,dxze,expand9,sfr,sflx_type,ztname) values"
                           "(%1,'Bfd0000001',%2,'A#101','A','张三','7001',%3,%3,'',"
                           "'2024-05-01','system',1,%4)")
                .arg(r.feeSlip)
                .arg(r.house101)
                .arg(n(50 * factor), a));
        // The owner of A#101 and an expense slip of the owner's house.
        sql(QStringLiteral("insert into baseinfo(id,flag,code,name,istrue,ztname) values(%1,678,'A#101','赵业主',1,%2)")
                .arg(r.owner)
                .arg(a));
        sql(QStringLiteral("insert into bfy_yz(id,dj_h,fw_id,code,khname,hth,glc,dsf,hj,dxze,expand9,sfr,sflx_type,ztname) "
                           "values(%1,'BfY0000001','%2','A#101','赵业主','%2','',%3,%3,'','2024-05-01','system',1,%4)")
                .arg(r.ownerSlip)
                .arg(r.owner)
                .arg(n(100 * factor), a));
        return r;
    }

    QString own_;
    QList<QStringList> ruleTriggers_;   // the rule's insert triggers on client_into: name, statement
    std::map<QString, Rows> rows_;
    std::map<QString, Lists> lists_;
};

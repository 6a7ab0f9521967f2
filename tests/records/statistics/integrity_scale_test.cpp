// The integrity scores on larger and mixed accounts: the statements that read
// the current tenants once give exactly the rows of the statements that asked
// for them bill by bill, each keeps to the row's own account, and the rebuild
// written in units lets another desk save meanwhile.
#include "tests/records/RecordsTestBase.h"

#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "records/statistics/IntegrityIndex.h"
#include "records/statistics/uCxzs.h"
#include "records/statistics/uCxzs_1.h"
#include "tenancy/checkout/CheckOut.h"
#include "tests/support/ModalForms.h"
#include "tests/support/SecondDesk.h"
#include "tests/support/TwoAccounts.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using namespace tv::records;

// The statements as they were written before the current tenants were read
// once: the reference the rewritten ones must agree with, row for row.
QString oldScoresSql(const QString& houseCondition)
{
    const QString score = IntegrityScoreSql(IntegrityLateDaysSql());
    return QStringLiteral("select max(glc) as glc,fw_id,fw_code,lxr,ztname,") + score + QStringLiteral(" as cxzs,")
           + IntegrityGradeSql(score) + QStringLiteral(" as cxdj from cb where istrue=1 and isover=1") + ZtAndClause
           + houseCondition
           + QStringLiteral(" and lxr in (select c.zkhname from client_into c where c.istrue=1 "
                            "and c.fw_code=cb.fw_code and c.ztname=cb.ztname)")
           + QStringLiteral(" group by fw_id,fw_code,lxr,ztname");
}

QStringList oldRebuildSql()
{
    const QString late = IntegrityLateDaysSql();
    const QString score = IntegrityScoreSql(late);
    return {
        QStringLiteral("update cb set qfday1=0 where istrue=1 and isover=1 and qfday1<0") + ZtAndClause,
        QStringLiteral("delete cx_zs") + ZtWhereClause,
        QStringLiteral("insert into cx_zs(glc,fw_id,fw_code,lxr,tqts,cxzs,cxdj,ztname) select max(glc),fw_id,fw_code,lxr,")
            + late + QLatin1Char(',') + score + QLatin1Char(',') + IntegrityGradeSql(score)
            + QStringLiteral(",ztname from cb where istrue=1 and isover=1")
            + QStringLiteral(" and lxr in (select zkhname from client_into where istrue=1 and ztname=cb.ztname")
            + ZtAndClause + QStringLiteral(")") + ZtAndClause + QStringLiteral(" group by fw_id,fw_code,lxr,ztname"),
    };
}

// A mixed pair of accounts with the same room codes and names: namesakes in
// one account and across both, two current tenancies of one house, former
// tenants, bills without a tenant or without a house, a house moved between
// building labels, unpaid and cancelled bills, early, late and negative days.
class IntegrityResults : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        for (const QString& account : {ZtName, QStringLiteral("other")}) {
            const int base = account == ZtName ? 0 : 1000;
            server.sql(QStringLiteral(
                           "with recursive h(n) as (select 1 union all select n+1 from h where n<40) "
                           "insert into fw_data_xzl_my.client_into(id,fw_id,fw_code,zkhname,istrue,ztname) "
                           "select %1+n, %1+n, 'A#'||n, case when n%9=0 then '张三' else 'N'||(n%7) end, "
                           "case when n%5=0 then 0 else 1 end, '%2' from h "
                           "union all select %1+100+n, %1+n, 'A#'||n, 'M'||n, 1, '%2' from h where n%10=1 "
                           "union all select %1+200+n, %1+n, 'A#'||n, 'F'||n, 0, '%2' from h where n%4=0")
                           .arg(base)
                           .arg(account),
                       true);
            server.sql(QStringLiteral(
                           "with recursive h(n) as (select 1 union all select n+1 from h where n<40), "
                           "m(k) as (select 0 union all select k+1 from m where k<11) "
                           "insert into fw_data_xzl_my.cb(fw_id,fw_code,glc,lxr,cb_update,cb_thisdate,cldate,isover,istrue,"
                           "qfday1,ztname) "
                           "select case when (n+k)%23=0 then null else %1+n end, 'A#'||n, "
                           "case when k<6 or n%3<>0 then 'B1' else 'B2' end, "
                           "case (n*7+k)%8 when 0 then 'F'||n when 1 then null when 2 then 'M'||n when 3 then '张三' "
                           "when 4 then '' else case when n%9=0 then '张三' else 'N'||(n%7) end end, "
                           "printf('2023-%02d-01 00:00:00.000', k+1), printf('2023-%02d-28 00:00:00.000', k+1), "
                           "case when (n+k)%13=0 then null else printf('2023-%02d-%02d 00:00:00.000', k+1, 1+(n*k)%27) end, "
                           "case when (n+k)%11=0 then 0 else 1 end, case when (n+k)%17=0 then 0 else 1 end, "
                           "case when (n+k)%19=0 then null else (n*3+k*5)%30-6 end, '%2' from h, m")
                           .arg(base)
                           .arg(account),
                       true);
        }
    }

    QList<QStringList> table() const
    {
        return server.rows(QStringLiteral("select ztname,fw_id,fw_code,lxr,glc,tqts,cxzs,cxdj from cx_zs "
                                          "order by ztname,fw_id,fw_code,lxr"));
    }
    QList<QStringList> lateDays() const
    {
        return server.rows(QStringLiteral("select id,qfday1 from cb order by id"));
    }
    static QList<QStringList> sorted(const QString& sql)
    {
        tv::data::ClientDataSet d;
        OpenSql(sql, &d);
        QList<QStringList> rows;
        for (d.First(); !d.Eof(); d.Next()) {
            QStringList r;
            for (const char* f : {"ztname", "fw_id", "fw_code", "lxr", "glc", "cxzs", "cxdj"})
                r << d.FieldByName(QString::fromLatin1(f)).AsString();
            rows << r;
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_F(IntegrityResults, NewStatementsGiveTheOldRowsAtADeskAndAtTheHeadOffice)
{
    const QString own = ZtName;
    for (const bool headOffice : {false, true}) {
        SCOPED_TRACE(headOffice ? "head office" : "desk");
        SetAccountName(headOffice ? HeadOfficeName : own);
        for (const QString& houses : {QString(), QStringLiteral(" and fw_code in ('A#1','A#9','A#11','A#30')"),
                                      QStringLiteral(" and fw_code in (select fw_code from client_into where istrue=1 "
                                                     "and zkhname='张三')")}) {
            SCOPED_TRACE(houses.toStdString());
            const auto want = sorted(oldScoresSql(houses));
            EXPECT_GT(want.size(), 3);
            EXPECT_EQ(sorted(IntegrityScoresSql(houses)), want);
        }

        // The rebuild: the old single batch, then the new units (a few
        // houses each, so the units' bounds are crossed), from the same rows.
        const auto before = lateDays();
        ExecSql(QStringLiteral("update cb set qfday=qfday1"));   // kept aside to start again from
        ExecSql(oldRebuildSql().join(QStringLiteral(";\n")));
        const auto wantTable = table();
        const auto wantDays = lateDays();
        ASSERT_GT(wantTable.size(), 20);
        ASSERT_NE(wantDays, before);   // negative days were put to 0
        for (const qsizetype perUnit : {qsizetype(500), qsizetype(3)}) {
            SCOPED_TRACE(perUnit);
            ExecSql(QStringLiteral("update cb set qfday1=qfday"));
            ASSERT_EQ(lateDays(), before);
            // A stale row of a house without paid bills any more goes as well.
            server.sql(QStringLiteral("insert into cx_zs(fw_id,fw_code,lxr,ztname) values(99999,'Z#1','某','%1')")
                           .arg(own));
            const QStringList units = IntegrityRebuildUnits(perUnit);
            EXPECT_EQ(units.size() > 1, perUnit == 3);
            for (const QString& u : units)
                ExecSql(u);
            EXPECT_EQ(table(), wantTable);
            EXPECT_EQ(lateDays(), wantDays);
        }
        ExecSql(QStringLiteral("delete cx_zs"));
    }
    SetAccountName(own);
}

// Two accounts with the same room codes and tenant names: the head office's
// detail of one account's score and a check-out's score keep to the row's account.
class IntegrityAccounts : public TwoAccounts {};

TEST_F(IntegrityAccounts, TheDetailOfAScoreListsOnlyItsAccountsBills)
{
    headOffice();
    TfrmCxzs form;
    form.show();
    form.BitBtn1->click();
    ASSERT_EQ(form.cdsBill->RecordCount(), 2);
    for (const QString& account : {mine(), other()}) {
        SCOPED_TRACE(account.toStdString());
        ASSERT_TRUE(form.cdsBill->Locate(QStringLiteral("ztname"), tv::data::Value(account)));
        QStringList houses;
        forms.expect([&](QDialog* d) {
            auto* detail = qobject_cast<TfrmCxzs_1*>(d);
            ASSERT_NE(detail, nullptr);
            for (detail->cdsBill->First(); !detail->cdsBill->Eof(); detail->cdsBill->Next())
                houses << detail->cdsBill->FieldByName(QStringLiteral("fw_id")).AsString();
            d->reject();
        });
        form.BitBtn2->click();
        EXPECT_EQ(houses, QStringList{QString::number(rows(account).house101)});
    }
    EXPECT_EQ(forms.unexpected(), 0);
}

TEST_F(IntegrityAccounts, ACheckOutScoresOnlyByItsAccountsCurrentTenants)
{
    // 张三 is no longer a current tenant here, only in the other account: his
    // bills in this account score nothing at the head office either.
    ExecSql(QStringLiteral("update client_into set istrue=0 where id=%1").arg(rows(mine()).tenancy101));
    EXPECT_EQ(CheckOutScore(QString::number(rows(mine()).house101)).bills, 0);
    headOffice();
    EXPECT_EQ(CheckOutScore(QString::number(rows(mine()).house101)).bills, 0);
    EXPECT_EQ(CheckOutScore(QString::number(rows(other()).house101)).bills, 1);
}

// The integrity analysis on a large account while a second desk saves a bill
// again and again: the rebuild writes in short units, so every save goes
// through (a single long write made it wait 30 s and fail with "database is
// locked"); the longest wait is reported.
class IntegrityRebuildAtScale : public RecordsTest {};

TEST_F(IntegrityRebuildAtScale, ASecondDeskSavesABillWhileTheScoresAreRebuilt)
{
    constexpr int kHouses = 2000, kMonths = 24;
    server.sql(QStringLiteral("with recursive h(n) as (select 1 union all select n+1 from h where n<%1) "
                              "insert into fw_data_xzl_my.client_into(id,fw_id,fw_code,zkhname,istrue,ztname) "
                              "select n, n, 'H'||n, '租户'||(n%500), 1, '%2' from h")
                   .arg(kHouses)
                   .arg(ZtName),
               true);
    server.sql(QStringLiteral("with recursive h(n) as (select 1 union all select n+1 from h where n<%1), "
                              "m(k) as (select 0 union all select k+1 from m where k<%2) "
                              "insert into fw_data_xzl_my.cb(fw_id,fw_code,lxr,cb_update,cldate,isover,istrue,qfday1,"
                              "ssje,ztname) select n, 'H'||n, '租户'||(n%500), "
                              "(2014+k/12)||'-'||substr('0'||(k%12+1),-2)||'-01 00:00:00.000', "
                              "(2014+k/12)||'-'||substr('0'||(k%12+1),-2)||'-05 00:00:00.000', 1, 1, (n+k)%4, 100, '%3' "
                              "from h, m")
                   .arg(kHouses)
                   .arg(kMonths - 1)
                   .arg(ZtName),
               true);
    const qint64 bill = server.value(QStringLiteral("select max(id) from cb")).toLongLong();

    // 开始分析 in the window while a second desk saves a bill's payment again
    // and again.
    tvtest::SecondDesk desk(server, QStringLiteral("update cb set ssje=ssje+1 where id=%1").arg(bill), 1);
    TfrmCxzs form;
    form.show();
    desk.start();
    const auto t = std::chrono::steady_clock::now();
    form.BitBtn1->click();
    const double rebuildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    desk.stop();
    std::fprintf(stderr, "rebuild: %.0f ms; second desk: %d saves, longest wait %.0f ms\n", rebuildMs, desk.saves(),
                 desk.longestMs());

    EXPECT_EQ(desk.errors(), QStringList());
    EXPECT_GE(desk.saves(), 1);
    EXPECT_EQ(server.value(QStringLiteral("select ssje from cb where id=%1").arg(bill)),
              QString::number(100 + desk.saves()));
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cx_zs")), QString::number(kHouses));
    EXPECT_EQ(form.cdsBill->RecordCount(), kHouses);
}

} // namespace

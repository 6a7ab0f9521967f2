// 数据整理 on a larger account while a second desk saves: the building phase
// (the one that changes the most rows: every bill of a relabelled room)
// applies each row as its own short unit, so the other desk's saves go
// through meanwhile instead of waiting for the whole phase.
#include "records/housekeeping/DataTidy.h"

#include "core/Session.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/SecondDesk.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

namespace {

class TidyUpAtScale : public ConnectedClient {};

TEST_F(TidyUpAtScale, ASecondDeskSavesABillWhileTheBuildingPhaseRelabelsTheBills)
{
    // Rooms in 20 buildings, each with a current tenancy and bills still
    // under an old label: the phase relabels every bill.
    constexpr int kHouses = 300, kMonths = 8;
    const QString z = server.phone();
    server.sql(QStringLiteral("with recursive h(n) as (select 1 union all select n+1 from h where n<%1) "
                              "insert into fw_data_xzl_my.baseinfo(id,flag,code,expand7,expand30,bm_id,expand10,ztname) "
                              "select 100000+n, 4, 'H'||n, 'B'||(n%20), 'B'||(n%20), n, 1, '%2' from h")
                   .arg(kHouses)
                   .arg(z),
               true);
    server.sql(QStringLiteral("with recursive h(n) as (select 1 union all select n+1 from h where n<%1) "
                              "insert into fw_data_xzl_my.client_into(istrue,fw_id,fw_code,glc,zkhname,ztname) "
                              "select 1, 100000+n, 'H'||n, 'B'||(n%20), '租户'||n, '%2' from h")
                   .arg(kHouses)
                   .arg(z),
               true);
    server.sql(QStringLiteral("with recursive h(n) as (select 1 union all select n+1 from h where n<%1), "
                              "m(k) as (select 1 union all select k+1 from m where k<%2) "
                              "insert into fw_data_xzl_my.cb(fw_id,fw_code,glc,lxr,thismonth,isover,istrue,ssje,ztname) "
                              "select 100000+n, 'H'||n, '旧楼', '租户'||n, '2016'||substr('0'||k,-2), 1, 1, 100, '%3' from h, m")
                   .arg(kHouses)
                   .arg(kMonths)
                   .arg(z),
               true);
    const QString bill = server.value(QStringLiteral("select max(id) from cb"));

    const tv::records::TidyPlan plan = tv::records::PlanBuildings(ZtAndClause);
    ASSERT_EQ(plan.changes.size(), size_t(kHouses * kMonths));

    tvtest::SecondDesk desk(server, QStringLiteral("update cb set ssje=ssje+1 where id=") + bill, 1);
    desk.start();
    const auto t = std::chrono::steady_clock::now();
    const tv::records::TidyResult r = tv::records::ApplyTidyPlan(plan);
    const double phaseMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    desk.stop();
    std::fprintf(stderr, "building phase: %d rows in %.0f ms; second desk: %d saves, longest wait %.0f ms\n", r.applied,
                 phaseMs, desk.saves(), desk.longestMs());

    EXPECT_EQ(desk.errors(), QStringList());
    EXPECT_GT(desk.saves(), 1);
    EXPECT_EQ(r.applied, kHouses * kMonths);
    EXPECT_EQ(r.skipped, 0);
    EXPECT_EQ(server.value(QStringLiteral("select ssje from cb where id=") + bill), QString::number(100 + desk.saves()));
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from cb where glc='旧楼'")), QStringLiteral("0"));
}

} // namespace

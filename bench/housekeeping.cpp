// 数据整理 and 系统错误智能识别 on the generated account (10,000 houses, two
// years of bills) over loopback: each tidy-up phase planned and applied after
// one row in ten of what it repairs was put out of step, and the consistency
// scan (its two repairs planned, the paid-until marks, the three lists).
// Counters: changes (rows the plan changed), skipped, rows (the scan's lists).
#include "appserver/Store.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/Generator.h"
#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "records/housekeeping/DataTidy.h"
#include "records/housekeeping/uCwfx.h"

#include <benchmark/benchmark.h>
#include <cstdio>

using namespace tv::appserver;

namespace {

struct World {
    QTemporaryDir dir;
    std::unique_ptr<tvbench::ServedAccount> account;

    World()
    {
        const auto counts = tvbench::generateAccount(dir.path().toStdString());
        std::fprintf(stderr, "generated: %d houses, %d tenancies, %d bills\n", counts.houses, counts.tenancies, counts.bills);
        account = std::make_unique<tvbench::ServedAccount>(dir.path(), QDateTime(QDate(2016, 3, 20), QTime(9, 0)));
    }

    // Puts one row in ten of what a phase repairs out of step, straight in the store.
    void disturb(const char* sql)
    {
        Db db(dir.path().toStdString(), Module::Data, Syntax::Plain);
        db.exec(sql);
    }
};

World& world()
{
    return tvbench::sharedWorld<World>();
}

// What each phase repairs, disturbed before it runs.
const char* const kDisturb[] = {
    "UPDATE fw_data_xzl_my.baseinfo SET expand10=1-ifnull(expand10,0) WHERE flag=4 AND id%10=0",
    "UPDATE fw_data_xzl_my.client_into SET lxdh='x' WHERE istrue=1 AND id%10=0",
    "UPDATE fw_data_xzl_my.client_into SET glc='x' WHERE istrue=1 AND id%10=0",
    "UPDATE fw_data_xzl_my.baseinfo SET js_man='x' WHERE flag=2 AND id%10=0",
    "UPDATE fw_data_xzl_my.baseinfo SET zdb='x' WHERE flag=2 AND istrue=1 AND id%10=0",
    "UPDATE fw_data_xzl_my.client_into SET glc='x' WHERE id%10=0",
};

void BM_TidyPhase(benchmark::State& state)
{
    World& w = world();
    const int phase = int(state.range(0));
    const tv::records::TidyPlanner planner = tv::records::TidyPhases().at(size_t(phase));
    int changes = 0, skipped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.disturb(kDisturb[phase]);
        state.ResumeTiming();
        const tv::records::TidyPlan plan = planner(ZtAndClause, {});
        const tv::records::TidyResult r = tv::records::ApplyTidyPlan(plan);
        changes = r.applied;
        skipped = r.skipped;
        if (phase == 0)
            state.SetLabel(plan.title.toStdString());
    }
    state.counters["changes"] = changes;
    state.counters["skipped"] = skipped;
}
BENCHMARK(BM_TidyPhase)->DenseRange(0, 5)->Iterations(3)->Unit(benchmark::kMillisecond);

// 开始全面扫描 without its questions: both repairs planned and applied, the
// paid-until marks, and the three lists read.
void BM_ConsistencyScan(benchmark::State& state)
{
    World& w = world();
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.disturb("UPDATE fw_data_xzl_my.client_into SET jfdate=0 WHERE istrue=1 AND id%10=0");
        state.ResumeTiming();
        for (auto planner : {&tv::records::PlanRentedFlags, &tv::records::PlanSettlementDays})
            tv::records::ApplyTidyPlan(planner(ZtAndClause, {}));
        MarkPaidUntilMismatches(ZtAndClause);
        rows = 0;
        for (const QString& sql : {PaidUntilMarksSql(ZtAndClause), HousesWithoutBuildingSql(ZtAndClause),
                                   BillsBehindPaidUntilSql(ZtAndClause)}) {
            tv::data::ClientDataSet list;
            OpenSql(sql, &list);
            rows += list.RecordCount();
        }
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ConsistencyScan)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tvbench::runWidgetBenchmarks(argc, argv);
}

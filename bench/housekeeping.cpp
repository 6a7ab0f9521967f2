// 数据整理 and 系统错误智能识别 on the generated account (10,000 houses, two
// years of bills) over loopback: each tidy-up phase planned and applied after
// one row in ten of what it repairs was put out of step, and the consistency
// scan (its two repairs planned, the paid-until marks, the three lists).
// Counters: changes (rows the plan changed), skipped, plan_ms and apply_ms of
// a phase, each per run, and ms_per_row (apply time per changed row); the
// label lists every run's changed rows; of the scan: repairs_ms (both planned and applied), marks_ms (the
// paid bills read and the houses marked), lists_ms, rows (the scan's lists).
#include "appserver/Store.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/Generator.h"
#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "records/housekeeping/DataTidy.h"
#include "records/housekeeping/uCwfx.h"

#include <benchmark/benchmark.h>
#include <chrono>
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
    std::string each;   // every run's changed rows, in order
    std::string title;
    double planMs = 0, applyMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.disturb(kDisturb[phase]);
        state.ResumeTiming();
        auto t = std::chrono::steady_clock::now();
        const tv::records::TidyPlan plan = planner(ZtAndClause, {});
        planMs += tvbench::msSince(t);
        t = std::chrono::steady_clock::now();
        const tv::records::TidyResult r = tv::records::ApplyTidyPlan(plan);
        applyMs += tvbench::msSince(t);
        changes += r.applied;
        skipped += r.skipped;
        each += (each.empty() ? "" : "/") + std::to_string(r.applied);
        title = plan.title.toStdString();
    }
    const double n = double(state.iterations());
    state.SetLabel(title + " changes " + each);
    state.counters["changes"] = changes / n;
    state.counters["skipped"] = skipped / n;
    state.counters["plan_ms"] = planMs / n;
    state.counters["apply_ms"] = applyMs / n;
    // What one changed row costs to apply (guard, write and round trip).
    state.counters["ms_per_row"] = changes > 0 ? applyMs / changes : 0.0;
}
BENCHMARK(BM_TidyPhase)->DenseRange(0, 5)->Iterations(3)->Unit(benchmark::kMillisecond);

// 开始全面扫描 without its questions: both repairs planned and applied, the
// paid-until marks, and the three lists read. One let house in ten is paid a
// month beyond its last paid bill (listed with that month's unpaid bill) and
// one tenancy in ten has lost its settlement day.
void BM_ConsistencyScan(benchmark::State& state)
{
    World& w = world();
    int rows = 0;
    double repairsMs = 0, marksMs = 0, listsMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.disturb("UPDATE fw_data_xzl_my.client_into SET jfdate=0 WHERE istrue=1 AND id%10=0");
        w.disturb("UPDATE fw_data_xzl_my.baseinfo SET zjyxq='2016-04-01 00:00:00.000' WHERE flag=4 AND expand10=1 AND id%10=0");
        state.ResumeTiming();
        auto t = std::chrono::steady_clock::now();
        for (auto planner : {&tv::records::PlanRentedFlags, &tv::records::PlanSettlementDays})
            tv::records::ApplyTidyPlan(planner(ZtAndClause, {}));
        repairsMs += tvbench::msSince(t);
        t = std::chrono::steady_clock::now();
        MarkPaidUntilMismatches(QString());
        marksMs += tvbench::msSince(t);
        t = std::chrono::steady_clock::now();
        rows = 0;
        for (const QString& sql : {PaidUntilMarksSql(ZtAndClause), HousesWithoutBuildingSql(ZtAndClause),
                                   BillsBehindPaidUntilSql(QString())}) {
            tv::data::ClientDataSet list;
            OpenSql(sql, &list);
            rows += list.RecordCount();
        }
        listsMs += tvbench::msSince(t);
    }
    const double n = double(state.iterations());
    state.counters["rows"] = rows;
    state.counters["repairs_ms"] = repairsMs / n;
    state.counters["marks_ms"] = marksMs / n;
    state.counters["lists_ms"] = listsMs / n;
}
BENCHMARK(BM_ConsistencyScan)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tvbench::runWidgetBenchmarks(argc, argv);
}

// 批量抄表 on the generated account of 10,000 houses: the processing run of
// 5,000 houses end to end through the stand-in (every query, id and bill a
// remote call over loopback), against the very same statements run in-process
// on SQLite (the server's methods called directly on a second, identical
// store) in the same run. Counters: houses, bills, ratio (remote / in-process).
#include "appserver/Methods.h"
#include "appserver/Store.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/Generator.h"
#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "tenancy/BatchSettlement.h"
#include "tenancy/TenancyDataSets.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace tv::appserver;
using tv::data::ClientDataSet;
using tv::remote::Value;
using tvbench::msSince;

namespace {

constexpr int kHouses = 5000;

// One generated store; the tenancies get a payment period of the table.
std::unique_ptr<QTemporaryDir> makeStore()
{
    auto dir = std::make_unique<QTemporaryDir>();
    tvbench::generateAccount(dir->path().toStdString());
    Db db(dir->path().toStdString(), Module::Data, Syntax::Plain);
    db.exec("UPDATE fw_data_xzl_my.client_into SET jzlx='月交租'");
    return dir;
}

struct World {
    std::unique_ptr<QTemporaryDir> remoteDir, localDir;
    std::unique_ptr<tvbench::ServedAccount> account;
    std::unique_ptr<Db> local;
    double localMs = 0;
    double remoteMs = 0;
    int remoteBills = 0;
    int localBills = 0;

    World()
    {
        const auto t0 = std::chrono::steady_clock::now();
        remoteDir = makeStore();
        localDir = makeStore();
        std::fprintf(stderr, "generated two stores in %.1f s\n", msSince(t0) / 1000);
        account = std::make_unique<tvbench::ServedAccount>(remoteDir->path(), QDateTime(QDate(2016, 3, 20), QTime(9, 0)));
        WaterItemName = QStringLiteral("水费");
        PowerItemName = QStringLiteral("电费");
        FunctionCode = 21;
        local = std::make_unique<Db>(localDir->path().toStdString(), Module::Data);
        local->dialect(); // reads the schema before any client SQL runs, as the server does
    }

    // --- the same statements in-process
    CallResult call(const char* method, Value::List args)
    {
        Db::ClientSql guard(*local);
        return callMethod(*local, QString::fromLatin1(method), args);
    }
    TenancyQueries localQueries()
    {
        return {[this](const QString& sql, ClientDataSet* into) {
                    into->setData(call("FOnOpenData", {Value(sql), Value()}).out[QStringLiteral("1")]);
                },
                DM->cdsPublic, DM->cdsTemp};
    }
    BatchIo localIo()
    {
        BatchIo io;
        io.exec = [this](const QString& sql) { call("FOnExecData", {Value(sql)}); };
        io.maxId = [this](const QString& table) { return call("FGetMaxid", {Value(table)}).result.toText().toLongLong(); };
        io.saveUnit = [this](ClientDataSet& ds) {
            ds.CheckBrowseMode();
            if (ds.ChangeCount() == 0)
                return;
            Value::List steps{Value::map({{"kind", "apply"}, {"provider", ds.ProviderName()}, {"changes", Value(ds.ChangeLog())}})};
            applyUnit(*local, Value(steps));
            ds.MergeChangeLog();
        };
        return io;
    }
};

World& world()
{
    return tvbench::sharedWorld<World>();
}

// The list of April 2016 (every let house), cut to the first 5,000 rows.
void workList(ClientDataSet& list, const BatchIo& io)
{
    RebuildOptions o;
    o.month = QStringLiteral("201604");
    o.forced = true;
    o.today = QDate(2016, 3, 20);
    RebuildWorkList(list, o, {}, nullptr, io);
    list.Last();
    while (list.RecordCount() > kHouses) {
        list.Delete();
        list.Last();
    }
}

int runOnce(ClientDataSet& list, const BatchIo& io, double& ms)
{
    BatchRun run;
    run.io = io;
    const auto t = std::chrono::steady_clock::now();
    const BatchRunResult r = run.Run(list);
    ms = msSince(t);
    return r.done;
}

// In-process first: the statements straight on SQLite.
void BM_BatchRunInProcess(benchmark::State& state)
{
    World& w = world();
    SetTenancyQueries(w.localQueries());
    const BatchIo io = w.localIo();
    ClientDataSet list;
    workList(list, io);
    for (auto _ : state)
        w.localBills = runOnce(list, io, w.localMs);
    SetTenancyQueries({});
    state.counters["houses"] = list.RecordCount();
    state.counters["bills"] = w.localBills;
}
BENCHMARK(BM_BatchRunInProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

// Through the stand-in over loopback, as the form runs it.
void BM_BatchRunRemote(benchmark::State& state)
{
    World& w = world();
    SetTenancyQueries({});
    const BatchIo io = DataModuleBatchIo();
    ClientDataSet list;
    workList(list, io);
    for (auto _ : state)
        w.remoteBills = runOnce(list, io, w.remoteMs);
    state.counters["houses"] = list.RecordCount();
    state.counters["bills"] = w.remoteBills;
    if (w.localMs > 0)
        state.counters["ratio"] = w.remoteMs / w.localMs;
    std::fprintf(stderr, "batch of %d houses: remote %.0f ms (%d bills), in-process %.0f ms (%d bills), ratio %.2f\n",
                 int(list.RecordCount()), w.remoteMs, w.remoteBills, w.localMs, w.localBills,
                 w.localMs > 0 ? w.remoteMs / w.localMs : 0.0);
}
BENCHMARK(BM_BatchRunRemote)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return tvbench::runWidgetBenchmarks(argc, argv);
}

// 批量抄表 on the generated account of 10,000 houses: the processing run of
// 5,000 houses end to end through the stand-in (every query, id and bill a
// remote call over loopback), against the very same statements run in-process
// on SQLite (the server's methods called directly on a second, identical
// store) in the same run, the two taking turns in blocks of 500 houses.
// Counters: houses, bills, remote_ms, local_ms, ratio (remote / in-process).
#include "appserver/Methods.h"
#include "appserver/Store.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/Generator.h"
#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "tenancy/engine/TenancyDataSets.h"
#include "tenancy/readings/BatchSettlement.h"

#include <QHash>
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
constexpr int kBlocks = 10;

// One generated store; the tenancies get a payment period of the table.
std::unique_ptr<QTemporaryDir> makeStore()
{
    auto dir = std::make_unique<QTemporaryDir>();
    tvbench::AccountShape shape;
    shape.billLastMonth = false;   // every let house is due for March 2016
    tvbench::generateAccount(dir->path().toStdString(), shape);
    Db db(dir->path().toStdString(), Module::Data, Syntax::Plain);
    db.exec("UPDATE fw_data_xzl_my.client_into SET jzlx='月交租'");
    return dir;
}

struct World {
    std::unique_ptr<QTemporaryDir> remoteDir, localDir;
    std::unique_ptr<tvbench::ServedAccount> account;
    std::unique_ptr<Db> local;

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
        io.saveUnit = [this](ClientDataSet& ds, const QString& forbidSql, const QString& refusal, const QStringList& also) {
            ds.CheckBrowseMode();
            if (ds.ChangeCount() == 0)
                return;
            Value::List steps;
            if (!forbidSql.isEmpty())
                steps.push_back(Value::map({{"kind", "forbid"}, {"sql", forbidSql}, {"refusal", refusal}}));
            for (const QString& sql : also)
                steps.push_back(Value::map({{"kind", "exec"}, {"sql", sql}}));
            steps.push_back(Value::map({{"kind", "apply"}, {"provider", ds.ProviderName()}, {"changes", Value(ds.ChangeLog())}}));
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

// The list of March 2016 (every let house), cut to the first 5,000 rows.
void workList(ClientDataSet& list, const BatchIo& io)
{
    RebuildOptions o;
    o.month = QStringLiteral("201603");
    o.forced = true;
    o.today = QDate(2016, 3, 20);
    RebuildWorkList(list, o, {}, nullptr, io);
    list.Last();
    while (list.RecordCount() > kHouses) {
        list.Delete();
        list.Last();
    }
}

// One side of the comparison: its work list, where its statements go, its time.
struct Pass {
    Pass(TenancyQueries q, BatchIo i) : queries(std::move(q)), io(std::move(i)) {}

    TenancyQueries queries;
    BatchIo io;
    ClientDataSet list;
    QHash<qint64, int> blockOf; // house id -> block of the list
    double ms = 0;
    int bills = 0;

    void prepare()
    {
        SetTenancyQueries(queries);
        workList(list, io);
        const int perBlock = (list.RecordCount() + kBlocks - 1) / kBlocks;
        int k = 0;
        for (list.First(); !list.Eof(); list.Next())
            blockOf.insert(list.FieldByName(QStringLiteral("fw_id")).AsInteger(), k++ / perBlock);
    }

    // The batch over the rows of one block, as the form runs it over a list.
    void runBlock(int block)
    {
        SetTenancyQueries(queries);
        list.setOnFilterRecord([this, block](ClientDataSet& row) {
            return blockOf.value(row.FieldByName(QStringLiteral("fw_id")).AsInteger(), -1) == block;
        });
        list.setFiltered(true);
        BatchRun run;
        run.io = io;
        const auto t = std::chrono::steady_clock::now();
        bills += run.Run(list).done;
        ms += msSince(t);
        list.setFiltered(false);
    }
};

// Both sides run the same houses in blocks taking turns (who goes first
// alternating), so a machine shared with other work weighs on both alike.
void BM_BatchRun(benchmark::State& state)
{
    World& w = world();
    Pass local(w.localQueries(), w.localIo());
    Pass remote(DataModuleTenancyQueries(), DataModuleBatchIo());
    local.prepare();
    remote.prepare();
    for (auto _ : state) {
        for (int b = 0; b < kBlocks; ++b) {
            Pass& first = b % 2 ? remote : local;
            Pass& second = b % 2 ? local : remote;
            first.runBlock(b);
            second.runBlock(b);
        }
    }
    SetTenancyQueries({});
    const double ratio = local.ms > 0 ? remote.ms / local.ms : 0.0;
    state.counters["houses"] = remote.list.RecordCount();
    state.counters["bills"] = remote.bills;
    state.counters["remote_ms"] = remote.ms;
    state.counters["local_ms"] = local.ms;
    state.counters["ratio"] = ratio;
    std::fprintf(stderr, "batch of %d houses: remote %.0f ms (%d bills), in-process %.0f ms (%d bills), ratio %.2f\n",
                 int(remote.list.RecordCount()), remote.ms, remote.bills, local.ms, local.bills, ratio);
    if (remote.bills != local.bills || remote.bills != remote.list.RecordCount())
        state.SkipWithError("the two sides made different bills");
}
BENCHMARK(BM_BatchRun)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return tvbench::runWidgetBenchmarks(argc, argv);
}

// The remote path against SQLite on a generated account of 10,000 houses and two
// years of bills: a one-row FOnOpenData round trip over loopback, and the
// 10,000-row house list as a data packet vs. the same translated SQL run
// directly on SQLite.
#include "appserver/Dialect.h"
#include "appserver/Query.h"
#include "appserver/Server.h"
#include "appserver/Store.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/Generator.h"
#include "platform/remote/DataPacket.h"
#include "platform/remote/SocketConnection.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

using namespace tv::appserver;
using tv::remote::SocketConnection;
using tv::remote::Value;

namespace {

const char* const kOneRow = "select id,code,myzj from fw_data_xzl_my..baseinfo where id=5000";
const char* const kHouseList = "select * from fw_data_xzl_my..baseinfo where flag=4 and ztname='13800000000' order by bm_id";

struct World {
    QTemporaryDir dir;
    std::unique_ptr<Server> server;
    std::unique_ptr<SocketConnection> client;

    World()
    {
        const auto t0 = std::chrono::steady_clock::now();
        const tvbench::GeneratedCounts n = tvbench::generateAccount(dir.path().toStdString());
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::fprintf(stderr, "generated %d houses, %d tenancies, %d bills in %.1f s\n", n.houses, n.tenancies, n.bills, s);
        ServerOptions o;
        o.dataDir = dir.path().toStdString();
        server = std::make_unique<Server>(o);
        const auto port = server->listen();
        server->start();
        client = std::make_unique<SocketConnection>();
        client->setAddress(QStringLiteral("127.0.0.1"));
        client->setPort(port);
        client->setServerName(QStringLiteral("zjc1"));
        client->setCredentials(QStringLiteral("13800000000"), QStringLiteral("bench"));
        client->Open();
    }
    std::shared_ptr<const tv::remote::DataPacket> open(const char* sql)
    {
        QString text = QString::fromUtf8(sql);
        Value packet;
        client->call(QStringLiteral("FOnOpenData"), {tv::remote::textRef(text), tv::remote::varRef(packet)});
        return packet.asPacket();
    }
};

World& world()
{
    static World w;
    return w;
}

void medianCounters(benchmark::State& state, std::vector<double>& us)
{
    if (us.empty())
        return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p90_us"] = us[us.size() * 9 / 10];
}

void BM_OneRowRoundTrip(benchmark::State& state)
{
    World& w = world();
    std::vector<double> us;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        auto p = w.open(kOneRow);
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t).count());
        if (p->rowCount() != 1)
            state.SkipWithError("expected one row");
    }
    medianCounters(state, us);
}
BENCHMARK(BM_OneRowRoundTrip)->Unit(benchmark::kMicrosecond);

// The remote path: translate, run, encode, send, receive, decode.
void BM_HouseListRemote(benchmark::State& state)
{
    World& w = world();
    qsizetype bytes = 0;
    for (auto _ : state) {
        auto p = w.open(kHouseList);
        if (p->rowCount() != 10000)
            state.SkipWithError("expected 10,000 houses");
        bytes = p->encodedSize();
    }
    state.counters["packet_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_HouseListRemote)->Unit(benchmark::kMillisecond);

// The same translated SQL run directly on SQLite, every cell read.
void BM_HouseListDirectSqlite(benchmark::State& state)
{
    World& w = world();
    Db db(w.dir.path().toStdString(), Module::Data);
    const auto texts = db.dialect().translate(kHouseList);
    for (auto _ : state) {
        // Prepared every time, as the server does for each call.
        Stmt st(db.handle(), texts.front().sql);
        if (tvbench::readEveryCell(st) != 10000)
            state.SkipWithError("expected 10,000 houses");
    }
}
BENCHMARK(BM_HouseListDirectSqlite)->Unit(benchmark::kMillisecond);

// Where the remote time goes: the server's side alone (translate, run, encode).
void BM_HouseListPacketOnServer(benchmark::State& state)
{
    World& w = world();
    Db db(w.dir.path().toStdString(), Module::Data);
    for (auto _ : state) {
        auto p = openQuery(db, kHouseList);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_HouseListPacketOnServer)->Unit(benchmark::kMillisecond);

} // namespace

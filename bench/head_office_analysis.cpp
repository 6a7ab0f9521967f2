// 开始分析 of 信息综合查询 at the head office against an account's desk: two
// accounts of 1,000 houses each (the second a copy of the first under its own
// ids: the same room codes and the same house-list order, so the head office
// reads the two accounts' tenancies interleaved), the analysis run at the
// first account's desk and at the head office over both.
// Counters: requests (everything the analysis sent the server: the reads, the
// late-day refreshes, the score units), tenancies.
//
//   build/bench/bench_head_office_analysis
#include "appserver/Store.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/Generator.h"
#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "records/statistics/uCxzs.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>

using tvbench::msSince;

namespace {

const char* const kSecond = "13800000001";

struct World {
    QTemporaryDir dir;
    std::unique_ptr<tvbench::ServedAccount> account;

    World()
    {
        tvbench::AccountShape shape;
        shape.houses = 1000;
        tvbench::generateAccount(dir.path().toStdString(), shape);
        {
            using namespace tv::appserver;
            Db db(dir.path().toStdString(), Module::Data, Syntax::Plain);
            Store::createAccount(db, kSecond, "bench");
            Store::provisionAccount(db, kSecond);
            const std::string first = std::string("'") + tvbench::kAccountPhone + "'";
            const std::string second = std::string("'") + kSecond + "'";
            // Buildings, houses, clients; tenancies and bills pointing at the copies.
            const std::pair<const char*, const char*> tables[] = {
                {"baseinfo", " AND flag IN (2,4,16)"}, {"client_into", ""}, {"cb", ""}};
            for (const auto& [table, only] : tables) {
                const std::string t = table;
                db.exec("CREATE TEMP TABLE copied AS SELECT * FROM fw_data_xzl_my." + t + " WHERE ztname=" + first + only);
                db.exec("UPDATE temp.copied SET id=id+1000000, ztname=" + second);
                if (t != "baseinfo")
                    db.exec("UPDATE temp.copied SET fw_id=fw_id+1000000, kh_id=kh_id+1000000");
                db.exec("INSERT INTO fw_data_xzl_my." + t + " SELECT * FROM temp.copied");
                db.exec("DROP TABLE temp.copied");
            }
        }
        account = std::make_unique<tvbench::ServedAccount>(dir.path(), QDateTime(QDate(2016, 3, 20), QTime(9, 0)));
    }
};

World& world()
{
    return tvbench::sharedWorld<World>();
}

void analyse(benchmark::State& state, const QString& account)
{
    world();
    SetAccountName(account);
    LoadSessionLookups();
    int requests = 0;
    tv::remote::SocketConnection::setFaultHook([&](const QString&, const QString&) {
        ++requests;
        return tv::remote::RequestFault::None;
    });
    TfrmCxzs form;
    form.show();
    double total = 0;
    int sent = 0;
    for (auto _ : state) {
        requests = 0;
        const auto t = std::chrono::steady_clock::now();
        form.BitBtn1->click();
        total += msSince(t);
        sent = requests;
    }
    tv::remote::SocketConnection::setFaultHook({});
    tv::data::ClientDataSet n;
    OpenSql(QStringLiteral("select count(*) from client_into where istrue=1") + ZtAndClause, &n);
    state.counters["requests"] = sent;
    state.counters["tenancies"] = double(n.Fields(0).AsInteger());
    state.counters["analysis_ms"] = total / double(state.iterations());
    SetAccountName(QString::fromLatin1(tvbench::kAccountPhone));
}

void BM_AnalysisAtADesk(benchmark::State& state)
{
    analyse(state, QString::fromLatin1(tvbench::kAccountPhone));
}
BENCHMARK(BM_AnalysisAtADesk)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AnalysisAtTheHeadOffice(benchmark::State& state)
{
    analyse(state, HeadOfficeName);
}
BENCHMARK(BM_AnalysisAtTheHeadOffice)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return tvbench::runWidgetBenchmarks(argc, argv);
}

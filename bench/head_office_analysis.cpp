// 开始分析 of 租户诚信指数分析 at the head office against an account's desk:
// two accounts of 1,000 houses each (the second generated as the first under
// its own ids: the same room codes and the same house-list order, so the head
// office reads the two accounts' tenancies interleaved), the analysis run at
// the first account's desk and at the head office over both.
// Counters: requests (everything the analysis sent the server: the reads, the
// late-day refreshes, the score units), tenancies.
//
//   build/bench/bench_head_office_analysis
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
        // Both accounts made as the generator makes one: the same shape and
        // draws give the second the first's room codes and list order under
        // its own ids, each row referring to its own account's rows.
        tvbench::AccountShape shape;
        shape.houses = 1000;
        tvbench::generateAccount(dir.path().toStdString(), shape);
        shape.phone = kSecond;
        tvbench::generateAccount(dir.path().toStdString(), shape);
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

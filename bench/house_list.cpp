// 房屋信息 on the generated account of 10,000 houses: the list as the operator
// opens and refills it (query on the server, load, grid painted with its row
// colours and footers) against reading the same rows straight from SQLite in
// the same run, and the quick-search drop-downs at a keystroke.
// Counters: ratio (list time / direct SQLite time; the refill pairs each
// run with a direct read), direct_ms, rows.
#include "appserver/Dialect.h"
#include "appserver/Query.h"
#include "appserver/Server.h"
#include "appserver/Store.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/Generator.h"
#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "platform/system/Clock.h"
#include "platform/widgets/GridView.h"
#include "tenancy/houses/uFw.h"
#include "tenancy/shared/HouseList.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>

using namespace tv::appserver;
using tvbench::msSince;

namespace {

const char* const kHouseList =
    "select * from fw_data_xzl_my..baseinfo where flag=4 and ztname='13800000000' order by bm_id";

struct World {
    QTemporaryDir dir;
    std::unique_ptr<tvbench::ServedAccount> account;
    double directMs = 0;   // the direct SQLite read, measured first

    World()
    {
        tvbench::generateAccount(dir.path().toStdString());
        account = std::make_unique<tvbench::ServedAccount>(dir.path(), QDateTime(QDate(2016, 3, 20), QTime(9, 0)));
        FunctionCode = 14;
    }
};

World& world()
{
    return tvbench::sharedWorld<World>();
}

// Every cell of the house rows read straight from SQLite (the translated text).
int readDirect(Db& db, const std::string& sql)
{
    Stmt st(db.handle(), sql);
    return tvbench::readEveryCell(st);
}

void BM_HouseListDirectSqlite(benchmark::State& state)
{
    World& w = world();
    Db db(w.dir.path().toStdString(), Module::Data);
    const std::string sql = db.dialect().translate(kHouseList).front().sql;
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        if (readDirect(db, sql) != 10000)
            state.SkipWithError("expected 10,000 houses");
        total += msSince(t);
        ++n;
    }
    w.directMs = n ? total / n : 0;
}
BENCHMARK(BM_HouseListDirectSqlite)->Unit(benchmark::kMillisecond);

void paint(TfrmFw& form)
{
    QImage img(form.cxGridDBTableView2->viewport()->size(), QImage::Format_ARGB32);
    form.cxGridDBTableView2->viewport()->render(&img);
    benchmark::DoNotOptimize(form.cxGridDBTableView2->footerText(0));
}

// 全部数据: the query through the server, the load into cdsFw, the grid painted.
// Each refill is paired with a direct read of the same rows (outside the timed
// part), so the ratio compares both under the same load of the machine.
void BM_HouseListRefill(benchmark::State& state)
{
    World& w = world();
    Db db(w.dir.path().toStdString(), Module::Data);
    const std::string sql = db.dialect().translate(kHouseList).front().sql;
    TfrmFw form;
    form.resize(1280, 800);
    form.show();
    double total = 0, direct = 0;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        form.btnAllClick();
        paint(form);
        total += msSince(t);
        state.PauseTiming();
        const auto d = std::chrono::steady_clock::now();
        readDirect(db, sql);
        direct += msSince(d);
        state.ResumeTiming();
    }
    state.counters["rows"] = DM->cdsFw->RecordCount();
    if (direct > 0) {
        state.counters["direct_ms"] = direct / double(state.iterations());
        state.counters["ratio"] = total / direct;
    }
}
BENCHMARK(BM_HouseListRefill)->Unit(benchmark::kMillisecond);

// Where the refill's time goes: the call (server query, transfer, decoding),
// the load into cdsFw with the form's reaction to it, and the painting.
void BM_HouseListRefillParts(benchmark::State& state)
{
    world();
    TfrmFw form;
    form.resize(1280, 800);
    form.show();
    const QString sql = tv::tenancy::AllHousesSql();
    double call = 0, load = 0, draw = 0;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        QString text = sql;
        tv::remote::Value packet;
        DM->socket_data->call(QStringLiteral("FOnOpenData"), {tv::remote::textRef(text), tv::remote::varRef(packet)});
        call += msSince(t);
        t = std::chrono::steady_clock::now();
        DM->cdsFw->setData(packet);
        load += msSince(t);
        t = std::chrono::steady_clock::now();
        paint(form);
        draw += msSince(t);
    }
    const double n = double(state.iterations());
    state.counters["call_ms"] = call / n;
    state.counters["load_ms"] = load / n;
    state.counters["paint_ms"] = draw / n;
}
BENCHMARK(BM_HouseListRefillParts)->Unit(benchmark::kMillisecond);

// The whole opening: the form built, its lookups, name lists and label row
// loaded, the list filled and painted.
void BM_HouseListOpen(benchmark::State& state)
{
    World& w = world();
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        auto* form = new TfrmFw;
        form->resize(1280, 800);
        form->show();
        paint(*form);
        total += msSince(t);
        ++n;
        state.PauseTiming();
        delete form;
        state.ResumeTiming();
    }
    if (w.directMs > 0 && n)
        state.counters["ratio"] = (total / n) / w.directMs;
}
BENCHMARK(BM_HouseListOpen)->Unit(benchmark::kMillisecond);

// One keystroke in 房号 (codes containing the text) and in 客户名称 (pinyin initials).
void BM_SearchKeystroke(benchmark::State& state)
{
    world();
    TfrmFw form;
    form.show();
    const bool byName = state.range(0) == 1;
    for (auto _ : state) {
        if (byName) {
            form.Edit3->setText(QStringLiteral("Z"));
            form.Edit3Change();
            benchmark::DoNotOptimize(form.ResultList->count());
        } else {
            form.Edit1->setText(QStringLiteral("B01#1"));
            form.Edit1Change();
            benchmark::DoNotOptimize(form.ResultList_fh->count());
        }
    }
    state.counters["entries"] = byName ? form.SourceList.size() : form.SourceList_fh.size();
}
BENCHMARK(BM_SearchKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tvbench::runWidgetBenchmarks(argc, argv);
}

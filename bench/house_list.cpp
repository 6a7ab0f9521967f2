// 房屋信息 on the generated account of 10,000 houses: the list as the operator
// opens and refills it (query on the server, load, grid painted with its row
// colours and footers) against reading the same rows straight from SQLite in
// the same run, and the quick-search drop-downs at a keystroke.
// Counters: ratio (list time / direct SQLite time; the refill and the
// openings pair each run with a direct read), direct_ms, rows; the opening's
// parts (built, shown, filled, fitted, painted) and the server's packet
// in milliseconds.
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

// The house rows read straight from SQLite (the translated text): what every
// list time here is measured against.
struct DirectRead {
    Db db{world().dir.path().toStdString(), Module::Data};
    std::string sql = db.dialect().translate(kHouseList).front().sql;
    // Every cell of the rows; the number of rows.
    int operator()()
    {
        Stmt st(db.handle(), sql);
        return tvbench::readEveryCell(st);
    }
};

void BM_HouseListDirectSqlite(benchmark::State& state)
{
    DirectRead readRows;
    for (auto _ : state)
        if (readRows() != 10000)
            state.SkipWithError("expected 10,000 houses");
}
BENCHMARK(BM_HouseListDirectSqlite)->Unit(benchmark::kMillisecond);

// The server's share: the list's packet as the server builds it from the
// same statement, against the direct read in the same iteration.
void BM_HouseListServerPacket(benchmark::State& state)
{
    DirectRead readRows;
    double direct = 0, pk = 0;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        auto p = packetFromSql(readRows.db, readRows.sql, {});
        benchmark::DoNotOptimize(p);
        pk += msSince(t);
        t = std::chrono::steady_clock::now();
        readRows();
        direct += msSince(t);
    }
    state.counters["packet_ms"] = pk / double(state.iterations());
    state.counters["direct_ms"] = direct / double(state.iterations());
    if (direct > 0)
        state.counters["ratio"] = pk / direct;
}
BENCHMARK(BM_HouseListServerPacket)->Unit(benchmark::kMillisecond);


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
    DirectRead readRows;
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
        readRows();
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
// Each opening is paired with a direct read (outside the timed part), as the refill is.
void BM_HouseListOpen(benchmark::State& state)
{
    DirectRead readRows;
    double total = 0, direct = 0;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        auto* form = new TfrmFw;
        form->resize(1280, 800);
        form->show();
        paint(*form);
        total += msSince(t);
        state.PauseTiming();
        delete form;
        const auto d = std::chrono::steady_clock::now();
        readRows();
        direct += msSince(d);
        state.ResumeTiming();
    }
    if (direct > 0) {
        state.counters["direct_ms"] = direct / double(state.iterations());
        state.counters["ratio"] = total / direct;
    }
}
BENCHMARK(BM_HouseListOpen)->Unit(benchmark::kMillisecond);

// The opening in its parts, as the operator first opens the list (no house
// rows held yet): the form built; shown up to its first answer (the label
// row, sent with the list and the current tenants); the list filled (label
// row and captions set while the server reads the list, transfer, decoding,
// the tenants); the columns fitted (the grid's and the bound boxes' reaction
// to the rows, where the first rows fit the columns); painted. Each part is a
// counter in milliseconds; ratio is the whole against direct reads paired
// with each opening.
void BM_HouseListOpenParts(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    DirectRead readRows;
    auto ms = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    double built = 0, shown = 0, filled = 0, fitted = 0, painted = 0, total = 0, direct = 0;
    Clock::time_point rowsIn;
    // Connected before any form's data source: runs as the rows arrive, before anything reacts to them.
    const auto first = QObject::connect(DM->cdsFw, &tv::data::ClientDataSet::dataReset, [&] { rowsIn = Clock::now(); });
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DM->cdsFw->Close();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        auto* form = new TfrmFw;
        form->resize(1280, 800);
        const auto t1 = Clock::now();
        Clock::time_point labelsIn = t1, reacted = t1;
        const auto a = QObject::connect(form->cdsTree, &tv::data::ClientDataSet::dataReset, [&] { labelsIn = Clock::now(); });
        const auto b = QObject::connect(DM->cdsFw, &tv::data::ClientDataSet::dataReset, [&] { reacted = Clock::now(); });
        form->show();
        paint(*form);
        const auto t2 = Clock::now();
        QObject::disconnect(a);
        QObject::disconnect(b);
        built += ms(t0, t1);
        shown += ms(t1, labelsIn);
        filled += ms(labelsIn, rowsIn);
        fitted += ms(rowsIn, reacted);
        painted += ms(reacted, t2);
        total += ms(t0, t2);
        ++n;
        state.PauseTiming();
        delete form;
        const auto d = Clock::now();
        readRows();
        direct += ms(d, Clock::now());
        state.ResumeTiming();
    }
    QObject::disconnect(first);
    if (!n)
        return;
    state.counters["built_ms"] = built / n;
    state.counters["shown_ms"] = shown / n;
    state.counters["filled_ms"] = filled / n;
    state.counters["fitted_ms"] = fitted / n;
    state.counters["painted_ms"] = painted / n;
    state.counters["direct_ms"] = direct / n;
    if (direct > 0)
        state.counters["ratio"] = total / direct;
}
BENCHMARK(BM_HouseListOpenParts)->Unit(benchmark::kMillisecond);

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

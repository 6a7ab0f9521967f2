// Loading the house list (10,000 rows, every baseinfo column) from the wire into
// a ClientDataSet and showing it in a GridView, against decoding the packet alone.
// Counters: packet_MB (the raw packet), mem_ratio (dataset memory / packet size).
#include "appserver/Query.h"
#include "appserver/Store.h"
#include "bench/support/Generator.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/DataPacket.h"
#include "platform/remote/Wire.h"
#include "platform/widgets/GridView.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tv::remote;

namespace {

// The house list of a generated account of 10,000 houses, as the data server
// returns it for "select * from baseinfo where flag=4" (every baseinfo column),
// wrapped in the reply payload the client decodes.
QByteArray houseListPayload()
{
    static QTemporaryDir dir;
    tvbench::generateAccount(dir.path().toStdString());
    tv::appserver::Db db(dir.path().toStdString(), tv::appserver::Module::Data);
    auto packet = tv::appserver::openQuery(
        db, "select * from fw_data_xzl_my..baseinfo where flag=4 and ztname='13800000000' order by bm_id");
    const Value reply = Value::map({{"ok", true}, {"id", 2}, {"result", Value()}, {"out", Value::map({{"1", Value(packet)}})}});
    return encodePayload(reply);
}

const QByteArray& payload()
{
    static const QByteArray p = [] {
        QByteArray b = houseListPayload();
        b.squeeze();   // as the client reads it: exactly the frame's length
        return b;
    }();
    return p;
}


std::shared_ptr<const DataPacket> decode(const QByteArray& bytes)
{
    return decodePayload(bytes)["out"]["1"].asPacket();
}

void BM_DecodePacket(benchmark::State& state)
{
    const QByteArray& p = payload();
    for (auto _ : state) {
        auto packet = decode(p);
        benchmark::DoNotOptimize(packet);
    }
    state.counters["packet_MB"] = double(decode(p)->encodedSize()) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * p.size());
}
BENCHMARK(BM_DecodePacket)->Unit(benchmark::kMillisecond);

void BM_LoadIntoDataSet(benchmark::State& state)
{
    const QByteArray& p = payload();
    tv::data::ClientDataSet cds;
    for (auto _ : state) {
        cds.setData(decodePayload(p)["out"]["1"]);
        benchmark::DoNotOptimize(cds.RecordCount());
    }
    const double packet = double(decode(p)->encodedSize());
    state.counters["packet_MB"] = packet / 1e6;
    state.counters["dataset_MB"] = double(cds.memoryUsed()) / 1e6;
    state.counters["mem_ratio"] = double(cds.memoryUsed()) / packet;
    state.SetBytesProcessed(int64_t(state.iterations()) * p.size());
}
BENCHMARK(BM_LoadIntoDataSet)->Unit(benchmark::kMillisecond);

// The list as the operator sees it: load, bind to a grid of every column, paint.
void BM_LoadAndShowInGrid(benchmark::State& state)
{
    const QByteArray& p = payload();
    tv::data::ClientDataSet cds;
    tv::widgets::DataSource src(&cds);
    tv::widgets::GridView grid;
    grid.resize(1200, 700);
    cds.setData(decodePayload(p)["out"]["1"]);
    for (int c = 0; c < cds.FieldCount(); ++c)
        grid.addColumn({.caption = cds.Fields(c).FieldName(), .fieldName = cds.Fields(c).FieldName()});
    grid.addSummary({.column = 0, .kind = tv::widgets::SummaryKind::Count, .format = QStringLiteral("房间数：")});
    grid.addSummary({.column = grid.columnByField(QStringLiteral("myzj")), .kind = tv::widgets::SummaryKind::Sum, .format = QStringLiteral("0.00")});
    grid.setDataSource(&src);
    grid.show();
    for (auto _ : state) {
        cds.setData(decodePayload(p)["out"]["1"]);
        QImage img(grid.viewport()->size(), QImage::Format_ARGB32);
        grid.viewport()->render(&img);
        benchmark::DoNotOptimize(grid.footerText(1));
    }
    state.counters["rows"] = grid.rowCount();
}
BENCHMARK(BM_LoadAndShowInGrid)->Unit(benchmark::kMillisecond);

// Reading every cell through FieldByName, as a report loop does.
void BM_WalkAllRowsByField(benchmark::State& state)
{
    tv::data::ClientDataSet cds;
    cds.setData(decode(payload()));
    for (auto _ : state) {
        double sum = 0;
        tv::data::Field& f = cds.FieldByName(QStringLiteral("myzj"));
        tv::data::Field& t = cds.FieldByName(QStringLiteral("code"));
        qsizetype len = 0;
        for (cds.First(); !cds.Eof(); cds.Next()) {
            sum += f.AsFloat();
            len += t.AsString().size();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(len);
    }
}
BENCHMARK(BM_WalkAllRowsByField)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

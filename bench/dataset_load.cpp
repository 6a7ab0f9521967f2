// Loading a house list (10,000 rows, about 180 columns) from the wire into a
// ClientDataSet and showing it in a GridView, against decoding the packet alone.
// Counters: packet_MB (the raw packet), mem_ratio (dataset memory / packet size).
#include "platform/data/ClientDataSet.h"
#include "platform/remote/DataPacket.h"
#include "platform/remote/Wire.h"
#include "platform/widgets/GridView.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace tv::remote;

namespace {

// A synthetic house list shaped like "select * from baseinfo where flag=4":
// ids and counts, amounts, short texts (some empty, some NULL), dates, flags.
QByteArray houseListPayload(int rows)
{
    DataPacketWriter w;
    std::vector<ColumnKind> kinds;
    auto col = [&](const QString& name, ColumnKind k) {
        w.addColumn(name, k, k == ColumnKind::Text ? 50 : 0);
        kinds.push_back(k);
    };
    for (int i = 0; i < 25; ++i)
        col(QStringLiteral("i%1").arg(i), ColumnKind::Integer);
    for (int i = 0; i < 45; ++i)
        col(QStringLiteral("je%1").arg(i), ColumnKind::Real);
    for (int i = 0; i < 85; ++i)
        col(QStringLiteral("expand%1").arg(i), ColumnKind::Text);
    for (int i = 0; i < 15; ++i)
        col(QStringLiteral("rq%1").arg(i), ColumnKind::DateTime);
    for (int i = 0; i < 10; ++i)
        col(QStringLiteral("is%1").arg(i), ColumnKind::Boolean);
    w.reserveRows(rows);
    const QString names[] = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("赵六")};
    for (int r = 0; r < rows; ++r) {
        w.beginRow();
        for (size_t c = 0; c < kinds.size(); ++c) {
            const int k = int((r * 31 + c * 17) % 10);
            switch (kinds[c]) {
            case ColumnKind::Integer: w.addInt(r * 7 + qint64(c)); break;
            case ColumnKind::Real:
                if (k == 0)
                    w.addNull();
                else
                    w.addReal((r % 100) * 10.5 + double(c));
                break;
            case ColumnKind::Text:
                if (k < 2)
                    w.addNull();
                else if (k < 4)
                    w.addText(QString());
                else if (k < 7)
                    w.addText(QStringLiteral("A#%1").arg(r));
                else
                    w.addText(names[(r + c) % 4] + QStringLiteral("备注%1").arg(c));
                break;
            case ColumnKind::DateTime:
                if (k < 3)
                    w.addNull();
                else
                    w.addText(QStringLiteral("2026-%1-%2 00:00:00.000")
                                  .arg(1 + r % 12, 2, 10, QLatin1Char('0'))
                                  .arg(1 + r % 28, 2, 10, QLatin1Char('0')));
                break;
            default: w.addBool((r + c) % 2 == 0); break;
            }
        }
        w.endRow();
    }
    const Value reply = Value::map({{"ok", true}, {"id", 2}, {"result", Value()}, {"out", Value::map({{"1", Value(w.finish())}})}});
    return encodePayload(reply);
}

const QByteArray& payload()
{
    static const QByteArray p = houseListPayload(10000);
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
    grid.addSummary({.column = 30, .kind = tv::widgets::SummaryKind::Sum, .format = QStringLiteral("0.00")});
    grid.setDataSource(&src);
    grid.show();
    for (auto _ : state) {
        cds.setData(decodePayload(p)["out"]["1"]);
        QImage img(grid.viewport()->size(), QImage::Format_ARGB32);
        grid.viewport()->render(&img);
        benchmark::DoNotOptimize(grid.footerText(30));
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
        tv::data::Field& f = cds.FieldByName(QStringLiteral("je3"));
        tv::data::Field& t = cds.FieldByName(QStringLiteral("expand5"));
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

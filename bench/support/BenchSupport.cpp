/*
 * Shared helpers for the benchmarks that drive the client: a millisecond timer, a reader that
 * touches every cell of a SQLite statement, the ServedAccount that runs the server in process and
 * logs the data module in over loopback, and a main() that runs the benchmarks and then the
 * registered teardowns, newest first.
 */
#include "bench/support/BenchSupport.h"

#include "appserver/Server.h"
#include "appserver/Store.h"
#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/remote/SocketConnection.h"
#include "platform/system/Clock.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <vector>

namespace tvbench {

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int readEveryCell(tv::appserver::Stmt& st)
{
    sqlite3_stmt* s = st.raw();
    const int n = sqlite3_column_count(s);
    int rows = 0;
    std::int64_t sink = 0;
    while (st.step()) {
        ++rows;
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER: sink += sqlite3_column_int64(s, c); break;
            case SQLITE_FLOAT: sink += std::int64_t(sqlite3_column_double(s, c)); break;
            // Text adds its byte length and its first byte, so the text itself is fetched; the sum
            // exists only to be kept alive by DoNotOptimize.
            case SQLITE_TEXT: sink += std::int64_t(sqlite3_column_bytes(s, c)) + *sqlite3_column_text(s, c); break;
            case SQLITE_BLOB: sink += sqlite3_column_bytes(s, c); break;
            default: break;
            }
        }
    }
    benchmark::DoNotOptimize(sink);
    return rows;
}

ServedAccount::ServedAccount(const QString& dataDir, const QDateTime& now)
{
    tv::appserver::ServerOptions o;
    o.dataDir = dataDir.toStdString();
    server_ = std::make_unique<tv::appserver::Server>(o);
    // listen picks the port that the data module is pointed at below; the server is started and
    // the clock fixed before the data module is built.
    const auto port = server_->listen();
    server_->start();
    tv::system::Clock::setFixed(now);
    // prog_ is a fresh temporary directory, handed to the data module as its path with a trailing
    // slash.
    dm_ = std::make_unique<TDM>(prog_.path() + QLatin1Char('/'));
    SetAccountName(QString::fromLatin1(kAccountPhone));
    OperatorCode = QStringLiteral("system");
    DM->socket_data->setAddress(QStringLiteral("127.0.0.1"));
    DM->socket_data->setPort(port);
    DM->socket_data->setServerName(QStringLiteral("zjc1"));
    DM->socket_data->setCredentials(QString::fromLatin1(kAccountPhone), QStringLiteral("bench"));
    DM->socket_data->Open();
    LoadSessionLookups();
}

ServedAccount::~ServedAccount() = default;

namespace {

std::vector<std::function<void()>>& teardowns()
{
    static std::vector<std::function<void()>> list;
    return list;
}

} // namespace

void atTeardown(std::function<void()> drop)
{
    teardowns().push_back(std::move(drop));
}

int runWidgetBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tv::appserver::Server::tuneHeap();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& list = teardowns();
    // Each teardown is taken off the list before it runs, so one that registers another still has
    // that one run.
    while (!list.empty()) {
        const auto drop = std::move(list.back());
        list.pop_back();
        drop();
    }
    return 0;
}

} // namespace tvbench

#pragma once
// What the benchmarks that drive the client share: a generated store served by
// the stand-in with the data module logged in to it, the reading of every cell
// of a direct SQLite query, and a main() with a widget application.
//
//   struct World { QTemporaryDir dir; std::unique_ptr<tvbench::ServedAccount> account; ... };
//   World& world() { return tvbench::sharedWorld<World>(); }
//   int main(int argc, char** argv) { return tvbench::runWidgetBenchmarks(argc, argv); }

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>

class TDM;

namespace tv::appserver {
class Server;
class Stmt;
} // namespace tv::appserver

namespace tvbench {

// The generated account's phone (its login password is "bench").
inline const char* const kAccountPhone = "13800000000";

double msSince(std::chrono::steady_clock::time_point start);

// Steps through every row of `st` reading each cell, as a client reading the
// rows would; returns the row count.
int readEveryCell(tv::appserver::Stmt& st);

// The stand-in serving `dataDir` on a free loopback port, and the data module
// (DM) logged in to it as operator "system" of the generated account, with the
// session's lookups loaded. The clock stands still at `now`.
class ServedAccount {
public:
    ServedAccount(const QString& dataDir, const QDateTime& now);
    ~ServedAccount();
    ServedAccount(const ServedAccount&) = delete;
    ServedAccount& operator=(const ServedAccount&) = delete;

private:
    QTemporaryDir prog_;
    std::unique_ptr<tv::appserver::Server> server_;
    std::unique_ptr<TDM> dm_;
};

// Runs `drop` once the benchmarks are done, while the application still exists.
void atTeardown(std::function<void()> drop);

// The benchmark's world, made by the first benchmark that asks for it and
// dropped at teardown (its data module and server must go before the
// application and the program's other statics).
template <class World>
World& sharedWorld()
{
    static World* world = nullptr;
    if (!world) {
        world = new World;
        atTeardown([] {
            delete world;
            world = nullptr;
        });
    }
    return *world;
}

// main() of a benchmark with widgets: offscreen unless QT_QPA_PLATFORM says
// otherwise, the server's heap tuned as tenvoro-appserver does, the teardown
// run after the benchmarks.
int runWidgetBenchmarks(int argc, char** argv);

} // namespace tvbench

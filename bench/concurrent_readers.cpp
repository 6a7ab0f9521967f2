// The 10,000-house list read through tenvoro-appserver (the program, in a
// process of its own) by one client and by 16 clients at once, in the same
// run: the two take turns in rounds, so both meet the same machine load.
// Each client is a real remote connection that sends FOnOpenData and decodes
// the packet. The second case adds 4 clients writing houses all the while.
//
// Counters: lists_s_1 and lists_s_16 (lists per second, all clients
// together), ratio (the second over the first), cpus (the CPUs this process
// may run on; pin with taskset, the server inherits it) and target (half of
// them: what the ratio should reach), p50_ms_16 (one list's time among 16),
// cpu_ms_1 and cpu_ms_16 (the server's CPU time per list), cores_16 (the
// cores the server kept busy with 16), peak_rss_MB (the server's peak
// resident memory over the run) beside list_MB (one list's bytes on the
// wire), idle_MB (the server's memory before the first request) and goal_MB
// (2 x 16 lists + idle_MB: what the peak should stay below), and
// rss_quiet_MB (the server's memory once its clients have been quiet for
// 10 s). On a busy machine the rates follow the machine's load; the CPU time
// per list does not.
//
// BM_LargeFramesGivenBack: 8 clients send a request of the largest frame at
// once; rss_frames_MB is the server's memory just after, rss_quiet_MB once
// they have been quiet for 10 s, beside idle_MB.
//
//   taskset -c 0-7 build/bench/bench_concurrent_readers
#include "bench/support/BenchSupport.h"
#include "bench/support/Generator.h"
#include "platform/remote/DataPacket.h"
#include "platform/remote/SocketConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

using tv::remote::SocketConnection;
using tv::remote::Value;
using Clock = std::chrono::steady_clock;

namespace {

const char* const kHouseList = "select * from fw_data_xzl_my..baseinfo where flag=4 and ztname='13800000000' order by bm_id";
constexpr int kReaders = 16;
constexpr int kRounds = 3;
constexpr auto kPhase = std::chrono::seconds(3);

QString programPath()
{
    QString dir = qEnvironmentVariable("TENVORO_APP_DIR");
    if (dir.isEmpty())
        dir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../app"));
    return QDir(dir).filePath(QStringLiteral("tenvoro-appserver"));
}

// The generated store served by the program on a free loopback port.
struct World {
    QTemporaryDir dir;
    QProcess server;
    quint16 port = 0;
    double idleMb = 0;   // before the first request

    World()
    {
        tvbench::generateAccount(dir.path().toStdString());
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(programPath(), {QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--listen"),
                                     QStringLiteral("127.0.0.1:0")});
        QByteArray out;
        while (!out.contains('\n') && server.waitForReadyRead(15000))
            out += server.readAllStandardOutput();
        const QByteArray line = out.left(out.indexOf('\n'));
        port = quint16(line.mid(line.lastIndexOf(':') + 1).toUInt());
        if (!line.startsWith("listening ") || port == 0)
            throw std::runtime_error("tenvoro-appserver did not start: " + programPath().toStdString());
        idleMb = rssMb("VmRSS:");
    }
    ~World()
    {
        server.terminate();
        if (!server.waitForFinished(10000))
            server.kill();
    }

    // The server's CPU time so far (user and system), in seconds.
    double cpuSeconds() const
    {
        QFile f(QStringLiteral("/proc/%1/stat").arg(server.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray all = f.readAll();
        // The fields after the command name (which may hold blanks): utime, stime are the 12th and 13th.
        const QList<QByteArray> fields = all.mid(all.lastIndexOf(')') + 2).split(' ');
        return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
    }

    // The server's resident memory, peak or current, in MB (from /proc).
    double rssMb(const char* field) const
    {
        QFile f(QStringLiteral("/proc/%1/status").arg(server.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith(field))
                return l.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
        return 0;
    }
};

World& world()
{
    static World w;
    return w;
}

std::unique_ptr<SocketConnection> connectClient(quint16 port)
{
    auto c = std::make_unique<SocketConnection>();
    c->setAddress(QStringLiteral("127.0.0.1"));
    c->setPort(port);
    c->setServerName(QStringLiteral("zjc1"));
    c->setCredentials(QString::fromLatin1(tvbench::kAccountPhone), QStringLiteral("bench"));
    c->setTimeoutMs(120000);
    c->Open();
    return c;
}

std::atomic<qsizetype> listBytes{0};   // one list's bytes on the wire

int readList(SocketConnection& c)
{
    QString text = QString::fromUtf8(kHouseList);
    Value packet;
    c.call(QStringLiteral("FOnOpenData"), {tv::remote::textRef(text), tv::remote::varRef(packet)});
    listBytes = packet.asPacket()->encodedSize();
    return packet.asPacket()->rowCount();
}

// The server's memory once its clients have been quiet for 10 s.
double quietRssMb(const World& w)
{
    std::this_thread::sleep_for(std::chrono::seconds(10));
    return w.rssMb("VmRSS:");
}

// Reader threads that live through the run, each with its own connection
// (a connection belongs to the thread that made it); a phase lets the first
// n of them read lists until its end.
class Readers {
public:
    explicit Readers(quint16 port)
    {
        for (int i = 0; i < kReaders; ++i)
            threads_.emplace_back([this, port, i] { run(port, i); });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return ready_ == kReaders; });
    }
    ~Readers()
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
            ++generation_;
        }
        changed_.notify_all();
        for (auto& t : threads_)
            t.join();
    }

    struct Phase {
        long lists = 0;
        double seconds = 0;
        std::vector<double> ms;   // each list's time
        bool failed = false;
    };

    Phase phase(int n, Clock::duration length)
    {
        {
            std::lock_guard lock(mutex_);
            active_ = n;
            end_ = Clock::now() + length;
            done_ = 0;
            result_ = Phase();
            ++generation_;
        }
        const auto start = Clock::now();
        changed_.notify_all();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return done_ == kReaders; });
        result_.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return result_;
    }

private:
    void run(quint16 port, int index)
    {
        std::unique_ptr<SocketConnection> c;
        try {
            c = connectClient(port);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "reader %d: %s\n", index, e.what());
        }
        long seen = 0;
        std::unique_lock lock(mutex_);
        ++ready_;
        changed_.notify_all();
        for (;;) {
            changed_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            if (quit_)
                return;
            const bool mine = index < active_ && c;
            const auto end = end_;
            lock.unlock();
            long lists = 0;
            std::vector<double> ms;
            bool failed = index < active_ && !c;
            while (mine && !failed && Clock::now() < end) {
                const auto t = Clock::now();
                try {
                    failed = readList(*c) != 10000;
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "reader %d: %s\n", index, e.what());
                    failed = true;
                }
                ms.push_back(tvbench::msSince(t));
                ++lists;
            }
            lock.lock();
            result_.lists += lists;
            result_.ms.insert(result_.ms.end(), ms.begin(), ms.end());
            result_.failed = result_.failed || failed;
            ++done_;
            changed_.notify_all();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int ready_ = 0, active_ = 0, done_ = 0;
    long generation_ = 0;
    bool quit_ = false;
    Clock::time_point end_{};
    Phase result_;
};

// Clients writing houses all the while (each its own rows), as operators do.
class Writers {
public:
    Writers(quint16 port, int n)
    {
        for (int i = 0; i < n; ++i)
            threads_.emplace_back([this, port, i] {
                try {
                    auto c = connectClient(port);
                    for (int k = 0; !stop_; ++k) {
                        QString sql = QStringLiteral("update baseinfo set myzj=%1 where id=%2").arg(1000 + k % 500).arg(1 + i * 100 + k % 100);
                        c->call(QStringLiteral("FOnExecData"), {tv::remote::textRef(sql)});
                        ++writes_;
                    }
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "writer: %s\n", e.what());
                }
            });
    }
    ~Writers()
    {
        stop_ = true;
        for (auto& t : threads_)
            t.join();
    }
    long writes() const { return writes_; }

private:
    std::vector<std::thread> threads_;
    std::atomic<bool> stop_{false};
    std::atomic<long> writes_{0};
};

int allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : int(std::thread::hardware_concurrency());
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Arg: the number of writers beside the readers.
void BM_HouseListReaders(benchmark::State& state)
{
    World& w = world();
    Readers readers(w.port);
    Writers writers(w.port, int(state.range(0)));
    double one = 0, many = 0, oneTime = 0, manyTime = 0, oneCpu = 0, manyCpu = 0;
    std::vector<double> manyMs;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const double c0 = w.cpuSeconds();
            const Readers::Phase a = readers.phase(1, kPhase);
            const double c1 = w.cpuSeconds();
            const Readers::Phase b = readers.phase(kReaders, kPhase);
            const double c2 = w.cpuSeconds();
            if (a.failed || b.failed) {
                state.SkipWithError("a list failed");
                return;
            }
            one += double(a.lists);
            oneTime += a.seconds;
            oneCpu += c1 - c0;
            many += double(b.lists);
            manyTime += b.seconds;
            manyCpu += c2 - c1;
            manyMs.insert(manyMs.end(), b.ms.begin(), b.ms.end());
        }
    }
    const double rate1 = one / oneTime, rate16 = many / manyTime;
    // The server's CPU time per list and the cores it kept busy: what the
    // machine's load cannot hide (a lock shows as idle cores, waste as more
    // time per list).
    state.counters["cpu_ms_1"] = 1000 * oneCpu / std::max(1.0, one);
    state.counters["cpu_ms_16"] = 1000 * manyCpu / std::max(1.0, many);
    state.counters["cores_16"] = manyCpu / manyTime;
    state.counters["lists_s_1"] = rate1;
    state.counters["lists_s_16"] = rate16;
    state.counters["ratio"] = rate16 / rate1;
    state.counters["cpus"] = allowedCpus();
    state.counters["target"] = allowedCpus() / 2.0;
    state.counters["p50_ms_16"] = median(manyMs);
    state.counters["peak_rss_MB"] = w.rssMb("VmHWM:");
    state.counters["writes"] = double(writers.writes());
    const double listMb = double(listBytes) / (1 << 20);
    const double goal = 2 * kReaders * listMb + w.idleMb;
    state.counters["list_MB"] = listMb;
    state.counters["idle_MB"] = w.idleMb;
    state.counters["goal_MB"] = goal;
    std::fprintf(stderr,
                 "writers %d: 1 client %.1f lists/s, 16 clients %.1f lists/s, ratio %.2f (target %.1f), "
                 "server CPU per list %.0f / %.0f ms, %.1f cores busy with 16, peak RSS %.0f MB "
                 "(one list %.1f MB, 16 lists %.0f MB, idle server %.0f MB, goal %.0f MB)\n",
                 int(state.range(0)), rate1, rate16, rate16 / rate1, allowedCpus() / 2.0, 1000 * oneCpu / std::max(1.0, one),
                 1000 * manyCpu / std::max(1.0, many), manyCpu / manyTime, w.rssMb("VmHWM:"), listMb, kReaders * listMb,
                 w.idleMb, goal);
    const double quiet = quietRssMb(w);
    state.counters["rss_quiet_MB"] = quiet;
    std::fprintf(stderr, "writers %d: RSS after 10 s quiet %.0f MB\n", int(state.range(0)), quiet);
}
BENCHMARK(BM_HouseListReaders)->Arg(0)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond);

// 8 clients each send a request of the largest frame the protocol carries (a
// text the server refuses after reading it whole), all at once.
void BM_LargeFramesGivenBack(benchmark::State& state)
{
    World& w = world();
    constexpr int kClients = 8;
    const QString text(qsizetype(tv::remote::kMaxFrame) - 4096, QLatin1Char(' '));
    double after = 0, quiet = 0;
    for (auto _ : state) {
        // Each client lives in its own thread (a connection belongs to the
        // thread that made it) and stays connected until both are measured.
        std::mutex m;
        std::condition_variable cv;
        int answered = 0;
        bool measured = false;
        std::vector<std::thread> threads;
        for (int i = 0; i < kClients; ++i)
            threads.emplace_back([&] {
                const auto c = connectClient(w.port);
                QString sql = text;
                try {
                    c->call(QStringLiteral("FOnExecData"), {tv::remote::textRef(sql)});
                } catch (const std::exception&) {
                    // Refused, as it must be: the frame was read whole.
                }
                std::unique_lock lock(m);
                ++answered;
                cv.notify_all();
                cv.wait(lock, [&] { return measured; });
            });
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return answered == kClients; });
        }
        after = w.rssMb("VmRSS:");
        state.PauseTiming();
        quiet = quietRssMb(w);
        state.ResumeTiming();
        {
            std::lock_guard lock(m);
            measured = true;
        }
        cv.notify_all();
        for (auto& t : threads)
            t.join();
    }
    state.counters["idle_MB"] = w.idleMb;
    state.counters["rss_frames_MB"] = after;
    state.counters["rss_quiet_MB"] = quiet;
    std::fprintf(stderr, "8 largest frames: RSS just after %.0f MB, after 10 s quiet %.0f MB (idle server %.0f MB)\n", after,
                 quiet, w.idleMb);
}
BENCHMARK(BM_LargeFramesGivenBack)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

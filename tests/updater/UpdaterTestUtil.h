#pragma once
// Shared pieces of the updater tests: a served client, dummy client processes,
// a view that records what the road shows.
#include "tests/sim/HttpServer.h"
#include "tests/support/QtValues.h"
#include "updater/UpdateRoad.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include <ostream>

namespace updtest {

// Deterministic bytes standing for a client program.
QByteArray clientBytes(int size, char seed = 1);

// The request head lines the updater must send (without CRLF).
QList<QByteArray> expectedHead(const QByteArray& host);
QList<QByteArray> expectedGet(const QByteArray& host, qint64 from);

// True while pid runs (a zombie counts as ended).
bool alive(qint64 pid);

// Copies /bin/sleep to path and starts it; the process lives until killed or the test ends.
class DummyProcesses {
public:
    ~DummyProcesses();
    qint64 start(const QString& programFile);
    // Waits until the process was ended (and reaps it).
    bool waitEnded(qint64 pid, int timeoutMs = 5000);

private:
    struct Entry {
        qint64 pid;
        std::unique_ptr<QProcess> proc;
    };
    std::vector<Entry> procs_;
};

struct RecordingView : tv::updater::UpdateView {
    QStringList memo;
    QStringList boxes;
    QList<int> gauges;
    int pumps = 0;
    bool cancelAfterFirstBlock = false;

    void memoLine(const QString& t) override { memo << t; }
    std::function<void(int)> onGauge;
    void gauge(int p) override
    {
        gauges << p;
        if (onGauge)
            onGauge(p);
    }
    void messageBox(const QString& t) override { boxes << t; }
    void processMessages() override { ++pumps; }
    bool cancelRequested() override { return cancelAfterFirstBlock && !gauges.isEmpty(); }
};

// Serves content at /client_yc.rar the way the update server must.
void serveClient(tvsim::HttpServer& server, const QByteArray& content, int chunk = 0, int delayMs = 0);

} // namespace updtest

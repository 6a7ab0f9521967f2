/*
 * Helpers shared by the updater tests: reproducible client bytes, the exact request heads the
 * updater must send, a /proc liveness check, a keeper for processes running a copy of /bin/sleep
 * under a chosen path, and a route that serves the client file. DummyProcesses owns each QProcess
 * it starts, so waitEnded reaps its own children, while alive covers any other pid.
 */
#include "tests/updater/UpdaterTestUtil.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace updtest {

QByteArray clientBytes(int size, char seed)
{
    // Each byte is the low 8 bits of the state after three shift-xor steps. The seed goes through
    // quint8, so a negative char still gives a distinct start, and the same size and seed always
    // give the same bytes.
    QByteArray b(size, '\0');
    quint32 x = 2463534242u + quint8(seed);
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x & 0xff);
    }
    return b;
}

static const QByteArray kAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.0.3705)";

QList<QByteArray> expectedHead(const QByteArray& host)
{
    return {"HEAD /client_yc.rar HTTP/1.1", "Pragma: no-cache", "Cache-Control: no-cache", kAgent, "Host: " + host};
}

QList<QByteArray> expectedGet(const QByteArray& host, qint64 from)
{
    return {"GET /client_yc.rar HTTP/1.1", "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*", kAgent,
            "RANGE: bytes=" + QByteArray::number(from) + "-", "Host: " + host};
}

bool alive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    // The command name in parentheses may itself hold ')' or spaces, so the state letter is read
    // two places after the last ')'. A zombie (Z), a dead entry (X) or an unreadable file counts
    // as ended.
    const int close = s.lastIndexOf(')');
    return close >= 0 && close + 2 < s.size() && s.at(close + 2) != 'Z' && s.at(close + 2) != 'X';
}

DummyProcesses::~DummyProcesses()
{
    for (auto& e : procs_) {
        if (e.proc->state() != QProcess::NotRunning) {
            e.proc->kill();
            e.proc->waitForFinished(3000);
        }
    }
}

qint64 DummyProcesses::start(const QString& programFile)
{
    if (!QFile::exists(programFile)) {
        QFile::copy(QStringLiteral("/bin/sleep"), programFile);
        QFile::setPermissions(programFile, QFile::permissions(programFile) | QFileDevice::ExeOwner);
    }
    auto p = std::make_unique<QProcess>();
    p->start(programFile, {QStringLiteral("120")});
    if (!p->waitForStarted(5000))
        return 0;
    const qint64 pid = p->processId();
    // Wait until the kernel shows the new program (exec done).
    QDeadlineTimer d(3000);
    // Until exec is done, the pid still shows the parent's program, so a lookup by program file
    // would miss it. After 3 s the pid is kept anyway.
    while (!d.hasExpired() && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) != programFile)
        QThread::msleep(5);
    procs_.push_back({pid, std::move(p)});
    return pid;
}

bool DummyProcesses::waitEnded(qint64 pid, int timeoutMs)
{
    for (auto& e : procs_)
        if (e.pid == pid)
            return e.proc->state() == QProcess::NotRunning || e.proc->waitForFinished(timeoutMs);
    return !alive(pid);
}

void serveClient(tvsim::HttpServer& server, const QByteArray& content, int chunk, int delayMs)
{
    server.route("*", "/client_yc.rar", [content, chunk, delayMs](const tvsim::HttpRequest& r) {
        tvsim::HttpReply reply = tvsim::HttpServer::fileReply(r, content, true);
        reply.chunkSize = chunk;
        reply.chunkDelayMs = delayMs;
        return reply;
    });
}

} // namespace updtest

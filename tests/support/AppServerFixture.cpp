/*
 * Runs the tenvoro-appserver program as a child process bound to the fixture's data directory, and
 * drives it with short admin runs of the same program. Construction checks the temporary directory
 * and creates the account before the server may start, so the server sees it from its first run.
 * start() learns the real port from the server's first output line and keeps it in port_. Restarts
 * reuse that port. sql, rows and value go through admin(), which throws on a time-out or a
 * non-zero exit.
 */
#include "tests/support/AppServerFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <stdexcept>

#include <csignal>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tvtest {

namespace {
// The limit for the program to start and print its first line.
constexpr int kStartTimeoutMs = 15000;
// The limit for one admin command to finish.
constexpr int kCommandTimeoutMs = 60000;

std::runtime_error error(const QString& what) { return std::runtime_error(what.toStdString()); }
} // namespace

AppServerFixture::AppServerFixture() : AppServerFixture(Options()) {}

AppServerFixture::AppServerFixture(const Options& options) : options_(options)
{
    if (!dir_.isValid())
        throw error(QStringLiteral("cannot create a data dir"));
    createAccount(options_.phone, options_.password, options_.bareAccount);
    if (options_.startNow)
        start();
}

AppServerFixture::~AppServerFixture()
{
    // The destructor kills outright. Use stop() first for an orderly shutdown.
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

QString AppServerFixture::program()
{
    // The environment variable takes precedence. The relative fallback needs a QCoreApplication to
    // exist.
    QString dir = qEnvironmentVariable("TENVORO_APP_DIR");
    // Test executables live in build/tests, the program folder is build/app.
    if (dir.isEmpty() && QCoreApplication::instance())
        dir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../app"));
    const QString path = QDir(dir).filePath(QStringLiteral("tenvoro-appserver"));
    if (dir.isEmpty() || !QFileInfo(path).isExecutable())
        throw error(QStringLiteral("tenvoro-appserver not found (TENVORO_APP_DIR is \"%1\")").arg(dir));
    return QDir::cleanPath(path);
}

void AppServerFixture::start()
{
    if (isRunning())
        return;
    QStringList args{QStringLiteral("--data-dir"), dataDir(), QStringLiteral("--listen"),
                     QStringLiteral("127.0.0.1:%1").arg(port_)};
    if (!options_.modules.isEmpty())
        args << QStringLiteral("--modules") << options_.modules;
    args << options_.serverArgs;
    process_ = std::make_unique<QProcess>();
    const int limit = options_.descriptorLimit;
    const pid_t parent = ::getpid();
    process_->setChildProcessModifier([limit, parent] {
        // A test that crashes takes its server with it: a server left running
        // would hold ctest's output pipe, and the crash would read as a time-out.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died between fork and prctl, the child would already have been reparented,
        // and the death signal would never come.
        if (::getppid() != parent)
            ::_exit(1); // the test ended before the line above took effect
        if (limit > 0) {
            const rlimit rl{rlim_t(limit), rlim_t(limit)};
            ::setrlimit(RLIMIT_NOFILE, &rl);
        }
    });
    // The server's stderr goes straight to the test's stderr. stdout is kept for reading the
    // readiness line.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(program(), args);
    if (!process_->waitForStarted(kStartTimeoutMs))
        throw error(QStringLiteral("cannot start %1: %2").arg(program(), process_->errorString()));

    // The server prints "listening 127.0.0.1:PORT" once it accepts connections.
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // Reads in 200 ms slices until a whole first line arrives. The loop throws if the process
    // exits or 15 s pass.
    while (!out.contains('\n')) {
        if (process_->state() == QProcess::NotRunning || t.elapsed() > kStartTimeoutMs)
            throw error(QStringLiteral("tenvoro-appserver did not start (port %1)").arg(port_));
        process_->waitForReadyRead(200);
        out += process_->readAllStandardOutput();
    }
    const QString line = QString::fromUtf8(out.left(out.indexOf('\n'))).trimmed();
    const int colon = line.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const uint p = line.mid(colon + 1).toUInt(&ok);
    if (!line.startsWith(QLatin1String("listening ")) || !ok || p == 0 || p > 65535)
        throw error(QStringLiteral("unexpected output from tenvoro-appserver: ") + line);
    port_ = quint16(p);
}

void AppServerFixture::stop()
{
    if (!isRunning())
        return;
    // Sends SIGTERM and waits up to 10 s, then falls back to SIGKILL.
    process_->terminate();
    if (!process_->waitForFinished(10000)) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

void AppServerFixture::kill()
{
    if (!isRunning())
        return;
    process_->kill();
    process_->waitForFinished(5000);
}

bool AppServerFixture::isRunning() const { return process_ && process_->state() != QProcess::NotRunning; }

QString AppServerFixture::admin(const QStringList& args, const QByteArray& input) const
{
    QProcess p;
    p.start(program(), args);
    if (!p.waitForStarted(kStartTimeoutMs))
        throw error(QStringLiteral("cannot start %1: %2").arg(program(), p.errorString()));
    if (!input.isEmpty())
        p.write(input);
    // Closing stdin gives commands that read from it an end of file after the input.
    p.closeWriteChannel();
    if (!p.waitForFinished(kCommandTimeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        throw error(QStringLiteral("tenvoro-appserver %1 did not finish").arg(args.value(0)));
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // On failure, the exception text is the command's stderr, trimmed.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw error(QString::fromUtf8(p.readAllStandardError()).trimmed());
    return out;
}

QString AppServerFixture::sql(const QString& text, bool sqlite) const
{
    QStringList args{QStringLiteral("sql"), QStringLiteral("--data-dir"), dataDir()};
    if (sqlite)
        args << QStringLiteral("--sqlite");
    args << text;
    return admin(args);
}

QList<QStringList> AppServerFixture::rows(const QString& text, bool sqlite) const
{
    QStringList lines = sql(text, sqlite).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QList<QStringList> out;
    for (qsizetype i = 1; i < lines.size(); ++i)
        out.append(lines[i].split(QLatin1Char('\t')));
    return out;
}

QString AppServerFixture::value(const QString& text, bool sqlite) const
{
    const auto r = rows(text, sqlite);
    // Gives an empty string when the query returned no rows.
    return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().first();
}

void AppServerFixture::createAccount(const QString& phone, const QString& password, bool bare) const
{
    QStringList args{QStringLiteral("create-account"), QStringLiteral("--data-dir"), dataDir(), QStringLiteral("--phone"),
                     phone, QStringLiteral("--password-stdin")};
    if (bare)
        args << QStringLiteral("--bare");
    // The password goes through stdin with a newline, not on the command line.
    admin(args, password.toUtf8() + '\n');
}

void AppServerFixture::setNotice(const QString& phone, const QString& text) const
{
    admin({QStringLiteral("set-notice"), QStringLiteral("--data-dir"), dataDir(), QStringLiteral("--phone"), phone,
           QStringLiteral("--text"), text});
}

void AppServerFixture::setVersion(const QString& version) const
{
    admin({QStringLiteral("set-version"), QStringLiteral("--data-dir"), dataDir(), QStringLiteral("--version"), version});
}

} // namespace tvtest

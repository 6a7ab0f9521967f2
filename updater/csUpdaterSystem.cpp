/*
 * Finds and ends the processes running a given program file by scanning /proc, and provides the
 * folder the updater downloads into. ProcessesOf matches each process's executable link against
 * the target path, as written and with symlinks resolved, skipping this process and zombies;
 * EndProcess sends SIGTERM, waits, then SIGKILL. The name-based functions build on these two, and
 * KillProcessByName ends only the first match.
 */
#include "updater/csUpdaterSystem.h"

#include "platform/system/PathMap.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// True while pid exists and is not a zombie.
bool isAlive(qint64 pid)
{
    // EPERM means the process exists under another user, so only ESRCH counts as gone.
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    // "pid (comm) S ...": the state follows the last ')', comm may hold anything.
    const int close = s.lastIndexOf(')');
    // In "42 (a) b) S 1 ..." the last ')' precedes " S", so close + 2 is the state letter.
    const char state = close >= 0 && close + 2 < s.size() ? s.at(close + 2) : '?';
    return state != 'Z' && state != 'X' && state != 'x';
}

// The executable of pid, with the " (deleted)" mark of a replaced file removed.
QString exeOf(const QString& pidText)
{
    const QByteArray link = QFile::encodeName(QStringLiteral("/proc/%1/exe").arg(pidText));
    QByteArray buf(4096, '\0');
    // readlink adds no terminator; truncating to n keeps only the bytes it returned.
    const ssize_t n = ::readlink(link.constData(), buf.data(), buf.size() - 1);
    if (n <= 0)
        return {};
    buf.truncate(int(n));
    QString exe = QFile::decodeName(buf);
    const QLatin1String deleted(" (deleted)");
    // A client whose file was replaced by rename keeps running from the old file and its link ends
    // in " (deleted)"; stripping the mark still matches it to the client's path.
    if (exe.endsWith(deleted))
        exe.chop(deleted.size());
    return exe;
}

} // namespace

QList<qint64> TclassUpdaterSystem::ProcessesOf(const QString& programFile)
{
    QList<qint64> pids;
    const QFileInfo target(programFile);
    const QString wanted = QDir::cleanPath(target.absoluteFilePath());
    const QString canonical = target.canonicalFilePath(); // empty when the file is gone
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        // Skips non-numeric entries and this updater, which may run from the same folder.
        if (!ok || pid == self)
            continue;
        const QString exe = exeOf(e); // other users' processes cannot be read: skipped
        if (exe.isEmpty() || (exe != wanted && exe != canonical))
            continue;
        if (isAlive(pid))
            pids.append(pid);
    }
    return pids;
}

bool TclassUpdaterSystem::EndProcess(qint64 pid, int graceMs)
{
    // A process already gone makes the signal fail with ESRCH and counts as ended; any other
    // failure, such as EPERM, returns false.
    if (::kill(pid_t(pid), SIGTERM) != 0)
        return errno == ESRCH;
    for (int round = 0; round < 2; ++round) {
        // The first round waits graceMs after SIGTERM, the second 1000 ms after SIGKILL, polling
        // every 10 ms.
        QDeadlineTimer deadline(round == 0 ? graceMs : 1000);
        while (!deadline.hasExpired()) {
            if (!isAlive(pid))
                return true;
            QThread::msleep(10);
        }
        if (round == 0 && ::kill(pid_t(pid), SIGKILL) != 0)
            return errno == ESRCH;
    }
    return !isAlive(pid);
}

int TclassUpdaterSystem::TerminateProcessByName(const QString& programFile)
{
    int ended = 0;
    for (qint64 pid : ProcessesOf(programFile))
        if (EndProcess(pid))
            ++ended;
    return ended;
}

qint64 TclassUpdaterSystem::FindProcessByName(const QString& programFile)
{
    const QList<qint64> pids = ProcessesOf(programFile);
    return pids.isEmpty() ? 0 : pids.first();
}

bool TclassUpdaterSystem::KillProcessByName(const QString& programFile)
{
    const qint64 pid = FindProcessByName(programFile);
    if (pid == 0)
        return false;
    const bool ended = EndProcess(pid);
    QCoreApplication::processEvents();
    return ended;
}

void TclassUpdaterSystem::GetWindowsDir(QString& dir)
{
    dir = tv::system::PathMap::windowsFolder();
    // Mode 0700 is set only on a folder created here; an existing one keeps its mode.
    if (!QFileInfo::exists(dir) && QDir().mkpath(dir))
        ::chmod(QFile::encodeName(dir).constData(), 0700);
}

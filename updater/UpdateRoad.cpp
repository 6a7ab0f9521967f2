/*
 * Runs one update of the client program: reads the server address from an ini file beside the
 * program, ends the running client, downloads the new file through Downloader into a temporary
 * file in the Windows folder, then swaps it in for the client's program file. The UpdateView
 * receives every message, progress step and message-processing turn, and its cancelRequested is
 * polled by the download. A failure removes the temporary download, keeps the reason in error_ for
 * the log and shows the fixed failure text.
 */
#include "updater/UpdateRoad.h"

#include "classlib/csAllClass.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tv::updater {

QString UpdateSettings::fileName(const QString& programDir)
{
    // programDir carries its trailing separator, so "/opt/app/" gives "/opt/app/relayup.ini".
    return programDir + QStringLiteral("relayup.ini");
}

UpdateSettings UpdateSettings::read(const QString& programDir)
{
    const TclassFileBase& files = *GetAllClass()->FilePart;
    UpdateSettings s;
    s.host = files.ReadIniString(fileName(programDir), QStringLiteral("update"), QStringLiteral("host")).trimmed();
    const QString portText = files.ReadIniString(fileName(programDir), QStringLiteral("update"), QStringLiteral("port"));
    bool ok = false;
    const uint port = portText.trimmed().toUInt(&ok);
    // A missing, zero or too large port falls back to 80; "70000" gives 80.
    s.port = ok && port > 0 && port < 65536 ? quint16(port) : 80;
    return s;
}

QString UpdateSettings::url() const
{
    QString h = host;
    if (h.count(QLatin1Char(':')) > 1 && !h.startsWith(QLatin1Char('[')))
        h = QLatin1Char('[') + h + QLatin1Char(']'); // IPv6 address
    // Port 80 is left out because it is Downloader's default port.
    if (port != 80)
        h += QLatin1Char(':') + QString::number(port);
    return QStringLiteral("http://") + h + DownloadPath;
}

UpdateRoad UpdateRoad::forThisProgram()
{
    UpdateRoad road;
    road.programDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    GetAllClass()->SystemBasePart->GetWindowsDir(road.windowsDir);
    road.settings = UpdateSettings::read(road.programDir);
    return road;
}

bool UpdateRoad::fail(UpdateView& view, const QString& why, bool box)
{
    // The view gets only the fixed failure text, plus a box when asked; the detailed reason goes
    // to the log and error_.
    error_ = why;
    qWarning().noquote() << "relayup: update failed:" << why;
    view.memoLine(UpdateFailedText);
    if (box)
        view.messageBox(UpdateFailedText);
    return false;
}

bool UpdateRoad::run(UpdateView& view)
{
    error_.clear();
    const QString client = clientFile();
    const QString temp = tempFile();

    view.memoLine(QStringLiteral("开始下载Tenvoro软件新版本，请等待！"));
    // The result is not checked here; a further stop of the client follows before the replace.
    GetAllClass()->SystemBasePart->TerminateProcessByName(client);
    view.processMessages();
    // Always start from an empty file.
    QFile::remove(temp);

    Downloader d;
    d.timeoutMs = timeoutMs;
    d.hooks.processMessages = [&view] { view.processMessages(); };
    d.hooks.cancelled = [&view] { return view.cancelRequested(); };
    d.hooks.progress = [&view](int percent) { view.gauge(percent); };
    const bool downloaded = settings.host.isEmpty()
                                ? false
                                : d.DownloadFile(settings.url(), temp);
    if (!downloaded) {
        QFile::remove(temp);
        // A cancel closes without a box; other download failures show one here, so fail is called
        // without a second.
        if (!d.wasCancelled())
            view.messageBox(QStringLiteral("discon..."));
        return fail(view,
                    settings.host.isEmpty()
                        ? QStringLiteral("no update server set in %1").arg(UpdateSettings::fileName(programDir))
                        : d.error(),
                    false);
    }

    view.memoLine(QStringLiteral("新版本正在更新！"));
    GetAllClass()->SystemBasePart->KillProcessByName(client);
    view.processMessages();

    QString why;
    // d.totalLength is the HEAD length, which ReplaceFile checks the download against once more.
    if (!ReplaceFile(temp, d.totalLength, client, &why)) {
        QFile::remove(temp);
        return fail(view, why, true);
    }

    view.memoLine(QStringLiteral("删除临时文件！"));
    if (QFile::exists(temp))
        QFile::remove(temp);
    view.memoLine(QStringLiteral("Tenvoro新升级成功！"));
    return true;
}

bool UpdateRoad::ReplaceFile(const QString& download, qint64 expectedSize, const QString& client, QString* error)
{
    auto failed = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QFile src(download);
    if (!src.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("cannot read %1: %2").arg(download, src.errorString()));
    // A wrong size stops before anything is created next to the client.
    if (src.size() != expectedSize)
        return failed(QStringLiteral("%1 holds %2 bytes, not %3").arg(download).arg(src.size()).arg(expectedSize));

    // Next to the client, so the last step is one rename on one file system.
    const QFileInfo target(client);
    // QTemporaryFile fills in XXXXXX with a unique suffix; auto-remove deletes the partial copy on
    // every early return.
    QTemporaryFile part(target.absolutePath() + QStringLiteral("/.tmp_client-XXXXXX"));
    part.setAutoRemove(true);
    if (!part.open())
        return failed(QStringLiteral("cannot write in %1: %2").arg(target.absolutePath(), part.errorString()));
    while (!src.atEnd()) {
        const QByteArray block = src.read(1 << 16);
        // An empty block with an error set ends the copy as a read failure.
        if (block.isEmpty() && src.error() != QFileDevice::NoError)
            return failed(QStringLiteral("cannot read %1: %2").arg(download, src.errorString()));
        if (part.write(block) != block.size())
            return failed(QStringLiteral("cannot write %1: %2").arg(part.fileName(), part.errorString()));
    }
    // fsync puts the bytes on disk before the rename makes them the client; the size check catches
    // a short copy.
    if (!part.flush() || ::fsync(part.handle()) != 0 || part.size() != expectedSize)
        return failed(QStringLiteral("cannot write %1: %2").arg(part.fileName(), part.errorString()));

    // Keep the old client's permissions; a program must stay executable.
    QFileDevice::Permissions perms =
        target.exists() ? QFile::permissions(client)
                        : (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                           | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                           | QFileDevice::ExeOther);
    // The owner can always read and run the new file, even if the old client lacked those bits.
    perms |= QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::ExeUser;
    if (!part.setPermissions(perms))
        return failed(QStringLiteral("cannot make %1 executable").arg(part.fileName()));

    const QByteArray from = QFile::encodeName(part.fileName());
    const QByteArray to = QFile::encodeName(target.absoluteFilePath());
    // rename replaces the target in one step on the same file system, so the client path shows
    // either the old file or the complete new one.
    if (::rename(from.constData(), to.constData()) != 0)
        return failed(QStringLiteral("cannot replace %1: %2").arg(client, QString::fromLocal8Bit(std::strerror(errno))));
    // After the rename the temporary name no longer exists, so there is nothing left to remove.
    part.setAutoRemove(false);

    // Syncing the folder makes the rename itself durable; if it cannot be opened, the step is
    // skipped and the replace still succeeds.
    const int dirFd = ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace tv::updater

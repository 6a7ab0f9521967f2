/*
 * Opens files through the desktop and starts programs detached, each call first routed to a
 * replacement function when one is set. open checks that the path exists and that xdg-mime reports
 * a default program for its MIME type before asking QDesktopServices. start checks that the file
 * exists and is executable, then launches it detached in its own folder.
 */
#include "platform/system/Desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QProcess>
#include <QUrl>

namespace tv::system {

namespace {
Desktop::Opener g_opener;
Desktop::Starter g_starter;
} // namespace

namespace {
// false only when the desktop says plainly that no program is set for the file's
// type (a folder's included); xdg-open itself would start and fail later, out of
// our sight.
bool desktopHasProgramFor(const QString& path)
{
    // Without xdg-mime there is no way to ask, so the file is handed on.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return true;
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    QProcess p;
    p.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), type});
    // A query that does not finish within five seconds or exits abnormally counts as no answer, so
    // the open goes ahead.
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        return true;
    }
    return !p.readAllStandardOutput().trimmed().isEmpty();
}
} // namespace

bool Desktop::open(const QString& path)
{
    if (g_opener)
        return g_opener(path);
    if (!QFileInfo::exists(path))
        return false;
    if (!desktopHasProgramFor(path))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool Desktop::start(const QString& program, const QStringList& args, QString* error)
{
    if (g_starter)
        return g_starter(program, args, error);
    const QFileInfo fi(program);
    if (!fi.exists() || !fi.isExecutable()) {
        if (error)
            *error = fi.exists() ? QStringLiteral("not executable") : QStringLiteral("not found");
        return false;
    }
    QProcess p;
    p.setProgram(fi.absoluteFilePath());
    p.setArguments(args);
    // Relative paths used by the started program resolve against its own folder.
    p.setWorkingDirectory(fi.absolutePath());
    qint64 pid = 0;
    if (!p.startDetached(&pid)) {
        if (error)
            *error = p.errorString();
        return false;
    }
    return true;
}

void Desktop::setOpener(Opener o) { g_opener = std::move(o); }
void Desktop::setStarter(Starter s) { g_starter = std::move(s); }

} // namespace tv::system

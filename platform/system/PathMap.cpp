/*
 * Translates Windows drive paths into local folders. Each drive's folder comes from a value set in
 * code, then a TENVORO_DRIVE_<letter> environment variable, then a per-letter folder under the
 * user's data location, and the Windows folder is found the same way. Folders set in code live in
 * process-wide statics until reset.
 */
#include "platform/system/PathMap.h"

#include <QDir>
#include <QHash>
#include <QStandardPaths>
#include <QSysInfo>

namespace tv::system {

namespace {
QHash<QChar, QString> g_drives;
QString g_windows;

QString baseFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Tenvoro");
}

QString clean(const QString& f)
{
    QString p = QDir::cleanPath(f);
    // Keeps a lone "/" while stripping trailing separators from longer paths.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}
} // namespace

QString PathMap::driveFolder(QChar drive)
{
    const QChar d = drive.toLower();
    if (g_drives.contains(d))
        return g_drives.value(d);
    // The variable name uses the upper-case letter, so 'c' reads TENVORO_DRIVE_C.
    const QString env = qEnvironmentVariable(("TENVORO_DRIVE_" + QString(d.toUpper())).toLatin1().constData());
    if (!env.isEmpty())
        return clean(env);
    return baseFolder() + QLatin1Char('/') + d;
}

void PathMap::setDrive(QChar drive, const QString& folder) { g_drives.insert(drive.toLower(), clean(folder)); }

QString PathMap::windowsFolder()
{
    if (!g_windows.isEmpty())
        return g_windows;
    const QString env = qEnvironmentVariable("TENVORO_WINDOWS_DIR");
    if (!env.isEmpty())
        return clean(env);
    return baseFolder() + QStringLiteral("/windows");
}

void PathMap::setWindowsFolder(const QString& folder) { g_windows = clean(folder); }

void PathMap::reset()
{
    g_drives.clear();
    g_windows.clear();
}

QString PathMap::map(const QString& p)
{
    // Matches only an ASCII letter, a colon, then the end or a separator: "c:" and "C:\x" map,
    // while "c:x" is returned unchanged.
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter() && p.at(0).unicode() < 128
        && (p.size() == 2 || p.at(2) == QLatin1Char('\\') || p.at(2) == QLatin1Char('/'))) {
        const QString root = driveFolder(p.at(0));
        QDir().mkpath(root);
        QString rest = p.mid(2);
        rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Extra leading separators are dropped, so "c:\\a" gives "<root>/a" and "c:\" gives the
        // root itself.
        while (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        return rest.isEmpty() ? root : root + QLatin1Char('/') + rest;
    }
    return p;
}

QString computerName() { return QSysInfo::machineHostName(); }

} // namespace tv::system

/*
 * These helpers swap process-wide settings for the span of a scope. FixedClock pins the global
 * clock and restores the clock state it found. TempDrives maps the c and d drives and the windows
 * folder to fresh temporary folders. DesktopRecorder replaces the open and start hooks with
 * recorders, and ProgramFolder builds a temporary copy of the program folder. TempDrives and
 * DesktopRecorder return to the run-wide baseline that installRunDefaults set, not to the state
 * they found, so an outer instance loses its setting when an inner one ends.
 */
#include "tests/support/Environment.h"
#include "tests/support/TempDir.h"
#include "platform/system/Desktop.h"
#include "platform/system/PathMap.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace tvtest {

using tv::system::Clock;

// Whether the clock was already fixed, and its time then, are taken before fixing it. This lets
// the destructor hand an enclosing FixedClock back its own time, or unfix the clock otherwise.
FixedClock::FixedClock(const QDateTime& t) : wasFixed_(Clock::isFixed()), previous_(Clock::now()) { Clock::setFixed(t); }

FixedClock::FixedClock(const QDate& d, const QTime& t) : FixedClock(QDateTime(d, t)) {}

FixedClock::~FixedClock()
{
    if (wasFixed_)
        Clock::setFixed(previous_);
    else
        Clock::clearFixed();
}

void FixedClock::set(const QDateTime& t) { Clock::setFixed(t); }
// The days are added to the clock's current fixed time: 2016-03-01 10:00 advanced by 30 gives
// 2016-03-31 10:00.
void FixedClock::advanceDays(int days) { Clock::setFixed(Clock::now().addDays(days)); }

TempDrives::TempDrives()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    // The three folders are created before they are mapped, so code reading a mapped drive finds
    // it present.
    for (const char* sub : {"c", "d", "windows"})
        QDir(dir_.path()).mkpath(QString::fromLatin1(sub));
    tv::system::PathMap::setDrive(QLatin1Char('c'), c());
    tv::system::PathMap::setDrive(QLatin1Char('d'), d());
    tv::system::PathMap::setWindowsFolder(windows());
}

TempDrives::~TempDrives()
{
    // Back to the run-wide folders main() set up.
    const QString base = qEnvironmentVariable("TVTEST_RUN_DRIVES");
    // The mapping is reset first. The run-wide folders are restored only when installRunDefaults
    // recorded them in the environment; otherwise the mapping stays reset.
    tv::system::PathMap::reset();
    if (!base.isEmpty()) {
        tv::system::PathMap::setDrive(QLatin1Char('c'), base + QStringLiteral("/c"));
        tv::system::PathMap::setDrive(QLatin1Char('d'), base + QStringLiteral("/d"));
        tv::system::PathMap::setWindowsFolder(base + QStringLiteral("/windows"));
    }
}

QString TempDrives::c() const { return dir_.path() + QStringLiteral("/c"); }
QString TempDrives::d() const { return dir_.path() + QStringLiteral("/d"); }
QString TempDrives::windows() const { return dir_.path() + QStringLiteral("/windows"); }

namespace {
bool refuseOpen(const QString&) { return false; }
bool refuseStart(const QString&, const QStringList&, QString* error)
{
    if (error)
        *error = QStringLiteral("starting programs is disabled in tests");
    return false;
}
} // namespace

DesktopRecorder::DesktopRecorder()
{
    // openSucceeds and startSucceeds are read at each call, so a test can change them after
    // construction. Every path and argument list is recorded, whether or not the call succeeds.
    tv::system::Desktop::setOpener([this](const QString& p) {
        opened << p;
        return openSucceeds;
    });
    tv::system::Desktop::setStarter([this](const QString& p, const QStringList& a, QString* error) {
        started.append({p, a});
        if (!startSucceeds && error)
            *error = QStringLiteral("not found");
        return startSucceeds;
    });
}

DesktopRecorder::~DesktopRecorder()
{
    // The refusing hooks are installed here, not whatever hooks were set before this recorder.
    tv::system::Desktop::setOpener(refuseOpen);
    tv::system::Desktop::setStarter(refuseStart);
}

ProgramFolder::ProgramFolder(Content c)
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    // An Empty folder is just the temporary directory, without the three subfolders.
    if (c == Empty)
        return;
    for (const char* sub : {"report", "image", "image_dj"})
        QDir(dir_.path()).mkpath(QString::fromLatin1(sub));
    const QString app = appDir();
    // Without a usable program folder, only the empty subfolders exist.
    if (app.isEmpty() || !QFileInfo(app).isDir())
        return;
    // The program folder's own files (INI files, data, layout file), not the programs,
    // and its data folders; build leftovers that share the folder are left out.
    const QDir appDir(app);
    // The path relative to the program folder is kept. Files become readable by all and writable
    // by the owner, with no execute bit.
    auto copy = [&](const QString& src) {
        const QString dst = dir_.filePath(appDir.relativeFilePath(src));
        QDir().mkpath(QFileInfo(dst).absolutePath());
        QFile::copy(src, dst);
        QFile(dst).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                  | QFileDevice::ReadOther);
    };
    // Top-level files are copied when they are not executable and not cmake_install.cmake. Only
    // the three named subfolders are copied from below, recursively.
    for (const QFileInfo& fi : appDir.entryInfoList(QDir::Files | QDir::Hidden))
        if (!fi.isExecutable() && fi.fileName() != QLatin1String("cmake_install.cmake"))
            copy(fi.absoluteFilePath());
    for (const char* sub : {"report", "image", "image_dj"}) {
        QDirIterator it(appDir.filePath(QString::fromLatin1(sub)), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            copy(it.next());
    }
}

// The name may hold subfolders, which are created. An existing file is truncated, and the full
// path is returned, so "login.ini" gives the temporary folder's login.ini.
QString ProgramFolder::write(const QString& name, const QByteArray& content) const
{
    const QString p = dir_.filePath(name);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + p.toStdString());
    f.write(content);
    return p;
}

// Used by main.cpp.
void installRunDefaults(const QString& drivesRoot)
{
    // The root is stored in the environment so every TempDrives destructor can find the run-wide
    // folders again.
    qputenv("TVTEST_RUN_DRIVES", drivesRoot.toUtf8());
    for (const char* sub : {"c", "d", "windows"})
        QDir(drivesRoot).mkpath(QString::fromLatin1(sub));
    tv::system::PathMap::setDrive(QLatin1Char('c'), drivesRoot + QStringLiteral("/c"));
    tv::system::PathMap::setDrive(QLatin1Char('d'), drivesRoot + QStringLiteral("/d"));
    tv::system::PathMap::setWindowsFolder(drivesRoot + QStringLiteral("/windows"));
    tv::system::Desktop::setOpener(refuseOpen);
    tv::system::Desktop::setStarter(refuseStart);
}

} // namespace tvtest

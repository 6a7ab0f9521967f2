#pragma once
// The program's surroundings in tests: the date, the Windows drives and folder,
// the desktop, the program folder. Each helper changes things for its own
// lifetime and puts them back when it goes out of scope.
//
//   tvtest::FixedClock clock(QDate(2024, 2, 29));            // Clock::now() = 2024-02-29 09:00
//   tvtest::TempDrives drives;   // c:\, d:\ and the Windows folder map into a fresh temp folder
//   tvtest::DesktopRecorder desk; // opened files and started programs recorded, nothing launched
//   tvtest::ProgramFolder prog;  // copy of build/app's files (INI files, data) and report/, image/,
//                                // image_dj/; no executables
//   tvtest::ProgramFolder empty(tvtest::ProgramFolder::Empty);
//
// Outside any helper, tests run with the drives mapped into one temp folder per
// run and a desktop that refuses to open or start anything (see main.cpp).
#include "platform/system/Clock.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTime>

namespace tvtest {

class FixedClock {
public:
    explicit FixedClock(const QDateTime& t);
    explicit FixedClock(const QDate& d, const QTime& t = QTime(9, 0));
    ~FixedClock();
    void set(const QDateTime& t);
    void advanceDays(int days);

private:
    bool wasFixed_;
    QDateTime previous_;
};

class TempDrives {
public:
    TempDrives();
    ~TempDrives();
    QString c() const;       // folder standing for drive c: (no trailing "/")
    QString d() const;       // folder standing for drive d:
    QString windows() const; // folder standing for the Windows folder
    QString root() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

class DesktopRecorder {
public:
    struct Start {
        QString program;
        QStringList args;
    };
    DesktopRecorder();
    ~DesktopRecorder();
    // What open()/start() report back (true by default).
    bool openSucceeds = true;
    bool startSucceeds = true;
    QStringList opened;
    QList<Start> started;
};

class ProgramFolder {
public:
    enum Content { CopyOfApp, Empty };
    explicit ProgramFolder(Content c = CopyOfApp);
    // The folder with a trailing "/", as ProgramDir is used ("dir + \"login.ini\"").
    QString path() const { return dir_.path() + QLatin1Char('/'); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    // Writes a file below the folder (UTF-8 bytes as given).
    QString write(const QString& name, const QByteArray& content) const;

private:
    QTemporaryDir dir_;
};

} // namespace tvtest

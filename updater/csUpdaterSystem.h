#pragma once
// The updater's process and folder routines behind TclassSystemBase's
// TerminateProcessByName, KillProcessByName and GetWindowsDir.
//
// A process is "the client" when its executable is the given program file
// (the path under /proc/<pid>/exe), not when its short name matches: the short
// name is cut to 15 bytes, and a client of another installation or a program
// of the same name elsewhere must not be ended.
#include <QList>
#include <QString>

class TclassUpdaterSystem {
public:
    // Ends every process running programFile. Returns how many were ended.
    static int TerminateProcessByName(const QString& programFile);
    // Ends the first process found running programFile; nothing when none runs.
    static bool KillProcessByName(const QString& programFile);
    // Pid of the first process running programFile, 0 when none.
    static qint64 FindProcessByName(const QString& programFile);
    // The Windows folder (a folder of the user's own), without a trailing
    // separator; created (private to the user) when missing.
    static void GetWindowsDir(QString& dir);

    // Pids of every running process (zombies excluded) whose executable is programFile.
    static QList<qint64> ProcessesOf(const QString& programFile);
    // Asks pid to end, and forces it after graceMs. True when it is gone.
    static bool EndProcess(qint64 pid, int graceMs = 3000);
};

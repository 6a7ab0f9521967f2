#pragma once
// Windows paths the system writes to ("c:\2026-12-13Log.Txt", "d:\book1.xlsx",
// the Windows folder) mapped onto folders of this machine.
//
// Drive c: and d: and the Windows folder each map to a folder set by
//   TENVORO_DRIVE_C, TENVORO_DRIVE_D, TENVORO_WINDOWS_DIR (environment), or setDrive/setWindowsFolder;
// defaults live under the user's own data folder: ~/.local/share/Tenvoro/{c,d,windows}.
// Any other path is returned unchanged.
#include <QString>

namespace tv::system {

class PathMap {
public:
    // "c:\a\b.txt" -> "<folder of c:>/a/b.txt" (letter case of the drive ignored, "\" -> "/").
    // The mapped drive folder is created when missing, as a drive root always exists.
    static QString map(const QString& windowsPath);

    static QString driveFolder(QChar drive);    // 'c' or 'd' (others: the c: folder's sibling "<letter>")
    static void setDrive(QChar drive, const QString& folder);
    static QString windowsFolder();             // no trailing separator
    static void setWindowsFolder(const QString& folder);
    // Forget folders set in code; the environment and defaults hold again.
    static void reset();
};

// The computer's name as the system shows it (host name).
QString computerName();

} // namespace tv::system

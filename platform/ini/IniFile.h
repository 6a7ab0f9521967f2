#pragma once
// INI files read and written the way the Windows profile functions do it
// (TIniFile), not the way QSettings does:
//  - section and key names match ignoring letter case; the first match wins;
//  - a value is the text after the first "=", blanks around it removed, and one
//    pair of enclosing quotes ("..." or '...') removed; no escapes, no lists;
//  - every call reads the file afresh; a write changes only its own line (or adds
//    the key at the end of its section, or the section at the end of the file) and
//    keeps all other lines, their order, comments and line ends as they were;
//  - files are UTF-8; a file that is not valid UTF-8 is read (and written back) as GBK.
// Writes report failure (false, errorString()) so callers can tell the operator.
#include <QString>
#include <QStringList>

namespace tv::ini {

class IniFile {
public:
    explicit IniFile(const QString& fileName);

    QString fileName() const { return file_; }

    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    // A value that is not a whole number gives def (as the profile functions' users expect).
    int readInteger(const QString& section, const QString& key, int def = 0) const;
    double readFloat(const QString& section, const QString& key, double def = 0) const;
    bool readBool(const QString& section, const QString& key, bool def = false) const; // "0" = false

    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value); // "1" / "0"

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    bool deleteKey(const QString& section, const QString& key);
    bool eraseSection(const QString& section);

    // Why the last write failed.
    QString errorString() const { return error_; }

private:
    QString file_;
    QString error_;
};

} // namespace tv::ini

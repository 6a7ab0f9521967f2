#pragma once
// File part: INI files and the day's error log.
//  ReadIniString(file, section, key)        value or "" (missing file/section/key); creates nothing
//  WriteIniString(file, section, key, value) creates file and section as needed; on failure shows
//      "写InI文件错误，请查看输入信息是否正确！" and returns false (the file is left as it was)
//  WriteErrorLog(text)  appends text + CR LF to "c:\" + yyyy-mm-dd + "Log.Txt" (mapped), then raises
//      EClassLibError with that text; raises EFileError instead when the log cannot be written.
// File names may be real paths or Windows drive paths ("c:\...", mapped by tv::system::PathMap).
#include "classlib/ClassLibError.h"
#include "classlib/csFileBase_Copy.h"
#include "classlib/csFileBase_File.h"

#include <QString>
#include <memory>

class TclassFileBase {
public:
    TclassFileBase();

    QString ReadIniString(const QString& fileName, const QString& section, const QString& key) const;
    bool WriteIniString(const QString& fileName, const QString& section, const QString& key, const QString& value);
    [[noreturn]] void WriteErrorLog(const QString& text);

    // The day's log file: "c:\" + date + "Log.Txt" through the path mapping.
    static QString ErrorLogFileName();

    std::unique_ptr<TclassFileBase_File> FilePart;
    std::unique_ptr<TclassFileBase_Copy> CopyPart;
};

// The file module's own instance (used by the local SQL error log), built on first use.
TclassFileBase* GetFileBase();

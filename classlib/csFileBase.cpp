/*
 * INI access and the day's error log for the file part, with each file name passed through the
 * path mapping first. WriteErrorLog appends the text to the log named by ErrorLogFileName and then
 * always raises, so a caller never continues past it. GetFileBase keeps its own instance, separate
 * from the root's FilePart.
 */
#include "classlib/csFileBase.h"
#include "platform/ini/IniFile.h"
#include "platform/system/Clock.h"
#include "platform/system/PathMap.h"
#include "platform/ui/Dialogs.h"

#include <QFile>

TclassFileBase::TclassFileBase()
{
    if (!FilePart)
        FilePart = std::make_unique<TclassFileBase_File>();
    if (!CopyPart)
        CopyPart = std::make_unique<TclassFileBase_Copy>();
}

QString TclassFileBase::ReadIniString(const QString& fileName, const QString& section, const QString& key) const
{
    return tv::ini::IniFile(tv::system::PathMap::map(fileName)).readString(section, key, QString());
}

bool TclassFileBase::WriteIniString(const QString& fileName, const QString& section, const QString& key,
                                    const QString& value)
{
    tv::ini::IniFile ini(tv::system::PathMap::map(fileName));
    if (ini.writeString(section, key, value))
        return true;
    // The failure is shown only here; callers see just false.
    tv::ui::Dialogs::plain(QStringLiteral("写InI文件错误，请查看输入信息是否正确！"));
    return false;
}

QString TclassFileBase::ErrorLogFileName()
{
    // A fixed year-month-day date: the name never depends on regional settings.
    const QString date = tv::system::Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    return tv::system::PathMap::map(QStringLiteral("c:\\") + date + QStringLiteral("Log.Txt"));
}

void TclassFileBase::WriteErrorLog(const QString& text)
{
    const QString line = text + QStringLiteral("\r\n");
    const QString name = ErrorLogFileName();
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EFileError(QStringLiteral("无法写入错误日志 %1：%2").arg(name, f.errorString()));
    const QByteArray bytes = line.toUtf8();
    // A short write counts as a failure, so a partly written line raises EFileError.
    if (f.write(bytes) != bytes.size())
        throw EFileError(QStringLiteral("无法写入错误日志 %1：%2").arg(name, f.errorString()));
    // Closed before raising so that the appended line is flushed when the exception leaves.
    f.close();
    throw EClassLibError(line);
}

TclassFileBase* GetFileBase()
{
    static TclassFileBase* instance = new TclassFileBase;
    return instance;
}

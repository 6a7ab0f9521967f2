// The updater's routines of the class library's system part. They match the
// client by its program file: a bare file name stands for that file in the
// updater's own folder, where the client it replaces lies.
#include "classlib/csSystemBase.h"
#include "updater/csUpdaterSystem.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString programFileOf(const QString& fileName)
{
    if (QDir::isAbsolutePath(fileName))
        return fileName;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + fileName;
}

} // namespace

bool TclassSystemBase::TerminateProcessByName(const QString& fileName)
{
    const QString file = programFileOf(fileName);
    TclassUpdaterSystem::TerminateProcessByName(file);
    return TclassUpdaterSystem::ProcessesOf(file).isEmpty();
}

void TclassSystemBase::GetWindowsDir(QString& out)
{
    TclassUpdaterSystem::GetWindowsDir(out);
}

void TclassSystemBase::KillProcessByName(const QString& fileName)
{
    TclassUpdaterSystem::KillProcessByName(programFileOf(fileName));
}

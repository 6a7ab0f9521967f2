/*
 * Gives a test a scratch folder that throws if it cannot be made, writes files below it, and reads
 * the source and program folders from environment variables.
 */
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace tvtest {

TempDir::TempDir()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QString TempDir::write(const QString& name, const QByteArray& content) const
{
    const QString path = dir_.filePath(name);
    // A name such as "sub/a.txt" gets its sub-folders made first, or the open below would fail.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    f.write(content);
    return path;
}

// An unset variable gives an empty string.
QString sourceDir() { return qEnvironmentVariable("TENVORO_SOURCE_DIR"); }
QString appDir() { return qEnvironmentVariable("TENVORO_APP_DIR"); }

} // namespace tvtest

#pragma once
#include <QString>
#include <QTemporaryDir>

namespace tvtest {

// A scratch folder removed when the test ends.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    // Writes text (UTF-8) to a file below the folder, creating sub-folders.
    QString write(const QString& name, const QByteArray& content) const;

private:
    QTemporaryDir dir_;
};

// Folder of the source tree and of the built program folder, from the test environment.
QString sourceDir();
QString appDir();

} // namespace tvtest

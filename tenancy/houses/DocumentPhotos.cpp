/*
 * Builds the file path of a document photo and writes the photo as a JPEG. SaveDocumentPhoto
 * creates the image_dj folder under the program folder, then writes to PhotoFilePath, which joins
 * that folder to PhotoFileName. ResolvePhotoPath turns a stored path back into a file that can be
 * opened.
 */
#include "tenancy/houses/DocumentPhotos.h"

#include "tenancy/shared/HouseList.h"

#include "platform/camera/Jpeg.h"

#include <QDir>
#include <QFileInfo>

namespace tv::tenancy {

namespace {
// One "/" is added unless the folder already ends in either separator, so "C:/app" and "C:/app/"
// both give ".../image_dj". An empty folder leaves "image_dj", which is made absolute from the
// current directory.
QString folderOf(const QString& programDir)
{
    QString dir = programDir;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    return QDir::cleanPath(QFileInfo(dir + QStringLiteral("image_dj")).absoluteFilePath());
}
} // namespace

QString PhotoFileName(const QString& docNo, const QDateTime& at)
{
    // The time pattern is "hhssmm", so seconds come before minutes in every photo name. A name
    // built with any other order would not match the names already stored.
    return PictureFolderName(docNo) + QLatin1Char('_') + at.toString(QStringLiteral("yyyyMMddhhssmm"))
           + QStringLiteral(".jpg");
}

QString PhotoFilePath(const QString& programDir, const QString& docNo, const QDateTime& at)
{
    return folderOf(programDir) + QLatin1Char('/') + PhotoFileName(docNo, at);
}

QString SaveDocumentPhoto(const QImage& frame, const QString& programDir, const QString& docNo, const QDateTime& at,
                          QString* error)
{
    if (frame.isNull()) {
        if (error)
            *error = QStringLiteral("没有拍摄照片");
        return {};
    }
    const QString folder = folderOf(programDir);
    // mkpath also succeeds when the folder already exists. On failure the only error text is the
    // folder path itself.
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = folder;
        return {};
    }
    const QString path = PhotoFilePath(programDir, docNo, at);
    if (!tv::camera::WriteJpeg(frame, path, kPhotoQuality, error))
        return {};
    return path;
}

QString ResolvePhotoPath(const QString& stored, const QString& programDir)
{
    QString path = stored.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty text stays empty instead of becoming the program folder.
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    QString dir = programDir;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + path;
}

} // namespace tv::tenancy

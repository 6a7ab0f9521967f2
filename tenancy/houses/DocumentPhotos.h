#pragma once
// Photos of paper documents, without widgets: where a photo goes and writing it.
//
// A photo is ProgramDir + "image_dj/" + document number + "_" + the time
// "yyyymmddhhssnn" (seconds before minutes, as the stored photos are named) +
// ".jpg", a JPEG of quality 75 of the whole frame. The document number becomes
// one safe path component; the folder is made when missing.
#include <QDateTime>
#include <QImage>
#include <QString>

namespace tv::tenancy {

inline constexpr int kPhotoQuality = 75;

QString PhotoFileName(const QString& docNo, const QDateTime& at);
// The absolute path of the photo (programDir ends with a separator or not).
QString PhotoFilePath(const QString& programDir, const QString& docNo, const QDateTime& at);
// Writes the frame; the path written, or "" with the reason in *error.
QString SaveDocumentPhoto(const QImage& frame, const QString& programDir, const QString& docNo, const QDateTime& at,
                          QString* error = nullptr);
// A stored photo path as a file to open: "\" read as "/", a relative path
// taken from the program folder.
QString ResolvePhotoPath(const QString& stored, const QString& programDir);

} // namespace tv::tenancy

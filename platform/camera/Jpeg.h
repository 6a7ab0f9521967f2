#pragma once
// JPEG files through libjpeg.
#include <QImage>
#include <QString>

namespace tv::camera {

// Writes the whole image as a baseline JPEG of the given quality (1..100). The
// file appears complete or not at all (written beside it, then renamed); false
// with the reason in *error when it could not be written.
bool WriteJpeg(const QImage& image, const QString& path, int quality, QString* error = nullptr);

} // namespace tv::camera

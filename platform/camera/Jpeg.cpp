/*
 * Encodes a QImage to JPEG bytes in memory with libjpeg, then writes them through QSaveFile. A
 * libjpeg error becomes a longjmp back into compress, which frees the encoder and buffer and
 * returns empty bytes with the library's message. WriteJpeg reports that message, an empty image,
 * or the file error.
 */
#include "platform/camera/Jpeg.h"

#include <QSaveFile>

#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>

namespace tv::camera {

namespace {

// pub must be the first member: libjpeg is given &err.pub, and onError casts that pointer back to
// the whole ErrorManager to reach jump and message.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr info)
{
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, err->message);
    // Replaces libjpeg's default exit on error; control goes back to the setjmp in compress, which
    // sees 1.
    std::longjmp(err->jump, 1);
}

// The compressed bytes, or empty with the reason.
QByteArray compress(const QImage& source, int quality, QString* error)
{
    // Three bytes per pixel in R, G, B order, matching input_components and JCS_RGB, so each scan
    // line can be passed to libjpeg unchanged.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    ErrorManager err{};
    info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        if (error)
            *error = QString::fromLocal8Bit(err.message);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

} // namespace

bool WriteJpeg(const QImage& image, const QString& path, int quality, QString* error)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        if (error)
            *error = QStringLiteral("no picture");
        return false;
    }
    const QByteArray bytes = compress(image, quality, error);
    if (bytes.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace tv::camera

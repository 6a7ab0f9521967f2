/*
 * Builds synthetic camera frames and a frame source that behaves like a camera with no device
 * behind it. The installer registers a factory that gives each new FakeCamera a copy of its
 * current options and pointers to its own lastFrame and opened fields. A camera must be opened
 * before capture, formats, currentFormat or setFormat give real results. Changing the options
 * later affects only cameras created after the change.
 */
#include "tests/sim/FakeCamera.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace tvsim {

QImage FakeFrame(const QSize& size, int n)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(x * 255 / qMax(1, img.width()), y * 255 / qMax(1, img.height()), (n * 40) % 256));
    QPainter p(&img);
    p.setPen(Qt::white);
    p.drawText(QRect(4, 4, 120, 20), Qt::AlignLeft, QStringLiteral("frame %1").arg(n));
    return img;
}

FakeCamera::FakeCamera(const FakeCameraOptions& options, QImage* lastFrame, int* opened)
    : options_(options), lastFrame_(lastFrame), opened_(opened)
{
}

bool FakeCamera::open(int index)
{
    // Only index 0 exists.
    if (!options_.present || index != 0) {
        error_ = tv::camera::NoCameraText();
        return false;
    }
    if (!options_.startError.isEmpty()) {   // as the system camera words it
        error_ = tv::camera::CameraNotStartedText(options_.startError);
        return false;
    }
    open_ = true;
    // Counts successful opens in the installer.
    ++*opened_;
    return true;
}

QWidget* FakeCamera::createPreview(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("fakePreview"));
    label->setPixmap(QPixmap::fromImage(FakeFrame(options_.size, 0)));
    label->setScaledContents(true);
    return label;
}

void FakeCamera::capture(CaptureDone done)
{
    if (!open_ || options_.captureFails) {
        done({}, QStringLiteral("no frame"));
        return;
    }
    // The counter is pre-incremented, so the first captured frame is numbered 1; the preview
    // always shows frame 0.
    const QImage frame = FakeFrame(options_.size, ++frames_);
    *lastFrame_ = frame;
    done(frame, QString());
}

bool FakeCamera::setFormat(int index)
{
    if (!open_ || index < 0 || index >= options_.formats.size())
        return false;
    format_ = index;
    return true;
}

FakeCameraInstaller::FakeCameraInstaller()
{
    // Each camera writes through pointers into this installer, so the installer must outlive every
    // camera the factory made.
    tv::camera::SetFrameSourceFactory(
        [this] { return std::make_unique<FakeCamera>(options, &lastFrame, &opened); });
}

FakeCameraInstaller::~FakeCameraInstaller() { tv::camera::SetFrameSourceFactory({}); }

} // namespace tvsim

/*
 * Keeps the process-wide frame-source factory and the camera error texts; CreateFrameSource calls
 * the installed factory when it is non-empty, and the system camera otherwise.
 */
#include "platform/camera/Camera.h"

namespace tv::camera {

namespace {
FrameSourceFactory& factory()
{
    static FrameSourceFactory f;
    return f;
}
} // namespace

void SetFrameSourceFactory(FrameSourceFactory f) { factory() = std::move(f); }

std::unique_ptr<FrameSource> CreateFrameSource()
{
    return factory() ? factory()() : CreateSystemCamera();
}

QString NoCameraText() { return QStringLiteral("没有找到摄像头，不能拍照！"); }

QString CameraNotStartedText(const QString& reason)
{
    const QString text = QStringLiteral("摄像头不能启动，不能拍照！");
    // A blank reason leaves the fixed text alone; any other reason is trimmed and added on a
    // second line.
    return reason.trimmed().isEmpty() ? text : text + QLatin1Char('\n') + reason.trimmed();
}

} // namespace tv::camera

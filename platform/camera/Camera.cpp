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

} // namespace tv::camera

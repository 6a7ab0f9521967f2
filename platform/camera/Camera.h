#pragma once
// The webcam behind one small interface: open a device, show its live picture,
// take a frame into memory, list and choose its video formats. The program uses
// the system's camera through Qt Multimedia; tests install a fake source.
//
//   std::unique_ptr<tv::camera::FrameSource> cam = tv::camera::CreateFrameSource();
//   if (!cam->open(0)) show(cam->errorText());          // no camera: say so, nothing else breaks
//   layout->addWidget(cam->createPreview(this));
//   cam->capture([](const QImage& frame, const QString& error) { ... });
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace tv::camera {

class FrameSource {
public:
    virtual ~FrameSource() = default;

    // Opens camera number `index` (0 = the first) and starts its picture;
    // false, with errorText(), when there is no such camera or it cannot start.
    virtual bool open(int index) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // A widget showing the live picture, owned by parent.
    virtual QWidget* createPreview(QWidget* parent) = 0;

    // Takes the current frame. `done` gets the whole frame, or a null image and
    // the reason; it may be called before capture() returns, and is not called
    // after the source was closed or destroyed.
    using CaptureDone = std::function<void(const QImage& frame, const QString& error)>;
    virtual void capture(CaptureDone done) = 0;

    // The video formats the open camera offers ("640x480 30fps"), the one in use
    // (-1 when unknown), and choosing one (false when it cannot be set).
    virtual QStringList formats() const = 0;
    virtual int currentFormat() const = 0;
    virtual bool setFormat(int index) = 0;

    virtual QString errorText() const = 0;
};

using FrameSourceFactory = std::function<std::unique_ptr<FrameSource>()>;

// What CreateFrameSource makes: the system camera, unless a test set another.
// An empty factory puts the system camera back.
void SetFrameSourceFactory(FrameSourceFactory factory);
std::unique_ptr<FrameSource> CreateFrameSource();

// The system's cameras through Qt Multimedia.
std::unique_ptr<FrameSource> CreateSystemCamera();

// The text a source gives when the computer has no camera.
QString NoCameraText();
// The text a source gives when its camera reported an error on starting:
// "摄像头不能启动，不能拍照！", then the system's reason (which may be in
// English) on its own line.
QString CameraNotStartedText(const QString& reason);

} // namespace tv::camera

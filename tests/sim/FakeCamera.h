#pragma once
// A camera for tests: frames are generated pictures (a gradient with the frame
// number written into its corner), no device is needed.
//
//   tvsim::FakeCameraInstaller cam;                 // CreateFrameSource() now makes fakes
//   cam.options.present = false;                    // ... or a computer without a camera
//   cam.options.captureFails = true;                // ... or a camera that gives no frame
//   cam.options.startError = "Camera is in use";    // ... or one that fails as it starts
//   cam.lastFrame                                   // the last frame handed out
#include "platform/camera/Camera.h"

#include <QImage>
#include <QSize>

namespace tvsim {

struct FakeCameraOptions {
    bool present = true;
    bool captureFails = false;
    QString startError;   // not empty: the camera reports this (the system's text) on starting
    QSize size{640, 480};
    QStringList formats{QStringLiteral("640x480 30fps"), QStringLiteral("320x240 30fps")};
};

// The generated frame number n.
QImage FakeFrame(const QSize& size, int n);

class FakeCamera : public tv::camera::FrameSource {
public:
    FakeCamera(const FakeCameraOptions& options, QImage* lastFrame, int* opened);

    bool open(int index) override;
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    QWidget* createPreview(QWidget* parent) override;
    void capture(CaptureDone done) override;
    QStringList formats() const override { return open_ ? options_.formats : QStringList(); }
    int currentFormat() const override { return open_ ? format_ : -1; }
    bool setFormat(int index) override;
    QString errorText() const override { return error_; }

private:
    FakeCameraOptions options_;
    QImage* lastFrame_;
    int* opened_;
    bool open_ = false;
    int format_ = 0;
    int frames_ = 0;
    QString error_;
};

// Installs the fake for its lifetime; the system camera comes back afterwards.
class FakeCameraInstaller {
public:
    FakeCameraInstaller();
    ~FakeCameraInstaller();
    FakeCameraOptions options;
    QImage lastFrame;
    int opened = 0;   // successful opens
};

} // namespace tvsim

// The system's cameras (V4L2 and the like) through Qt Multimedia.
#include "platform/camera/Camera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QVideoWidget>

namespace tv::camera {

namespace {

// The resolution and the highest frame rate rounded to a whole number: 1280 by 720 at 29.97 gives
// "1280x720 30fps".
QString formatText(const QCameraFormat& f)
{
    return QStringLiteral("%1x%2 %3fps")
        .arg(f.resolution().width())
        .arg(f.resolution().height())
        .arg(qRound(f.maxFrameRate()));
}

// Owns at most one QCamera, QImageCapture and capture session at a time; open creates them and
// close deletes them. device_ stays set after close, so formats still lists that device's formats.
class SystemCamera : public FrameSource {
public:
    ~SystemCamera() override { close(); }

    bool open(int index) override
    {
        // Any camera already open is torn down first, so only one set of objects exists at a time.
        close();
        const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
        if (index < 0 || index >= devices.size()) {
            error_ = NoCameraText();
            return false;
        }
        device_ = devices.at(index);
        camera_ = new QCamera(device_);
        capture_ = new QImageCapture;
        session_ = new QMediaCaptureSession;
        session_->setCamera(camera_);
        session_->setImageCapture(capture_);
        camera_->start();
        // Only an error reported right after start counts as a failure here; errors that arrive
        // later do not reach open.
        if (camera_->error() != QCamera::NoError) {
            error_ = CameraNotStartedText(camera_->errorString());
            close();
            return false;
        }
        return true;
    }

    void close() override
    {
        if (camera_)
            camera_->stop();
        delete session_;
        delete capture_;   // pending captures never call back
        delete camera_;
        // The pointers are reset so that isOpen, capture, currentFormat and setFormat all see a
        // closed source.
        session_ = nullptr;
        capture_ = nullptr;
        camera_ = nullptr;
    }

    // Open means a camera object exists and Qt reports it as active, not merely that open returned
    // true.
    bool isOpen() const override { return camera_ && camera_->isActive(); }

    QWidget* createPreview(QWidget* parent) override
    {
        auto* view = new QVideoWidget(parent);
        view->setAspectRatioMode(Qt::KeepAspectRatio);
        // A preview made before open is attached to no session and stays blank.
        if (session_)
            session_->setVideoOutput(view);
        return view;
    }

    void capture(CaptureDone done) override
    {
        // With no open camera the reason is the no-camera text; a capture that is not ready gives
        // its own error string.
        if (!capture_ || !capture_->isReadyForCapture()) {
            done({}, capture_ ? capture_->errorString() : NoCameraText());
            return;
        }
        // One answer per request: the frame or the error of that id.
        auto handled = std::make_shared<bool>(false);
        // The id is shared so the handlers, which are connected before capture() returns the id,
        // can compare against it later; it holds -1 until then.
        auto id = std::make_shared<int>(-1);
        QObject::connect(capture_, &QImageCapture::imageCaptured, capture_,
                         [done, handled, id](int requestId, const QImage& frame) {
                             if (*handled || requestId != *id)
                                 return;
                             *handled = true;
                             done(frame, QString());
                         });
        QObject::connect(capture_, &QImageCapture::errorOccurred, capture_,
                         [done, handled, id](int requestId, QImageCapture::Error, const QString& text) {
                             // Errors with id -1 are accepted as well, so a failure that is not
                             // tied to any request still answers the caller.
                             if (*handled || (requestId != *id && requestId != -1))
                                 return;
                             *handled = true;
                             done({}, text);
                         });
        *id = capture_->capture();
        // A returned id of -1 means the request was refused; the caller is told here unless an
        // error signal already answered.
        if (*id == -1 && !*handled) {
            *handled = true;
            done({}, capture_->errorString());
        }
    }

    QStringList formats() const override
    {
        QStringList out;
        for (const QCameraFormat& f : device_.videoFormats())
            out << formatText(f);
        return out;
    }

    int currentFormat() const override
    {
        if (!camera_)
            return -1;
        // -1 when the camera's current format is not among the device's listed formats.
        return int(device_.videoFormats().indexOf(camera_->cameraFormat()));
    }

    bool setFormat(int index) override
    {
        const QList<QCameraFormat> all = device_.videoFormats();
        if (!camera_ || index < 0 || index >= all.size())
            return false;
        camera_->setCameraFormat(all.at(index));
        return true;
    }

    QString errorText() const override { return error_; }

private:
    QCameraDevice device_;
    QCamera* camera_ = nullptr;
    QImageCapture* capture_ = nullptr;
    QMediaCaptureSession* session_ = nullptr;
    QString error_;
};

} // namespace

std::unique_ptr<FrameSource> CreateSystemCamera() { return std::make_unique<SystemCamera>(); }

} // namespace tv::camera

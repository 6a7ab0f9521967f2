#pragma once
// 单据图片: photographs a paper document with the webcam before it is audited.
// The opener sets DocNo and shows the form; 拍照 takes the current frame into
// memory, 确认保存 writes it as a JPEG under the program folder's image_dj and
// only then hands the absolute path over in PhotoPath (empty when no photo was
// saved). Without a camera the form says so and offers 选择图片文件 instead:
// a picture file of the document (a scan) becomes the photo, saved the same way.
//
//   const QString path = TakeDocumentPhoto("Sfd0000012");   // "" = none saved
#include <QDialog>
#include <QImage>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;
namespace tv::camera {
class FrameSource;
}

class Tfrm_mx_tp : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_mx_tp(QWidget* parent = nullptr);
    ~Tfrm_mx_tp() override;

    Q_PROPERTY(QString DocNo MEMBER DocNo)
public:
    QString DocNo;   // set by the opener

    QWidget* VideoCap1 = nullptr;        // the live picture (or the no-camera note)
    QLabel* Image1 = nullptr;            // the snapshot
    QPushButton* btnShot = nullptr;      // 拍照
    QPushButton* btnFormat = nullptr;    // 视频格式设置
    QPushButton* btnSave = nullptr;      // 确认保存
    QPushButton* btnFile = nullptr;      // 选择图片文件, shown without a camera

    // Asks for the picture file (a file dialog; tests replace it). "" = none chosen.
    std::function<QString()> choosePictureFile;

    void FormShow();
    void btnShotClick();
    void btnFormatClick();
    void btnSaveClick();
    void btnFileClick();
    const QImage& Snapshot() const { return snapshot_; }

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    std::unique_ptr<tv::camera::FrameSource> camera_;
    QVBoxLayout* videoBox_ = nullptr;
    QImage snapshot_;
    bool shown_ = false;
};

// Shows the photo form for one document; the saved photo's absolute path, or "".
QString TakeDocumentPhoto(const QString& docNo);

// "Tfrm_mx_tp" (DocNo set through the "DocNo" property) and "Tfrm_dj_tp".
void RegisterDocumentPhotoForms();

/*
 * Photographs a paper document and saves the picture. FormShow tries the first camera and puts its
 * live preview, or the camera's error text, into the left box. 拍照 or 选择图片文件 put a picture into
 * snapshot_ and the right label. 确认保存 writes snapshot_ through SaveDocumentPhoto and stores the
 * returned path in PhotoPath before accepting, and done() closes the camera on every way out.
 * TakeDocumentPhoto clears PhotoPath, runs the form modally and returns PhotoPath, so the result
 * is empty unless a save succeeded.
 */
#include "tenancy/houses/u_mx_tp.h"

#include "tenancy/houses/DocumentPhotos.h"
#include "tenancy/houses/u_dj_tp.h"
#include "tenancy/shared/HouseChangeForms.h"

#include "core/CoreUi.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "platform/camera/Camera.h"
#include "platform/system/Clock.h"
#include "platform/ui/FormRunner.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

using tv::tenancy::forms::Button;

namespace {
const QSize kPictureSize(320, 240);
}

Tfrm_mx_tp::Tfrm_mx_tp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_mx_tp"));
    setWindowTitle(QStringLiteral("单据图片"));
    resize(615, 583);
    auto* root = new QVBoxLayout(this);
    auto* pictures = new QHBoxLayout;
    auto* video = new QWidget(this);
    video->setFixedSize(kPictureSize);
    videoBox_ = new QVBoxLayout(video);
    videoBox_->setContentsMargins(0, 0, 0, 0);
    pictures->addWidget(video);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(kPictureSize);
    Image1->setScaledContents(true);
    Image1->setFrameShape(QFrame::Box);
    pictures->addWidget(Image1);
    root->addLayout(pictures);
    root->addStretch();
    auto* buttons = new QHBoxLayout;
    btnShot = Button(this, "btnShot", QStringLiteral("拍照"));
    btnFormat = Button(this, "btnFormat", QStringLiteral("视频格式设置"));
    btnSave = Button(this, "btnSave", QStringLiteral("确认保存"));
    btnFile = Button(this, "btnFile", QStringLiteral("选择图片文件"));
    btnFile->hide();
    buttons->addStretch();
    for (QPushButton* b : {btnFile, btnShot, btnFormat, btnSave})
        buttons->addWidget(b);
    root->addLayout(buttons);
    connect(btnShot, &QPushButton::clicked, this, [this] { btnShotClick(); });
    connect(btnFormat, &QPushButton::clicked, this, [this] { btnFormatClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnFile, &QPushButton::clicked, this, [this] { btnFileClick(); });
    choosePictureFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("选择单据图片"), QString(),
                                            QStringLiteral("图片文件 (*.jpg *.jpeg *.png *.bmp *.tif *.tiff);;所有文件 (*)"));
    };
}

Tfrm_mx_tp::~Tfrm_mx_tp() = default;

void Tfrm_mx_tp::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous() && !shown_) {
        shown_ = true;
        FormShow();
    }
}

void Tfrm_mx_tp::FormShow()
{
    // Cleared on every show so that a path from an earlier run of the form is not handed back when
    // this run saves nothing.
    PhotoPath.clear();
    camera_ = tv::camera::CreateFrameSource();
    // Device index 0 is the first camera. When it fails to open, a label with the camera's error
    // text takes the preview's place, so VideoCap1 is never null after this branch.
    if (camera_->open(0)) {
        VideoCap1 = camera_->createPreview(videoBox_->parentWidget());
    } else {
        auto* note = new QLabel(camera_->errorText(), videoBox_->parentWidget());
        note->setAlignment(Qt::AlignCenter);
        note->setWordWrap(true);
        VideoCap1 = note;
        // A scan of the document stands in for the photo.
        btnFile->show();
    }
    VideoCap1->setObjectName(QStringLiteral("VideoCap1"));
    videoBox_->addWidget(VideoCap1);
}

void Tfrm_mx_tp::btnShotClick()
{
    if (!camera_ || !camera_->isOpen()) {
        tv::core::Info(QStringLiteral("拍摄照片失败"));
        return;
    }
    // The callback holds a QPointer instead of this. If the form is gone by the time the callback
    // runs, it returns without touching the form.
    QPointer<Tfrm_mx_tp> self(this);
    camera_->capture([self](const QImage& frame, const QString&) {
        if (!self)
            return;
        if (frame.isNull()) {
            tv::core::Info(QStringLiteral("拍摄照片失败"));
            return;
        }
        // The frame is kept at full size in snapshot_, and that full-size image is what 确认保存
        // writes. Only the label shows it scaled to 320x240.
        self->snapshot_ = frame;
        self->Image1->setPixmap(QPixmap::fromImage(frame));
    });
}

void Tfrm_mx_tp::btnFormatClick()
{
    // camera_ is null only before FormShow has run. In that case, and when the camera gives no
    // error text, the generic no-camera text is shown.
    if (!camera_ || !camera_->isOpen()) {
        // Why there is no picture: no camera, or the one there would not start.
        const QString why = camera_ ? camera_->errorText() : QString();
        tv::core::Info(why.isEmpty() ? tv::camera::NoCameraText() : why);
        return;
    }
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("frmVideoFormat"));
    dlg.setWindowTitle(QStringLiteral("视频格式设置"));
    auto* box = new QVBoxLayout(&dlg);
    auto* list = new QListWidget(&dlg);
    list->setObjectName(QStringLiteral("lstFormats"));
    list->addItems(camera_->formats());
    // The list rows are the camera's formats in their order, so a row index is also the format
    // index that is passed back to setFormat.
    list->setCurrentRow(camera_->currentFormat());
    box->addWidget(list);
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(ok, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(ok, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    box->addWidget(ok);
    // currentRow is -1 when the list is empty or nothing is selected. The format changes only on
    // OK with a row chosen.
    if (tv::ui::FormRunner::exec(&dlg) == QDialog::Accepted && list->currentRow() >= 0)
        camera_->setFormat(list->currentRow());
}

void Tfrm_mx_tp::btnFileClick()
{
    const QString path = choosePictureFile ? choosePictureFile() : QString();
    if (path.isEmpty())
        return;
    const QImage picture(path);
    if (picture.isNull()) {
        tv::core::Info(QStringLiteral("该文件不是可读的图片：") + path);
        return;
    }
    snapshot_ = picture;
    Image1->setPixmap(QPixmap::fromImage(picture));
}

void Tfrm_mx_tp::btnSaveClick()
{
    if (snapshot_.isNull()) {
        tv::core::Info(QStringLiteral("没有拍摄照片，请先拍照！"));
        return;
    }
    QString error;
    // It is given DocNo and the current time. An empty return means nothing was saved, and error
    // then holds the reason.
    const QString path =
        tv::tenancy::SaveDocumentPhoto(snapshot_, ProgramDir, DocNo, tv::system::Clock::now(), &error);
    if (path.isEmpty()) {
        tv::core::Info(QStringLiteral("照片保存失败：") + error);
        return;
    }
    PhotoPath = path;
    accept();
}

void Tfrm_mx_tp::done(int r)
{
    // The camera is free again as soon as the form closes.
    if (camera_)
        camera_->close();
    QDialog::done(r);
}

QString TakeDocumentPhoto(const QString& docNo)
{
    PhotoPath.clear();
    Tfrm_mx_tp form;
    form.DocNo = docNo;
    tv::ui::FormRunner::exec(&form);
    return PhotoPath;
}

void RegisterDocumentPhotoForms()
{
    tv::core::RegisterNamedForm(QStringLiteral("Tfrm_mx_tp"), [] { return new Tfrm_mx_tp; });
    tv::core::RegisterNamedForm(QStringLiteral("Tfrm_dj_tp"), [] { return new Tfrm_dj_tp; });
}

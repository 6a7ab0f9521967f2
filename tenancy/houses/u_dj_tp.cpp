/*
 * Loads the stored document photo named by ImageFile into a label that scales it to the window.
 * ResolvePhotoPath turns a path kept relative to the program folder into one QImageReader can
 * open. A failed read only shows the reader's error.
 */
#include "tenancy/houses/u_dj_tp.h"

#include "tenancy/houses/DocumentPhotos.h"

#include "core/CoreUi.h"
#include "core/Session.h"

#include <QImageReader>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

Tfrm_dj_tp::Tfrm_dj_tp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_dj_tp"));
    setWindowTitle(QStringLiteral("单据图片"));
    resize(679, 499);
    auto* root = new QVBoxLayout(this);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->setMinimumSize(1, 1);
    root->addWidget(Image1);
}

void Tfrm_dj_tp::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, such as a restore after minimising.
    // shown_ limits the load to the first programmatic show, which happens after the opener has
    // set ImageFile.
    if (!e->spontaneous() && !shown_) {
        shown_ = true;
        FormShow();
    }
}

bool Tfrm_dj_tp::FormShow()
{
    const QString path = tv::tenancy::ResolvePhotoPath(ImageFile, ProgramDir);
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        tv::core::Info(QStringLiteral("图片文件不能打开：") + path + QLatin1Char('\n') + reader.errorString());
        return false;
    }
    Image1->setPixmap(QPixmap::fromImage(image));
    return true;
}

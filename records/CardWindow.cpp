/*
 * Builds the widgets the ID-card windows share: a fixed red note, caption and value label pairs
 * placed in a grid row, and a fixed-size scaled photo label. It also loads, clears or removes the
 * photo file named by CardPhotoFile, and closes the card reader's port, naming a failed close to
 * the operator.
 */
#include "records/CardWindow.h"

#include "core/CoreUi.h"
#include "platform/idcard/IdCard.h"
#include "records/IdCardClient.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

namespace tv::records {

QLabel* CardNote(QWidget* parent)
{
    auto* note = new QLabel(QStringLiteral("说明：此功能需要购买、配置身份证读卡器硬件设备。"), parent);
    note->setObjectName(QStringLiteral("Label_sm"));
    note->setStyleSheet(QStringLiteral("color: #800000;"));
    return note;
}

QLabel* CardField(QWidget* parent, QGridLayout* grid, int row, const char* caption, const char* name)
{
    auto* value = new QLabel(parent);
    value->setObjectName(QString::fromLatin1(name));
    value->setMinimumWidth(160);
    // Values can be selected and copied with the mouse.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(new QLabel(QString::fromUtf8(caption), parent), row, 0);
    grid->addWidget(value, row, 1);
    return value;
}

QLabel* CardPhotoArea(QWidget* parent)
{
    auto* photo = new QLabel(parent);
    photo->setObjectName(QStringLiteral("Image1"));
    photo->setFixedSize(102, 126);
    photo->setAutoFillBackground(true);
    photo->setScaledContents(true);
    return photo;
}

void ClearPhoto(QLabel* photo)
{
    photo->setPixmap(QPixmap());
    photo->clear();
}

void ShowCardPhoto(QLabel* photo)
{
    QPixmap p;
    // A missing file, for example after RemoveOldCardPhoto, fails the load, and the area is then
    // emptied instead of keeping an earlier photo.
    if (p.load(CardPhotoFile()))
        photo->setPixmap(p);
    else
        ClearPhoto(photo);
}

void RemoveOldCardPhoto()
{
    QFile::remove(CardPhotoFile());
}

void CloseCardPort(tv::idcard::CardReader& reader)
{
    // The open state is taken before close changes it. A port that was already closed gives no
    // message, whatever close returns.
    const bool open = reader.portOpen();
    if (reader.close() != 1 && open)
        tv::core::Info(QStringLiteral("关闭端口失败！"));
}

} // namespace tv::records

/*
 * Builds the ID-card reader dialog from shared parts: a note, captioned value labels, a fixed
 * photo area and a read button. TCardWindow opens the reader port each time the program shows it.
 * readCard clears the shown card and the old photo file, reads, then fills the name, sex, nation
 * and ID number and loads the photo from CardPhotoFile. closed_ lets done and the destructor close
 * the port only once per showing.
 */
#include "records/clients/CardWindow.h"

#include "core/CoreUi.h"
#include "platform/idcard/IdCard.h"
#include "records/clients/IdCardClient.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tv::records {

QLabel* CardNote(QWidget* parent)
{
    auto* note = new QLabel(QStringLiteral("说明：此功能需要购买、配置身份证读卡器硬件设备。"), parent);
    note->setObjectName(QStringLiteral("Label_sm"));
    note->setStyleSheet(QStringLiteral("color: #800000;"));
    return note;
}

// Puts the caption in column 0 and a mouse-selectable value label in column 1 of the row, and
// returns the value label for filling.
QLabel* CardField(QWidget* parent, QGridLayout* grid, int row, const char* caption, const char* name)
{
    auto* value = new QLabel(parent);
    value->setObjectName(QString::fromLatin1(name));
    value->setMinimumWidth(160);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(new QLabel(QString::fromUtf8(caption), parent), row, 0);
    grid->addWidget(value, row, 1);
    return value;
}

QLabel* CardPhotoArea(QWidget* parent)
{
    auto* photo = new QLabel(parent);
    photo->setObjectName(QStringLiteral("Image1"));
    // Any loaded photo is stretched to this fixed 102 by 126 size.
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
    // When no photo file loads, the area is emptied rather than left showing an earlier photo.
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
    // The port state is read before closing, so a failed close is reported only when the port had
    // been open; any result other than 1 counts as a failure.
    const bool open = reader.portOpen();
    if (reader.close() != 1 && open)
        tv::core::Info(QStringLiteral("关闭端口失败！"));
}

} // namespace tv::records

TCardWindow::TCardWindow(QWidget* parent, const char* name, const char* caption)
    : QDialog(parent)
    , reader_(tv::records::IdCardLibrary())
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(QString::fromUtf8(caption));
}

// Closes the reader quietly only when done has not already closed it.
TCardWindow::~TCardWindow()
{
    if (!closed_)
        reader_.close();
}

QGridLayout* TCardWindow::addCardRow(QVBoxLayout* top)
{
    // Stacks the note, then a row with the field grid taking the stretch and the photo top-aligned
    // to its right. It returns the grid for CardField rows.
    top->addWidget(tv::records::CardNote(this));
    auto* cardRow = new QHBoxLayout;
    auto* grid = new QGridLayout;
    cardRow->addLayout(grid, 1);
    Image1 = tv::records::CardPhotoArea(this);
    cardRow->addWidget(Image1, 0, Qt::AlignTop);
    top->addLayout(cardRow);
    return grid;
}

// The leading stretch pushes the buttons to the right. The row is returned so callers can add more
// buttons.
QHBoxLayout* TCardWindow::addButtonRow(QVBoxLayout* top)
{
    auto* buttons = new QHBoxLayout;
    RzBitBtn5 = new QPushButton(QStringLiteral("读身份证"), this);
    RzBitBtn5->setObjectName(QStringLiteral("RzBitBtn5"));
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn5);
    top->addLayout(buttons);
    connect(RzBitBtn5, &QPushButton::clicked, this, [this] { RzBitBtn5Click(); });
    return buttons;
}

void TCardWindow::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events, such as a restore by the window system, skip FormShow, so the port
    // opens only when the program shows the dialog.
    if (!e->spontaneous())
        FormShow();
}

void TCardWindow::clearCard()
{
    for (QLabel* l : {lab_esName, lab_esSex, lab_esFolk, lab_esID})
        l->clear();
    tv::records::ClearPhoto(Image1);
}

void TCardWindow::FormShow()
{
    clearCard();
    // Resetting closed_ lets the next done close the port that is opened here.
    closed_ = false;
    reader_.open();
}

bool TCardWindow::readCard(tv::idcard::CardMessage& card)
{
    clearCard();
    // The old photo file is removed before each read, so a failed read cannot show the previous
    // card's photo.
    tv::records::RemoveOldCardPhoto();
    if (!reader_.read(card)) {
        // Without a reader nothing would happen at all: say why.
        if (!reader_.portOpen())
            tv::core::Info(QStringLiteral("没有找到身份证读卡器，不能读卡！"));
        return false;
    }
    lab_esName->setText(card.name);
    lab_esSex->setText(card.sex);
    lab_esFolk->setText(card.nation);
    lab_esID->setText(card.idNumber);
    tv::records::ShowCardPhoto(Image1);
    return true;
}

// Only the first done after a showing closes the port and clears the card; later calls go straight
// to QDialog::done.
void TCardWindow::done(int r)
{
    if (!closed_) {
        closed_ = true;
        tv::records::CloseCardPort(reader_);
        clearCard();
    }
    QDialog::done(r);
}

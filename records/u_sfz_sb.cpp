/*
 * Shows a dialog that reads a resident ID card and shows the blacklist verdict for it. The
 * constructor builds a fixed layout of four card labels, a photo area, a read-only result memo and
 * a read button. The reader port is opened in FormShow on each non-spontaneous show. It is closed
 * once, either in done or, failing that, in the destructor, with closed_ keeping the two apart.
 * Each read first clears the previous card, so the result memo only ever speaks about the card now
 * shown.
 */
#include "records/u_sfz_sb.h"

#include "core/DataModule_Blacklist.h"
#include "records/CardWindow.h"
#include "records/IdCardClient.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using tv::records::CardField;

Tfrm_sfz_sb::Tfrm_sfz_sb(QWidget* parent)
    : QDialog(parent)
    , reader_(tv::records::IdCardLibrary())
{
    setObjectName(QStringLiteral("frm_sfz_sb"));
    setWindowTitle(QStringLiteral("黑名单识别系统"));
    auto* top = new QVBoxLayout(this);
    top->addWidget(tv::records::CardNote(this));
    auto* cardRow = new QHBoxLayout;
    auto* grid = new QGridLayout;
    lab_esName = CardField(this, grid, 0, "姓名", "lab_esName");
    lab_esSex = CardField(this, grid, 1, "性别", "lab_esSex");
    lab_esFolk = CardField(this, grid, 2, "民族", "lab_esFolk");
    lab_esID = CardField(this, grid, 3, "身份号码", "lab_esID");
    cardRow->addLayout(grid, 1);
    Image1 = tv::records::CardPhotoArea(this);
    cardRow->addWidget(Image1, 0, Qt::AlignTop);
    top->addLayout(cardRow);
    top->addWidget(new QLabel(QStringLiteral("识别结果"), this));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    top->addWidget(Memo1, 1);
    auto* buttons = new QHBoxLayout;
    RzBitBtn5 = new QPushButton(QStringLiteral("读身份证"), this);
    RzBitBtn5->setObjectName(QStringLiteral("RzBitBtn5"));
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn5);
    top->addLayout(buttons);
    connect(RzBitBtn5, &QPushButton::clicked, this, &Tfrm_sfz_sb::RzBitBtn5Click);
}

Tfrm_sfz_sb::~Tfrm_sfz_sb()
{
    // Only when done never ran, for example when the dialog is destroyed without being closed,
    // does the port get closed here.
    if (!closed_)
        reader_.close();
}

void Tfrm_sfz_sb::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, such as restoring a minimised window.
    // Skipping them keeps the card shown and avoids reopening a port that is already open.
    if (!e->spontaneous())
        FormShow();
}

void Tfrm_sfz_sb::clearCard()
{
    for (QLabel* l : {lab_esName, lab_esSex, lab_esFolk, lab_esID})
        l->clear();
    Memo1->clear();
    tv::records::ClearPhoto(Image1);
}

void Tfrm_sfz_sb::FormShow()
{
    clearCard();
    // Reset on every open, so that a later done closes the port again.
    closed_ = false;
    reader_.open();
}

void Tfrm_sfz_sb::RzBitBtn5Click()
{
    // The verdict is only ever about the card just read.
    clearCard();
    tv::records::RemoveOldCardPhoto();
    tv::idcard::CardMessage card;
    // A failed read leaves every field cleared and the memo empty.
    if (!reader_.read(card))
        return;
    lab_esName->setText(card.name);
    lab_esSex->setText(card.sex);
    lab_esFolk->setText(card.nation);
    lab_esID->setText(card.idNumber);
    tv::records::ShowCardPhoto(Image1);
    // With no ID number there is nothing to check, so the memo stays empty rather than saying OK.
    if (card.idNumber.isEmpty())
        return;
    QString verdict;
    try {
        CheckCloudBlacklist(card.idNumber, verdict);
    } catch (const std::exception& e) {
        // A failed lookup is shown in the memo, prefixed with the notice that the check did not
        // run, instead of escaping the click handler.
        verdict = QStringLiteral("黑名单查询失败，该身份证号未能进行黑名单核查：") + QString::fromUtf8(e.what());
    }
    Memo1->setPlainText(verdict.isEmpty() ? QStringLiteral("OK!") : verdict);
}

void Tfrm_sfz_sb::done(int r)
{
    if (!closed_) {
        closed_ = true;
        // The port is closed through CloseCardPort. Setting closed_ first means a second done, or
        // the destructor, will not close it again.
        tv::records::CloseCardPort(reader_);
        clearCard();
    }
    QDialog::done(r);
}

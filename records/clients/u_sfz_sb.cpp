/*
 * Builds the blacklist check window: a card row with name, sex, folk and ID number labels, a
 * read-only result box below it, then the base window's button row. Pressing the read button reads
 * a card through the base class, sends its ID number to CheckCloudBlacklist and writes the verdict
 * into the box, or "OK!" when the verdict comes back empty. A failing check is written into the
 * box as text rather than leaving the handler.
 */
#include "records/clients/u_sfz_sb.h"

#include "core/DataModule_Blacklist.h"
#include "records/clients/CardWindow.h"
#include "records/clients/IdCardClient.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using tv::records::CardField;

Tfrm_sfz_sb::Tfrm_sfz_sb(QWidget* parent)
    : TCardWindow(parent, "frm_sfz_sb", "黑名单识别系统")
{
    auto* top = new QVBoxLayout(this);
    QGridLayout* grid = addCardRow(top);
    lab_esName = CardField(this, grid, 0, "姓名", "lab_esName");
    lab_esSex = CardField(this, grid, 1, "性别", "lab_esSex");
    lab_esFolk = CardField(this, grid, 2, "民族", "lab_esFolk");
    lab_esID = CardField(this, grid, 3, "身份号码", "lab_esID");
    top->addWidget(new QLabel(QStringLiteral("识别结果"), this));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    top->addWidget(Memo1, 1);
    addButtonRow(top);
}

// Clears the verdict as well as the card fields the base class clears, so an old verdict is not
// left beside a new or empty card.
void Tfrm_sfz_sb::clearCard()
{
    Memo1->clear();
    TCardWindow::clearCard();
}

void Tfrm_sfz_sb::RzBitBtn5Click()
{
    // The verdict is only ever about the card just read.
    tv::idcard::CardMessage card;
    if (!readCard(card))
        return;
    // A card read without an ID number gets no blacklist query and no verdict.
    if (card.idNumber.isEmpty())
        return;
    QString verdict;
    try {
        CheckCloudBlacklist(card.idNumber, verdict);
    } catch (const std::exception& e) {
        // The exception's message is appended to the failure text, so the operator knows this
        // holder went unchecked.
        verdict = QStringLiteral("黑名单查询失败，该身份证号未能进行黑名单核查：") + QString::fromUtf8(e.what());
    }
    Memo1->setPlainText(verdict.isEmpty() ? QStringLiteral("OK!") : verdict);
}

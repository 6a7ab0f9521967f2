/*
 * Drives the ID card reading window on top of TCardWindow. Reading a card keeps it in card_ and
 * shows its birth date, address, issuer and native place, and the user adds a phone, a bank
 * account and two extra name and ID pairs. 保存信息 looks the card's ID number up first: a client
 * already on file is reused after confirmation and updated with the typed values, and otherwise a
 * new client is saved. Either way the chosen client's id, name, phone and ID number are left in
 * the Picked fields and the dialog is accepted. FormShow clears those fields, so a window closed
 * without saving hands back nothing.
 */
#include "records/clients/u_sfz.h"
#include "platform/widgets/DataControls.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "records/clients/CardWindow.h"
#include "records/clients/ClientRecords.h"
#include "records/clients/FormKeys.h"
#include "records/clients/IdCardClient.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using tv::records::CardField;

Tfrm_sfz::Tfrm_sfz(QWidget* parent)
    : TCardWindow(parent, "frm_sfz", "身份证自动读卡")
{
    auto* top = new QVBoxLayout(this);
    // The eight card fields fill rows 0 to 7 of the grid that addCardRow returns.
    QGridLayout* grid = addCardRow(top);
    lab_esName = CardField(this, grid, 0, "姓名", "lab_esName");
    lab_esSex = CardField(this, grid, 1, "性别", "lab_esSex");
    lab_esFolk = CardField(this, grid, 2, "民族", "lab_esFolk");
    lab_esBirth = CardField(this, grid, 3, "出生", "lab_esBirth");
    lab_esAddr = CardField(this, grid, 4, "住址", "lab_esAddr");
    lab_esID = CardField(this, grid, 5, "身份号码", "lab_esID");
    lab_esIssue = CardField(this, grid, 6, "发证机关", "lab_esIssue");
    Lab_jg = CardField(this, grid, 7, "籍贯", "Lab_jg");

    auto* edits = new QGridLayout;
    auto edit = [&](QLineEdit*& e, const char* name, const char* caption, int row, int column) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        edits->addWidget(new QLabel(QString::fromUtf8(caption), this), row, column * 2);
        edits->addWidget(e, row, column * 2 + 1);
    };
    // Each caption goes in column 2×column and its edit right after it, so each row holds two
    // pairs. For example, 银行帐号 at column 1 sits in grid columns 2 and 3.
    edit(Edit1, "Edit1", "联系电话", 0, 0);
    edit(Edit2, "Edit2", "银行帐号", 0, 1);
    edit(Edit3, "Edit3", "客户名称1", 1, 0);
    edit(Edit5, "Edit5", "身份证号", 1, 1);
    edit(Edit4, "Edit4", "客户名称2", 2, 0);
    edit(Edit6, "Edit6", "身份证号", 2, 1);
    tv::widgets::FitIdNumber(Edit5);
    tv::widgets::FitIdNumber(Edit6);
    top->addLayout(edits);

    QHBoxLayout* buttons = addButtonRow(top);
    RzBitBtn1 = new QPushButton(QStringLiteral("保存信息"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    buttons->addWidget(RzBitBtn1);
    connect(RzBitBtn1, &QPushButton::clicked, this, &Tfrm_sfz::RzBitBtn1Click);
    tv::records::EnterMovesToNextControl(this);
}

void Tfrm_sfz::clearCard()
{
    // Only the card and the labels this window owns are reset here; the base then clears what it
    // shows itself.
    card_ = tv::idcard::CardMessage();
    for (QLabel* l : {lab_esBirth, lab_esAddr, lab_esIssue, Lab_jg})
        l->clear();
    TCardWindow::clearCard();
}

void Tfrm_sfz::FormShow()
{
    // A window closed without saving hands no client over.
    PickedId.clear();
    PickedName.clear();
    PickedPhone.clear();
    PickedIdNo.clear();
    Edit1->clear();
    TCardWindow::FormShow();
}

void Tfrm_sfz::RzBitBtn5Click()
{
    // Nothing of the previous person stays: fields, photo, the photo file.
    tv::idcard::CardMessage card;
    // card_ and the four labels change only when readCard succeeds. Focus moves to 联系电话 either
    // way.
    if (readCard(card)) {
        card_ = card;
        lab_esBirth->setText(card.birthText());
        lab_esAddr->setText(card.address);
        lab_esIssue->setText(card.issuer);
        Lab_jg->setText(card.nativePlace());
    }
    Edit1->setFocus();
}

tv::records::CardClient Tfrm_sfz::typed() const
{
    // Both save paths take the card together with the six typed edits through this one bundle.
    tv::records::CardClient in;
    in.card = card_;
    in.phone = Edit1->text();
    in.bankAccount = Edit2->text();
    in.name1 = Edit3->text();
    in.id1 = Edit5->text();
    in.name2 = Edit4->text();
    in.id2 = Edit6->text();
    return in;
}

void Tfrm_sfz::RzBitBtn1Click()
{
    // The name comes from the card, not from the edits, so nothing is saved until a card has been
    // read.
    if (card_.name.trimmed().isEmpty()) {
        tv::core::Info(QStringLiteral("姓名不能为空！"));
        return;
    }
    // The same card read again offers the client it made before.
    tv::data::ClientDataSet* found = DM->cdsPublic;
    bool existing = false;
    try {
        existing = tv::records::FindClientByIdNo(card_.idNumber, found);
    } catch (const std::exception& e) {
        tv::core::Info(QStringLiteral("客户资料查询失败：") + QString::fromUtf8(e.what()));
        // If the lookup fails, nothing is saved, so a client already on file is not created a
        // second time.
        return;
    }
    if (existing) {
        const QString name = found->FieldByName(QStringLiteral("name")).AsString();
        if (!tv::ui::Dialogs::yesNo(QStringLiteral("身份证号为") + card_.idNumber + QStringLiteral("的客户已经登记（客户名称：")
                                    + name + QStringLiteral("），是否直接选用该客户？")))
            return;
        // What was typed for the person is kept on the client chosen.
        const QString id = found->FieldByName(QStringLiteral("id")).AsString();
        QString phone = found->FieldByName(QStringLiteral("expand4")).AsString();
        const QString idNo = found->FieldByName(QStringLiteral("expand2")).AsString();
        const tv::records::CardClient in = typed();
        QString error;
        if (!tv::records::UpdateCardClient(id, in, error)) {
            tv::core::Info(error);
            return;
        }
        // The phone handed back is the one typed, if any; otherwise it is the one on file. The ID
        // number always comes from the stored row.
        if (!in.phone.trimmed().isEmpty())
            phone = in.phone.trimmed();
        PickedId = id;
        PickedName = name;
        PickedPhone = phone;
        PickedIdNo = idNo;
        accept();
        return;
    }
    const tv::records::CardClient in = typed();
    QString id, error;
    // SaveCardClient fills id for the new client, or fills error, which is shown, and the window
    // stays open.
    if (!tv::records::SaveCardClient(in, id, error)) {
        tv::core::Info(error);
        return;
    }
    PickedId = id;
    PickedName = card_.name;
    // Unlike the reused client's phone, this one is handed back even when it is empty.
    PickedPhone = Edit1->text().trimmed();
    PickedIdNo = card_.idNumber;
    accept();
}

#pragma once
// u_sfz — 身份证自动读卡: reads a resident ID card and saves its holder as a new
// client, handed back to the opener (client editor, check-in) through PickedId,
// PickedName, PickedPhone and PickedIdNo.
#include "records/clients/CardWindow.h"
#include "records/clients/IdCardClient.h"

class QLineEdit;

class Tfrm_sfz : public TCardWindow {
    Q_OBJECT
public:
    explicit Tfrm_sfz(QWidget* parent = nullptr);

    QLabel* lab_esBirth = nullptr;
    QLabel* lab_esAddr = nullptr;
    QLabel* lab_esIssue = nullptr;
    QLabel* Lab_jg = nullptr;
    QLineEdit* Edit1 = nullptr; // 联系电话
    QLineEdit* Edit2 = nullptr; // 银行帐号
    QLineEdit* Edit3 = nullptr; // 客户名称1
    QLineEdit* Edit5 = nullptr; // 身份证号1
    QLineEdit* Edit4 = nullptr; // 客户名称2
    QLineEdit* Edit6 = nullptr; // 身份证号2
    QPushButton* RzBitBtn1 = nullptr; // 保存信息

    // The card read last (empty until a read succeeded).
    const tv::idcard::CardMessage& Card() const { return card_; }

    void FormShow() override;
    void RzBitBtn5Click() override;
    void RzBitBtn1Click();

protected:
    void clearCard() override;

private:
    tv::idcard::CardMessage card_;
    tv::records::CardClient typed() const; // the card and what was typed beside it
};

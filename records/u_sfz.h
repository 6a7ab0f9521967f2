#pragma once
// u_sfz — 身份证自动读卡: reads a resident ID card and saves its holder as a new
// client, handed back to the opener (client editor, check-in) through PickedId,
// PickedName, PickedPhone and PickedIdNo.
#include "platform/idcard/IdCard.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class Tfrm_sfz : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_sfz(QWidget* parent = nullptr);
    ~Tfrm_sfz() override;

    QLabel* lab_esName = nullptr;
    QLabel* lab_esSex = nullptr;
    QLabel* lab_esFolk = nullptr;
    QLabel* lab_esBirth = nullptr;
    QLabel* lab_esAddr = nullptr;
    QLabel* lab_esID = nullptr;
    QLabel* lab_esIssue = nullptr;
    QLabel* Lab_jg = nullptr;
    QLabel* Image1 = nullptr; // the card photo, 102 x 126
    QLineEdit* Edit1 = nullptr; // 联系电话
    QLineEdit* Edit2 = nullptr; // 银行帐号
    QLineEdit* Edit3 = nullptr; // 客户名称1
    QLineEdit* Edit5 = nullptr; // 身份证号1
    QLineEdit* Edit4 = nullptr; // 客户名称2
    QLineEdit* Edit6 = nullptr; // 身份证号2
    QPushButton* RzBitBtn5 = nullptr; // 读身份证
    QPushButton* RzBitBtn1 = nullptr; // 保存信息

    // The result of the last reader call.
    int ReaderStatus() const { return reader_.status(); }
    // The card read last (empty until a read succeeded).
    const tv::idcard::CardMessage& Card() const { return card_; }

    void FormShow();
    void RzBitBtn5Click();
    void RzBitBtn1Click();
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void clearCard();
    tv::idcard::CardReader reader_;
    tv::idcard::CardMessage card_;
    bool closed_ = false;
};

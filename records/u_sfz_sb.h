#pragma once
// u_sfz_sb — 黑名单识别系统: reads a resident ID card and shows what the blacklist
// all accounts share says about its holder.
#include "platform/idcard/IdCard.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class Tfrm_sfz_sb : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_sfz_sb(QWidget* parent = nullptr);
    ~Tfrm_sfz_sb() override;

    QLabel* lab_esName = nullptr;
    QLabel* lab_esSex = nullptr;
    QLabel* lab_esFolk = nullptr;
    QLabel* lab_esID = nullptr;
    QLabel* Image1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr; // 识别结果
    QPushButton* RzBitBtn5 = nullptr; // 读身份证

    int ReaderStatus() const { return reader_.status(); }

    void FormShow();
    void RzBitBtn5Click();
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void clearCard();
    tv::idcard::CardReader reader_;
    bool closed_ = false;
};

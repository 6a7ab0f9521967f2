#pragma once
// u_sfz_sb — 黑名单识别系统: reads a resident ID card and shows what the blacklist
// all accounts share says about its holder.
#include "records/clients/CardWindow.h"

class QPlainTextEdit;

class Tfrm_sfz_sb : public TCardWindow {
    Q_OBJECT
public:
    explicit Tfrm_sfz_sb(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr; // 识别结果

    void RzBitBtn5Click() override;

protected:
    void clearCard() override;
};

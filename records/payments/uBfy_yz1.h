#pragma once
// uBfy_yz1 — 业主房源费用支出: one new slip for the owner handed over by the
// owner page (房源支出), printed once it is saved.
#include "records/payments/uBfy_yz.h"

class TfrmBfy_yz1 : public TfrmSlipForm {
    Q_OBJECT
public:
    explicit TfrmBfy_yz1(QWidget* parent = nullptr);

    tv::widgets::DBLookupComboBox* RzDBLookup_yh = nullptr;   // 对应银行, optional
    QPushButton* btnAdd = nullptr;                            // hidden, run when shown
    qint64 SlipId = 0;                                        // kept for printing

    void btnAddClick();
    void btnSaveClick();
    void BitBtn1Click();

    void FormShow() override;

protected:
    bool totalsLive() const override { return true; }

private:
    tv::data::ClientDataSet* banks_ = nullptr;
    tv::data::ClientDataSet* cdsPublic = nullptr;
};

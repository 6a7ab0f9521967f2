#pragma once
// uGdzc_fk — 固定支出费用支出处理: one new payment of the fixed expense handed
// over by the fixed-expense page; saved with the expense's next date.
#include "records/payments/uYz_fk.h"

class TfrmGdzc_fk : public TfrmPaymentOut {
    Q_OBJECT
public:
    explicit TfrmGdzc_fk(QWidget* parent = nullptr);
    tv::widgets::DBLookupComboBox* RzDBLookup_lx = nullptr;   // 支出类型

protected:
    void fillFromHandOver() override;
    QString missing() const override;

private:
    tv::data::ClientDataSet* types_ = nullptr;
};

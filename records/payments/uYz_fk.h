#pragma once
// uYz_fk — 付款给业主: one new payment to the owner handed over by the owner
// page; the payment and the owner's next payment date are saved together.
// TfrmPaymentOut is what it shares with 固定支出费用支出处理 (uGdzc_fk).
#include "core/EditCycle.h"

class QPushButton;

namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class DBEdit;
class DBNumberEdit;
class DBDateEdit;
class DBLookupComboBox;
class DBMemo;
}

class TfrmPaymentOut : public EditCycleForm {
    Q_OBJECT
public:
    tv::widgets::DBEdit* RzDBEdit_code = nullptr;   // 房号 / 支出标题
    tv::widgets::DBNumberEdit* RzDBEdit_je = nullptr;   // 支付租金 / 支出金额
    tv::widgets::DBDateEdit* RzDBDate_ks = nullptr;     // start, shown only
    tv::widgets::DBDateEdit* RzDBDate_js = nullptr;     // end
    tv::widgets::DBDateEdit* RzDBDate_xc = nullptr;     // next, disabled
    tv::widgets::DBDateEdit* RzDBDate_fk = nullptr;     // payment date
    tv::widgets::DBLookupComboBox* RzDBLookup_yh = nullptr;   // 对应银行
    tv::widgets::DBMemo* RzDBMemo1 = nullptr;           // 详细说明
    QPushButton* btnAdd = nullptr;    // hidden, run when shown
    QPushButton* btnSave = nullptr;   // 保存

    tv::data::ClientDataSet* payments() const { return payments_; }

    void FormShow() override;
    void btnAddClick();
    void btnSaveClick();
    // Leaving the end date: the next date follows it.
    void RzDBDate_jsExit();

protected:
    TfrmPaymentOut(int flag, QWidget* parent);
    // Fills the new row from the hand-over values (after id, dj_h, operator, ...).
    virtual void fillFromHandOver() = 0;
    // The first check that fails, as its message; "" when the row may be saved.
    virtual QString missing() const = 0;

    int flag_;
    tv::data::ClientDataSet* payments_ = nullptr;
    tv::data::ClientDataSet* banks_ = nullptr;
    tv::widgets::DataSource* src_ = nullptr;
    class QFormLayout* form_ = nullptr;
    QString accountClause_;   // the paid record's account
};

class TfrmYz_fk : public TfrmPaymentOut {
    Q_OBJECT
public:
    explicit TfrmYz_fk(QWidget* parent = nullptr);
    tv::widgets::DBEdit* RzDBEdit_name = nullptr;   // 业主名称

protected:
    void fillFromHandOver() override;
    QString missing() const override;
};

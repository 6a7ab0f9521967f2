#pragma once
// 每月缴租财务收费: the payment dialog of the payment form. The bill is the
// current row of cdsCb, put into edit by 收费 (StartCollecting). 确定 checks
// the bank, collects the bill as one unit (CollectPayment), prints the
// receipt (report\bill3.frf) and sets PaymentConfirmed; a refused unit shows
// the server's reason and keeps the dialog open with the bill unpaid. 返回
// closes it without collecting; the opener then drops the payment values.
#include <QDialog>

#include "platform/widgets/DataControls.h"

class QPushButton;
class TfrReport;
class TfrDBDataSet;
namespace tv::data {
class ClientDataSet;
}

class TfrmSf_sub : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSf_sub(QWidget* parent = nullptr);

    tv::widgets::DataSource* dsCb = nullptr;
    tv::widgets::DBDateEdit* dtpCldate = nullptr;         // 收费日期 cldate
    tv::widgets::DBLookupComboBox* cbxBank = nullptr;     // 对应银行 sflx_type
    tv::widgets::DBDateEdit* dtpStart = nullptr;          // 收租金 cb_update (shown only)
    tv::widgets::DBDateEdit* dtpEnd = nullptr;            // 到 zjyxq (shown only)
    tv::widgets::DBMemo* RzDBMemo1 = nullptr;             // 详细说明 memo
    QPushButton* btnOk = nullptr;                         // 确定
    QPushButton* btnCancel = nullptr;                     // 返回

    tv::data::ClientDataSet* cdsTzd = nullptr;            // the receipt's row
    TfrReport* frReport1 = nullptr;
    TfrDBDataSet* frDBDataSet1 = nullptr;

    void btnOkClick();
    void btnCancelClick();

    // Id of the bill collected by 确定 (0 before).
    qint64 PaidBillId() const { return paidId_; }

private:
    qint64 paidId_ = 0;
};

#pragma once
// 退房处理: ends the current tenancy of a rented house the house list handed
// over (PickedHouseId, PickedCode, PickedInfo). The final readings come first
// (TfrmTf_sub; the registered opener asks for them and opens nothing when
// they are not confirmed), then the check-out slip: rent still due, penalty,
// utilities, fee items, deposits and the refund. 确定 refuses while the house
// has unpaid bills (and opens the payment form), else saves the check-out as
// one unit (CheckOut.h), records the tenant in the shared blacklist, prints
// the slip and switches the house's meter off.
#include "core/EditCycle.h"
#include "tenancy/checkout/CheckOut.h"
#include "tenancy/shared/ListFormSupport.h"

#include "platform/widgets/DataControls.h"


class TfrmSfTf : public EditCycleForm {
    Q_OBJECT
public:
    explicit TfrmSfTf(QWidget* parent = nullptr);
    ~TfrmSfTf() override;

    // The reading dialog, modally; false when it was closed without 确定.
    static bool TakeReadings();

    tv::widgets::DataSource* dsTf = nullptr;
    tv::data::ClientDataSet* cdsTzd = nullptr;   // the slip's row ("dsPublic")
    TfrReport* frReport1 = nullptr;
    TfrDBDataSet* frDBDataSet1 = nullptr;
    tv::widgets::DBText* lblFwCode = nullptr;    // 房号 fw_code
    tv::widgets::DBText* lblLxr = nullptr;       // 客户名称 lxr
    tv::widgets::DBText* lblFwzj = nullptr;      // 月租金 fwzj
    tv::widgets::DBText* lblTfje = nullptr;      // 退还金额 tfje
    tv::widgets::DBText* lblLsyl = nullptr;      // water usage lsyl1
    tv::widgets::DBText* lblYdl = nullptr;       // electricity usage ydl1
    QLabel* lblLsylCaption = nullptr;
    QLabel* lblYdlCaption = nullptr;
    QLabel* lblLsfy = nullptr;
    QLabel* lblYdfy = nullptr;
    QLabel* lblFee[8] = {};                      // dsf, swf, field1..6
    QLabel* lblYj1 = nullptr;
    QLabel* lblYj2 = nullptr;
    tv::widgets::DBEdit* edtThfz = nullptr;      // 应收房租
    tv::widgets::DBEdit* edtWyj = nullptr;       // 违约金
    tv::widgets::DBEdit* edtLsfy = nullptr;
    tv::widgets::DBEdit* edtYdfy = nullptr;
    tv::widgets::DBEdit* edtFee[8] = {};
    tv::widgets::DBEdit* edtYj1 = nullptr;
    tv::widgets::DBEdit* edtYj2 = nullptr;
    tv::widgets::DBLookupComboBox* cbxBank = nullptr; // sflx_type
    tv::widgets::DBDateEdit* dtpTfdate = nullptr;
    tv::widgets::DBMemo* RzDBMemo1 = nullptr;
    QPushButton* BitBtn7 = nullptr;              // 确定

    void FormShow() override;
    bool AmountExit(tv::widgets::DBEdit* edit);
    void BitBtn7Click();

    const CheckoutTenant& Tenant() const { return tenant_; }
    // The slip is in edit from the showing until it is saved.
    bool Editing() const override;

protected:
    // The slip is filled in as soon as the form shows: the amounts' rules always run.
    bool exitRulesLive() const override { return true; }

private:
    tv::widgets::DBEdit* amountEdit(QWidget* parent, const char* name, const char* field);
    void openPayment(const QString& room);

    CheckoutTenant tenant_;
};

// Loads the check-out slip of the tf row `id` into cdsTzd and shows it in the
// preview with the configured fee and utility names. false when there is no row.
bool PrintCheckOutSlip(TfrReport* report, tv::data::ClientDataSet* cdsTzd, const QString& id);

// The house list's 退房处理 opens the form by this name.
void RegisterCheckOutForms();

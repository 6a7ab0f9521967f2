#pragma once
// 中途补交费用, one new slip for the house the house list hands over
// (PickedHouseId, PickedCode, PickedInfo): made when the form is shown, saved
// and printed by 保存, after which the form closes. Closing without saving
// stores nothing.
#include "core/EditCycle.h"
#include "tenancy/shared/ListFormSupport.h"

#include "platform/widgets/DataControls.h"

class QToolButton;

// The input box both slip forms share (信息输入框), bound to cdsBfy.
struct FeeSlipInputBox {
    QGroupBox* box = nullptr;
    tv::widgets::DBText* lblCode = nullptr;       // 房    号
    tv::widgets::DBEdit* edtKhname = nullptr;     // 客户名称
    tv::widgets::DBEdit* edtHth = nullptr;        // 合同号 (the list form only)
    QToolButton* SpeedButton4 = nullptr;          // 选 (the list form only)
    tv::widgets::DBText* lblDjh = nullptr;        // 单号
    tv::widgets::DBEdit* RzDBEdit1 = nullptr;     // the first deposit, yj
    std::vector<tv::widgets::DBEdit*> amounts;    // yj, yj1, fwzj, dsf, swf, field1..6
    std::vector<QLabel*> amountLabels;
    tv::widgets::DBText* lblHj = nullptr;         // 应收金额
    tv::widgets::DBDateEdit* dtpExpand9 = nullptr; // 收费日期
    tv::widgets::DBText* lblSfr = nullptr;        // 收费人
    tv::widgets::DBLookupComboBox* cbxBank = nullptr; // 对应银行
    tv::widgets::DBMemo* RzDBMemo1 = nullptr;     // 详细说明
};
FeeSlipInputBox BuildFeeSlipInputBox(QWidget* parent, tv::widgets::DataSource* source, bool listForm);

// The slip print (普通收费单): report\bfy.frf over the slip in cdsPrint.
bool PrintFeeSlip(TfrReport* report, tv::data::ClientDataSet* cdsPrint);

class TfrmBfy1 : public EditCycleForm {
    Q_OBJECT
public:
    explicit TfrmBfy1(QWidget* parent = nullptr);

    tv::widgets::DataSource* dsBfy = nullptr;
    tv::data::ClientDataSet* cdsPrint = nullptr;
    TfrReport* frReport1 = nullptr;
    TfrDBDataSet* frDBDataSet1 = nullptr;
    FeeSlipInputBox input;
    QPushButton* btnAdd = nullptr;    // 新增 (hidden, run when shown)
    QPushButton* btnSave = nullptr;   // 保存
    QPushButton* BitBtn1 = nullptr;   // 普通收费单 (hidden, run after saving)

    void FormShow() override;
    void btnAddClick();
    void btnSaveClick();
    void BitBtn1Click();
    bool RzDBEdit1Exit(tv::widgets::DBEdit* edit);

    qint64 SlipId() const { return slipId_; }
    // The new slip is in edit from the showing until it is saved.
    bool Editing() const override;

protected:
    // The new slip is typed as soon as the form shows; the rule checks the row itself.
    bool exitRulesLive() const override { return true; }

private:
    qint64 slipId_ = 0;
    bool saved_ = false;
};

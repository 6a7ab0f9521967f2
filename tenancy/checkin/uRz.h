#pragma once
// 客户入住登记: registers a tenant in the vacant house the house list handed
// over (PickedHouseId, PickedDxze, PickedCode, PickedInfo). The row lives in
// the data module's cdsClient_into; what it computes and what OK writes are in
// CheckIn.h. OK saves house, client, log and tenancy as one unit and, when the
// house has a smart meter, switches it on; a refused save keeps the form open
// with the server's reason.
#include "core/EditCycle.h"

#include "platform/widgets/DataControls.h"

class QGroupBox;
class QLabel;
class QPushButton;

class TfrmRz : public EditCycleForm {
    Q_OBJECT
public:
    explicit TfrmRz(QWidget* parent = nullptr);
    ~TfrmRz() override;

    tv::widgets::DataSource* dsClient_into = nullptr;
    tv::widgets::DBText* RzDBText1 = nullptr;   // 房号 fw_code
    tv::widgets::DBText* RzDBText2 = nullptr;   // 客户名称 zkhname
    QPushButton* btnSel = nullptr;              // 选
    QPushButton* btnSfz = nullptr;              // 读身份证扫描卡
    tv::widgets::DBEdit* RzDBEdit1 = nullptr;   // 合同号 hth
    tv::widgets::DBDateEdit* dtpStart = nullptr;  // startdate
    tv::widgets::DBDateEdit* dtpEnd = nullptr;    // enddate
    tv::widgets::DBNumberEdit* edtJfdate = nullptr; // 每月结算时间 jfdate
    tv::widgets::DBDateEdit* dtpZjyxq = nullptr;  // 入住收租截止日期 zjyxq_zx
    tv::widgets::DBText* RzDBText3 = nullptr;   // 闲置天数 xzts
    QGroupBox* GroupBox1 = nullptr;             // 入住时房间的水电初始刻度
    QLabel* lblLs = nullptr;
    QLabel* lblDf = nullptr;
    tv::widgets::DBEdit* edtLs = nullptr;
    tv::widgets::DBEdit* edtDf = nullptr;
    tv::widgets::DBLookupComboBox* cbxBank = nullptr; // 对应银行 sflx_type
    tv::widgets::DBDateEdit* dtpKdrq = nullptr;   // 收费日期 kdrq
    tv::widgets::DBEdit* edtYjfy = nullptr;       // 收取租金
    tv::widgets::DBText* RzDBText4 = nullptr;     // 应收金额 ysje
    QLabel* lblYj1 = nullptr;
    QLabel* lblYj2 = nullptr;
    tv::widgets::DBEdit* edtYj1 = nullptr;
    tv::widgets::DBEdit* edtYj2 = nullptr;
    QLabel* lblRzds = nullptr;
    QLabel* lblRzqt = nullptr;
    tv::widgets::DBEdit* edtRzds = nullptr;
    tv::widgets::DBEdit* edtRzqt = nullptr;
    QLabel* lblField[6] = {};
    tv::widgets::DBEdit* edtField[6] = {};
    tv::widgets::DBMemo* RzDBMemo1 = nullptr;     // 详细说明
    QPushButton* btnOk = nullptr;                 // 确定

    // Handlers (the tests call the exits directly, as a focus change would).
    // An amount exit gives false when it refused the text.
    void FormShow() override;
    void StartExit();      // start date or settlement day left: recalculation
    bool DepositExit(tv::widgets::DBEdit* edit);
    bool AmountExit(tv::widgets::DBEdit* edit);
    void btnSelClick();
    void btnSfzClick();
    void btnOkClick();

    // The house id of the row, taken on OK (for the log row).
    QString HouseId() const { return houseId_; }

    // The row is in edit from the showing until it is saved.
    bool Editing() const override;

protected:
    // The form is filled in as soon as it shows: the rules always run.
    bool exitRulesLive() const override { return true; }

private:
    void takeClient();
    tv::widgets::DBEdit* amountEdit(QWidget* parent, const char* name, const char* field);

    QString houseId_;
};

// The house list's 入住登记 opens the form by this name.
void RegisterCheckInForm();

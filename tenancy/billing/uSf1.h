#pragma once
// 收费数据纠正 (function 112): the paid bills of a month, or all of them, or
// the one receipt the journal asks for (DocLookupMode with edt_dh). With the
// right to change collected rent a bill's fees, dates, bank and note are
// corrected, the bill deleted or its payment cancelled (PaidBills.h); its
// readings are corrected in TfrmEdit_sdkd and its receipt printed again.
// Controls of the edit cycle carry Tag 112.
#include "core/EditCycle.h"
#include "tenancy/shared/ListFormSupport.h"

#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"

class QSpinBox;

class TfrmSf1 : public EditCycleForm {
    Q_OBJECT
public:
    explicit TfrmSf1(QWidget* parent = nullptr);
    ~TfrmSf1() override;

    tv::widgets::DataSource* dsCb = nullptr;
    tv::data::ClientDataSet* cdsTzd = nullptr;   // the receipt to print
    TfrReport* frReport1 = nullptr;
    TfrDBDataSet* frDBDataSet1 = nullptr;

    QGroupBox* GroupBox1 = nullptr;   // 快速定位
    QLineEdit* Edit1 = nullptr;       // 房号
    QSpinBox* RzSpinEdit1 = nullptr;  // 抄表月份: year
    QSpinBox* RzSpinEdit2 = nullptr;  // month
    QLineEdit* edt_dh = nullptr;      // receipt number, journal mode (hidden)
    QPushButton* BitBtn5 = nullptr;   // 查询显示
    QPushButton* btnRefresh = nullptr; // 全部数据
    tv::widgets::GridView* cxGridDBTableView3 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;            // Excel数据导出
    QAction* N2 = nullptr;            // 自定义显示字段

    QGroupBox* GroupBox3 = nullptr;   // 收费信息框
    tv::widgets::DBEdit* edtFwzj = nullptr;
    tv::widgets::DBEdit* edtFee[8] = {};   // dsf, swf, field1..6
    QLabel* lblFee[8] = {};
    tv::widgets::DBEdit* edtLsfy = nullptr;
    tv::widgets::DBEdit* edtYdfy = nullptr;
    tv::widgets::DBEdit* edtLsyl = nullptr;
    tv::widgets::DBEdit* edtYdl = nullptr;
    QLabel* lblUtility[4] = {};            // water usage, power usage, water fee, power fee
    tv::widgets::DBDateEdit* dtpCldate = nullptr;
    tv::widgets::DBLookupComboBox* cbxBank = nullptr;
    tv::widgets::DBEdit* edtHth = nullptr;
    tv::widgets::DBMemo* RzDBMemo1 = nullptr;
    tv::widgets::DBDateEdit* dtpStart = nullptr;   // cb_update
    tv::widgets::DBDateEdit* dtpEnd = nullptr;     // zjyxq

    QPushButton* BitBtn17 = nullptr;  // 编辑
    QPushButton* BitBtn6 = nullptr;   // 保存
    QPushButton* BitBtn13 = nullptr;  // 取消
    QPushButton* BitBtn26 = nullptr;  // 删除
    QPushButton* BitBtn2 = nullptr;   // 取消收费
    QPushButton* BitBtn4 = nullptr;   // 修改水电刻度
    QPushButton* btnPrint_sf1 = nullptr; // 补打收费单

    void FormShow() override;
    void BitBtn5Click();      // 查询显示
    void btnRefreshClick();   // 全部数据
    void BitBtn17Click();     // 编辑
    void BitBtn6Click();      // 保存
    void BitBtn13Click();     // 取消
    void BitBtn26Click();     // 删除
    void BitBtn2Click();      // 取消收费
    void BitBtn4Click();      // 修改水电刻度
    void btnPrint_sf1Click(); // 补打收费单
    bool FeeExit(tv::widgets::DBEdit* edit);   // fwzj, dsf, swf, field1..6
    void PeriodExit();                          // cb_update, zjyxq

protected:
    void done(int r) override;

private:
    // `sql` makes the statement once an edit is left (an edit of another
    // account's bill works in that account).
    void load(const std::function<QString()>& sql, bool all);
    void reload();

    bool lastAll_ = false;   // the list was last loaded by 全部数据
    int previousCode_ = 0;
};

// Function 112 and the journal's and integrity details' opening by name.
void RegisterPaidBillCorrectionForm();

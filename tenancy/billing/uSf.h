#pragma once
// 租户交钱 (function 28): the account's unpaid bills. The operator corrects
// the fees of a bill (编辑, 保存), deletes it, prints a notice or a receipt
// for it, opens the batch prints, and collects it (收费), which opens the
// payment dialog TfrmSf_sub. The list is the data module's cdsCb; what the
// buttons write is in Payment.h.
//
// Openers set FunctionCode to 28 and may put a room code into Edit1 before
// showing it (the monthly settlement, the check-out). The buttons, the grid,
// and the detail box carry Tag 28; the two notice buttons and Edit1 do not.
#include "core/EditCycle.h"
#include "tenancy/shared/ListFormSupport.h"

#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"

class TBuildingLabels;
struct HouseSettlementSite;


class TfrmSf : public EditCycleForm {
    Q_OBJECT
public:
    explicit TfrmSf(QWidget* parent = nullptr);
    ~TfrmSf() override;

    tv::widgets::DataSource* dsCb = nullptr;
    tv::data::ClientDataSet* cdsTzd = nullptr;   // print rows (provider dsPublic)
    TfrReport* frReport1 = nullptr;
    TfrDBDataSet* frDBDataSet1 = nullptr;

    TBuildingLabels* Panel_ld = nullptr;
    QLineEdit* Edit1 = nullptr;                  // 房号 (quick search)
    QPushButton* BitBtn5 = nullptr;              // 查询显示
    QPushButton* btnRefresh = nullptr;           // 全部数据
    tv::widgets::GridView* cxGridDBTableView3 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;                       // Excel数据导出
    QAction* N2 = nullptr;                       // 自定义显示字段

    // 收费信息框, enabled while a bill is edited.
    QGroupBox* GroupBox3 = nullptr;
    tv::widgets::DBText* lblFwCode = nullptr;    // 房号 fw_code
    tv::widgets::DBText* lblLxr = nullptr;       // 客户名称 lxr
    tv::widgets::DBText* lblLxdh = nullptr;      // 联系电话 lxdh
    tv::widgets::DBText* lblThismonth = nullptr; // 结算月份 thismonth
    tv::widgets::DBText* lblYsje = nullptr;      // 应收金额 ysje
    QLabel* Label_lsyl = nullptr;
    tv::widgets::DBText* lblLsyl = nullptr;      // water usage lsyl
    QLabel* Label_ydl = nullptr;
    tv::widgets::DBText* lblYdl = nullptr;       // power usage ydl
    tv::widgets::DBEdit* edtFwzj = nullptr;      // 房屋租金 fwzj
    QLabel* feeLabels[8] = {};
    tv::widgets::DBEdit* feeEdits[8] = {};       // edtFee0..edtFee7: dsf, swf, field1..field6
    QLabel* Label_lsfy = nullptr;
    tv::widgets::DBEdit* edtLsfy = nullptr;      // water fee lsfy
    QLabel* Label_ydfy = nullptr;
    tv::widgets::DBEdit* edtYdfy = nullptr;      // power fee ydfy
    tv::widgets::DBDateEdit* dtpStart = nullptr; // 收租开始日期 cb_update
    tv::widgets::DBDateEdit* dtpEnd = nullptr;   // 收租结束日期 zjyxq

    QPushButton* BitBtn17 = nullptr;             // 编辑
    QPushButton* BitBtn6 = nullptr;              // 保存
    QPushButton* BitBtn13 = nullptr;             // 取消: the way back from an edit (also after a refused save)
    QPushButton* btnDel = nullptr;               // 删除
    QPushButton* BitBtn7 = nullptr;              // 收费
    QPushButton* btnPrint_tz = nullptr;          // 打印通知单
    QPushButton* btnPrint_tz1 = nullptr;         // 单个通知单
    QPushButton* btnPrint_sf1 = nullptr;         // 单个收费单
    QPushButton* btnPrint_sf = nullptr;          // 批量收费单

    void FormCreate();
    void FormShow() override;
    void BitBtn5Click();                         // 查询显示
    void btnRefreshClick();                      // 全部数据
    void BuildingFilter(const QString& label);
    void BitBtn17Click();                        // 编辑
    void BitBtn13Click();                        // 取消
    void BitBtn6Click();                         // 保存
    void btnDelClick();                          // 删除
    void BitBtn7Click();                         // 收费
    void btnPrint_tzClick();
    void btnPrint_tz1Click();
    void btnPrint_sf1Click();
    void btnPrint_sfClick();
    // Exits of the detail box (the tests call them as a focus change would).
    bool FeeExit(tv::widgets::DBEdit* edit);
    void PeriodExit();

private:
    // `sql` makes the list's statement once an edit is left: while a bill of
    // another account is edited the form works in that account, and the list
    // read is the one of the account the form was opened in.
    void load(const std::function<QString()>& sql);
    tv::widgets::DBEdit* feeEdit(const char* name, const char* field);

    int lsfyCol_ = -1, ydfyCol_ = -1;
};

// The house list's 结算租金及水电 on its current house: the bill from the
// typed readings (Tfrm_kd), then the payment form for the room.
void SettleHouseFromList(const HouseSettlementSite& list);

// Function 28 and the forms opened by name: TfrmSf, Tfrm_kd, the batch print
// forms; connects the house list's settlement.
void RegisterPaymentForms();

#pragma once
// 客户入住纠正 (function 26): lists the current tenancies, or the ended ones
// (查询历史), and corrects what a check-in recorded, or deletes a check-in
// that has no unpaid bill. Saves and deletes go to the server as one unit
// (CheckIn.h). The buttons, the grid and the boxes carry Tag 26, so the form
// switches between browsing and editing only under function code 26.
#include "core/EditCycle.h"
#include "tenancy/shared/ListFormSupport.h"

#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"


class TfrmRz1 : public EditCycleForm {
    Q_OBJECT
public:
    explicit TfrmRz1(QWidget* parent = nullptr);

    tv::widgets::DataSource* dsClient_into = nullptr;
    QGroupBox* GroupBox1 = nullptr;       // 查询框
    QLineEdit* edtCheck = nullptr;        // 房号
    QLineEdit* Edit2 = nullptr;           // 客户名称
    QLineEdit* edt_dh = nullptr;          // document number, journal mode (hidden)
    QPushButton* BitBtn7 = nullptr;       // 查询显示
    QPushButton* btnRefresh = nullptr;    // 全部数据
    QPushButton* BitBtn3 = nullptr;       // 查询历史
    QPushButton* BitBtn18 = nullptr;      // 编辑
    QPushButton* BitBtn26 = nullptr;      // 删除
    QPushButton* BitBtn2 = nullptr;       // 保存
    QPushButton* BitBtn13 = nullptr;      // 取消
    tv::widgets::GridView* cxGrid2 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;                // Excel数据导出
    QGroupBox* GroupBox2 = nullptr;       // 客户入住输入框
    QGroupBox* GroupBox3 = nullptr;       // 入住时房间的水电初始刻度
    QGroupBox* GroupBox4 = nullptr;       // 入住预交
    tv::widgets::DBText* lblFwCode = nullptr;
    tv::widgets::DBText* lblZkhname = nullptr;
    QPushButton* btnSel = nullptr;        // 选: the tenant (TfrmSel_client)
    tv::widgets::DBDateEdit* dtpStart = nullptr;
    tv::widgets::DBDateEdit* dtpEnd = nullptr;
    tv::widgets::DBEdit* edtHth = nullptr;
    tv::widgets::DBDateEdit* dtpZjyxq = nullptr;
    tv::widgets::DBNumberEdit* edtJfdate = nullptr;
    QLabel* lblLs = nullptr;
    QLabel* lblDf = nullptr;
    tv::widgets::DBEdit* edtLs = nullptr;
    tv::widgets::DBEdit* edtDf = nullptr;
    QLabel* lblFee[8] = {};               // rzds, rzqt, field1..6
    tv::widgets::DBEdit* edtFee[8] = {};
    tv::widgets::DBEdit* edtYj1 = nullptr;   // 房屋押金
    tv::widgets::DBEdit* edtYj2 = nullptr;   // 门卡押金
    tv::widgets::DBEdit* edtYjfy = nullptr;  // 收取租金
    tv::widgets::DBText* lblYsje = nullptr;  // 应收金额
    tv::widgets::DBLookupComboBox* cbxBank = nullptr;
    tv::widgets::DBDateEdit* dtpKdrq = nullptr;
    tv::widgets::DBCheckBox* chkIstrue = nullptr; // 有效
    tv::widgets::DBMemo* RzDBMemo1 = nullptr;

    void FormShow() override;
    void BitBtn7Click();     // 查询显示
    void btnRefreshClick();  // 全部数据
    void BitBtn3Click();     // 查询历史
    void BitBtn18Click();    // 编辑
    void BitBtn26Click();    // 删除
    void BitBtn2Click();     // 保存
    void BitBtn13Click();    // 取消
    void btnSelClick();      // 选
    bool RzDBEdit26Exit(tv::widgets::DBEdit* edit); // amounts
    bool RzDBEdit10Exit(tv::widgets::DBEdit* edit); // readings

private:
    void load(const QString& sql);
    tv::widgets::DBEdit* edit(QWidget* parent, const char* name, const char* field, bool amount);

    bool wasCurrent_ = false;
    qint64 clientAtEditStart_ = 0;   // the tenancy's client when 编辑 began
};

// Function 26 and the house list's 查看合同并纠正 (by name).
void RegisterCheckInCorrectionForm();

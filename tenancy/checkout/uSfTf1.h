#pragma once
// 退房处理 (function 87; the journal opens it as 退房纠正 with a document
// number): the account's check-outs, corrected, added by hand (补退房数据),
// deleted, their final readings corrected, their slip reprinted, and the
// latest check-out of a room cancelled. Saves go to the server as one unit
// (CheckOut.h). Buttons, grid and detail box carry Tag 87.
#include <functional>
#include "core/EditCycle.h"
#include "tenancy/shared/ListFormSupport.h"

#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"


class TfrmSfTf1 : public EditCycleForm {
    Q_OBJECT
public:
    explicit TfrmSfTf1(QWidget* parent = nullptr);
    ~TfrmSfTf1() override;

    tv::widgets::DataSource* dsTf = nullptr;
    tv::data::ClientDataSet* cdsTzd = nullptr;
    TfrReport* frReport1 = nullptr;
    TfrDBDataSet* frDBDataSet1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;         // 快速定位
    QLineEdit* Edit1 = nullptr;             // 房号
    QLineEdit* edt_dh = nullptr;            // document number, journal mode (hidden)
    QPushButton* BitBtn5 = nullptr;         // 查询显示
    QPushButton* btnRefresh = nullptr;      // 全部数据
    tv::widgets::GridView* cxGridDBTableView3 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;                  // Excel数据导出
    QGroupBox* GroupBox2 = nullptr;         // 退房信息框
    tv::widgets::DBText* lblFwCode = nullptr;
    tv::widgets::DBEdit* edtLxr = nullptr;
    tv::widgets::DBEdit* edtHth = nullptr;
    QPushButton* btnSel = nullptr;          // 选
    tv::widgets::DBText* lblFwzj = nullptr;
    QLabel* lblLsfy = nullptr;
    QLabel* lblYdfy = nullptr;
    tv::widgets::DBEdit* edtLsfy = nullptr;
    tv::widgets::DBEdit* edtYdfy = nullptr;
    QLabel* lblFee[8] = {};
    tv::widgets::DBEdit* edtFee[8] = {};
    tv::widgets::DBEdit* edtThfz = nullptr;
    tv::widgets::DBEdit* edtWyj = nullptr;
    QLabel* lblYj1 = nullptr;
    QLabel* lblYj2 = nullptr;
    tv::widgets::DBEdit* edtYj1 = nullptr;
    tv::widgets::DBEdit* edtYj2 = nullptr;
    tv::widgets::DBDateEdit* dtpTfdate = nullptr;
    tv::widgets::DBText* lblTfje = nullptr;
    tv::widgets::DBLookupComboBox* cbxBank = nullptr;
    tv::widgets::DBComboBox* cbxJzlx = nullptr;  // payment period, offered for rows added by hand
    QLabel* lblJzlx = nullptr;
    tv::widgets::DBMemo* RzDBMemo1 = nullptr;
    QPushButton* BitBtn18 = nullptr;        // 编辑
    QPushButton* BitBtn2 = nullptr;         // 保存
    QPushButton* BitBtn13 = nullptr;        // 取消
    QPushButton* BitBtn3 = nullptr;         // 删除
    QPushButton* btnAdd = nullptr;          // 新增
    QPushButton* BitBtn4 = nullptr;         // 修改水电刻度
    QPushButton* btnPrint_tfd = nullptr;    // 补打退房单
    QPushButton* BitBtn6 = nullptr;         // 取消退房

    void FormShow() override;
    void BitBtn5Click();
    void btnRefreshClick();
    void BitBtn18Click();
    void BitBtn2Click();
    void BitBtn13Click();
    void BitBtn3Click();
    void btnAddClick();
    void btnSelClick();
    void BitBtn4Click();
    void btnPrint_tfdClick();
    void BitBtn6Click();
    bool AmountExit(tv::widgets::DBEdit* edit);

protected:
    // Also shows the payment period while a row added by hand is edited.
    void setEditing(bool on) override;

private:
    void load(const std::function<QString()>& sql);
    tv::widgets::DBEdit* amountEdit(QWidget* parent, const char* name, const char* field);
};

// Function 87 and the name the journal and the control panel open.
void RegisterCheckOutListForm();

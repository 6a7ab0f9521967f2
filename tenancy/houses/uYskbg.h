#pragma once
// 房屋信息强行变更: corrects a house's paid-until date and vacant-since date, and
// the payment period of its current tenancy (the box the "没有设置【收费类型】"
// message sends the operator to), by hand and without a log row. Needs the
// forced-change right. 保存 writes the house row and the tenancy's period as one unit.
#include "core/EditCycle.h"
#include "tenancy/shared/HouseChangeForms.h"
#include "tenancy/shared/ListFormSupport.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class DBDateEdit;
class DBText;
class GridView;
}

class TfrmYskbg : public EditCycleForm {
    Q_OBJECT
public:
    explicit TfrmYskbg(QWidget* parent = nullptr);

    tv::data::ClientDataSet* cdsFw = nullptr;      // form-local, provider "dsFw"
    tv::data::ClientDataSet* cdsStat1 = nullptr;   // current tenancies, provider "dsTemp"
    tv::data::ClientDataSet* cdsPeriod = nullptr;  // the current row's tenancy period
    tv::widgets::DataSource* dsFw = nullptr;
    QGroupBox* GroupBox1 = nullptr;                // 快速定位
    QLineEdit* Edit1 = nullptr;                    // 房号 (set by the opener)
    QLineEdit* Edit2 = nullptr;                    // internal code (hidden)
    QPushButton* btnQuery = nullptr;               // 查询显示
    QPushButton* btnAll = nullptr;                 // 全部数据
    tv::widgets::GridView* cxGridDBTableView2 = nullptr;
    QGroupBox* GroupBox2 = nullptr;                // 房屋信息编辑框
    tv::widgets::DBText* lblCode = nullptr;        // 房号
    tv::widgets::DBDateEdit* dtpZjyxq = nullptr;   // 租金有效期 zjyxq
    tv::widgets::DBDateEdit* dtpExpand9 = nullptr; // 退房日期 expand9
    QComboBox* cbJzlx = nullptr;                   // 收费类型 of the current tenancy
    tv::widgets::DBDateEdit* dtpZjyxqSd = nullptr; // 收费有效期 zjyxq_sd (hidden)
    tv::widgets::DBDateEdit* dtpWwwDate = nullptr; // 查房日期 www_date (hidden)
    QPushButton* btnEdit = nullptr;                // 编辑
    QPushButton* btnSave = nullptr;                // 保存
    QPushButton* btnCancel = nullptr;              // 取消

    void FormShow() override;
    void btnQueryClick();
    void btnAllClick();
    void RowChanged();
    void btnEditClick();
    void btnSaveClick();
    void btnCancelClick();

private:
    void setEditing(bool on) override;
    tv::tenancy::forms::EditButtons editButtons_;
    bool periodRead_ = false; // the shown period is the current row's tenancy's
};

// "TfrmYskbg" for the house list's 信息强行变更 and the control panel.
void RegisterForcedChangeForm();

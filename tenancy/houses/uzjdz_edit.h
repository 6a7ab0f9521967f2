#pragma once
// 设置并查询房屋信息的房租递增情况: the rented houses with their increase steps;
// 编辑 / 保存 / 取消 change one house's steps. A house locked by another
// operator is not edited, and 保存 keeps the steps only when they lie a year
// apart and the amounts are numbers, as the house editor's dialog does.
#include "core/EditCycle.h"
#include "tenancy/shared/HouseChangeForms.h"
#include "tenancy/shared/ListFormSupport.h"

class IncreaseStepControls;
class QGroupBox;
class QLineEdit;
class QPushButton;
namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class GridView;
}

class Tfrmzjdz_edit : public EditCycleForm {
    Q_OBJECT
public:
    explicit Tfrmzjdz_edit(QWidget* parent = nullptr);

    tv::data::ClientDataSet* cdsFw = nullptr;   // form-local, provider "dsFw"
    tv::widgets::DataSource* dsFw = nullptr;
    QGroupBox* GroupBox1 = nullptr;             // 快速定位
    QLineEdit* Edit1 = nullptr;                 // 房号
    QLineEdit* Edit2 = nullptr;                 // 内部编码
    QPushButton* btnQuery = nullptr;            // 查询显示
    QPushButton* btnAll = nullptr;              // 全部数据
    tv::widgets::GridView* cxGridDBTableView1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;             // 递增数据修改框
    IncreaseStepControls* steps = nullptr;
    QPushButton* btnEdit = nullptr;             // 编辑
    QPushButton* btnSave = nullptr;             // 保存
    QPushButton* btnCancel = nullptr;           // 取消

    void FormShow() override;
    void btnQueryClick();
    void btnAllClick();
    void btnEditClick();
    void btnSaveClick();
    void btnCancelClick();

private:
    void setEditing(bool on) override;
    tv::tenancy::forms::EditButtons editButtons_;
};

void RegisterIncreaseListForm();

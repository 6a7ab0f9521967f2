#pragma once
// 房屋免租设置: the rented houses (the shared cdsFw, refilled here) with their
// five rent-free months; 编辑 / 保存 / 取消 change one house's months, each
// empty or a real month "yyyymm". The building labels list a building's houses.
#include "core/EditCycle.h"
#include "tenancy/shared/HouseChangeForms.h"
#include "tenancy/shared/ListFormSupport.h"

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TBuildingLabels;
namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class DBEdit;
class DBText;
class GridView;
}

class Tfrm_fw_mz : public EditCycleForm {
    Q_OBJECT
public:
    explicit Tfrm_fw_mz(QWidget* parent = nullptr);

    tv::data::ClientDataSet* cdsStat1 = nullptr;   // current tenancies (tenant names)
    tv::data::ClientDataSet* cdsTree = nullptr;    // buildings of the label row
    tv::widgets::DataSource* dsFw = nullptr;       // on DM->cdsFw
    TBuildingLabels* Panel_ld = nullptr;
    tv::widgets::GridView* cxGridDBTableView1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;                // 房屋免租设置框
    tv::widgets::DBText* lblCode = nullptr;        // 房号
    std::array<tv::widgets::DBEdit*, 5> edtMz{};   // 免租月份一..五: mz1..mz5
    QPushButton* btnEdit = nullptr;                // 编辑
    QPushButton* btnSave = nullptr;                // 保存
    QPushButton* btnCancel = nullptr;              // 取消
    QPushButton* btnAll = nullptr;                 // 全部数据 (hidden)

    void FormShow() override;
    void btnAllClick();
    void BuildingFilter(const QString& label);
    void btnEditClick();
    void btnSaveClick();
    void btnCancelClick();

private:
    void setEditing(bool on) override;
    tv::tenancy::forms::EditButtons editButtons_;
};

// "Tfrm_fw_mz" for the control panel.
void RegisterRentFreeMonthsForm();

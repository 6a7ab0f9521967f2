#pragma once
// 房屋信息显示的顺序调整窗体: the display order bm_id of the account's houses,
// typed into the grid (and the building number with it); 保存新序号 stores the
// changed rows, 清除全部顺序序号 sets every house of the account to 9999 and
// lists them again. Typing starts the edit, row after row of the grid, until
// it is saved; another building, the clearing and closing ask before they
// drop what was typed.
#include "core/EditCycle.h"
#include "tenancy/shared/HouseChangeForms.h"
#include "tenancy/shared/ListFormSupport.h"

class QPushButton;
class TBuildingLabels;
namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class GridView;
}

class TfrmFwsx : public EditCycleForm {
    Q_OBJECT
public:
    explicit TfrmFwsx(QWidget* parent = nullptr);

    tv::data::ClientDataSet* cdsFw = nullptr;     // form-local, provider "dsFw"
    tv::data::ClientDataSet* cdsTree = nullptr;   // buildings of the label row
    tv::widgets::DataSource* dsFw = nullptr;
    TBuildingLabels* Panel_ld = nullptr;
    tv::widgets::GridView* cxGridDBTableView1 = nullptr;
    QPushButton* btnClear = nullptr;              // 清除全部顺序序号
    QPushButton* btnSave = nullptr;               // 保存新序号

    void FormShow() override;
    void BuildingFilter(const QString& label);
    void btnClearClick();
    void btnSaveClick();

    // True while typed numbers wait to be saved.
    bool Editing() const override;

private:
    void setEditing(bool on) override;
    void load(const QString& sql);
    QString lastSql_;
};

// "TfrmFwsx" for the control panel.
void RegisterDisplayOrderForm();

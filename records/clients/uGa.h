#pragma once
// uGa — 出租历史查询模块: every client of the account, current and former, with
// when each came and left.
#include "core/EditCycle.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class DBCheckBox;
class DBDateEdit;
class DBEdit;
class DBMemo;
class GridView;
}

class TfrmGa : public EditCycleForm {
    Q_OBJECT
public:
    explicit TfrmGa(QWidget* parent = nullptr);
    ~TfrmGa() override;

    tv::data::ClientDataSet* cdsBill = nullptr; // provider "dsClient"
    tv::widgets::DataSource* dsBill = nullptr;
    tv::widgets::GridView* cxGrid1DBTableView1 = nullptr;

    QLineEdit* Edit3 = nullptr;      // 客户名称
    QLineEdit* Edit1 = nullptr;      // 联系电话
    QLineEdit* Edit2 = nullptr;      // 身份证号
    QPushButton* BitBtn22 = nullptr; // 查询显示
    QPushButton* BitBtn2 = nullptr;  // 全部数据

    QGroupBox* RzGroupBox2 = nullptr; // 特殊信息
    tv::widgets::DBMemo* Memo1 = nullptr;          // 详细说明
    tv::widgets::DBEdit* edt_tp = nullptr;         // 图片路径
    tv::widgets::DBCheckBox* chk_istrue = nullptr; // 还在
    tv::widgets::DBDateEdit* edt_rzrq = nullptr;   // 入住日期
    tv::widgets::DBDateEdit* edt_tfrq = nullptr;   // 退房日期
    QLabel* Image1 = nullptr;

    QPushButton* btnEdit = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnExcel = nullptr;

    void FormShow() override;
    void BitBtn2Click();
    void BitBtn22Click();
    void btnEditClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDelClick();
    void btnExcelClick();
    // Shows the picture of the current row's file.
    void ShowPicture();

protected:
    // While a row is edited only its dates and 还在 change; the list, 编辑 and
    // 删除 wait.
    void setEditing(bool on) override;
};

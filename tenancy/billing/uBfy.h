#pragma once
// 中途补交费用, the list of slips: the slips collected between two days (or
// the one the journal asks for, DocLookupMode with edt_dh), corrected,
// deleted and printed again. New slips are made on the house list (TfrmBfy1).
#include "platform/widgets/GridView.h"
#include "tenancy/billing/uBfy1.h"

class QDateEdit;

class TfrmBfy : public EditCycleForm {
    Q_OBJECT
public:
    explicit TfrmBfy(QWidget* parent = nullptr);

    tv::widgets::DataSource* dsBfy = nullptr;
    tv::data::ClientDataSet* cdsPrint = nullptr;
    TfrReport* frReport1 = nullptr;
    TfrDBDataSet* frDBDataSet1 = nullptr;

    QGroupBox* GroupBox1 = nullptr;   // 查询条件
    QDateEdit* dtStart = nullptr;
    QDateEdit* dtEnd = nullptr;
    QLineEdit* edtCheck = nullptr;    // 房号
    QLineEdit* Edit1 = nullptr;       // 客户名称
    QLineEdit* edt_dh = nullptr;      // document number, journal mode (hidden)
    QPushButton* BitBtn22 = nullptr;  // 查询显示
    tv::widgets::GridView* cxGrid = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;            // Excel数据导出
    QAction* N2 = nullptr;            // 自定义显示字段
    FeeSlipInputBox input;
    QPushButton* btnAdd = nullptr;    // 新增 (hidden)
    QPushButton* btnEdit = nullptr;   // 编辑
    QPushButton* btnDel = nullptr;    // 删除
    QPushButton* btnSave = nullptr;   // 保存
    QPushButton* btnCancel = nullptr; // 取消
    QPushButton* BitBtn1 = nullptr;   // 普通收费单

    void FormShow() override;
    void BitBtn22Click();
    void btnEditClick();
    void btnDelClick();
    void btnSaveClick();
    void btnCancelClick();
    void BitBtn1Click();
    void SpeedButton4Click();
    bool RzDBEdit1Exit(tv::widgets::DBEdit* edit);

protected:
    void done(int r) override;
    // The list side and the input side take turns; no other control is switched.
    void setEditing(bool on) override;
};

// TfrmBfy1 for the house list, TfrmBfy for the home page, the correction panel and the journal.
void RegisterFeeSlipForms();

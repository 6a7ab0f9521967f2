#pragma once
// 修改租户资料: the current tenant's client row (the shared cdsClient, loaded and
// put into edit state by the house list). Leaving 身份证号 fills native place,
// birth date and sex from a valid number; 保存 stores the row and copies the
// phone and ID number into the current tenancy, as one unit. Closing without
// 保存 drops what was typed.
#include "core/EditCycle.h"

class QGroupBox;
class QPushButton;
namespace tv::widgets {
class DataSource;
class DBComboBox;
class DBDateEdit;
class DBEdit;
class DBMemo;
class DBText;
}

class TfrmHdh : public EditCycleForm {
    Q_OBJECT
public:
    explicit TfrmHdh(QWidget* parent = nullptr);

    tv::widgets::DataSource* dsClient = nullptr;   // on DM->cdsClient
    QGroupBox* GroupBox1 = nullptr;                // 客户资料输入框
    tv::widgets::DBText* lblName = nullptr;        // 客户名称 name
    tv::widgets::DBComboBox* cbSex = nullptr;      // 性别 expand1
    tv::widgets::DBEdit* edtIdNo = nullptr;        // 身份证号 expand2
    tv::widgets::DBEdit* edtPhone = nullptr;       // 联系电话 expand4
    tv::widgets::DBMemo* memRemarks = nullptr;     // 详细说明 expand20
    tv::widgets::DBEdit* edtNative = nullptr;      // 籍贯 expand5
    tv::widgets::DBDateEdit* dtpBirth = nullptr;   // 出生日期 expand9
    tv::widgets::DBEdit* edtBank = nullptr;        // 银行账号 expand19
    tv::widgets::DBEdit* edtName1 = nullptr;       // 客户名称1 list
    tv::widgets::DBEdit* edtIdNo1 = nullptr;       // 身份证号1 qy
    tv::widgets::DBEdit* edtName2 = nullptr;       // 客户名称2 lc
    tv::widgets::DBEdit* edtIdNo2 = nullptr;       // 身份证号2 snss
    QPushButton* btnSave = nullptr;                // 保存

    void IdNoExit();
    void btnSaveClick();
    // The tenant's row is in edit from the opening (the house list starts it).
    bool Editing() const override;

protected:
    // The ID number's rule runs while the tenant's row is being edited.
    bool exitRulesLive() const override { return Editing(); }
};

// "TfrmHdh" for the house list's 修改租户资料.
void RegisterTenantCorrectionForm();

#pragma once
// 客户选择窗体: picks a client for the opener, or registers a new one on the
// spot and picks it. The choice is handed back in PickedId, PickedName,
// PickedPhone and PickedIdNo; closing without a choice leaves PickedId empty.
//
//   GetAllClass()->FormBasePart->ShowFormModal([] { return new TfrmSel_client; });
//   if (!PickedId.isEmpty()) ...
#include "core/EditCycle.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class GridView;
class DBEdit;
class DBComboBox;
class DBDateEdit;
}

class TfrmSel_client : public EditCycleForm {
    Q_OBJECT
public:
    explicit TfrmSel_client(QWidget* parent = nullptr);

    tv::data::ClientDataSet* cdsClient = nullptr;   // the client rows
    tv::data::ClientDataSet* cdsStat1 = nullptr;    // the account's houses (id, code)
    tv::widgets::DataSource* dsClient = nullptr;
    tv::widgets::GridView* cxGridDBTableView1 = nullptr;

    QGroupBox* GroupBox1 = nullptr;    // 快速定位
    QLineEdit* Edit1 = nullptr;        // 客户名称
    QListWidget* ResultList = nullptr;
    QPushButton* btnQuery = nullptr;   // 查询显示
    QPushButton* btnAll = nullptr;     // 全部数据

    QGroupBox* GroupBox2 = nullptr;    // 快速增加客户资料并自动选择
    tv::widgets::DBEdit* edt_name = nullptr;
    tv::widgets::DBEdit* edt_sfzh = nullptr;      // expand2
    tv::widgets::DBComboBox* cmb_sex = nullptr;   // expand1
    tv::widgets::DBEdit* edt_jg = nullptr;        // expand5
    tv::widgets::DBDateEdit* dt_birth = nullptr;  // expand9
    tv::widgets::DBEdit* edt_phone = nullptr;     // expand4
    tv::widgets::DBEdit* edt_name1 = nullptr;     // list
    tv::widgets::DBEdit* edt_sfzh1 = nullptr;     // qy
    tv::widgets::DBEdit* edt_name2 = nullptr;     // lc
    tv::widgets::DBEdit* edt_sfzh2 = nullptr;     // snss
    QPushButton* btnAdd = nullptr;                // 新增
    QPushButton* btnSaveSelect = nullptr;         // 保存并选择
    QPushButton* btnCancel = nullptr;             // 取消
    QPushButton* btnSelect = nullptr;             // 选择客户

    QStringList SourceList;   // client names
    QString NewClientId;      // held from 新增 until 保存并选择

    void FormShow() override;
    void btnAllClick();
    void btnQueryClick();
    void Edit1Change();
    void btnSelectClick();
    void btnAddClick();
    // The exit rule of the three ID-number boxes.
    void IdNumberExit();
    void btnSaveSelectClick();
    void btnCancelClick();

protected:
    // While a client is added only the quick-add box and its buttons are open.
    void setEditing(bool on) override;
};

// The client and house pickers, found by class name ("TfrmSel_client",
// "TfrmSel_fw") by the forms that open them.
void RegisterPickerForms();

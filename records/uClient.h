/*
 * Declares the client editor dialog: a grid over the client set, a quick-find box by name or ID
 * number, a box of data-bound input widgets and the buttons that add, edit, save, cancel and
 * delete. It also has a button that reads an ID card and one for the history.
 */
#pragma once
// uClient — 客户资料录入 (function 13): the client editor.
#include <QDialog>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class DBComboBox;
class DBEdit;
class DBMemo;
class GridView;
}
namespace tv::records {
class NameSearchList;
}

// Every widget pointer starts null and is valid only once built. The handlers are plain public
// member functions, so they can be connected only by function pointer, not by slot name.
class TfrmClient : public QDialog {
    Q_OBJECT
public:
    explicit TfrmClient(QWidget* parent = nullptr);
    ~TfrmClient() override;

    // Held as a pointer; the dialog does not create this set itself.
    tv::data::ClientDataSet* cdsClient = nullptr; // the data module's set
    tv::widgets::DataSource* dsClient = nullptr;
    tv::widgets::GridView* cxGrid1DBTableView1 = nullptr;
    QMenu* PopupMenu1 = nullptr;

    QGroupBox* RzGroupBox1 = nullptr; // 快速定位
    QLineEdit* Edit3 = nullptr;       // 客户名称
    QListWidget* ResultList = nullptr;
    QLineEdit* Edit2 = nullptr;       // 身份证号
    QPushButton* BitBtn22 = nullptr;  // 查询显示
    QPushButton* BitBtn2 = nullptr;   // 全部数据

    QGroupBox* RzGroupBox2 = nullptr; // the input box
    tv::widgets::DBEdit* edt_code = nullptr;   // 客户编号
    tv::widgets::DBEdit* edt_name = nullptr;   // 客户名称
    tv::widgets::DBComboBox* cmb_xb = nullptr; // 性别
    tv::widgets::DBEdit* edt_sfzh = nullptr;   // 身份证号
    tv::widgets::DBEdit* edt_csrq = nullptr;   // 出生日期
    tv::widgets::DBEdit* edt_jg = nullptr;     // 籍贯
    tv::widgets::DBEdit* edt_dz = nullptr;     // 籍贯地址
    tv::widgets::DBEdit* edt_dh = nullptr;     // 联系电话
    tv::widgets::DBEdit* edt_yhzh = nullptr;   // 银行账号
    tv::widgets::DBComboBox* cmb_zhlx = nullptr; // 租户类型
    tv::widgets::DBEdit* edt_djsj = nullptr;   // 登记时间
    tv::widgets::DBEdit* edt_name1 = nullptr;  // 客户名称1
    tv::widgets::DBEdit* edt_sfzh1 = nullptr;  // 身份证号1
    tv::widgets::DBEdit* edt_name2 = nullptr;  // 客户名称2
    tv::widgets::DBEdit* edt_sfzh2 = nullptr;  // 身份证号2
    tv::widgets::DBEdit* edt_tp = nullptr;     // 图片路径
    tv::widgets::DBMemo* Memo1 = nullptr;      // 详细说明

    QPushButton* btnAdd = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btn_sfz = nullptr; // 读身份证扫描卡
    QPushButton* BitBtn7 = nullptr; // 出租历史

    void FormShow();
    void BitBtn2Click();
    void BitBtn22Click();
    void btnAddClick();
    void btnEditClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDelClick();
    void btn_sfzClick();
    void BitBtn7Click();
    void IdNumberExit();
    void ExcelClick();

protected:
    // Overridden so the dialog can react to being shown.
    void showEvent(QShowEvent* e) override;

private:
    // A const query the handlers can consult; it changes no state.
    bool editing() const;
    // Starts null, so any use must come after it is created.
    tv::records::NameSearchList* search_ = nullptr;
};

/*
 * Declares the dialog's widgets as public pointers that start null, so nothing here creates them.
 * They fall into two groups: a quick-find box (name and ID-number edits, a result list and two
 * query buttons) and an input box of data-bound edits with a memo. The click and exit handlers are
 * public. flipControls and the search_ list stay private.
 */
#pragma once
// uClient_hmd — 黑名单登记: the account's own tenant blacklist; every entry saved
// here is also reported to the blacklist all accounts share.
#include <QDialog>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class DBEdit;
class DBMemo;
class GridView;
}
namespace tv::records {
class NameSearchList;
}

class TfrmClient_hmd : public QDialog {
    Q_OBJECT
public:
    explicit TfrmClient_hmd(QWidget* parent = nullptr);
    ~TfrmClient_hmd() override;

    // The dialog holds a pointer to this set; the declaration gives no sign that it owns it.
    tv::data::ClientDataSet* cdsHmd_my = nullptr; // the data module's set
    tv::widgets::DataSource* dsHmd_my = nullptr;
    tv::widgets::GridView* cxGrid1DBTableView1 = nullptr;

    QGroupBox* RzGroupBox1 = nullptr; // 快速定位
    QLineEdit* Edit3 = nullptr;       // 客户名称
    QListWidget* ResultList = nullptr;
    QLineEdit* Edit2 = nullptr;       // 身份证号
    QPushButton* BitBtn22 = nullptr;  // 查询显示
    QPushButton* BitBtn2 = nullptr;   // 全部数据

    QGroupBox* RzGroupBox2 = nullptr; // 黑名单资料输入框
    tv::widgets::DBEdit* edt_name = nullptr;
    tv::widgets::DBEdit* edt_xb = nullptr;
    tv::widgets::DBEdit* edt_sfzh = nullptr;
    tv::widgets::DBEdit* edt_jg = nullptr;
    tv::widgets::DBEdit* edt_csrq = nullptr;
    tv::widgets::DBMemo* Memo1 = nullptr; // 详细说明

    QPushButton* btnAdd = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnExcel = nullptr;

    void FormShow();
    void BitBtn2Click();
    void BitBtn22Click();
    void btnAddClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDelClick();
    void btnExcelClick();
    // Runs when the ID-number edit loses focus. The declaration does not show what it does.
    void edt_sfzhExit();

protected:
    // Overridden so that showing the dialog can drive FormShow.
    void showEvent(QShowEvent* e) override;

private:
    void flipControls();
    tv::records::NameSearchList* search_ = nullptr;
};

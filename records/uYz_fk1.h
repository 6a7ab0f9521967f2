#pragma once
// uYz_fk1 — 付款给业主数据纠正: the owner payments of a period (or the one the
// journal names by its document number), corrected, deleted and exported.
// TfrmPaymentList is what it shares with 固定支出费用支出数据纠正 (uGdzc_fk1).
#include <QDialog>

class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QGridLayout;

namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class DBEdit;
class DBNumberEdit;
class DBDateEdit;
class DBLookupComboBox;
class DBMemo;
class GridView;
}

class TfrmPaymentList : public QDialog {
    Q_OBJECT
public:
    QGroupBox* GroupBox1 = nullptr;            // 查询条件
    QDateEdit* DateTimePicker1 = nullptr;      // 开始日期
    QDateEdit* DateTimePicker2 = nullptr;      // 结束日期
    QLineEdit* Edit1 = nullptr;                // 业主名称 / 支出标题
    QLineEdit* edt_dh = nullptr;               // document number from the journal (hidden)
    QPushButton* BitBtn22 = nullptr;           // 查询显示
    tv::widgets::GridView* cxGrid1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;            // the input box
    tv::widgets::DBEdit* RzDBEdit_code = nullptr;
    tv::widgets::DBNumberEdit* RzDBEdit_je = nullptr;
    tv::widgets::DBDateEdit* RzDBDate_ks = nullptr;
    tv::widgets::DBDateEdit* RzDBDate_js = nullptr;
    tv::widgets::DBDateEdit* RzDBDate_xc = nullptr;
    tv::widgets::DBDateEdit* RzDBDate_fk = nullptr;
    tv::widgets::DBLookupComboBox* RzDBLookup_yh = nullptr;   // 对应银行
    tv::widgets::DBMemo* RzDBMemo1 = nullptr;                 // 详细说明
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnExcel = nullptr;

    tv::data::ClientDataSet* payments() const { return payments_; }
    bool Editing() const { return editing_; }

    void BitBtn22Click();
    void btnEditClick();
    void btnDelClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnExcelClick();

protected:
    TfrmPaymentList(int flag, QWidget* parent);
    void showEvent(QShowEvent* e) override;
    // The list's query outside the document-number lookup.
    virtual QString searchSql(const QDate& start, const QDate& end) const = 0;
    // The control that takes the focus when a correction starts.
    virtual QWidget* firstEdit() const = 0;
    void setEditing(bool on);
    void addColumn(const char* caption, const char* field, int width = 80, const char* format = "");

    int flag_;
    tv::data::ClientDataSet* payments_ = nullptr;
    tv::data::ClientDataSet* banks_ = nullptr;
    tv::widgets::DataSource* src_ = nullptr;
    QGridLayout* query_ = nullptr;
    QGridLayout* input_ = nullptr;

private:
    bool shown_ = false;
    bool editing_ = false;
};

class TfrmYz_fk1 : public TfrmPaymentList {
    Q_OBJECT
public:
    explicit TfrmYz_fk1(QWidget* parent = nullptr);
    QLineEdit* Edit2 = nullptr;                          // 房号
    tv::widgets::DBEdit* RzDBEdit_name = nullptr;        // 业主名称

protected:
    QString searchSql(const QDate& start, const QDate& end) const override;
    QWidget* firstEdit() const override;
};

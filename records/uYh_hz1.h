/*
 * Declares a dialog for listing a date range of transfers and correcting or deleting one. It has a
 * range query box, a grid, and an input box of data-bound controls with edit, delete, save, cancel
 * and export buttons. Its three private data sets and one data source are reachable from outside
 * only through transfers(). Editing() reports a flag that only the private setEditing can change.
 * The free functions build the list, single-document and bank-by-name queries with the account
 * clause passed in.
 */
#pragma once
// uYh_hz1 — 银行资金互转: the transfers between the account's banks (baseinfo
// kind 222) of a date range, corrected and deleted (base-data editor, bank
// menu 银行互转查询).
#include <QDate>
#include <QDialog>

class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class DBComboBox;
class DBDateEdit;
class DBMemo;
class DBNumberEdit;
class DBText;
class GridView;
}

class TfrmYh_hz1 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmYh_hz1(QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;              // 互转日期查询条件
    QDateEdit* DateTimePicker1 = nullptr;        // 开始日期
    QDateEdit* DateTimePicker2 = nullptr;        // 结束日期
    QLineEdit* edt_dh = nullptr;                 // document number (hidden)
    QPushButton* BitBtn22 = nullptr;             // 查询显示
    tv::widgets::GridView* cxGrid1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;              // 银行资金互转输入框
    tv::widgets::DBText* lblCode = nullptr;      // 转出银行名称
    tv::widgets::DBText* lblCk1 = nullptr;       // 转出银行目前存款
    tv::widgets::DBComboBox* RzDBComboBox1 = nullptr;   // 转入银行名称
    tv::widgets::DBText* lblCk2 = nullptr;       // 转入银行目前存款
    tv::widgets::DBNumberEdit* RzDBEdit1 = nullptr;     // 转出金额
    tv::widgets::DBDateEdit* RzDBDate1 = nullptr;       // 转出日期
    tv::widgets::DBMemo* RzDBMemo1 = nullptr;           // 详细说明
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnExcel = nullptr;

    // Gives callers read access to the transfer set without exposing the bank and public sets.
    tv::data::ClientDataSet* transfers() const { return transfers_; }
    // Reads the flag that setEditing keeps, so callers can check the mode without touching the
    // buttons.
    bool Editing() const { return editing_; }

    void BitBtn22Click();
    void btnEditClick();
    void btnDelClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnExcelClick();
    // Leaving 转入银行名称: the bank of that name gives main_tree and expand14.
    void RzDBComboBox1Exit();

protected:
    void showEvent(QShowEvent* e) override;
    // Installed as an event filter, so it sees events of the objects it watches before they do.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setEditing(bool on);
    tv::data::ClientDataSet* transfers_ = nullptr;
    tv::data::ClientDataSet* banks_ = nullptr;
    tv::data::ClientDataSet* cdsPublic = nullptr;
    tv::widgets::DataSource* src_ = nullptr;
    bool shown_ = false;
    // Changed only through setEditing, which keeps the flag and the controls in step.
    bool editing_ = false;
};

namespace tv::records {
// The baseinfo kind the transfer queries filter on.
inline constexpr int kBankTransferFlag = 222;
// The caller supplies ztAndClause, so each builder stays free of session state and can be given
// any account filter.
QString BankTransfersSql(const QDate& start, const QDate& end, const QString& ztAndClause);
QString BankTransferByNumberSql(const QString& number, const QString& ztAndClause);
QString BankByNameSql(const QString& name, const QString& ztAndClause);
}

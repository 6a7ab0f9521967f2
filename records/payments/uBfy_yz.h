#pragma once
// uBfy_yz — 业主房源费用支出: the owner-house expense slips of a period (or the
// one the journal names), added, corrected, audited, deleted and reprinted.
// TfrmSlipForm is what it shares with the new-slip window (uBfy_yz1): the
// input box, the total, the save and the printed slip.
#include "core/EditCycle.h"

class QAction;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QShowEvent;
class QToolButton;
class TfrReport;
class TfrDBDataSet;

namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class DBEdit;
class DBDateEdit;
class DBLookupComboBox;
class DBMemo;
class DBText;
class GridView;
}

class TfrmSlipForm : public EditCycleForm {
    Q_OBJECT
public:
    QGroupBox* GroupBox2 = nullptr;                 // the input box
    tv::widgets::DBText* lblCode = nullptr;         // 房    号
    tv::widgets::DBText* lblKhname = nullptr;       // 业主名称
    tv::widgets::DBEdit* RzDBEdit[12] = {};         // yj yj1 lsfy ydfy dsf swf field1..6
    QLabel* lblAmount[12] = {};
    tv::widgets::DBText* lblHj = nullptr;           // 实付金额
    tv::widgets::DBText* lblDxze = nullptr;         // capitals
    tv::widgets::DBDateEdit* RzDBDate_fk = nullptr; // 付款日期
    tv::widgets::DBMemo* RzDBMemo1 = nullptr;       // 详细说明
    QPushButton* btnSave = nullptr;                 // 保存
    QPushButton* BitBtn1 = nullptr;                 // 普通付款单
    tv::data::ClientDataSet* cdsPrint = nullptr;
    TfrReport* frReport1 = nullptr;
    TfrDBDataSet* frDBDataSet1 = nullptr;

    tv::data::ClientDataSet* slips() const { return slips_; }
    // Leaving an amount: an empty one becomes 0, a non-number is named (false),
    // and the total follows the parts.
    bool RzDBEdit1Exit(tv::widgets::DBEdit* edit);

protected:
    explicit TfrmSlipForm(QWidget* parent);
    // Whether leaving an amount updates the total now.
    virtual bool totalsLive() const = 0;
    // The save shared by both windows: the amount being left is taken over
    // first; false when nothing was stored (a refused slip stays as typed).
    bool saveSlip();
    // Prints the slip with that id; false when there was none.
    bool printSlip(qint64 id);

    tv::data::ClientDataSet* slips_ = nullptr;
    tv::widgets::DataSource* src_ = nullptr;
    QGridLayout* input_ = nullptr;
};

class TfrmBfy_yz : public TfrmSlipForm {
    Q_OBJECT
public:
    explicit TfrmBfy_yz(QWidget* parent = nullptr);
    ~TfrmBfy_yz() override;

    QGroupBox* GroupBox1 = nullptr;          // 查询条件
    QDateEdit* DateTimePicker1 = nullptr;    // 开始日期
    QDateEdit* DateTimePicker2 = nullptr;    // 结束日期
    QLineEdit* edtCheck = nullptr;           // 房号
    QLineEdit* Edit1 = nullptr;              // 业主名称
    QLineEdit* edt_dh = nullptr;             // document number from the journal (hidden)
    QPushButton* BitBtn22 = nullptr;         // 查询显示
    tv::widgets::GridView* cxGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;                   // 数据审核
    QAction* N2 = nullptr;                   // 取消审核
    QAction* N3 = nullptr;                   // Excel数据导出
    QToolButton* SpeedButton4 = nullptr;     // 选 (owner picker)
    QPushButton* btnAdd = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnCancel = nullptr;

    void FormShow() override;
    void BitBtn22Click();
    void btnAddClick();
    void btnEditClick();
    void btnDelClick();
    void btnSaveClick();
    void btnCancelClick();
    void BitBtn1Click();
    void SpeedButton4Click();

protected:
    bool totalsLive() const override { return editing_; }
    // The list side and the input side take turns.
    void setEditing(bool on) override;
};

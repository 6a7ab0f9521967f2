#pragma once
// What the correction lists of a period share (银行资金互转, the owner and
// fixed-expense payment corrections, 业主房源费用支出): the query dates, the
// checks before a row is corrected or deleted, dropping a correction, and
// which side of the window is open while one is typed.
#include "core/EditCycle.h"

#include <QDate>
#include <functional>
#include <initializer_list>
#include <optional>

class QDateEdit;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class GridView;
}

namespace tv::records {

// A query date under its designer name: "yyyy-MM-dd" with a calendar.
QDateEdit* PeriodDateEdit(QWidget* parent, const char* name, const QDate& date);
// A query box (GroupBox1) whose row starts with 开始日期 and 结束日期
// (DateTimePicker1 and 2), both today.
struct PeriodQueryBox {
    QGroupBox* box = nullptr;
    QHBoxLayout* row = nullptr;
    QDateEdit* start = nullptr;
    QDateEdit* end = nullptr;
};
PeriodQueryBox MakePeriodQueryBox(QWidget* form, const char* title);
// A start after the end is named to the operator: false.
bool PeriodInOrder(const QDate& start, const QDate& end);
// Runs step; what it throws is shown to the operator. false when it threw.
bool ShowingFailure(const std::function<void()>& step);
// 编辑: a row to correct, and one not audited yet.
bool RowToCorrect(tv::data::ClientDataSet* list);
// 删除: a row, not audited, and the operator's yes.
bool RowToDelete(tv::data::ClientDataSet* list);
// The same with a check of its own before the question (it tells the operator why not).
bool RowToDelete(tv::data::ClientDataSet* list, const std::function<bool()>& mayDelete);
// While a row is typed the list side is closed and the input side open.
void SwitchSides(bool editing, std::initializer_list<QWidget*> listSide, std::initializer_list<QWidget*> inputSide);

} // namespace tv::records

// A correction list of a period whose rows are corrected in an input box
// below it and saved or deleted one at a time (银行资金互转, the payment
// corrections): the window lays out its query box, grid and input box, then
// addButtonRow puts 导出, 编辑, 删除, 保存 and 取消 under them.
class TfrmCorrectionList : public EditCycleForm {
    Q_OBJECT
public:
    QGroupBox* GroupBox1 = nullptr;       // the query box
    QDateEdit* DateTimePicker1 = nullptr; // 开始日期
    QDateEdit* DateTimePicker2 = nullptr; // 结束日期
    QLineEdit* edt_dh = nullptr;          // document number from the journal (hidden)
    QPushButton* BitBtn22 = nullptr;      // 查询显示
    tv::widgets::GridView* cxGrid1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;       // the input box
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnExcel = nullptr;

    void BitBtn22Click();
    void btnEditClick();
    virtual void btnDelClick() = 0;
    void btnSaveClick();
    void btnCancelClick();
    void btnExcelClick();

protected:
    TfrmCorrectionList(tv::data::ClientDataSet* list, QWidget* parent);
    ~TfrmCorrectionList() override;
    // The first showing loads what firstShow loads, then the list.
    void FormShow() override;
    // What the first showing loads before the list.
    virtual void firstShow() {}
    // Opens the list: the period's rows, or the journal's document by edt_dh.
    virtual void openList(const QDate& start, const QDate& end) = 0;
    // The control that takes the focus when a correction starts.
    virtual QWidget* firstEdit() const = 0;
    // What 保存 checks before the row goes (false after showing why), and
    // where the focus waits meanwhile.
    virtual bool rowComplete() const { return true; }
    virtual QWidget* savePark() const = 0;
    // The buttons under the rest; enterPresses false keeps Enter off them.
    void addButtonRow(QVBoxLayout* root, bool enterPresses);
    void setEditing(bool on) override;
    // The account of the current row (its ztname; "" on an empty list).
    QString rowAccount() const;
    // A head-office desk lists every account's rows, but what a row may name
    // (a bank) is of its own account: called whenever the current row is of
    // another account than the one before.
    virtual void rowAccountChanged(const QString& account) { Q_UNUSED(account); }

    tv::data::ClientDataSet* list_ = nullptr;
    tv::widgets::DataSource* src_ = nullptr;

private:
    void followRowAccount();
    std::optional<QString> shownAccount_;
};

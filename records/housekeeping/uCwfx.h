#pragma once
// 系统错误智能识别窗口: 开始全面扫描 repairs the rented flags and settlement
// days and the rows referring to another account's rows (each repair shown
// and confirmed, one unit each, DataTidy.h; such rows it cannot repair are
// listed in its closing box), then
// lists let houses whose paid-until date disagrees with their last paid bill,
// let houses whose building is not one of the account's, and unpaid rent
// bills of months the house is already paid beyond. Dates and buildings are
// corrected in place, one page at a time, through the edit cycle (a rescan
// asks before it drops a typed correction); such a bill is deleted with its
// log row. Closing the window during the scan ends it after the step in hand.
#include "core/EditCycle.h"

#include <QDialog>
#include <QString>

#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"
#include "records/housekeeping/DataTidy.h"

class QGroupBox;
class QProgressBar;
class QPushButton;
namespace tv::data {
class ClientDataSet;
}

// The scan's queries and steps, without widgets.
QString PaidUntilMarksSql(const QString& clause);          // ADOQuery1
QString HousesWithoutBuildingSql(const QString& clause);   // ADOQuery2
QString BillsBehindPaidUntilSql(const QString& account);   // ADOQuery4, of the account the scan works in
// Marks the let houses of the account (empty: the working one) whose
// paid-until date is not their tenant's last paid bill's (is_sc, the bill's
// date in www_date) in one unit; returns how many. The server finds each
// house's last paid bill; progress is reported once they are in (over the
// account's paid bills), then over the houses.
int MarkPaidUntilMismatches(const QString& account, const tv::records::TidyProgress& progress = {});
// Deletes an unpaid bill of ADOQuery4 with the log row "删除结算", in one unit.
void DeleteBillBehindPaidUntil(qint64 billId, const QString& roomCode, const QString& clause, const QString& account);

class TfrmCwfx : public EditCycleForm {
    Q_OBJECT
public:
    explicit TfrmCwfx(QWidget* parent = nullptr);

    tv::data::ClientDataSet* cdsStat1 = nullptr;   // current tenancies
    tv::data::ClientDataSet* cdsStat2 = nullptr;   // houses
    tv::data::ClientDataSet* ADOQuery1 = nullptr;  // wrong paid-until dates
    tv::data::ClientDataSet* ADOQuery2 = nullptr;  // no valid building
    tv::data::ClientDataSet* ADOQuery4 = nullptr;  // unpaid bills behind the paid-until date

    QPushButton* btnScan = nullptr;                // 开始全面扫描
    QProgressBar* ProgressBar1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    tv::widgets::GridView* cxGrid1 = nullptr;
    tv::widgets::DBDateEdit* dtpZjyxq = nullptr;
    QPushButton* btnEdit1 = nullptr;
    QPushButton* btnSave1 = nullptr;
    QPushButton* btnCancel1 = nullptr;
    QPushButton* btnView = nullptr;                // 查看情况
    QGroupBox* GroupBox2 = nullptr;
    tv::widgets::GridView* cxGrid2 = nullptr;
    tv::widgets::DBComboBox* cbxBuilding = nullptr;
    QPushButton* btnEdit2 = nullptr;
    QPushButton* btnSave2 = nullptr;
    QPushButton* btnCancel2 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    tv::widgets::GridView* cxGrid4 = nullptr;
    QPushButton* btnDel4 = nullptr;

    void btnScanClick();
    void btnEdit1Click();
    void btnSave1Click();
    void btnCancel1Click();
    void btnViewClick();
    void btnEdit2Click();
    void btnSave2Click();
    void btnCancel2Click();
    void btnDel4Click();
    void CheckBills();

    QString Clause() const { return clause_; }

    // The window box and the program's end request come here.
    void reject() override;
    // A building picked counts as typed before 保存 puts it in the row.
    bool SomethingTyped() const override;

protected:
    // Switches the controls of the page being corrected (page_) and closes
    // the other page's 编辑 meanwhile.
    void setEditing(bool on) override;

private:
    bool chooseAccount();

    QString clause_;
    QString account_;
    int page_ = 0;            // the page being corrected: 1 dates, 2 buildings
    QString shownBuilding_;   // cbxBuilding's text when the correction started
    bool scanning_ = false;
    bool closeAsked_ = false;
};

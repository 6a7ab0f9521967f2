#pragma once
// 批量抄表 (function 21, 批量结算处理): the month's work list of let houses
// with their previous readings, filled by hand, from a reading sheet (.xlsx)
// or by reading the smart meters; 审核并计算费用 makes one bill per row. The
// work is BatchSettlement; this form maps its controls to it and keeps the
// operator from starting a second loop while one runs. During the two long
// runs the grid is read-only and 停止 ends the run between houses; closing
// the window during a run ends it the same way, the window goes once the
// run has ended and the run's report follows. Readings typed into the list
// are an edit until the run takes them: another query, an import and closing
// ask before they drop them.
#include "core/EditCycle.h"

#include <functional>

#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStatusBar;
class RemoteMeterReading;

class TfrmOperation2 : public EditCycleForm {
    Q_OBJECT
public:
    explicit TfrmOperation2(QWidget* parent = nullptr);
    ~TfrmOperation2() override;

    tv::data::ClientDataSet* cdsStat = nullptr;
    tv::widgets::DataSource* dsStat = nullptr;
    QSpinBox* RzSpinEdit1 = nullptr;  // year
    QSpinBox* RzSpinEdit2 = nullptr;  // month
    QCheckBox* CheckBox1 = nullptr;   // 强行
    QPushButton* btnRefresh = nullptr; // 查询结算数据
    QPushButton* BitBtn2 = nullptr;    // 审核并计算费用
    QPushButton* btnDel = nullptr;     // 单个删除
    QPushButton* btndr = nullptr;      // 导出抄表单
    QPushButton* btndc = nullptr;      // 导入抄表单
    QPushButton* btndb = nullptr;      // 远程抄电表
    QPushButton* btnStop = nullptr;    // 停止 (only while a run goes)
    tv::widgets::GridView* cxGridDBTableView1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;             // 单个删除
    QAction* N2 = nullptr;             // 导出数据
    QPlainTextEdit* Memo1 = nullptr;   // 处理结果
    QProgressBar* ProgressBar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* Panels[7] = {};

    // The file 导入抄表单 reads; the file dialog unless a test sets it.
    std::function<QString()> chooseSheetFile;

    void FormShow() override;
    void btnRefreshClick();
    void BitBtn2Click();
    void btnDelClick();
    void btndrClick();
    void btndcClick();
    void btndbClick();
    void btnStopClick();

    QString Month() const;
    bool Busy() const { return busy_; }
    RemoteMeterReading* Reading() const { return reading_; }

    // The window box and Esc come here.
    void reject() override;

private:
    void setEditing(bool on) override;
    // `stoppable`: a long run that 停止 may end.
    void setBusy(bool on, bool stoppable = false);
    void progress(int position, int maximum);
    void addLine(const QString& line);
    // After a run: true (and the window closed) when closing was asked during it.
    bool closeIfAsked();
    // The report of a run whose window was closed during it.
    void reportAfterClose(const QString& report);

    RemoteMeterReading* reading_ = nullptr;
    bool loaded_ = false;
    bool busy_ = false;
    bool stopRequested_ = false;
    bool closeAsked_ = false;
    bool typedBeforeRun_ = false;   // readings typed when a run started
};

void RegisterBatchSettlementForm();

#pragma once
// The home page: the operator's desk after the login. Its first page shows the
// date, the three rates and the six counters of things that are due with the
// daily work as a flow chart; the other pages list vacant houses, this month's
// check-ins and check-outs, arrears, contracts due, owner payments, fixed
// expenses and owner contracts due, each reloaded when it is selected.
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataSource.h"
#include "platform/widgets/GridView.h"

#include <QWidget>

class QDateEdit;
class QLabel;
class QMenu;
class QAction;
class QProgressBar;
class QPushButton;
class QTabWidget;
class TfrmMain;

namespace tv::widgets {
class ChnCalendar;
class RunningClock;
}

class TfrmMain_tp : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain_tp(QWidget* parent = nullptr);
    ~TfrmMain_tp() override;

    using DataSet = tv::data::ClientDataSet;
    using Grid = tv::widgets::GridView;

    QTabWidget* RzPageControl1 = nullptr;
    QWidget* TabSheet2 = nullptr; // 业务流程
    QWidget* TabSheet3 = nullptr; // 空房报警
    QWidget* TabSheet5 = nullptr; // 入住退房
    QWidget* TabSheet4 = nullptr; // 欠费报警
    QWidget* TabSheet1 = nullptr; // 合同到期
    QWidget* TabSheet6 = nullptr; // 业主支出
    QWidget* TabSheet7 = nullptr; // 固定支出
    QWidget* TabSheet8 = nullptr; // 业主合同到期

    // 业务流程
    tv::widgets::ChnCalendar* DateTimePicker1 = nullptr;
    tv::widgets::RunningClock* RxClock1 = nullptr;
    QPushButton* RzBitBtn5 = nullptr;
    QPushButton* btn_qtsr = nullptr;
    QPushButton* btn_qtzc = nullptr;
    QPushButton* btn_dx = nullptr;
    QPushButton* btn_khsj = nullptr;
    QPushButton* btn_zndb = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* lab_szl = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lab_xz = nullptr;
    QLabel* lab_xz1 = nullptr;
    QProgressBar* pb_xz = nullptr;
    QLabel* lab_khsj = nullptr;
    QLabel* lab_khsj1 = nullptr;
    QProgressBar* pb_khsj = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label14 = nullptr;
    QPushButton* RzBitBtn17 = nullptr;
    QPushButton* RzBitBtn1 = nullptr;
    QPushButton* RzBitBtn8 = nullptr;
    QPushButton* RzBitBtn15 = nullptr;
    QPushButton* bitPlcb = nullptr;
    QPushButton* RzBitBtn3 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* btn_zt = nullptr;
    QLabel* Label21 = nullptr;

    // Alarm pages: datasets, their sources and grids
    DataSet* cdsKf = nullptr;
    DataSet* cdsRz = nullptr;
    DataSet* cdsTf = nullptr;
    DataSet* cdsQzbj = nullptr;
    DataSet* cdsStat1 = nullptr;
    DataSet* cdsBill = nullptr;
    DataSet* cdsDq = nullptr;
    DataSet* cdsyz_bj = nullptr;
    DataSet* cdsGdzc_bj = nullptr;
    DataSet* cdsYzht_dq = nullptr;
    Grid* cxGridDBTableView1 = nullptr; // 空房报警
    Grid* cxGridDBTableView2 = nullptr; // 入住情况
    Grid* cxGridDBTableView9 = nullptr; // 退房情况
    Grid* cxGridDBTableView4 = nullptr; // 欠费报警
    Grid* cxGrid = nullptr;             // 合同到期
    Grid* cxGridDBTableView18 = nullptr; // 业主支出
    Grid* cxGridDBTableView3 = nullptr;  // 固定支出
    Grid* cxGridDBTableView5 = nullptr;  // 业主合同到期
    QDateEdit* dtStart = nullptr;
    QDateEdit* dtEnd = nullptr;
    QDateEdit* dtStart1 = nullptr;
    QDateEdit* dtEnd1 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* btn_cx = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn8 = nullptr;
    QPushButton* BitBtn9 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* menuAdd = nullptr;
    QAction* menuDel = nullptr;

    // The aqua cell style of 欠费天数 and 合同开始日期.
    tv::widgets::CellStyle ContentStyle;

    void FormCreate();
    // Column captions and visibility, today's date and the three rates.
    void FormShow();
    void RzPageControl1Change();
    void BitBtn4Click();
    void btn_cxClick();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn8Click();
    void BitBtn9Click();
    void BitBtn1Click();
    void menuAddClick();
    void menuDelClick();
    void btn_zndbClick();
    void btn_ztClick();
    void btn_dxClick();
    void Label21Click();
    // Rebuilds a lost data-server connection (the main window's timer).
    void ReconnectDataServer();

    // The colours that flag alarms (nullptr: the grid's own).
    static const tv::widgets::CellStyle* IdleDaysStyle(const QString& cellText);
    static const tv::widgets::CellStyle* GradeStyle(const QString& grade);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The calendar shows today whenever the window is shown.
    void showEvent(QShowEvent* event) override;

private:
    void buildFlowPage();
    void buildAlarmPages();
    void loadKf();
    void loadRzTf();
    void loadQzbj();
    void loadDq();
    void loadYzbj();
    void loadGdzc();
    void loadYzht();
    void readIntegrity(const QString& houseCondition);
    void exportGrid(Grid* grid);
    void runMainAction(const char* name);
    DataSet* makeDataSet(const char* name, const char* source);
    Grid* makeGrid(QWidget* page, const char* name, DataSet* ds);

    bool shown_ = false;
};

extern TfrmMain_tp* frmMain_tp;

// Fills the six counters once per run and switches on the reconnect timer;
// creates the home page when the login has not.
void RefreshDashboardCounts();

// Creates the home page (once) and shows it in the main window's MDI area.
TfrmMain_tp* CreateHomePage(TfrmMain* main);

// Puts the home page into the core's seams: the login creates it and fills its
// counters through them, the main window's timer reconnects through them.
void RegisterHomePage();

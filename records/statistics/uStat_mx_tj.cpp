/*
 * Provides the window shared by both month statistics and the rent statistics window built on it.
 * TStatisticsWindow builds the year and month spinners, four buttons, the building bar, one grid
 * over cdsBill, a status text and the report objects. Subclasses supply the columns, the hiding of
 * utility columns, the server fill and the list and building SQL through pure virtuals, and each
 * must call finish() from its own constructor. Querying asks the server to fill the work table for
 * the chosen month and then reads it into cdsBill; building filtering is allowed only after that.
 * Printing loads a report file and fills in the title and fee captions.
 */
#include "records/statistics/uStat_mx_tj.h"

#include "classlib/csAllClass.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/FormDataSet.h"
#include "core/GridColumnChooser.h"
#include "core/U_Preview.h"
#include "platform/report/FrReport.h"
#include "platform/system/Clock.h"
#include "platform/widgets/GridView.h"
#include "records/statistics/RentStatistics.h"
#include "tenancy/shared/BuildingLabels.h"
#include "tenancy/shared/HouseList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

using tv::widgets::GridColumn;
using tv::widgets::GridView;
using tv::widgets::SummaryKind;

// The month and both account clauses are copied into locals before being passed by reference, so
// anything the remote call writes back lands in those copies, not in the globals. The last
// argument is the database name.
void FillStatistics(const QString& method, const QString& month)
{
    QString m = month, andClause = ZtAndClause, whereClause = ZtWhereClause;
    using tv::remote::textRef;
    DM->socket_data->call(method, {textRef(m), textRef(andClause), textRef(whereClause),
                                   QStringLiteral("fw_data_xzl_my")});
}

TStatisticsWindow::TStatisticsWindow(const char* objectName, const char* caption, const char* status,
                                     QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(QString::fromUtf8(caption));
    resize(1100, 600);
    // The work table comes through the "dsbill" provider and the building labels through
    // "dsPublic".
    cdsBill = FormDataSet(this, "cdsBill", "dsbill");
    cdsTree = FormDataSet(this, "cdsTree", "dsPublic");
    dsBill = new tv::widgets::DataSource(cdsBill, this);

    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    const QDate today = tv::system::Clock::now().date();
    RzSpinEdit1 = new QSpinBox(this);
    RzSpinEdit1->setObjectName(QStringLiteral("RzSpinEdit1"));
    // The period is limited to the years 2000 through 2050 and starts at the clock's current year
    // and month.
    RzSpinEdit1->setRange(2000, 2050);
    RzSpinEdit1->setValue(today.year());
    RzSpinEdit2 = new QSpinBox(this);
    RzSpinEdit2->setObjectName(QStringLiteral("RzSpinEdit2"));
    RzSpinEdit2->setRange(1, 12);
    RzSpinEdit2->setValue(today.month());
    bar->addWidget(RzSpinEdit1);
    bar->addWidget(new QLabel(QStringLiteral("年"), this));
    bar->addWidget(RzSpinEdit2);
    bar->addWidget(new QLabel(QStringLiteral("月"), this));
    // Creates a named button with UTF-8 text and appends it to the bar in call order.
    auto button = [&](QPushButton*& b, const char* name, const char* text) {
        b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        bar->addWidget(b);
    };
    button(BitBtn1, "BitBtn1", "查询统计");
    button(BitBtn2, "BitBtn2", "打印统计表");
    button(BitBtn3, "BitBtn3", "导出数据");
    button(BitBtn4, "BitBtn4", "自定义显示字段");
    bar->addStretch(1);
    top->addLayout(bar);

    Panel_ld = new TBuildingLabels(this);
    top->addWidget(Panel_ld);
    cxGrid1DBTableView1 = new GridView(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setDataSource(dsBill);
    cxGrid1DBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    top->addWidget(cxGrid1DBTableView1, 1);
    StatusBar1 = new QLabel(QString::fromUtf8(status), this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setWordWrap(true);
    top->addWidget(StatusBar1);

    frReport1 = new TfrReport(this);
    frReport1->setObjectName(QStringLiteral("frReport1"));
    frDBDataSet1 = new TfrDBDataSet(this);
    frDBDataSet1->setObjectName(QStringLiteral("frDBDataSet1"));

    connect(BitBtn1, &QPushButton::clicked, this, &TStatisticsWindow::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TStatisticsWindow::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TStatisticsWindow::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this,
            [this] { tv::core::RunColumnChooser(this, cxGrid1DBTableView1); });
    connect(Panel_ld, &TBuildingLabels::labelClicked, this, &TStatisticsWindow::BuildingFilter);
}

TStatisticsWindow::~TStatisticsWindow()
{
    // Closing the window puts FunctionCode back to PrevFunctionCode.
    FunctionCode = PrevFunctionCode;
}

// Must be called from the subclass constructor: a call to the pure virtual addColumns from the
// base constructor would not reach the subclass. The column chooser entry and layout keeping are
// registered after the columns exist.
void TStatisticsWindow::finish()
{
    addColumns();
    tv::core::AddColumnChooserEntry(this, cxGrid1DBTableView1);
    tv::core::KeepGridLayout(this, cxGrid1DBTableView1);
}

void TStatisticsWindow::showEvent(QShowEvent* e)
{
    // Each programmatic show rebuilds the building bar. When NoUtilityCharging is "1", it also
    // hides the utility columns through the subclass.
    if (!e->spontaneous()) {
        OpenSql(tv::tenancy::BuildingLabelsSql(), cdsTree);
        Panel_ld->Build(*cdsTree);
        if (NoUtilityCharging == QStringLiteral("1"))
            hideUtilities();
    }
    QDialog::showEvent(e); // the stored layout after the columns are set
}

QString TStatisticsWindow::Month() const
{
    return tv::records::StatMonth(RzSpinEdit1->text(), RzSpinEdit2->text());
}

void TStatisticsWindow::BitBtn1Click()
{
    // The server fill must finish before listSql reads the table. queried_ is set only after both
    // steps, which unlocks BuildingFilter.
    cxGrid1DBTableView1->setFocus();
    fill(Month());
    OpenSql(listSql(), cdsBill);
    queried_ = true;
}

void TStatisticsWindow::BuildingFilter(const QString& label)
{
    // The work table holds whatever another window left in it until this one
    // has asked for its month: nothing is shown before that.
    if (!queried_)
        return;
    OpenSql(buildingSql(label, Panel_ld->clickedAccount()), cdsBill);
    // TitlePrefix becomes part of the printed title through StatTitle along with the spinner year
    // and month.
    TitlePrefix = label;
}

void TStatisticsWindow::BitBtn2Click()
{
    // Printing needs an open, non-empty cdsBill; otherwise only the notice is shown.
    if (!cdsBill->Active() || cdsBill->IsEmpty()) {
        tv::core::Info(QStringLiteral("没有需要打印的数据！"));
        return;
    }
    frDBDataSet1->setDataSet(cdsBill);
    frReport1->setDataSet(frDBDataSet1);
    frReport1->LoadFromFile(ProgramDir + QStringLiteral("report\\tjb.frf"));
    frReport1->SetMemoText(QStringLiteral("memoTitle"),
                           tv::records::StatTitle(TitlePrefix, RzSpinEdit1->text(), RzSpinEdit2->text()));
    // The eight fee names go to Memo_f1 through Memo_f8 in the same order the grids use for their
    // fee fields.
    const QString fees[] = {FeeName0, FeeName01, FeeName1, FeeName2, FeeName3, FeeName4, FeeName5, FeeName6};
    for (int i = 0; i < 8; ++i)
        frReport1->SetMemoText(QStringLiteral("Memo_f%1").arg(i + 1), fees[i]);
    // The preview form is attached and shown only when FrmPreView exists. If PrepareReport fails,
    // nothing is shown.
    if (FrmPreView)
        frReport1->setPreview(FrmPreView->frPreview1);
    if (frReport1->PrepareReport()) {
        frReport1->ShowPreparedReport();
        if (FrmPreView)
            FrmPreView->ShowModal();
    }
}

void TStatisticsWindow::BitBtn3Click()
{
    GetAllClass()->FormPart->GridToExcel(*cxGrid1DBTableView1, true);
}

// --- 收租统计报表

namespace {
int column(GridView* g, const QString& caption, const char* field, int width = 70,
           const tv::widgets::CellStyle* style = nullptr)
{
    GridColumn c;
    c.caption = caption;
    c.fieldName = QString::fromLatin1(field);
    c.width = width;
    c.style = style;
    return g->addColumn(c);
}

// Five fields per utility, in the order of the captions built in addColumns: previous reading,
// current reading, unit price, usage, cost.
const char* const kWater[] = {"ls_up", "ls_down", "sfprice", "ls_yl", "lsf"};
const char* const kPower[] = {"db_up", "db_down", "dfprice", "db_yl", "df"};
const char* const kFees[] = {"dsf", "qtf", "field1", "field2", "field3", "field4", "field5", "field6"};

// i must be 0 through 7; it maps to the same order as kFees.
QString feeName(int i)
{
    const QString names[] = {FeeName0, FeeName01, FeeName1, FeeName2, FeeName3, FeeName4, FeeName5, FeeName6};
    return names[i];
}
} // namespace

TfrmStat_mx_tj::TfrmStat_mx_tj(QWidget* parent)
    : TStatisticsWindow("frmStat_mx_tj", "收租统计报表",
                        "说明：这里所有数据只处理入住、收租、退房、中途补交的费用项目(不包括其他收入和其他支出等等)。",
                        parent)
{
    finish();
}

void TfrmStat_mx_tj::addColumns()
{
    GridView* g = cxGrid1DBTableView1;
    auto sum = [g](int c) { g->addSummary({c, SummaryKind::Sum, QStringLiteral("0")}); };
    // period and code are kept only for the two count summaries added at the end.
    const int period = column(g, QStringLiteral("收租时间"), "czy", 170);
    const int code = column(g, QStringLiteral("房号"), "fw_code", 80);
    column(g, QStringLiteral("客户名称"), "khname", 90);
    sum(column(g, QStringLiteral("合计"), "ysje", 70, DM->StylePink));
    sum(column(g, QStringLiteral("闲置"), "yjf"));
    sum(column(g, QStringLiteral("租金"), "zj"));
    const QString water[] = {QStringLiteral("上月水"), QStringLiteral("本月水"), QStringLiteral("水单价"),
                             QStringLiteral("水用量"), WaterItemName + QStringLiteral("费用")};
    const QString power[] = {QStringLiteral("上月电"), QStringLiteral("本月电"), QStringLiteral("电单价"),
                             QStringLiteral("电用量"), PowerItemName + QStringLiteral("费用")};
    for (int i = 0; i < 5; ++i) {
        const int c = column(g, water[i], kWater[i], 60, DM->StyleYellow);
        // Only usage and cost (positions 3 and 4) get footer sums; the readings and the price are
        // not totalled.
        if (i >= 3)
            sum(c);
    }
    for (int i = 0; i < 5; ++i) {
        const int c = column(g, power[i], kPower[i], 60, DM->StyleMoneyGreen);
        if (i >= 3)
            sum(c);
    }
    for (int i = 0; i < 8; ++i)
        sum(column(g, feeName(i), kFees[i], 60));
    sum(column(g, QStringLiteral("违约金"), "wyj", 60));
    sum(column(g, DepositName1, "yj1", 60));
    sum(column(g, DepositName2, "yj2", 60));
    column(g, QStringLiteral("对应银行"), "yhname", 90);
    g->addSummary({period, SummaryKind::Count, QStringLiteral("记录数：")});
    g->addSummary({code, SummaryKind::Count, QString()});
}

void TfrmStat_mx_tj::hideUtilities()
{
    // Hides all ten reading columns, found by field name.
    for (const char* const* set : {kWater, kPower})
        for (int i = 0; i < 5; ++i)
            cxGrid1DBTableView1->setColumnVisible(cxGrid1DBTableView1->columnByField(QString::fromLatin1(set[i])),
                                                  false);
}

void TfrmStat_mx_tj::fill(const QString& month)
{
    FillStatistics(QStringLiteral("FGetMx1"), month);
}

QString TfrmStat_mx_tj::listSql() const
{
    return tv::records::RentStatListSql();
}

QString TfrmStat_mx_tj::buildingSql(const QString& label, const QString& account) const
{
    return tv::records::RentStatBuildingSql(label, account);
}

/*
 * Builds the six-tab rent receivable dialog and loads its rows on demand. The constructor creates
 * one client data set per tab, one for integrity scores (cdsBill) and one for building labels
 * (cdsTree). It then gives each tab a grid bound to that tab's set and adds columns and footer
 * summaries tab by tab. On each programmatic show, FormShow reveals the score columns, selects the
 * first tab, writes all six counts into the tab captions and reads the first tab's rows. After
 * that, every tab switch re-queries that tab's list and, when it has score houses, the scores. A
 * building label click reloads only the first tab's set.
 */
#include "records/statistics/uStat_mx3_21.h"

#include "classlib/csAllClass.h"
#include "core/DataModule.h"
#include "core/FormDataSet.h"
#include "core/GridColumnChooser.h"
#include "platform/widgets/GridView.h"
#include "records/statistics/IntegrityIndex.h"
#include "tenancy/shared/BuildingLabels.h"
#include "tenancy/shared/HouseList.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

using tv::records::ReceivableTab;
using tv::widgets::GridColumn;
using tv::widgets::GridView;
using tv::widgets::SummaryKind;
using DataSet = tv::data::ClientDataSet;

namespace {
// grid() and page() index the arrays by int(tab), while the constructor binds page i to kTabs[i].
// The two agree only while each enumerator's value equals its position here. kTabTitles must
// follow the same order.
const ReceivableTab kTabs[] = {ReceivableTab::Due,        ReceivableTab::Received, ReceivableTab::Arrears,
                               ReceivableTab::NotCharged, ReceivableTab::Vacant,   ReceivableTab::ContractsEnding};
const char* const kTabTitles[] = {"本月应收", "本月已收", "当前欠费", "本月不收", "目前闲置", "合同到期"};
const QString kDate = QStringLiteral("yyyy-MM-dd");

// Appends a plain column and returns its index, which callers keep only to attach footer summaries
// to. An empty format leaves displayFormat empty.
int col(GridView* g, const char* caption, const char* field, int width = 90, const QString& format = QString(),
        bool visible = true)
{
    GridColumn c;
    c.caption = QString::fromUtf8(caption);
    c.fieldName = QString::fromLatin1(field);
    c.width = width;
    c.displayFormat = format;
    c.visible = visible;
    return g->addColumn(c);
}

// The cell shows the listField value of the row in list whose keyField equals this row's field.
// With key2, the same field name is also matched on both sides as a second key.
int lookup(GridView* g, const char* caption, const char* field, DataSet* list, const char* key, const char* shown,
           const char* key2 = nullptr)
{
    GridColumn c;
    c.caption = QString::fromUtf8(caption);
    c.fieldName = QString::fromLatin1(field);
    c.lookup = std::make_shared<tv::widgets::LookupSource>();
    c.lookup->dataSet = list;
    c.lookup->keyField = QString::fromLatin1(key);
    c.lookup->listField = QString::fromLatin1(shown);
    if (key2) {
        // Room codes repeat across accounts: the score of the row's own account.
        c.lookup->keyField2 = QString::fromLatin1(key2);
        c.lookup->rowKeyField2 = QString::fromLatin1(key2);
    }
    return g->addColumn(c);
}

// format is passed through unchanged: below, Count summaries get a label such as "房间数：" or
// nothing, and Sum summaries get a number pattern such as "0" or "0.00".
void sum(GridView* g, int column, SummaryKind kind, const char* format)
{
    g->addSummary({column, kind, QString::fromUtf8(format)});
}
} // namespace

TfrmStat_mx3_21::TfrmStat_mx3_21(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmStat_mx3_21"));
    setWindowTitle(QStringLiteral("房租应收已收表"));
    resize(1000, 600);
    // All eight sets are created through FormDataSet on the same provider name, "dsbill".
    auto makeSet = [this](const char* name) { return FormDataSet(this, name, "dsbill"); };
    cdsZjdq = makeSet("cdsZjdq");
    cdsZjdq1 = makeSet("cdsZjdq1");
    cdsQzbj = makeSet("cdsQzbj");
    cdsbs = makeSet("cdsbs");
    cdsKf = makeSet("cdsKf");
    cdsDq = makeSet("cdsDq");
    cdsBill = makeSet("cdsBill");
    cdsTree = makeSet("cdsTree");

    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("开始分析"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("导出"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    bar->addWidget(BitBtn1);
    bar->addWidget(BitBtn2);
    bar->addStretch(1);
    top->addLayout(bar);

    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    top->addWidget(RzPageControl1, 1);
    // Only the first page gets the building bar above its grid, which is why BuildingFilter
    // reloads cdsZjdq alone.
    for (int i = 0; i < 6; ++i) {
        auto* page = TabSheet[i] = new QWidget(RzPageControl1);
        page->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        auto* layout = new QVBoxLayout(page);
        if (i == 0) {
            Panel_ld = new TBuildingLabels(page);
            layout->addWidget(Panel_ld);
        }
        auto* g = cxGrid[i] = new GridView(page);
        g->setObjectName(QStringLiteral("cxGrid%1DBTableView1").arg(i + 1));
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        // The data sets must already exist here, since each grid's DataSource wraps
        // dataSet(kTabs[i]) at construction.
        auto* src = new tv::widgets::DataSource(dataSet(kTabs[i]), g);
        g->setDataSource(src);
        layout->addWidget(g, 1);
        RzPageControl1->addTab(page, QString::fromUtf8(kTabTitles[i]));
    }

    GridView* g = grid(ReceivableTab::Due);
    int code = col(g, "房号", "code");
    int name = col(g, "客户名称", "zkhname", 100);
    int rent = col(g, "每月租金", "zj");
    col(g, "租金有效期", "zjyxq", 90, kDate);
    col(g, "特殊标志", "tp");
    col(g, "天数差", "ts1", 60);
    // These three columns are added hidden: they belong to the grid but are not shown until made
    // visible.
    col(g, "结算时间", "jfdate", 60, QString(), false);
    col(g, "合同开始日期", "startdate", 90, kDate, false);
    col(g, "结算月份", "ts", 60, QString(), false);
    sum(g, code, SummaryKind::Count, "房间数：");
    sum(g, name, SummaryKind::Count, "");
    sum(g, rent, SummaryKind::Sum, "0");

    g = grid(ReceivableTab::Received);
    col(g, "楼栋号", "glc", 60);
    code = col(g, "房号", "fw_code");
    name = col(g, "客户名称", "lxr", 100);
    col(g, "收租开始日期", "cb_update", 90, kDate);
    col(g, "收租结束日期", "zjyxq", 90, kDate);
    const int paid = col(g, "已收金额", "ysje");
    col(g, "收费人", "oprman_sf");
    col(g, "收费日期", "cldate", 90, kDate);
    sum(g, code, SummaryKind::Count, "房间数：");
    sum(g, name, SummaryKind::Count, "");
    sum(g, paid, SummaryKind::Sum, "0");

    // Both score columns key on the field of the grid's column 0, matched against cdsBill's
    // fw_code plus ztname on both sides. For Arrears that field is "code" and for ContractsEnding
    // it is "fw_code", so scores() must run after the room column is added first.
    auto scores = [this](GridView* view) {
        lookup(view, "诚信指数", view->column(0).fieldName.toLatin1().constData(), cdsBill, "fw_code", "cxzs",
               "ztname");
        lookup(view, "诚信等级", view->column(0).fieldName.toLatin1().constData(), cdsBill, "fw_code", "cxdj",
               "ztname");
    };
    g = grid(ReceivableTab::Arrears);
    code = col(g, "房号", "code");
    col(g, "客户名称", "zkhname", 100);
    col(g, "联系电话", "lxdh", 110);
    col(g, "租金有效期", "zjyxq", 90, kDate);
    col(g, "特殊标志", "tp");
    col(g, "欠费天数", "ts", 60);
    scores(g);
    sum(g, code, SummaryKind::Count, "欠费数：");

    g = grid(ReceivableTab::NotCharged);
    code = col(g, "房号", "fw_code");
    col(g, "客户名称", "zkhname", 100);
    col(g, "合同开始日期", "startdate", 90, kDate);
    col(g, "收租截止日期", "zjyxq_zx", 90, kDate);
    col(g, "详细说明", "memo", 200);
    sum(g, code, SummaryKind::Count, "房间数：");

    g = grid(ReceivableTab::Vacant);
    code = col(g, "房号", "code");
    // House type is shown through the data module's cdsHx, id to code, with no second key.
    lookup(g, "房屋类型", "expand8", DM->cdsHx, "id", "code");
    col(g, "面积", "expand1", 60);
    col(g, "每月租金", "expand5");
    col(g, "特殊标志", "tp");
    col(g, "退房日期", "expand9", 90, kDate);
    col(g, "闲置天数", "xzts", 60);
    col(g, "详细说明", "expand20", 200);
    sum(g, code, SummaryKind::Count, "空房数：");

    g = grid(ReceivableTab::ContractsEnding);
    code = col(g, "房号", "fw_code");
    name = col(g, "客户名称", "zkhname", 100);
    col(g, "联系电话", "lxdh", 110);
    col(g, "合同开始日期", "startdate", 90, kDate);
    col(g, "合同结束日期", "enddate", 90, kDate);
    const int deposits = col(g, "押金合计", "yj");
    col(g, "租金有效期", "zjyxq_fw", 90, kDate);
    col(g, "特殊标志", "tp");
    col(g, "到期天差", "cy", 60);
    scores(g);
    col(g, "押金", "sbyj", 80, QString(), false);
    col(g, "居住人数", "jznum", 60, QString(), false);
    sum(g, code, SummaryKind::Count, "房屋数：");
    sum(g, name, SummaryKind::Count, "");
    sum(g, deposits, SummaryKind::Sum, "0.00");

    for (GridView* view : cxGrid) {
        tv::core::AddColumnChooserEntry(this, view);
        tv::core::KeepGridLayout(this, view);
    }

    // The building bar is built once here from cdsTree, before the first show.
    OpenSql(tv::tenancy::BuildingLabelsSql(), cdsTree);
    Panel_ld->Build(*cdsTree);
    connect(Panel_ld, &TBuildingLabels::labelClicked, this, &TfrmStat_mx3_21::BuildingFilter);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmStat_mx3_21::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmStat_mx3_21::BitBtn2Click);
    // Every tab change re-reads that tab from the server; nothing is cached between switches.
    connect(RzPageControl1, &QTabWidget::currentChanged, this, &TfrmStat_mx3_21::ReadTab);
}

TfrmStat_mx3_21::~TfrmStat_mx3_21() = default;

DataSet* TfrmStat_mx3_21::dataSet(ReceivableTab tab) const
{
    switch (tab) {
    case ReceivableTab::Due: return cdsZjdq;
    case ReceivableTab::Received: return cdsZjdq1;
    case ReceivableTab::Arrears: return cdsQzbj;
    case ReceivableTab::NotCharged: return cdsbs;
    case ReceivableTab::Vacant: return cdsKf;
    case ReceivableTab::ContractsEnding: return cdsDq;
    }
    // Reached only for a value outside the six enumerators.
    return nullptr;
}

void TfrmStat_mx3_21::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous shows from the window system, such as restoring from minimized, do not reload;
    // every programmatic show reruns FormShow.
    if (!e->spontaneous())
        FormShow();
}

void TfrmStat_mx3_21::FormShow()
{
    // Forces the four score columns visible on every show, whatever their earlier state.
    for (ReceivableTab t : {ReceivableTab::Arrears, ReceivableTab::ContractsEnding})
        for (const char* caption : {"诚信指数", "诚信等级"})
            grid(t)->setColumnVisible(grid(t)->columnByCaption(QString::fromUtf8(caption)), true);
    // The blocker keeps setCurrentIndex(0) from firing ReadTab, so the first tab is read exactly
    // once, by the explicit ReadTab(0) after the counts.
    const QSignalBlocker quiet(RzPageControl1);
    RzPageControl1->setCurrentIndex(0);
    BitBtn1Click();
    ReadTab(0);
}

void TfrmStat_mx3_21::BitBtn1Click()
{
    // One context serves all six count queries. Each count is read from the first field of
    // DM->cdsPublic; an empty result counts as 0.
    const auto c = tv::records::CurrentReceivableContext();
    for (int i = 0; i < 6; ++i) {
        OpenSql(tv::records::ReceivableCountSql(kTabs[i], c), DM->cdsPublic);
        const int n = DM->cdsPublic->IsEmpty() ? 0 : int(DM->cdsPublic->Fields(0).AsInteger());
        RzPageControl1->setTabText(i, tv::records::ReceivableTabCaption(kTabs[i], c.today, n));
    }
}

void TfrmStat_mx3_21::ReadTab(int index)
{
    // Guards the -1 that currentChanged can send when no tab is current.
    if (index < 0 || index >= 6)
        return;
    const ReceivableTab tab = kTabs[index];
    const auto c = tv::records::CurrentReceivableContext();
    OpenSql(tv::records::ReceivableListSql(tab, c), dataSet(tab));
    // When ReceivableScoreHouses returns an empty string, readScores issues no query and cdsBill
    // keeps the scores of the last tab that had some.
    readScores(tab, c);
}

void TfrmStat_mx3_21::readScores(ReceivableTab tab, const tv::records::ReceivableContext& c)
{
    const QString houses = tv::records::ReceivableScoreHouses(tab, c);
    if (houses.isEmpty())
        return;
    // Computed for display only: the account's integrity table keeps its last full analysis.
    OpenSql(tv::records::IntegrityScoresSql(houses), cdsBill);
}

void TfrmStat_mx3_21::BuildingFilter(const QString& label)
{
    // Replaces cdsZjdq's rows with the label's buildings, for the clicked label's account. The
    // first tab's caption count is not recomputed.
    OpenSql(tv::records::ReceivableDueByBuildingSql(tv::records::CurrentReceivableContext(), label, Panel_ld->clickedAccount()),
            cdsZjdq);
}

void TfrmStat_mx3_21::BitBtn2Click()
{
    // Exports whichever grid is current; with no current tab (-1) nothing happens.
    const int i = RzPageControl1->currentIndex();
    if (i >= 0 && i < 6)
        GetAllClass()->FormPart->GridToExcel(*cxGrid[i], true);
}

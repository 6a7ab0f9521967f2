#include "records/basedata/uBaseinfo.h"

#include "classlib/csAllClass.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/DataModule_DocNo.h"
#include "core/DataModule_Layout.h"
#include "core/DataModule_Password.h"
#include "core/DataModule_Records.h"
#include "core/FormDataSet.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/ascidnum.h"
#include "core/ctr_baseinfo.h"
#include "platform/report/FrReport.h"
#include "platform/system/Clock.h"
#include "platform/ui/Dialogs.h"
#include "records/basedata/BaseinfoKinds.h"
#include "records/basedata/ClientEvents.h"
#include "records/basedata/OwnerContracts.h"
#include "records/shared/FormParts.h"
#include "tenancy/shared/ListFormSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace tv::records;
using tv::data::DataSetState;
using tv::widgets::DataSource;
using tv::widgets::GridColumn;
using tv::widgets::SummaryKind;

namespace {

const char* kNoFunction = "没有该功能，请于供应商联系！";
// Shown in the password edit for a stored password; never the password itself.
const QString kPasswordMask = QStringLiteral("********");

QDate today()
{
    return tv::system::Clock::now().date();
}

QString text(const tv::data::ClientDataSet* ds, const char* column)
{
    auto* d = const_cast<tv::data::ClientDataSet*>(ds);
    tv::data::Field* f = d->FindField(QString::fromLatin1(column));
    return f ? f->AsString() : QString();
}

void setText(tv::data::ClientDataSet* ds, const char* column, const QString& value)
{
    if (tv::data::Field* f = ds->FindField(QString::fromLatin1(column)))
        f->setAsString(value);
}

// The name of the row of list whose id is key ("" when there is none).
QString nameOf(tv::data::ClientDataSet* list, qint64 key)
{
    if (!list || !list->Active() || key == 0)
        return QString();
    for (int r = 0; r < list->RecordCount(); ++r) {
        const int idCol = list->FieldIndex(QStringLiteral("id"));
        const int codeCol = list->FieldIndex(QStringLiteral("code"));
        if (idCol < 0 || codeCol < 0)
            return QString();
        if (list->cellText(r, idCol) == QString::number(key))
            return list->cellText(r, codeCol);
    }
    return QString();
}

QString dateText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Opens a form of another part of the system by its class name; prepare sets
// its inputs before it is shown. false when the form is not part of this build.
bool openNamed(const char* className, const std::function<void(QWidget*)>& prepare = {})
{
    const tv::core::FormFactory factory = tv::core::NamedForm(QString::fromLatin1(className));
    if (!factory) {
        tv::core::Info(QString::fromUtf8(kNoFunction));
        return false;
    }
    GetAllClass()->FormBasePart->ShowFormModal(
        [&]() -> QWidget* {
            QWidget* w = factory();
            if (w && prepare)
                prepare(w);
            return w;
        },
        QString());
    return true;
}

} // namespace

TfrmBaseinfo::TfrmBaseinfo(QWidget* parent)
    : EditCycleForm(parent)
{
    setObjectName(QStringLiteral("frmBaseinfo"));
    resize(960, 640);

    if (DM) {
        const std::pair<int, DataSet*> sets[] = {
            {17, DM->cdsSbpc}, {66, DM->cdsHx},   {81, DM->cdsAdd},        {83, DM->cdsWhtype},
            {84, DM->cdsWh},   {35, DM->cdsOpr},  {203, DM->cdsQtsr_type}, {678, DM->cdsYz},
            {567, DM->cdsGdzc}, {305, DM->cdsSflx}, {18, DM->cdsKhsj}};
        for (const auto& [code, ds] : sets) {
            auto* src = new DataSource(ds, this);
            src->setObjectName(QStringLiteral("ds") + ds->objectName().mid(3));
            sources_[code] = src;
            editsDataSet(ds);
        }
    }
    MakePrintSet(this, "cdsTzd", "dsPublic", cdsTzd, frReport1, frDBDataSet1);
    cdsLouc = FormDataSet(this, "cdsLouc", "dsPublic");
    cdsTemp = FormDataSet(this, "cdsTemp", "dsTemp");

    auto* column = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->tabBar()->hide();
    column->addWidget(PageControl1, 1);
    for (int i = 0; i < KindPageCount(); ++i) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        PageControl1->addTab(page, QString::fromUtf8(KindPages()[i].caption));
        Pages.push_back(page);
    }

    pmenu = new QMenu(this);
    pmenu->setObjectName(QStringLiteral("pmenu"));
    N_add = pmenu->addAction(QStringLiteral("新增"));
    N_edit = pmenu->addAction(QStringLiteral("编辑"));
    N_del = pmenu->addAction(QStringLiteral("删除"));
    pmenu->addSeparator();
    N_excel = pmenu->addAction(QStringLiteral("导出数据"));

    buildIncomePage();
    buildSimplePage(66, "房屋类型", "code");
    buildSimplePage(81, "楼栋号", "expand4", "房屋地址", "code");
    buildSimplePage(83, "支出类型", "code");
    buildExpensePage();
    buildOperatorPage();
    buildSimplePage(203, "类型名称", "code");
    buildOwnerPage();
    buildFixedPage();
    buildSimplePage(305, "银行名称", "code");
    buildEventPage();

    auto* buttons = new QGridLayout;
    buildButtons(buttons);
    column->addLayout(buttons);

    connect(N_add, &QAction::triggered, this, [this] { btnAddClick(); });
    connect(N_edit, &QAction::triggered, this, [this] { btnEditClick(); });
    connect(N_del, &QAction::triggered, this, [this] { btnDelClick(); });
    connect(N_excel, &QAction::triggered, this, [this] { btnExcelClick(); });
}

TfrmBaseinfo::~TfrmBaseinfo()
{
    saveLayouts();
    FunctionCode = PrevFunctionCode;
}

// --- building the form

TfrmBaseinfo::DataSet* TfrmBaseinfo::dataSetOf(int code) const
{
    auto it = sources_.find(code);
    return it == sources_.end() ? nullptr : it->second->DataSet();
}

DataSource* TfrmBaseinfo::sourceOf(int code)
{
    auto it = sources_.find(code);
    return it == sources_.end() ? nullptr : it->second;
}

TfrmBaseinfo::Grid* TfrmBaseinfo::makeGrid(int code, QWidget* page)
{
    auto* grid = new Grid(page);
    grid->setObjectName(QStringLiteral("cxGridDBTableView_%1").arg(code));
    grid->setDataSource(sourceOf(code));
    grid->setEditable(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setFooterVisible(true);
    SetTag(grid, code);
    SetVclClass(grid, "TcxGrid");
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    Grids[code] = grid;
    return grid;
}

QGroupBox* TfrmBaseinfo::makeBox(int code, QWidget* page)
{
    const KindPage* kind = PageOfFunction(code);
    auto* box = new QGroupBox(QString::fromUtf8(kind->boxTitle), page);
    box->setObjectName(QStringLiteral("GroupBox_%1").arg(code));
    SetTag(box, code);
    SetVclClass(box, "TGroupBox");
    box->setEnabled(false);
    Boxes[code] = box;
    return box;
}

namespace {

int addColumn(tv::widgets::GridView* g, const char* caption, const char* field, const char* format = "",
              bool visible = true)
{
    GridColumn c;
    c.caption = QString::fromUtf8(caption);
    c.fieldName = QString::fromLatin1(field);
    c.displayFormat = QString::fromLatin1(format);
    c.visible = visible;
    c.width = 100;
    return g->addColumn(c);
}

int addLookup(tv::widgets::GridView* g, const char* caption, const char* field, tv::data::ClientDataSet* list)
{
    GridColumn c;
    c.caption = QString::fromUtf8(caption);
    c.fieldName = QString::fromLatin1(field);
    c.width = 100;
    c.lookup = std::make_shared<tv::widgets::LookupSource>();
    c.lookup->dataSet = list;
    c.lookup->keyField = QStringLiteral("id");
    c.lookup->listField = QStringLiteral("code");
    return g->addColumn(c);
}

int addCheck(tv::widgets::GridView* g, const char* caption, const char* field)
{
    GridColumn c;
    c.caption = QString::fromUtf8(caption);
    c.fieldName = QString::fromLatin1(field);
    c.editor = tv::widgets::ColumnEditor::CheckBox;
    c.width = 60;
    return g->addColumn(c);
}

void countUnder(tv::widgets::GridView* g, int column)
{
    g->addSummary({column, SummaryKind::Count, QStringLiteral("记录数：")});
}

using tv::widgets::bound;

// A date of a page's filter row: "yyyy-MM-dd" with a calendar.
QDateEdit* filterDate(QWidget* page, const char* name)
{
    auto* d = new QDateEdit(page);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

// A filter row: each control behind its caption, then the query button.
void addFilters(QHBoxLayout* row, QWidget* page, std::initializer_list<std::pair<const char*, QWidget*>> controls,
                QPushButton* query)
{
    for (const auto& [caption, w] : controls) {
        row->addWidget(new QLabel(QString::fromUtf8(caption), page));
        row->addWidget(w);
    }
    row->addWidget(query);
    row->addStretch(1);
}

// The first of this month to today.
void thisMonthSoFar(QDateEdit* from, QDateEdit* to)
{
    from->setDate(QDate(today().year(), today().month(), 1));
    to->setDate(today());
}

// The account's building numbers as the choices of combo.
void fillBuildings(QComboBox* combo)
{
    if (!DM || !DM->cdsAdd->Active())
        return;
    for (int r = 0; r < DM->cdsAdd->RecordCount(); ++r)
        combo->addItem(DM->cdsAdd->cellText(r, DM->cdsAdd->FieldIndex(QStringLiteral("expand4"))));
}

// A list bound to field, choosing among the code column of list by its id.
tv::widgets::DBLookupComboBox* boundList(QWidget* box, const char* name, DataSource* src, const char* field,
                                         tv::data::ClientDataSet* list)
{
    auto* c = bound<tv::widgets::DBLookupComboBox>(box, name, src, field);
    if (list)
        c->setListSource(list, QStringLiteral("id"), QStringLiteral("code"));
    return c;
}

// The input box's memo, bound to 详细说明 (expand20).
tv::widgets::DBMemo* memoOf(QWidget* box, const char* name, DataSource* src)
{
    auto* memo = bound<tv::widgets::DBMemo>(box, name, src, "expand20");
    memo->setMaximumHeight(60);
    return memo;
}

// The memo under the rest of the input box, over the columns after its caption.
void placeMemo(QGridLayout* form, QWidget* box, int r, int span, QWidget* memo)
{
    form->addWidget(new QLabel(QStringLiteral("详细说明："), box), r, 0);
    form->addWidget(memo, r, 1, 1, span);
}

} // namespace

void TfrmBaseinfo::watchExit(QWidget* w, std::function<void()> handler)
{
    exitHandlers_[w] = std::move(handler);
    w->installEventFilter(this);
}

void TfrmBaseinfo::buildIncomePage()
{
    QWidget* page = Pages[0];
    DataSource* src = sourceOf(17);
    auto* layout = new QVBoxLayout(page);
    auto* filters = new QHBoxLayout;
    edt_fh = new QLineEdit(page);
    edt_fh->setObjectName(QStringLiteral("edt_fh"));
    dtp_sr1 = filterDate(page, "dtp_sr1");
    dtp_sr2 = filterDate(page, "dtp_sr2");
    btn_srcx = NamedButton(page, "btn_srcx", QStringLiteral("查询显示"));
    addFilters(filters, page, {{"房号：", edt_fh}, {"开始日期：", dtp_sr1}, {"结束日期：", dtp_sr2}}, btn_srcx);
    layout->addLayout(filters);
    connect(btn_srcx, &QPushButton::clicked, this, [this] { btn_srcxClick(); });

    Grid* g = makeGrid(17, page);
    countUnder(g, addColumn(g, "单号", "dj_h"));
    addColumn(g, "房号", "code");
    addColumn(g, "客户名称", "expand3");
    addColumn(g, "收入类型", "expand2");
    g->addSummary({addColumn(g, "金额", "expand12", "0.00"), SummaryKind::Sum, QStringLiteral("0.00")});
    addColumn(g, "收费人", "zdb");
    addColumn(g, "收费日期", "expand9", "yyyy-MM-dd");
    addLookup(g, "对应银行", "cw_id", DM ? DM->cdsSflx : nullptr);
    addColumn(g, "详细说明", "expand20");
    layout->addWidget(g, 1);
    PopupMenuOn(g, pmenu);

    QGroupBox* box = makeBox(17, page);
    auto* form = new QGridLayout(box);
    auto* dh = bound<tv::widgets::DBEdit>(box, "RzDBEdit_srdh", src, "dj_h");
    dh->setReadOnlyField(true);
    auto* fh = bound<tv::widgets::DBEdit>(box, "RzDBEdit_srfh", src, "code");
    fh->setReadOnlyField(true);
    btn_sel_sr = new QPushButton(QStringLiteral("选"), box);
    btn_sel_sr->setObjectName(QStringLiteral("btn_sel_sr"));
    auto* kh = bound<tv::widgets::DBEdit>(box, "RzDBEdit_srkh", src, "expand3");
    auto* type = boundList(box, "cbo_srlx", src, "main_tree", DM ? DM->cdsQtsr_type : nullptr);
    amountSr_ = bound<tv::widgets::DBEdit>(box, "RzDBEdit_srje", src, "expand12");
    auto* sfr = bound<tv::widgets::DBEdit>(box, "RzDBEdit_sfr", src, "zdb");
    auto* date = bound<tv::widgets::DBDateEdit>(box, "dtp_srrq", src, "expand9");
    auto* bank = boundList(box, "cbo_srbank", src, "cw_id", DM ? DM->cdsSflx : nullptr);
    auto* memo = memoOf(box, "RzDBMemo_sr", src);
    auto row = [&](int r, int c, const char* label, QWidget* w) { PlaceCaptioned(form, box, r, c, label, w); };
    row(0, 0, "单号：", dh);
    auto* fhRow = new QHBoxLayout;
    fhRow->addWidget(fh);
    fhRow->addWidget(btn_sel_sr);
    form->addWidget(new QLabel(QStringLiteral("房号："), box), 0, 2);
    form->addLayout(fhRow, 0, 3);
    row(1, 0, "客户名称：", kh);
    row(1, 1, "收入类型：", type);
    row(2, 0, "金额：", amountSr_);
    row(2, 1, "收费人：", sfr);
    row(3, 0, "收费日期：", date);
    row(3, 1, "对应银行：", bank);
    placeMemo(form, box, 4, 3, memo);
    layout->addWidget(box);
    firstEdits_[17] = amountSr_;
    watchExit(amountSr_, [this] { AmountExit(amountSr_); });
    connect(btn_sel_sr, &QPushButton::clicked, this, [this] { btn_sel_srClick(); });
}

void TfrmBaseinfo::buildExpensePage()
{
    QWidget* page = Pages[4];
    DataSource* src = sourceOf(84);
    auto* layout = new QVBoxLayout(page);
    auto* filters = new QHBoxLayout;
    edt_zcbt = new QLineEdit(page);
    edt_zcbt->setObjectName(QStringLiteral("edt_zcbt"));
    dtp_zc1 = filterDate(page, "dtp_zc1");
    dtp_zc2 = filterDate(page, "dtp_zc2");
    btn_zccx = NamedButton(page, "btn_zccx", QStringLiteral("查询显示"));
    addFilters(filters, page, {{"支出标题：", edt_zcbt}, {"开始日期：", dtp_zc1}, {"结束日期：", dtp_zc2}}, btn_zccx);
    layout->addLayout(filters);
    connect(btn_zccx, &QPushButton::clicked, this, [this] { btn_zccxClick(); });

    Grid* g = makeGrid(84, page);
    countUnder(g, addColumn(g, "单号", "dj_h"));
    addColumn(g, "支出标题", "name");
    addColumn(g, "支出类型", "expand2");
    g->addSummary({addColumn(g, "金额", "expand12", "0.00"), SummaryKind::Sum, QStringLiteral("0.00")});
    addColumn(g, "付款方", "zdb");
    addColumn(g, "支出人", "zdb");
    addColumn(g, "支出日期", "expand9", "yyyy-MM-dd");
    addLookup(g, "对应银行", "cw_id", DM ? DM->cdsSflx : nullptr);
    addColumn(g, "详细说明", "expand20");
    layout->addWidget(g, 1);
    PopupMenuOn(g, pmenu);

    QGroupBox* box = makeBox(84, page);
    auto* form = new QGridLayout(box);
    auto* dh = bound<tv::widgets::DBEdit>(box, "RzDBEdit_zcdh", src, "dj_h");
    dh->setReadOnlyField(true);
    auto* title = bound<tv::widgets::DBEdit>(box, "RzDBEdit_zcbt", src, "name");
    auto* type = boundList(box, "cbo_zclx", src, "main_tree", DM ? DM->cdsWhtype : nullptr);
    amountZc_ = bound<tv::widgets::DBEdit>(box, "RzDBEdit_zcje", src, "expand12");
    auto* payer = bound<tv::widgets::DBEdit>(box, "RzDBEdit_fkf", src, "zdb");
    auto* date = bound<tv::widgets::DBDateEdit>(box, "dtp_zcrq", src, "expand9");
    auto* bank = boundList(box, "cbo_zcbank", src, "cw_id", DM ? DM->cdsSflx : nullptr);
    auto* memo = memoOf(box, "RzDBMemo_zc", src);
    auto row = [&](int r, int c, const char* label, QWidget* w) { PlaceCaptioned(form, box, r, c, label, w); };
    row(0, 0, "单号：", dh);
    row(0, 1, "支出标题：", title);
    row(1, 0, "支出类型：", type);
    row(1, 1, "金额：", amountZc_);
    row(2, 0, "付款方：", payer);
    row(2, 1, "支出日期：", date);
    row(3, 0, "对应银行：", bank);
    placeMemo(form, box, 4, 3, memo);
    layout->addWidget(box);
    firstEdits_[84] = title;
    watchExit(amountZc_, [this] { AmountExit(amountZc_); });
}

void TfrmBaseinfo::buildSimplePage(int code, const char* label, const char* field, const char* label2,
                                   const char* field2)
{
    const KindPage* kind = PageOfFunction(code);
    QWidget* page = Pages[size_t(kind->pageIndex)];
    DataSource* src = sourceOf(code);
    auto* layout = new QVBoxLayout(page);
    Grid* g = makeGrid(code, page);
    countUnder(g, addColumn(g, label, field));
    if (label2)
        addColumn(g, label2, field2);
    layout->addWidget(g, 1);
    QGroupBox* box = makeBox(code, page);
    auto* form = new QFormLayout(box);
    auto* edit = bound<tv::widgets::DBEdit>(box, QStringLiteral("RzDBEdit_%1").arg(code).toLatin1().constData(), src,
                                            field);
    form->addRow(QString::fromUtf8(label) + QStringLiteral("："), edit);
    if (label2) {
        auto* edit2 = bound<tv::widgets::DBEdit>(box, QStringLiteral("RzDBEdit_%1_2").arg(code).toLatin1().constData(),
                                                 src, field2);
        form->addRow(QString::fromUtf8(label2) + QStringLiteral("："), edit2);
    }
    layout->addWidget(box);
    firstEdits_[code] = edit;

    if (code == 305) {
        pmenu_yh = new QMenu(this);
        pmenu_yh->setObjectName(QStringLiteral("pmenu_yh"));
        N_yhhz = pmenu_yh->addAction(QStringLiteral("银行互转查询"));
        N_yhls = pmenu_yh->addAction(QStringLiteral("银行流水查询"));
        connect(N_yhhz, &QAction::triggered, this, [this] { N_yhhzClick(); });
        connect(N_yhls, &QAction::triggered, this, [this] { N_yhlsClick(); });
        PopupMenuOn(g, pmenu_yh);
    } else {
        PopupMenuOn(g, pmenu);
    }
}

void TfrmBaseinfo::buildOperatorPage()
{
    QWidget* page = Pages[5];
    DataSource* src = sourceOf(35);
    auto* layout = new QVBoxLayout(page);
    Grid* g = makeGrid(35, page);
    countUnder(g, addColumn(g, "操作员", "code"));
    addColumn(g, "权限类型", "tp");
    for (int i = 0; i < OperatorRightCount(); ++i)
        addCheck(g, OperatorRights()[i].caption, OperatorRights()[i].column);
    layout->addWidget(g, 1);
    PopupMenuOn(g, pmenu);

    QGroupBox* box = makeBox(35, page);
    auto* grid = new QGridLayout(box);
    auto* code = bound<tv::widgets::DBEdit>(box, "RzDBEdit_czy", src, "code");
    edt_pwd = new QLineEdit(box);
    edt_pwd->setObjectName(QStringLiteral("edt_pwd"));
    edt_pwd->setEchoMode(QLineEdit::Password);
    connect(edt_pwd, &QLineEdit::textEdited, this, [this] { pwdTouched_ = true; });
    grid->addWidget(new QLabel(QStringLiteral("操作员："), box), 0, 0);
    grid->addWidget(code, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("密码："), box), 0, 2);
    grid->addWidget(edt_pwd, 0, 3);
    for (int i = 0; i < OperatorRightCount(); ++i) {
        const OperatorRight& r = OperatorRights()[i];
        auto* check = bound<tv::widgets::DBCheckBox>(box, (QByteArray("chk_") + r.column).constData(), src, r.column);
        check->setText(QString::fromUtf8(r.caption));
        grid->addWidget(check, 1 + i / 4, i % 4);
    }
    layout->addWidget(box);
    firstEdits_[35] = code;
    // The password edit shows the current row's state whenever the row changes.
    if (src)
        connect(src, &DataSource::recordChanged, this, [this] {
            if (!Editing())
                loadOperatorPassword();
        });
}

void TfrmBaseinfo::buildOwnerPage()
{
    QWidget* page = Pages[7];
    DataSource* src = sourceOf(678);
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    btn_yzfk = new QPushButton(QStringLiteral("付款给业主"), page);
    btn_yzfk->setObjectName(QStringLiteral("btn_yzfk"));
    btn_zc = new QPushButton(QStringLiteral("房源支出"), page);
    btn_zc->setObjectName(QStringLiteral("btn_zc"));
    top->addWidget(btn_yzfk);
    top->addWidget(btn_zc);
    top->addStretch(1);
    layout->addLayout(top);
    connect(btn_yzfk, &QPushButton::clicked, this, [this] { btn_yzfkClick(); });
    connect(btn_zc, &QPushButton::clicked, this, [this] { btn_zcClick(); });

    Grid* g = makeGrid(678, page);
    countUnder(g, addColumn(g, "房号", "code"));
    addColumn(g, "业主名称", "name");
    addColumn(g, "身份证号", "expand4");
    addColumn(g, "联系电话", "expand2");
    addColumn(g, "支付金额", "expand12", "0.00");
    addColumn(g, "银行帐号", "expand3");
    addColumn(g, "诚信指数", "cxzs");
    addColumn(g, "合同开始日期", "expand9", "yyyy-MM-dd");
    addColumn(g, "合同结束日期", "zjyxq", "yyyy-MM-dd");
    addColumn(g, "每月盈利", "expand13", "0.00");
    addColumn(g, "投资成本", "expand14", "0.00");
    addCheck(g, "有效", "istrue");
    addColumn(g, "本次支付日期", "expand16", "yyyy-MM-dd", false);
    addColumn(g, "上次支付截止日期", kOwnerLastPaidEnd, "yyyy-MM-dd", false);
    layout->addWidget(g, 1);

    pmenu_yz = new QMenu(this);
    pmenu_yz->setObjectName(QStringLiteral("pmenu_yz"));
    N_yz_fkqk = pmenu_yz->addAction(QStringLiteral("查看付款情况"));
    N_yz_hs = pmenu_yz->addAction(QStringLiteral("业主房源回收"));
    pmenu_yz->addSeparator();
    N_yz_wx = pmenu_yz->addAction(QStringLiteral("查看已注销房源"));
    N_yz_yx = pmenu_yz->addAction(QStringLiteral("查看有效房源信息"));
    connect(N_yz_fkqk, &QAction::triggered, this, [this] { N_yz_fkqkClick(); });
    connect(N_yz_hs, &QAction::triggered, this, [this] { N_yz_hsClick(); });
    connect(N_yz_wx, &QAction::triggered, this, [this] { N_yz_wxClick(); });
    connect(N_yz_yx, &QAction::triggered, this, [this] { N_yz_yxClick(); });
    PopupMenuOn(g, pmenu_yz);

    QGroupBox* box = makeBox(678, page);
    auto* form = new QGridLayout(box);
    cbo_yz_ld = bound<tv::widgets::DBComboBox>(box, "cbo_yz_ld", src, "expand7");
    edt_yz_fh = bound<tv::widgets::DBEdit>(box, "edt_yz_fh", src, "code");
    auto* name = bound<tv::widgets::DBEdit>(box, "edt_yz_name", src, "name");
    edt_yz_sfz = bound<tv::widgets::DBEdit>(box, "edt_yz_sfz", src, "expand4");
    tv::widgets::FitIdNumber(edt_yz_sfz);
    auto* sex = bound<tv::widgets::DBComboBox>(box, "cbo_yz_xb", src, "expand1");
    sex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    auto* jg = bound<tv::widgets::DBEdit>(box, "edt_yz_jg", src, "expand5");
    auto* birth = bound<tv::widgets::DBDateEdit>(box, "dtp_yz_csrq", src, "expand15");
    auto* phone = bound<tv::widgets::DBEdit>(box, "edt_yz_dh", src, "expand2");
    auto* account = bound<tv::widgets::DBEdit>(box, "edt_yz_zh", src, "expand3");
    dtp_yz_ks = bound<tv::widgets::DBDateEdit>(box, "dtp_yz_ks", src, "expand9");
    auto* end = bound<tv::widgets::DBDateEdit>(box, "dtp_yz_js", src, "zjyxq");
    auto* next = bound<tv::widgets::DBDateEdit>(box, "dtp_yz_zf", src, "expand16");
    auto* amount = bound<tv::widgets::DBEdit>(box, "edt_yz_je", src, "expand12");
    auto* profit = bound<tv::widgets::DBEdit>(box, "edt_yz_yl", src, "expand13");
    auto* cost = bound<tv::widgets::DBEdit>(box, "edt_yz_cb", src, "expand14");
    auto* memo = memoOf(box, "memo_yz", src);
    const std::pair<const char*, QWidget*> fields[] = {
        {"楼栋号：", cbo_yz_ld}, {"房号：", edt_yz_fh},        {"业主名称：", name},     {"身份证号：", edt_yz_sfz},
        {"性别：", sex},         {"籍贯：", jg},               {"出生日期：", birth},    {"联系电话：", phone},
        {"银行帐号：", account}, {"合同开始日期：", dtp_yz_ks}, {"合同结束日期：", end}, {"目前应支付日期：", next},
        {"支付金额：", amount},  {"每月盈利：", profit},       {"投资成本：", cost}};
    int i = 0;
    for (const auto& [label, w] : fields) {
        PlaceCaptioned(form, box, i / 4, i % 4, label, w);
        ++i;
    }
    placeMemo(form, box, 4, 7, memo);
    layout->addWidget(box);
    firstEdits_[678] = cbo_yz_ld;
    watchExit(edt_yz_sfz, [this] { edt_yz_sfzExit(); });
    watchExit(dtp_yz_ks, [this] { dtp_yz_ksExit(); });
}

void TfrmBaseinfo::buildFixedPage()
{
    QWidget* page = Pages[8];
    DataSource* src = sourceOf(567);
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    btn_gdzc_fk = new QPushButton(QStringLiteral("固定支出付款"), page);
    btn_gdzc_fk->setObjectName(QStringLiteral("btn_gdzc_fk"));
    top->addWidget(btn_gdzc_fk);
    top->addStretch(1);
    layout->addLayout(top);
    connect(btn_gdzc_fk, &QPushButton::clicked, this, [this] { btn_gdzc_fkClick(); });

    Grid* g = makeGrid(567, page);
    countUnder(g, addColumn(g, "支出标题", "code"));
    addLookup(g, "支出类型", "main_tree", DM ? DM->cdsWhtype : nullptr);
    addColumn(g, "支出金额", "expand12", "0.00");
    addColumn(g, "对方帐号", "expand1");
    addColumn(g, "合同开始日期", "expand9", "yyyy-MM-dd");
    addCheck(g, "有效", "istrue");
    addColumn(g, "目前应支出日期", "expand16", "yyyy-MM-dd", false);
    layout->addWidget(g, 1);

    pmenu_gd = new QMenu(this);
    pmenu_gd->setObjectName(QStringLiteral("pmenu_gd"));
    N_gd_fkqk = pmenu_gd->addAction(QStringLiteral("查看固定付款情况"));
    N_gd_zx = pmenu_gd->addAction(QStringLiteral("注销固定付款数据"));
    pmenu_gd->addSeparator();
    N_gd_wx = pmenu_gd->addAction(QStringLiteral("查看已注销固定支付"));
    N_gd_yx = pmenu_gd->addAction(QStringLiteral("查看有效固定支付"));
    connect(N_gd_fkqk, &QAction::triggered, this, [this] { N_gd_fkqkClick(); });
    connect(N_gd_zx, &QAction::triggered, this, [this] { N_gd_zxClick(); });
    connect(N_gd_wx, &QAction::triggered, this, [this] { N_gd_wxClick(); });
    connect(N_gd_yx, &QAction::triggered, this, [this] { N_gd_yxClick(); });
    PopupMenuOn(g, pmenu_gd);

    auto* note = new QLabel(QStringLiteral("固定支出没结束日期，如果不注销，将一直支付下去【不支付情况下记得及时注销】。"), page);
    note->setObjectName(QStringLiteral("Label_gdzc"));
    layout->addWidget(note);

    QGroupBox* box = makeBox(567, page);
    auto* form = new QGridLayout(box);
    edt_gd_bt = bound<tv::widgets::DBEdit>(box, "edt_gd_bt", src, "code");
    auto* type = boundList(box, "cbo_gd_lx", src, "main_tree", DM ? DM->cdsWhtype : nullptr);
    auto* amount = bound<tv::widgets::DBEdit>(box, "edt_gd_je", src, "expand12");
    auto* account = bound<tv::widgets::DBEdit>(box, "edt_gd_zh", src, "expand1");
    dtp_gd_ks = bound<tv::widgets::DBDateEdit>(box, "dtp_gd_ks", src, "expand9");
    auto* next = bound<tv::widgets::DBDateEdit>(box, "dtp_gd_zf", src, "expand16");
    auto* memo = memoOf(box, "memo_gd", src);
    const std::pair<const char*, QWidget*> fields[] = {
        {"支出标题：", edt_gd_bt},        {"支出类型：", type},           {"支出金额：", amount},
        {"对方帐号：", account},          {"合同开始日期：", dtp_gd_ks},  {"目前应支出日期：", next}};
    int i = 0;
    for (const auto& [label, w] : fields) {
        PlaceCaptioned(form, box, i / 3, i % 3, label, w);
        ++i;
    }
    placeMemo(form, box, 2, 5, memo);
    layout->addWidget(box);
    firstEdits_[567] = edt_gd_bt;
    watchExit(dtp_gd_ks, [this] { dtp_gd_ksExit(); });
}

void TfrmBaseinfo::buildEventPage()
{
    QWidget* page = Pages[10];
    DataSource* src = sourceOf(18);
    auto* layout = new QVBoxLayout(page);
    PageControl2 = new QTabWidget(page);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    layout->addWidget(PageControl2);

    // 客户事件
    auto* events = new QWidget;
    events->setObjectName(QStringLiteral("TabSheet_khsj"));
    PageControl2->addTab(events, QStringLiteral("客户事件"));
    auto* el = new QVBoxLayout(events);
    Grid* g = makeGrid(18, events);
    countUnder(g, addColumn(g, "房号", "expand1"));
    addColumn(g, "客户名称", "expand2");
    addColumn(g, "事件标题", "code");
    addColumn(g, "登记人", "zdb");
    addColumn(g, "登记日期", "expand9", "yyyy-MM-dd hh:mm:ss");
    addColumn(g, "详细说明", "expand20");
    el->addWidget(g, 1);
    PopupMenuOn(g, pmenu);
    QGroupBox* box = makeBox(18, events);
    auto* form = new QGridLayout(box);
    auto* title = bound<tv::widgets::DBEdit>(box, "edt_sj_bt", src, "code");
    auto* room = bound<tv::widgets::DBEdit>(box, "edt_sj_fh", src, "expand1");
    room->setReadOnlyField(true);
    btn_sel_sj = new QPushButton(QStringLiteral("选"), box);
    btn_sel_sj->setObjectName(QStringLiteral("btn_sel_sj"));
    auto* client = bound<tv::widgets::DBEdit>(box, "edt_sj_kh", src, "expand2");
    auto* op = bound<tv::widgets::DBEdit>(box, "edt_sj_djr", src, "zdb");
    auto* when = bound<tv::widgets::DBEdit>(box, "edt_sj_djrq", src, "expand9");
    when->setReadOnlyField(true);
    auto* memo = memoOf(box, "memo_sj", src);
    form->addWidget(new QLabel(QStringLiteral("事件标题："), box), 0, 0);
    form->addWidget(title, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("房号："), box), 0, 2);
    auto* roomRow = new QHBoxLayout;
    roomRow->addWidget(room);
    roomRow->addWidget(btn_sel_sj);
    form->addLayout(roomRow, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("客户名称："), box), 1, 0);
    form->addWidget(client, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("登记人："), box), 1, 2);
    form->addWidget(op, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("登记日期："), box), 2, 0);
    form->addWidget(when, 2, 1);
    placeMemo(form, box, 3, 3, memo);
    el->addWidget(box);
    firstEdits_[18] = title;
    connect(btn_sel_sj, &QPushButton::clicked, this, [this] { btn_sel_sjClick(); });

    // 商城未开门
    auto* mall = new QWidget;
    mall->setObjectName(QStringLiteral("TabSheet_wkm"));
    PageControl2->addTab(mall, QStringLiteral("商城未开门"));
    auto* ml = new QGridLayout(mall);
    TreeView1 = new QTreeWidget(mall);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setMaximumWidth(180);
    auto* scroll = new QScrollArea(mall);
    scroll->setWidgetResizable(true);
    ToolBar1 = new QWidget;
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    new QGridLayout(ToolBar1);
    scroll->setWidget(ToolBar1);
    StatusBar1 = new QStatusBar(mall);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        Panels[i] = new QLabel(mall);
        Panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        StatusBar1->addWidget(Panels[i], 1);
    }
    btn_name = new QLabel(mall);
    btn_name->setObjectName(QStringLiteral("btn_name"));
    btn_name->hide();
    ml->addWidget(TreeView1, 0, 0);
    ml->addWidget(scroll, 0, 1);
    ml->addWidget(StatusBar1, 1, 0, 1, 2);
    ml->setColumnStretch(1, 1);
    PopupMenu_bz = new QMenu(this);
    PopupMenu_bz->setObjectName(QStringLiteral("PopupMenu_bz"));
    N_wkm = PopupMenu_bz->addAction(QStringLiteral("未 开 门"));
    PopupMenu_bz->addSeparator();
    N_qxbs = PopupMenu_bz->addAction(QStringLiteral("取消标识"));
    connect(N_wkm, &QAction::triggered, this, [this] { N_wkmClick(); });
    connect(N_qxbs, &QAction::triggered, this, [this] { N_qxbsClick(); });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });

    // 未开门统计
    auto* stat = new QWidget;
    stat->setObjectName(QStringLiteral("TabSheet_tj"));
    PageControl2->addTab(stat, QStringLiteral("未开门统计"));
    auto* sl = new QVBoxLayout(stat);
    auto* filters = new QHBoxLayout;
    dtp_tj1 = filterDate(stat, "dtp_tj1");
    dtp_tj2 = filterDate(stat, "dtp_tj2");
    Edit1 = new QLineEdit(stat);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    BitBtn5 = NamedButton(stat, "BitBtn5", QStringLiteral("查询显示"));
    addFilters(filters, stat, {{"开始日期：", dtp_tj1}, {"结束日期：", dtp_tj2}, {"房号：", Edit1}}, BitBtn5);
    sl->addLayout(filters);
    auto* tmpSrc = new DataSource(cdsTemp, this);
    tmpSrc->setObjectName(QStringLiteral("dsTemp"));
    grid_tj = new Grid(stat);
    grid_tj->setObjectName(QStringLiteral("cxGridDBTableView_tj"));
    grid_tj->setDataSource(tmpSrc);
    grid_tj->setEditable(false);
    grid_tj->setSelectionBehavior(QAbstractItemView::SelectRows);
    countUnder(grid_tj, addColumn(grid_tj, "房号", "expand1"));
    addColumn(grid_tj, "客户名称", "expand2");
    const int n = addColumn(grid_tj, "未开门次数", "sl");
    grid_tj->addSummary({n, SummaryKind::Sum, QStringLiteral("0")});
    grid_tj->setContextMenuPolicy(Qt::CustomContextMenu);
    sl->addWidget(grid_tj, 1);
    pmenu_tj = new QMenu(this);
    pmenu_tj->setObjectName(QStringLiteral("pmenu_tj"));
    QAction* exportStat = pmenu_tj->addAction(QStringLiteral("Excel导出数据"));
    connect(exportStat, &QAction::triggered, this,
            [this] { GetAllClass()->FormPart->GridToExcel(*grid_tj, true); });
    PopupMenuOn(grid_tj, pmenu_tj);
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(PageControl2, &QTabWidget::currentChanged, this, [this] { PageControl2Change(); });
}

void TfrmBaseinfo::buildButtons(QGridLayout* layout)
{
    auto button = [this, layout](QPushButton*& member, const char* name, const char* caption, int col) {
        member = new QPushButton(QString::fromUtf8(caption), this);
        member->setObjectName(QString::fromLatin1(name));
        member->setAutoDefault(false);
        SetVclClass(member, "TBitBtn");
        layout->addWidget(member, 0, col);
    };
    button(btnAdd, "btnAdd", "新增", 0);
    button(btnEdit, "btnEdit", "编辑", 1);
    button(btnDel, "btnDel", "删除", 2);
    button(btnSave, "btnSave", "保存", 3);
    button(btnCancel, "btnCancel", "取消", 4);
    button(btnRefresh, "btnRefresh", "刷新", 5);
    button(btnExcel, "btnExcel", "导出", 6);
    button(BitBtn2, "BitBtn2", "打印其他收入", 7);
    button(BitBtn3, "BitBtn3", "打印其他支出", 8);
    layout->setColumnStretch(9, 1);
    btnSave->setEnabled(false);
    btnCancel->setEnabled(false);
    btnRefresh->hide();
    edt_dh = new QLineEdit(this);
    edt_dh->setObjectName(QStringLiteral("edt_dh"));
    edt_dh->hide();
    for (QPushButton* b : {btn_yzfk, btn_zc, btn_gdzc_fk, btn_srcx, btn_zccx, btn_sel_sr, btn_sel_sj, BitBtn5})
        if (b) {
            b->setAutoDefault(false);
            SetVclClass(b, "TBitBtn");
        }
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
    connect(btnExcel, &QPushButton::clicked, this, [this] { btnExcelClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
}

// --- showing, keys, focus

void TfrmBaseinfo::keyPressEvent(QKeyEvent* e)
{
    // Enter moves on to the next control, except inside a memo.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        && !qobject_cast<QPlainTextEdit*>(focusWidget())) {
        focusNextChild();
        return;
    }
    EditCycleForm::keyPressEvent(e);
}

bool TfrmBaseinfo::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        auto it = exitHandlers_.find(static_cast<QWidget*>(watched));
        if (it != exitHandlers_.end() && it->second)
            it->second();
    }
    return EditCycleForm::eventFilter(watched, event);
}

bool TfrmBaseinfo::Editing() const
{
    return btnSave->isEnabled();
}

QWidget* TfrmBaseinfo::focusEditOf(int code) const
{
    auto it = firstEdits_.find(code);
    return it == firstEdits_.end() ? nullptr : it->second;
}

void TfrmBaseinfo::FormShow()
{
    for (QPushButton* b : {btnAdd, btnEdit, btnDel, btnSave, btnCancel, btnRefresh, btnExcel}) {
        SetTag(b, FunctionCode);
        SetVclClass(b, "TBitBtn"); // toggled with the grid and the input box
    }
    N_edit->setVisible(true);
    BitBtn2->hide();
    BitBtn3->hide();
    btn_yzfk->hide();
    btn_zc->hide();
    btn_gdzc_fk->hide();
    const KindPage* kind = PageOfFunction(FunctionCode);
    switch (FunctionCode) {
    case 17:
        BitBtn2->show();
        break;
    case 84:
        BitBtn3->show();
        break;
    case 18:
        PageControl2->setCurrentIndex(0);
        break;
    case 35:
        if (QWidget* box = Boxes[35])
            if (auto* c = box->findChild<QCheckBox*>(QStringLiteral("chk_isby26")))
                c->setText(NoUtilityCharging == QLatin1String("1") ? QStringLiteral("批量抄表")
                                                                    : QStringLiteral("每月抄表"));
        break;
    case 567:
        btn_gdzc_fk->show();
        break;
    case 678:
        btn_yzfk->show();
        btn_zc->show();
        break;
    default:
        break;
    }
    // Codes without a page show the operators' page, unloaded.
    PageControl1->setCurrentIndex(kind ? kind->pageIndex : 5);
    restoreLayouts();
    btnRefreshClick();
    loadOperatorPassword();
}

void TfrmBaseinfo::restoreLayouts()
{
    if (layoutsApplied_)
        return;
    layoutsApplied_ = true;
    for (auto& [code, grid] : Grids)
        ApplyGridLayout(objectName(), grid);
    ApplyGridLayout(objectName(), grid_tj);
}

void TfrmBaseinfo::saveLayouts()
{
    if (!layoutsApplied_)
        return;
    for (auto& [code, grid] : Grids)
        SaveGridLayout(objectName(), grid);
    SaveGridLayout(objectName(), grid_tj);
}

void TfrmBaseinfo::menuFollowsAdd()
{
    SetMenuItemsEnabled(pmenu, btnAdd->isEnabled());
}

void TfrmBaseinfo::setEditing(bool on)
{
    if (Editing() != on)
        ToggleEditControls(this, true);
    editing_ = on;
}

// --- refresh and queries

void TfrmBaseinfo::btnRefreshClick()
{
    switch (FunctionCode) {
    case 17:
        thisMonthSoFar(dtp_sr1, dtp_sr2);
        btn_srcxClick();
        return;
    case 84:
        thisMonthSoFar(dtp_zc1, dtp_zc2);
        btn_zccxClick();
        return;
    default:
        break;
    }
    const QString sql = RefreshSql(FunctionCode, ZtAndClause);
    if (sql.isEmpty() || !dataSetOf(FunctionCode))
        return;
    OpenSql(sql, dataSetOf(FunctionCode));
}

void TfrmBaseinfo::btn_srcxClick()
{
    OpenSql(IncomeQuerySql(DocLookupMode, edt_dh->text(), edt_fh->text(), dtp_sr1->date(), dtp_sr2->date(),
                           DocLookupMode ? DocLookupClause() : ZtAndClause),
            DM->cdsSbpc);
}

void TfrmBaseinfo::btn_zccxClick()
{
    OpenSql(ExpenseQuerySql(DocLookupMode, edt_dh->text(), edt_zcbt->text(), dtp_zc1->date(), dtp_zc2->date(),
                            DocLookupMode ? DocLookupClause() : ZtAndClause),
            DM->cdsWh);
}

// --- add

void TfrmBaseinfo::btnAddClick()
{
    DataSet* ds = dataSetOf(FunctionCode);
    if (!ds || !PageOfFunction(FunctionCode))
        return;
    const int code = FunctionCode;
    const KindPage* kind = PageOfFunction(code);
    QString idText;
    auto insertRow = [&] {
        const int id = GetMaxId(QStringLiteral("baseinfo"));
        ds->Insert();
        ds->FieldByName(QStringLiteral("id")).setAsInteger(id);
        ds->FieldByName(QStringLiteral("flag")).setAsInteger(kind->flag);
        ds->FieldByName(QStringLiteral("ztname")).setAsString(ZtName);
    };
    switch (code) {
    case 17: {
        CtrBaseinfo()->AppendRecord(ds, focusEditOf(code), FlagIncome, this, true, idText);
        ds->FieldByName(QStringLiteral("zdb")).setAsString(OperatorCode);
        ds->FieldByName(QStringLiteral("expand12")).setAsString(QStringLiteral("0"));
        ds->FieldByName(QStringLiteral("expand9")).setAsDateTime(QDateTime(today(), QTime(0, 0)));
        ds->FieldByName(QStringLiteral("ztname")).setAsString(ZtName);
        QString number;
        NextDocumentNumber(2, number);
        ds->FieldByName(QStringLiteral("dj_h")).setAsString(number);
        break;
    }
    case 84: {
        insertRow();
        ds->FieldByName(QStringLiteral("expand12")).setAsString(QStringLiteral("0"));
        ds->FieldByName(QStringLiteral("expand9")).setAsDateTime(QDateTime(today(), QTime(0, 0)));
        ds->FieldByName(QStringLiteral("zdb")).setAsString(OperatorCode);
        QString number;
        NextDocumentNumber(3, number);
        ds->FieldByName(QStringLiteral("dj_h")).setAsString(number);
        ToggleEditControls(this, true);
        break;
    }
    case 35:
        CtrBaseinfo()->AppendRecord(ds, focusEditOf(code), FlagOperator, this, true, idText);
        for (const QString& c : OperatorFalseColumns())
            if (tv::data::Field* f = ds->FindField(c))
                f->setAsBoolean(false);
        setText(ds, "expand2", ZtName);
        ds->FieldByName(QStringLiteral("ztname")).setAsString(ZtName);
        pwdTouched_ = false;
        edt_pwd->clear();
        break;
    case 66:
    case 83:
    case 305:
        CtrBaseinfo()->AppendRecord(ds, focusEditOf(code), kind->flag, this, true, idText);
        break;
    case 81:
        CtrBaseinfo()->AppendRecord(ds, focusEditOf(code), FlagBuilding, this, true, idText);
        ds->FieldByName(QStringLiteral("expand18")).setAsString(QStringLiteral("房屋出租"));
        ds->FieldByName(QStringLiteral("tp1")).setAsString(QStringLiteral("小区"));
        break;
    case 203:
    case 18:
        insertRow();
        if (code == 18) {
            ds->FieldByName(QStringLiteral("zdb")).setAsString(OperatorCode);
            ds->FieldByName(QStringLiteral("expand9")).setAsDateTime(tv::system::Clock::now());
        }
        ToggleEditControls(this, true);
        break;
    case 567: {
        insertRow();
        ds->FieldByName(QStringLiteral("expand12")).setAsString(QStringLiteral("0"));
        ds->FieldByName(QStringLiteral("istrue")).setAsBoolean(true);
        const QDateTime start(today(), QTime(0, 0));
        ds->FieldByName(QStringLiteral("expand9")).setAsDateTime(start);
        ds->FieldByName(QStringLiteral("expand16")).setAsDateTime(start);
        edt_gd_bt->setReadOnlyField(false);
        ToggleEditControls(this, true);
        break;
    }
    case 678: {
        insertRow();
        ds->FieldByName(QStringLiteral("expand12")).setAsString(QStringLiteral("0"));
        ds->FieldByName(QStringLiteral("istrue")).setAsBoolean(true);
        ds->FieldByName(QStringLiteral("expand10")).setAsBoolean(true);
        ds->FieldByName(QStringLiteral("expand9")).setAsDateTime(QDateTime(today(), QTime(0, 0)));
        cbo_yz_ld->clear();
        fillBuildings(cbo_yz_ld);
        dtp_yz_ksExit();
        ToggleEditControls(this, true);
        break;
    }
    default:
        return;
    }
    if (QWidget* w = focusEditOf(code))
        w->setFocus();
    markEditStart();
    menuFollowsAdd();
}

// --- edit

void TfrmBaseinfo::btnEditClick()
{
    const int code = FunctionCode;
    DataSet* ds = dataSetOf(code);
    if (!ds || !PageOfFunction(code) || !ds->Active() || ds->IsEmpty())
        return;
    switch (code) {
    case 17:
    case 84:
        if (!CanEditAudited(ds))
            return;
        ds->Edit();
        ToggleEditControls(this, true);
        break;
    case 66:
    case 83:
    case 305:
    case 35:
        CtrBaseinfo()->EditRecord(ds, focusEditOf(code), this, true);
        if (code == 35)
            loadOperatorPassword();
        break;
    case 81:
        CtrBaseinfo()->EditRecord(ds, focusEditOf(code), this, true);
        OldCode = ds->FieldByName(QStringLiteral("expand4")).AsString();
        break;
    case 203:
    case 18:
    case 678:
        ds->Edit();
        ToggleEditControls(this, true);
        if (code == 678 && cbo_yz_ld->count() == 0 && DM && DM->cdsAdd->Active()) {
            const QString current = ds->FieldByName(QStringLiteral("expand7")).AsString();
            fillBuildings(cbo_yz_ld);
            cbo_yz_ld->setCurrentText(current);
        }
        break;
    case 567:
        ds->Edit();
        edt_gd_bt->setReadOnlyField(true); // the title stays as saved
        ToggleEditControls(this, true);
        break;
    default:
        return;
    }
    QWidget* first = code == 678 ? findChild<QWidget*>(QStringLiteral("edt_yz_name")) : focusEditOf(code);
    if (first)
        first->setFocus();
    markEditStart();
    menuFollowsAdd();
}

// --- save

void TfrmBaseinfo::loadOperatorPassword()
{
    pwdTouched_ = false;
    DataSet* ds = DM ? DM->cdsOpr : nullptr;
    const bool stored = ds && ds->Active() && !ds->IsEmpty() && !text(ds, "expand1").isEmpty();
    edt_pwd->setText(stored ? kPasswordMask : QString());
}

bool TfrmBaseinfo::storeOperatorPassword()
{
    if (!pwdTouched_)
        return true;
    const QString typed = edt_pwd->text().trimmed();
    DM->cdsOpr->FieldByName(QStringLiteral("expand1")).setAsString(
        typed.isEmpty() ? QString() : tv::core::OperatorPasswordHash(typed));
    return true;
}

void TfrmBaseinfo::btnSaveClick()
{
    const int code = FunctionCode;
    DataSet* ds = dataSetOf(code);
    if (!ds || !PageOfFunction(code))
        return;
    if (ds->State() != DataSetState::Insert && ds->State() != DataSetState::Edit)
        return;
    const KindPage* kind = PageOfFunction(code);
    auto field = [ds](const char* c) { return text(ds, c); };

    // Required fields, in order.
    QStringList values, captions;
    auto need = [&](const QString& v, const char* caption) {
        values << v;
        captions << QString::fromUtf8(caption);
    };
    switch (code) {
    case 17:
        need(nameOf(DM->cdsQtsr_type, ds->FieldByName(QStringLiteral("main_tree")).AsInteger()), "收入类型");
        break;
    case 18:
        need(field("code"), "事件标题");
        break;
    case 35:
        need(field("code"), "操作员");
        break;
    case 66:
        need(field("code"), "房屋类型");
        break;
    case 81:
        need(field("expand4"), "楼栋号");
        break;
    case 83:
        need(field("code"), "支出类型");
        break;
    case 84:
        need(field("name"), "支出标题");
        need(nameOf(DM->cdsWhtype, ds->FieldByName(QStringLiteral("main_tree")).AsInteger()), "支出类型");
        break;
    case 203:
        need(field("code"), "类型名称");
        break;
    case 305:
        need(field("code"), "银行名称");
        break;
    case 567:
        need(field("code"), "支出标题");
        break;
    case 678:
        need(field("expand7"), "楼栋号");
        need(field("code"), "房号");
        need(field("name"), "业主名称");
        need(field("expand4"), "身份证号");
        need(field("expand2"), "联系电话");
        need(field("expand3"), "银行帐号");
        break;
    default:
        return;
    }
    if (!RequireValues(values, captions))
        return;

    bool saved = true;
    try {
        switch (code) {
        case 17:
        case 84: {
            tv::widgets::DBEdit* amountEdit = code == 17 ? amountSr_ : amountZc_;
            QString amount;
            if (!AmountText(amountEdit->text(), amount)) {
                tv::core::Note(QStringLiteral("输入不正确，请输入数值型！"));
                amountEdit->setFocus();
                return;
            }
            if (ds->FieldByName(QStringLiteral("cw_id")).AsInteger() == 0) {
                tv::core::Info(QStringLiteral("请选择对应银行！"));
                return;
            }
            ds->FieldByName(QStringLiteral("expand12")).setAsString(amount);
            QString capitals;
            try {
                capitals = GetAllClass()->FormBasePart->MoneyToChinese(
                    QString::number(ds->FieldByName(QStringLiteral("expand12")).AsFloat(), 'f', 2));
            } catch (...) {
                capitals.clear(); // an amount the capitals cannot spell (below zero) keeps none
            }
            ds->FieldByName(QStringLiteral("dxze")).setAsString(capitals);
            ds->FieldByName(QStringLiteral("expand2"))
                .setAsString(nameOf(code == 17 ? DM->cdsQtsr_type : DM->cdsWhtype,
                                    ds->FieldByName(QStringLiteral("main_tree")).AsInteger()));
            CtrBaseinfo()->SaveNumberedRecord(code == 17 ? 2 : 3, ds);
            setEditing(false);
            break;
        }
        case 35:
            setText(ds, "expand2", ZtName);
            storeOperatorPassword();
            saved = CtrBaseinfo()->SaveRecord(FlagOperator, ds, field("code").trimmed(), OldCode,
                                              QString::fromUtf8(kind->saveWord), QString(), QString(), this, true);
            break;
        case 66:
        case 83:
        case 305:
            saved = CtrBaseinfo()->SaveRecord(kind->flag, ds, field("code").trimmed(), OldCode,
                                              QString::fromUtf8(kind->saveWord), QString(), QString(), this, true);
            break;
        case 81: {
            const QString number = field("expand4").trimmed();
            if (!BuildingNumberLongEnough(number)) {
                tv::core::Info(QString::fromUtf8(kBuildingNumberTooShort));
                return;
            }
            // A building number the houses already use keeps its number.
            if (ds->State() == DataSetState::Edit && number != OldCode.trimmed()) {
                const QString what = ReferenceOf(FlagBuilding, 0, OldCode);
                if (!what.isEmpty()) {
                    tv::core::Info(QStringLiteral("此楼栋号已经被") + what + QStringLiteral("使用，不能修改！"));
                    return;
                }
            }
            saved = CtrBaseinfo()->SaveRecord(FlagBuilding, ds, number, OldCode, QString::fromUtf8(kind->saveWord),
                                              QString(), QString(), this, true);
            break;
        }
        case 18:
            if (field("expand1").trimmed().isEmpty()) {
                tv::core::Info(QStringLiteral("请选择房号！"));
                return;
            }
            SaveWithLog(ds, QString(), QString());
            setEditing(false);
            break;
        case 678:
            ds->FieldByName(QStringLiteral("code")).setAsString(OwnerRoomCode(field("expand7"), field("code")));
            SaveWithLog(ds, QString(), QString());
            setEditing(false);
            break;
        default: // 203, 567
            SaveWithLog(ds, QString(), QString());
            setEditing(false);
            break;
        }
    } catch (const std::exception& e) {
        // The server refused: nothing was stored; the row stays in edit as
        // typed, for the operator to correct and save again or to cancel.
        ShowStepError(e);
        return;
    }
    if (!saved)
        return; // a taken key: the row stays in editing for the operator to change it
    if (code == 35)
        loadOperatorPassword();
    btnRefreshClick();
    menuFollowsAdd();
}

// --- cancel

void TfrmBaseinfo::btnCancelClick()
{
    const int code = FunctionCode;
    DataSet* ds = dataSetOf(code);
    if (!ds || !PageOfFunction(code))
        return;
    if (code == 18 || code == 567 || code == 678) {
        DropPendingChanges(*ds);
        setEditing(false);
    } else {
        CtrBaseinfo()->CancelRecord(ds, this, true);
    }
    if (code == 35)
        loadOperatorPassword();
    menuFollowsAdd();
}

void TfrmBaseinfo::abandonEdit()
{
    if (Editing())
        btnCancelClick();
    for (DataSet* ds : EditedDataSets())
        DropPendingChanges(*ds);
}

// --- delete

void TfrmBaseinfo::btnDelClick()
{
    try {
        deleteCurrent();
    } catch (const std::exception& e) {
        // Refused: the row is back as the server holds it.
        ShowStepError(e);
    }
}

void TfrmBaseinfo::deleteCurrent()
{
    const int code = FunctionCode;
    DataSet* ds = dataSetOf(code);
    const KindPage* kind = PageOfFunction(code);
    if (!ds || !kind || !ds->Active())
        return;
    const QString word = QString::fromUtf8(kind->deleteWord);
    switch (code) {
    case 567:
        tv::core::Info(QString::fromUtf8(kFixedNotDeleted));
        return;
    case 678:
        tv::core::Info(QString::fromUtf8(kOwnerNotDeleted));
        return;
    case 17:
    case 84:
        if (ds->IsEmpty() || !CanEditAudited(ds))
            return;
        CtrBaseinfo()->DeleteRecord(kind->flag, ds, word, QString(), false);
        return;
    case 66:
        CtrBaseinfo()->DeleteRecord(FlagHouseType, ds, word, QString(), true);
        return;
    case 81:
    case 83:
    case 203:
    case 305: {
        if (ds->IsEmpty())
            return;
        const QString what = ReferenceOf(kind->flag, ds->FieldByName(QStringLiteral("id")).AsInteger(),
                                         text(ds, "expand4"));
        if (!what.isEmpty()) {
            tv::core::Note(InUseMessage(word, what));
            return;
        }
        CtrBaseinfo()->DeleteRecord(kind->flag, ds, word, code == 305 ? text(ds, "code") : QString(), false);
        return;
    }
    case 18:
    case 35:
        CtrBaseinfo()->DeleteRecord(kind->flag, ds, word, QString(), false);
        return;
    default:
        return;
    }
}

// --- export and print

void TfrmBaseinfo::btnExcelClick()
{
    auto it = Grids.find(FunctionCode);
    if (it == Grids.end())
        return;
    GetAllClass()->FormPart->GridToExcel(*it->second, true);
}

void TfrmBaseinfo::BitBtn2Click()
{
    openPrint(true);
}

void TfrmBaseinfo::BitBtn3Click()
{
    openPrint(false);
}

void TfrmBaseinfo::openPrint(bool income)
{
    DataSet* ds = income ? DM->cdsSbpc : DM->cdsWh;
    if (!ds->Active() || ds->IsEmpty() || ds->FieldByName(QStringLiteral("id")).IsNull())
        return;
    const qint64 id = ds->FieldByName(QStringLiteral("id")).AsInteger();
    OpenSql(income ? IncomeSlipSql(id, ZtAliasClause) : ExpenseSlipSql(id, ZtAliasClause), cdsTzd);
    if (cdsTzd->IsEmpty()) {
        tv::core::Info(QStringLiteral("没有数据打印！"));
        return;
    }
    frReport1->LoadFromFile(ProgramDir + (income ? QStringLiteral("report\\Other.frf") : QStringLiteral("report\\Other1.frf")));
    frReport1->SetMemoText(QStringLiteral("memo_kdr"), OperatorCode);
    PreviewReport(frReport1);
}

// --- income: amount and house

void TfrmBaseinfo::AmountExit(tv::widgets::DBEdit* edit)
{
    if (!edit || !edit->isEnabled())
        return;
    if (edit->text().trimmed().isEmpty()) {
        edit->setText(QStringLiteral("0"));
        if (edit->link().startEdit())
            edit->link().write([](tv::data::Field& f) { f.setAsString(QStringLiteral("0")); });
    }
    edit->checkNumber();
}

namespace {

// Opens the house picker; true when it handed a house over.
bool pickHouse()
{
    PickedHouseId.clear();
    PickedCode.clear();
    PickedInfo.clear();
    if (!openNamed("TfrmSel_fw"))
        return false;
    return !PickedHouseId.isEmpty();
}

QString tenantOf(const QString& roomCode)
{
    OpenSql(CurrentTenantSql(roomCode, ZtAndClause), DM->cdsPublic);
    return DM->cdsPublic->RecordCount() > 0 ? DM->cdsPublic->FieldByName(QStringLiteral("zkhname")).AsString()
                                             : QString();
}

} // namespace

namespace {
// The picked house into the row being typed: its id, its number into
// codeField, its description and its current tenant into tenantField.
void pickHouseInto(tv::data::ClientDataSet* ds, const char* codeField, const char* tenantField)
{
    if (ds->State() == DataSetState::Browse || !pickHouse() || !IsSqlInteger(PickedHouseId))
        return;
    ds->FieldByName(QStringLiteral("bm_id")).setAsString(PickedHouseId);
    ds->FieldByName(QString::fromLatin1(codeField)).setAsString(PickedCode);
    ds->FieldByName(QStringLiteral("expand30")).setAsString(PickedInfo);
    ds->FieldByName(QString::fromLatin1(tenantField)).setAsString(tenantOf(PickedCode));
}
} // namespace

void TfrmBaseinfo::btn_sel_srClick()
{
    pickHouseInto(DM->cdsSbpc, "code", "expand3");
}

void TfrmBaseinfo::btn_sel_sjClick()
{
    pickHouseInto(DM->cdsKhsj, "expand1", "expand2");
}

// --- banks

void TfrmBaseinfo::N_yhhzClick()
{
    if (DM->cdsSflx->Active() && !DM->cdsSflx->IsEmpty())
        openNamed("TfrmYh_hz1");
}

void TfrmBaseinfo::N_yhlsClick()
{
    if (!CanViewJournal) {
        tv::core::Info(QStringLiteral("你没有查看流水帐权力，不能进行操作！"));
        return;
    }
    const QString bank = DM->cdsSflx->Active() && !DM->cdsSflx->IsEmpty() ? text(DM->cdsSflx, "code") : QString();
    // A year back: 29 February goes to 28 February.
    const QDate start = today().addYears(-1);
    const QDateTime now = tv::system::Clock::now();
    openNamed("TfrmStat_mx", [&](QWidget* w) {
        if (auto* d = w->findChild<QDateTimeEdit*>(QStringLiteral("dtStart")))
            d->setDate(start);
        if (auto* d = w->findChild<QDateTimeEdit*>(QStringLiteral("dtEnd")))
            d->setDateTime(now);
        if (auto* c = w->findChild<QComboBox*>(QStringLiteral("ComboBox1"))) {
            const int at = c->findText(bank);
            if (at >= 0)
                c->setCurrentIndex(at);
            else if (c->isEditable())
                c->setEditText(bank);
        }
    });
}

// --- owners and fixed expenses

namespace {
// The current row handed over to a payment form, which opens; false when
// there was no row, the contract has ended or the form is not there.
bool openPayment(tv::data::ClientDataSet* ds, bool (*handOver)(tv::data::ClientDataSet*), const char* form)
{
    if (!ds->Active() || ds->IsEmpty())
        return false;
    if (!handOver(ds)) {
        tv::core::Info(QString::fromUtf8(kEndedNotPaid));
        return false;
    }
    return openNamed(form);
}
} // namespace

void TfrmBaseinfo::btn_yzfkClick()
{
    if (openPayment(DM->cdsYz, HandOverOwner, "TfrmYz_fk"))
        btnRefreshClick();
}

void TfrmBaseinfo::btn_zcClick()
{
    openPayment(DM->cdsYz, HandOverOwner, "TfrmBfy_yz1");
}

void TfrmBaseinfo::btn_gdzc_fkClick()
{
    if (openPayment(DM->cdsGdzc, HandOverFixedExpense, "TfrmGdzc_fk"))
        btnRefreshClick();
}

namespace {
// The row's code goes into the list's code filter: 房号 (Edit2) of the owner
// payments, 支出标题 (Edit1) of the fixed-expense payments.
void openPayments(const char* form, tv::data::ClientDataSet* ds, const char* codeFilter)
{
    if (!ds->Active() || ds->IsEmpty())
        return;
    const QString code = text(ds, "code");
    openNamed(form, [&](QWidget* w) {
        if (auto* e = w->findChild<QLineEdit*>(QString::fromLatin1(codeFilter)))
            e->setText(code);
    });
}
} // namespace

void TfrmBaseinfo::N_yz_fkqkClick()
{
    openPayments("TfrmYz_fk1", DM->cdsYz, "Edit2");
}

void TfrmBaseinfo::N_gd_fkqkClick()
{
    openPayments("TfrmGdzc_fk1", DM->cdsGdzc, "Edit1");
}

namespace {
// Ends the current valid contract after the operator's yes to question plus
// its code; true when it was ended.
bool endContractAsked(tv::data::ClientDataSet* ds, const QString& question)
{
    if (!ds->Active() || ds->IsEmpty() || !ds->FieldByName(QStringLiteral("istrue")).AsBoolean())
        return false;
    if (!tv::ui::Dialogs::yesNo(question + text(ds, "code")))
        return false;
    try {
        if (!EndContract(ds, tv::system::Clock::now()))
            return false;
    } catch (const std::exception& e) {
        tv::ui::Dialogs::error(QString::fromUtf8(e.what()));
        return false;
    }
    tv::core::Info(QStringLiteral("注销成功！"));
    return true;
}

// The owners (678) or fixed expenses (567) still valid, or those ended.
void showByValidity(tv::data::ClientDataSet* ds, int flag, bool valid)
{
    OpenSql(QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag = %1 and istrue=%2")
                    .arg(flag)
                    .arg(valid ? 1 : 0)
                + ZtAndClause,
            ds);
}
} // namespace

void TfrmBaseinfo::N_yz_hsClick()
{
    if (!Editing() && endContractAsked(DM->cdsYz, QStringLiteral("是否要注销该房源--")))
        btnRefreshClick();
}

void TfrmBaseinfo::N_gd_zxClick()
{
    if (!Editing())
        endContractAsked(DM->cdsGdzc, QStringLiteral("是否要取消固定支付信息--"));
}

void TfrmBaseinfo::N_yz_wxClick()
{
    showByValidity(DM->cdsYz, 678, false);
}

void TfrmBaseinfo::N_yz_yxClick()
{
    showByValidity(DM->cdsYz, 678, true);
}

void TfrmBaseinfo::N_gd_wxClick()
{
    showByValidity(DM->cdsGdzc, 567, false);
}

void TfrmBaseinfo::N_gd_yxClick()
{
    showByValidity(DM->cdsGdzc, 567, true);
}

void TfrmBaseinfo::edt_yz_sfzExit()
{
    DataSet* ds = DM ? DM->cdsYz : nullptr;
    if (!ds || (ds->State() != DataSetState::Insert && ds->State() != DataSetState::Edit))
        return;
    const QString idNo = edt_yz_sfz->text().trimmed();
    if (idNo.isEmpty())
        return;
    try {
        TIDNumInfo info;
        if (!ParseIdNumber(idNo, info))
            return;
        if (FillIdRegion(info))
            ds->FieldByName(QStringLiteral("expand5")).setAsString(info.RegionName);
        ds->FieldByName(QStringLiteral("expand15")).setAsString(dateText(info.BirthDate));
        if (info.Sex == 1)
            ds->FieldByName(QStringLiteral("expand1")).setAsString(QStringLiteral("男"));
        else if (info.Sex == 2)
            ds->FieldByName(QStringLiteral("expand1")).setAsString(QStringLiteral("女"));
    } catch (...) {
    }
}

void TfrmBaseinfo::dtp_yz_ksExit()
{
    DataSet* ds = DM ? DM->cdsYz : nullptr;
    if (!ds || ds->State() != DataSetState::Insert)
        return;
    const QDate start = ds->FieldByName(QStringLiteral("expand9")).AsDateTime().date();
    if (!start.isValid())
        return;
    ds->FieldByName(QStringLiteral("expand16")).setAsDateTime(QDateTime(start, QTime(0, 0)));
    ds->FieldByName(QStringLiteral("zjyxq")).setAsDateTime(QDateTime(OwnerContractEnd(start), QTime(0, 0)));
}

void TfrmBaseinfo::dtp_gd_ksExit()
{
    DataSet* ds = DM ? DM->cdsGdzc : nullptr;
    if (!ds || ds->State() != DataSetState::Insert)
        return;
    ds->FieldByName(QStringLiteral("expand16")).setValue(ds->FieldByName(QStringLiteral("expand9")).AsValue());
}

// --- client events and not-opened marks

void TfrmBaseinfo::PageControl2Change()
{
    const int page = PageControl2->currentIndex();
    for (QPushButton* b : {btnAdd, btnEdit, btnDel, btnSave, btnCancel})
        b->setVisible(page == 0);
    if (page == 0) {
        if (FunctionCode == 18)
            btnRefreshClick();
    } else if (page == 1) {
        DataSet* buildings = cdsLouc;
        OpenSql(BuildingsSql(ZtAndClause), buildings);
        TreeView1->clear();
        GetAllClass()->FormBasePart->FillTreeByCodeLength(TreeView1, *buildings, QStringLiteral("flag"),
                                                          QStringLiteral("expand4"), 20);
    } else {
        thisMonthSoFar(dtp_tj1, dtp_tj2);
        BitBtn5Click();
    }
}

void TfrmBaseinfo::TreeView1Click()
{
    QTreeWidgetItem* item = TreeView1->currentItem();
    if (!item)
        return;
    showBuilding(item->text(0));
}

void TfrmBaseinfo::showBuilding(const QString& building)
{
    CurrentBuilding = building;
    for (QToolButton* b : ToolBar1->findChildren<QToolButton*>())
        if (b->property("Tag").toInt() == 1)
            b->hide();
    auto* grid = static_cast<QGridLayout*>(ToolBar1->layout());
    // Hidden buttons of earlier showings leave the layout; new ones fill it from the top.
    while (QLayoutItem* it = grid->takeAt(0))
        delete it;
    OpenSql(BuildingHousesSql(building, ZtAndClause), cdsLouc);
    int marked = 0;
    const int codeCol = cdsLouc->FieldIndex(QStringLiteral("code"));
    for (int r = 0; r < cdsLouc->RecordCount(); ++r) {
        const QString code = cdsLouc->cellText(r, codeCol);
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QStringLiteral("btn%1").arg(++ButtonCounter));
        b->setCursor(Qt::PointingHandCursor);
        const int hash = int(code.indexOf(QLatin1Char('#')));
        b->setText(hash >= 0 ? code.mid(hash + 1) : code);
        b->setProperty("Tag", 1);
        b->setProperty("houseCode", code); // the house it stands for, whatever its caption
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        b->setMinimumWidth(60);
        connect(b, &QToolButton::pressed, this, [this, b] { HouseButtonMouseDown(b); });
        connect(b, &QWidget::customContextMenuRequested, this, [this, b](const QPoint& p) {
            HouseButtonMouseDown(b);
            PopupMenu_bz->popup(b->mapToGlobal(p));
        });
        grid->addWidget(b, r / 8, r % 8);
        b->show();
        try {
            if (OpenSqlHasRows(MarkOfDaySql(code, today(), ZtAndClause), DM->cdsPublic)) {
                b->setStyleSheet(QStringLiteral("background-color: red;"));
                b->setProperty("marked", true);
                ++marked;
            }
        } catch (...) {
            // The house keeps its colour.
        }
    }
    Panels[2]->setText(QStringLiteral("未开门数：") + QString::number(marked));
    Panels[0]->setText(QStringLiteral("当前楼栋：") + building);
}

void TfrmBaseinfo::HouseButtonMouseDown(QToolButton* button)
{
    btn_name->setText(button->objectName());
    Panels[1]->setText(button->text());
    setProperty("pressedHouse", button->property("houseCode"));
    button->setFocus();
}

void TfrmBaseinfo::N_wkmClick()
{
    if (Panels[1]->text().isEmpty()) {
        tv::core::Info(QStringLiteral("没有要处理的数据！"));
        return;
    }
    QString roomCode = property("pressedHouse").toString();
    if (roomCode.isEmpty())
        roomCode = CurrentBuilding + QLatin1Char('#') + Panels[1]->text();
    OpenSql(HouseByCodeSql(roomCode, ZtAndClause), DM->cdsPublic);
    if (DM->cdsPublic->IsEmpty()) {
        tv::core::Info(QStringLiteral("选择房号异常！"));
        return;
    }
    MarkHouse house;
    house.id = DM->cdsPublic->FieldByName(QStringLiteral("id")).AsInteger();
    house.code = DM->cdsPublic->FieldByName(QStringLiteral("code")).AsString();
    house.label = DM->cdsPublic->FieldByName(QStringLiteral("expand30")).AsString();
    house.tenantName = tenantOf(house.code);
    ExecSql(MarkInsertSql(GetMaxId(QStringLiteral("baseinfo")), house, OperatorCode, today(), ZtName));
    tv::core::Info(QStringLiteral("处理完成！"));
    showBuilding(CurrentBuilding);
}

void TfrmBaseinfo::N_qxbsClick()
{
    QString roomCode = property("pressedHouse").toString();
    if (roomCode.isEmpty())
        roomCode = CurrentBuilding + QLatin1Char('#') + Panels[1]->text();
    ExecSql(MarkDeleteSql(roomCode, today(), ZtAndClause));
    tv::core::Info(QStringLiteral("取消成功！"));
    showBuilding(CurrentBuilding);
}

void TfrmBaseinfo::BitBtn5Click()
{
    if (dtp_tj1->date() > dtp_tj2->date()) {
        tv::core::Info(QStringLiteral("开始日期不能大于结束日期！"));
        return;
    }
    OpenSql(NotOpenedCountSql(dtp_tj1->date(), dtp_tj2->date(), Edit1->text(), ZtAndClause), cdsTemp);
}

namespace tv::records {

void RegisterBaseinfoForms()
{
    for (int code : {4, 16, 17, 18, 35, 66, 81, 83, 84, 200, 203, 305, 567, 678})
        tv::core::RegisterFunctionForm(code, [] { return static_cast<QWidget*>(new TfrmBaseinfo(nullptr)); });
}

} // namespace tv::records

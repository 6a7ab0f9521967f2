/*
 * Shows the money movements of a date range in a banded grid, one row per document, and lets an
 * operator open, audit, unaudit or export a row. The constructor builds the toolbar, the filters,
 * the building labels, the grid and the floating search lists. It also saves the global
 * FunctionCode, which the destructor puts back. The first non-spontaneous show runs FormShow,
 * which loads the buildings, sets the fee captions, runs QueryClick, loads the name and room lists
 * and refills the banks. QueryClick makes the FGetMx_my server call and then opens the filtered
 * query into cdsBill. Every row action reads the current cdsBill row through field(), and audit
 * changes reload the list and find the row again.
 */
#include "records/journal/uStat_mx.h"

#include "classlib/csAllClass.h"
#include "core/AccountContext.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Layout.h"
#include "core/DataModule_Search.h"
#include "core/FormDataSet.h"
#include "core/FormRegistry.h"
#include "core/GridColumnChooser.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "platform/system/Clock.h"
#include "platform/ui/FormRunner.h"
#include "platform/widgets/GridView.h"
#include "records/journal/Journal.h"
#include "records/shared/NameSearch.h"
#include "tenancy/shared/BuildingLabels.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <memory>

using tv::records::JournalKinds;
using tv::widgets::GridColumn;
using tv::widgets::GridView;
using tv::widgets::SummaryKind;

namespace {

// A bank item's account (its id is the item's data).
constexpr int kBankAccountRole = Qt::UserRole + 1;


const QString kNotAvailable = QStringLiteral("没有该功能，请于供应商联系！");
const QString kAllBuildings = QStringLiteral("全部楼栋");

// Wraps the data set in a DataSource owned by owner. The source is named "ds" plus the data set's
// name from its fourth character on, so "cdsBill" gives "dsBill".
tv::widgets::DataSource* sourceOf(QObject* owner, tv::data::ClientDataSet* ds)
{
    auto* src = new tv::widgets::DataSource(ds, owner);
    src->setObjectName(QStringLiteral("ds") + ds->objectName().mid(3));
    return src;
}

// Creates a named push button, owned by parent, and appends it to the layout.
QPushButton* button(QWidget* parent, QLayout* layout, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    layout->addWidget(b);
    return b;
}

// A label is added only for a non-empty caption, so Edit2 gets an edit with no label.
QLineEdit* edit(QWidget* parent, QHBoxLayout* layout, const char* name, const QString& caption)
{
    if (!caption.isEmpty())
        layout->addWidget(new QLabel(caption, parent));
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    layout->addWidget(e);
    return e;
}

// Shows only the date, with a calendar popup; callers set the time part to midnight.
QDateTimeEdit* dateEdit(QWidget* parent, QHBoxLayout* layout, const char* name, const QString& caption)
{
    layout->addWidget(new QLabel(caption, parent));
    auto* d = new QDateTimeEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    layout->addWidget(d);
    return d;
}

// Money columns: their field and fixed caption ("" = set from the settings).
struct MoneyColumn {
    // Field name of the money column; an empty caption is filled in later from the settings, in
    // FormShow or for the deposit columns at the end of the constructor.
    const char* field;
    const char* caption;
};

} // namespace

TfrmStat_mx::TfrmStat_mx(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmStat_mx"));
    // The function to go back to: the dispatcher (function 2) kept the one
    // before it; a form that opened the journal itself (the house list, the
    // bank journal) gets its own back, so its tagged controls keep working.
    openerCode_ = FunctionCode == 2 ? PrevFunctionCode : FunctionCode;
    setWindowTitle(QStringLiteral("财务流水帐"));
    resize(1150, 700);
    cdsBill = FormDataSet(this, "cdsBill", "dsPublic");
    cdsTree = FormDataSet(this, "cdsTree", "dsPublic");
    auto* bills = sourceOf(this, cdsBill);
    // cdsTree's source is not kept, but it is owned by the dialog and so lives as long as it does.
    sourceOf(this, cdsTree);

    auto* top = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    btnQuery = button(this, tools, "btnQuery", QStringLiteral("财务收费日期查询"));
    btnPeriod = button(this, tools, "btnPeriod", QStringLiteral("本期查询"));
    btnPeriod->hide();
    btnDetail = button(this, tools, "btnDetail", QStringLiteral("查看单据详细"));
    sepAudit = new QFrame(this);
    sepAudit->setObjectName(QStringLiteral("sepAudit"));
    sepAudit->setFrameShape(QFrame::VLine);
    tools->addWidget(sepAudit);
    btnAudit = button(this, tools, "btnAudit", QStringLiteral("数据审核"));
    btnUnaudit = button(this, tools, "btnUnaudit", QStringLiteral("取消审核"));
    btnExcel = button(this, tools, "btnExcel", QStringLiteral("Excel数据导出"));
    btnFields = button(this, tools, "btnFields", QStringLiteral("自定义显示字段"));
    tools->addStretch(1);
    top->addLayout(tools);

    auto* filters = new QHBoxLayout;
    dtStart = dateEdit(this, filters, "dtStart", QStringLiteral("开始日期"));
    dtEnd = dateEdit(this, filters, "dtEnd", QStringLiteral("结束日期"));
    edtCheck = edit(this, filters, "edtCheck", QStringLiteral("房号"));
    Edit1 = edit(this, filters, "Edit1", QStringLiteral("客户"));
    Edit3 = edit(this, filters, "Edit3", QStringLiteral("费用项目"));
    filters->addWidget(new QLabel(QStringLiteral("对应银行"), this));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setMinimumWidth(110);
    filters->addWidget(ComboBox1);
    Edit2 = edit(this, filters, "Edit2", QString());
    Edit2->hide();
    filters->addStretch(1);
    top->addLayout(filters);

    Panel_ld = new TBuildingLabels(this);
    top->addWidget(Panel_ld);
    connect(Panel_ld, &TBuildingLabels::labelClicked, this, &TfrmStat_mx::BuildingClick);

    cxGrid = new GridView(this);
    cxGrid->setObjectName(QStringLiteral("cxGrid"));
    cxGrid->setDataSource(bills);
    cxGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid->setBands({QStringLiteral("基础资料"), QStringLiteral("详细信息")});
    // Adds one grid column and returns the index addColumn gives it, which the footer summaries
    // use. Columns default to 80 wide and visible.
    auto col = [this](const QString& caption, const char* field, int band, int width = 80, const char* format = nullptr,
                      bool visible = true) {
        GridColumn c;
        c.caption = caption;
        c.fieldName = QString::fromLatin1(field);
        c.band = band;
        c.width = width;
        c.visible = visible;
        if (format)
            c.displayFormat = QString::fromLatin1(format);
        return cxGrid->addColumn(c);
    };
    const int room = col(QStringLiteral("房号"), "fw_code", 0, 70);
    const int client = col(QStringLiteral("客户"), "khname", 0, 80);
    col(QStringLiteral("单号"), "dh", 0, 90);
    col(QStringLiteral("费用项目"), "czy", 0, 80);
    std::vector<int> money;
    // The order here is the order of the money columns in band 1, except that 收费日期 is put right
    // after ysje.
    const MoneyColumn amounts[] = {
        {"ysje", "应收金额"}, {"zj", "租金"},    {"wyj", "违约金"},   {"lsf", ""},      {"df", ""},
        {"dsf", ""},          {"qtf", ""},       {"field1", ""},      {"field2", ""},   {"field3", ""},
        {"field4", ""},       {"field5", ""},    {"field6", ""},      {"pcf", "其它收入"}, {"wh", "其它支出"},
        {"yj1", ""},          {"yj2", ""},       {"tyj", "付款业主"}, {"zc", "固定支出"}};
    for (const MoneyColumn& m : amounts) {
        // 固定支出 only an operator's column choice shows.
        money.push_back(col(QString::fromUtf8(m.caption), m.field, 1, 70, "0.00", QByteArray(m.field) != "zc"));
        if (QByteArray(m.field) == "ysje")
            col(QStringLiteral("收费日期"), "thismonth", 1, 90, "yyyy-MM-dd");
    }
    col(QStringLiteral("收费人"), "sfr", 1, 60);
    col(QStringLiteral("审核人"), "js_man", 1, 60);
    col(QStringLiteral("审核时间"), "js_date", 1, 90, "yyyy-MM-dd");
    col(QStringLiteral("对应银行"), "yhname1", 1, 90);
    col(QStringLiteral("图片路径"), "dh_image", 1, 160, nullptr, false);
    // The second income and expense columns only an operator's column choice shows.
    col(QStringLiteral("其他收入"), "pcf", 1, 70, "0.00", false);
    col(QStringLiteral("其他支出"), "wh", 1, 70, "0.00", false);
    cxGrid->setFixedBand(0);
    // Footer: a labelled record count under the room column, an unlabelled count under the client
    // column, and a sum for each money column collected in money.
    cxGrid->addSummary({room, SummaryKind::Count, QStringLiteral("记录数：")});
    cxGrid->addSummary({client, SummaryKind::Count, QString()});
    for (int c : money)
        cxGrid->addSummary({c, SummaryKind::Sum, QStringLiteral("0")});
    // A row whose js_man (auditor) is non-blank gets the green money style, matching the note
    // under the grid. Unaudited rows, or no DM, return null and keep the default style.
    cxGrid->setOnGetContentStyle([](GridView& g, int row, int) -> const tv::widgets::CellStyle* {
        return DM && !g.rowValue(row, QStringLiteral("js_man")).toText().trimmed().isEmpty() ? DM->StyleMoneyGreen
                                                                                             : nullptr;
    });
    top->addWidget(cxGrid, 1);

    ResultList = new QListWidget(this);
    ResultList->setObjectName(QStringLiteral("ResultList"));
    ResultList_fh = new QListWidget(this);
    ResultList_fh->setObjectName(QStringLiteral("ResultList_fh"));
    ResultList_fh->hide();
    // Both lists float over the window, each under its own edit.
    names_ = new tv::records::NameSearchList(Edit1, ResultList);
    names_->setFloating(true);
    // On each typed change, SourceList_fh is filtered to the lines containing the text, which come
    // back joined by '\r' and are split with empties dropped. The list is placed and raised only
    // when the text is non-empty and something matches. For example, typing "A1" over A101 and
    // B201 shows A101 under edtCheck.
    connect(edtCheck, &QLineEdit::textEdited, this, [this](const QString& typed) {
        ResultList_fh->clear();
        const QStringList lines = FilterLinesContaining(SourceList_fh, typed).split(QLatin1Char('\r'), Qt::SkipEmptyParts);
        ResultList_fh->addItems(lines);
        if (!typed.isEmpty() && !lines.isEmpty())
            tv::records::PlaceUnder(ResultList_fh, edtCheck);
        ResultList_fh->setVisible(!typed.isEmpty() && !lines.isEmpty());
        if (ResultList_fh->isVisible())
            ResultList_fh->raise();
    });
    // Picking a code only fills edtCheck and hides the list; the rows change on the next query.
    connect(ResultList_fh, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        edtCheck->setText(item->text());
        ResultList_fh->hide();
    });

    Panel_note = new QLabel(QStringLiteral("白色是没审核过的数据，绿色是审核过的数据，建议当天的数据必须当天审核。"), this);
    Panel_note->setObjectName(QStringLiteral("Panel_note"));
    top->addWidget(Panel_note);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N_detail = PopupMenu1->addAction(QStringLiteral("查看单据详细"));
    N_detail->setObjectName(QStringLiteral("N_detail"));
    N_image = PopupMenu1->addAction(QStringLiteral("查看审核图片"));
    N_image->setObjectName(QStringLiteral("N_image"));
    cxGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click point is in viewport coordinates, so it is mapped to global before the popup.
    connect(cxGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(cxGrid->viewport()->mapToGlobal(p)); });

    connect(btnQuery, &QPushButton::clicked, this, &TfrmStat_mx::QueryClick);
    connect(btnPeriod, &QPushButton::clicked, this, &TfrmStat_mx::QueryClick);
    connect(btnDetail, &QPushButton::clicked, this, &TfrmStat_mx::DetailClick);
    connect(N_detail, &QAction::triggered, this, &TfrmStat_mx::DetailClick);
    // A double-click on any cell opens the row's document, like the button and the menu item.
    connect(cxGrid, &GridView::cellDoubleClicked, this, [this](int, int) { DetailClick(); });
    connect(btnAudit, &QPushButton::clicked, this, &TfrmStat_mx::AuditClick);
    connect(btnUnaudit, &QPushButton::clicked, this, &TfrmStat_mx::UnauditClick);
    connect(N_image, &QAction::triggered, this, &TfrmStat_mx::ImageClick);
    connect(btnExcel, &QPushButton::clicked, this, &TfrmStat_mx::ExcelClick);
    connect(btnFields, &QPushButton::clicked, this,
            [this] { tv::core::RunColumnChooser(this, cxGrid, tv::core::GridKind::Banded); });

    // Creation.
    if (NoUtilityCharging == QLatin1String("1")) {
        // With NoUtilityCharging set to "1", the lsf and df columns are hidden.
        cxGrid->setColumnVisible(cxGrid->columnByField(QStringLiteral("lsf")), false);
        cxGrid->setColumnVisible(cxGrid->columnByField(QStringLiteral("df")), false);
    }
    // The buttons are only hidden here; AuditClick and UnauditClick check CanAudit again
    // themselves.
    if (!CanAudit) {
        btnAudit->hide();
        btnUnaudit->hide();
        sepAudit->hide();
    }
    N_image->setVisible(true);
    // The image path column is shown, though col() created it hidden.
    cxGrid->setColumnVisible(cxGrid->columnByField(QStringLiteral("dh_image")), true);
    const QDate today = tv::system::Clock::today();
    // Both dates start at today, so the first query covers today alone.
    dtStart->setDateTime(QDateTime(today, QTime(0, 0)));
    dtEnd->setDateTime(QDateTime(today, QTime(0, 0)));
    // Deposit columns yj1 and yj2 take their captions from DepositName1 and DepositName2.
    cxGrid->setColumnCaption(cxGrid->columnByField(QStringLiteral("yj1")), DepositName1);
    cxGrid->setColumnCaption(cxGrid->columnByField(QStringLiteral("yj2")), DepositName2);
    // Filled now as well, so an opener can choose its bank by the bank's id.
    fillBanks();
}

TfrmStat_mx::~TfrmStat_mx()
{
    // Puts back the function code saved at construction, undoing DetailClick, which leaves it at
    // 2.
    FunctionCode = openerCode_;
}

void TfrmStat_mx::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // FormShow runs only on the first show the program itself caused; shown_ stops repeats, and
    // spontaneous shows from the window system are ignored.
    if (shown_ || e->spontaneous())
        return;
    shown_ = true;
    FormShow();
}

void TfrmStat_mx::FormShow()
{
    for (const char* f : {"pcf", "wh", "tyj"})
        cxGrid->setColumnVisible(cxGrid->columnByField(QString::fromLatin1(f)), true);

    // The buildings must be in cdsTree before Panel_ld builds its labels from it.
    OpenSql(tv::records::JournalBuildingsSql(), cdsTree);
    Panel_ld->Build(*cdsTree);

    // Fee columns with an empty built-in caption take the configured fee names; water and power
    // take their item names plus 费.
    const std::pair<const char*, QString> captions[] = {
        {"dsf", FeeName0},    {"qtf", FeeName01},   {"field1", FeeName1}, {"field2", FeeName2},
        {"field3", FeeName3}, {"field4", FeeName4}, {"field5", FeeName5}, {"field6", FeeName6},
        {"lsf", WaterItemName + QStringLiteral("费")}, {"df", PowerItemName + QStringLiteral("费")}};
    for (const auto& [field, caption] : captions)
        cxGrid->setColumnCaption(cxGrid->columnByField(QString::fromLatin1(field)), caption);

    // The first query runs before the name and room lists load, so the grid fills first.
    QueryClick();

    names_->loadAccountNames();
    // A failing or null GetHouseCodeList leaves the room list empty instead of stopping the show;
    // the unique_ptr owns and frees the returned list.
    try {
        std::unique_ptr<QStringList> codes(GetHouseCodeList());
        SourceList_fh = codes ? *codes : QStringList();
    } catch (const std::exception&) {
        SourceList_fh.clear();
    }
    HideBandedColumns(objectName(), cxGrid);
    // Refilled at show as well, keeping whatever bank was chosen after construction.
    fillBanks();
}

void TfrmStat_mx::fillBanks()
{
    // The opener's bank stays chosen: the bank it chose (by its id), else the text.
    const int was = ComboBox1->currentIndex();
    const QString chosen = ComboBox1->currentText();
    // The id is kept only when the shown text still equals the selected item's text. If "工行" is
    // selected, its id is kept; if the operator typed over it, only the text is kept.
    const QVariant chosenId = was >= 0 && ComboBox1->itemText(was) == chosen ? ComboBox1->itemData(was) : QVariant();
    ComboBox1->clear();
    // DM->cdsSflx supplies the banks; when it is not active the combo stays empty.
    DataSet* banks = DM->cdsSflx;
    // Each bank with its id and account. The head office lists every
    // account's banks, whose names repeat: each is named with its account.
    const bool office = ZtAndClause.isEmpty();
    if (banks->Active()) {
        const int id = banks->FieldIndex(QStringLiteral("id"));
        const int code = banks->FieldIndex(QStringLiteral("code"));
        for (int r = 0; r < banks->RecordCount(); ++r) {
            // A missing code or id column gives empty text instead of failing.
            const QString name = code >= 0 ? banks->cellText(r, code) : QString();
            const QString own = tv::core::RowAccount(*banks, r);
            ComboBox1->addItem(tv::core::WithAccount(name, office ? own : QString()),
                               id >= 0 ? banks->cellText(r, id) : QString());
            // The row's account is stored under kBankAccountRole so QueryClick can filter by it.
            ComboBox1->setItemData(ComboBox1->count() - 1, own, kBankAccountRole);
        }
    }
    // The earlier bank is found by id first and then by exact text. A bank whose id has gone but
    // whose name remains is still found by name.
    int at = chosenId.isValid() ? ComboBox1->findData(chosenId) : -1;
    if (at < 0)
        at = ComboBox1->findText(chosen);
    if (at >= 0) {
        ComboBox1->setCurrentIndex(at);
    } else {
        // No bank chosen: a typed text is a text, not the first bank.
        ComboBox1->setCurrentIndex(-1);
        ComboBox1->setEditText(chosen);
    }
}

void TfrmStat_mx::QueryClick()
{
    // Both floating lists are hidden so they don't cover the reloaded grid.
    ResultList->hide();
    ResultList_fh->hide();
    cxGrid->setFocus();
    QString start = dtStart->date().toString(QStringLiteral("yyyyMMdd"));
    QString end = dtEnd->date().toString(QStringLiteral("yyyyMMdd"));
    // yyyyMMdd strings compare in the same order as the dates, so text comparison is enough.
    if (start > end) {
        tv::core::Info(QStringLiteral("开始日期不能大于结束日期！"));
        return;
    }
    QString and_ = ZtAndClause;
    QString where = ZtWhereClause;
    // The server call FGetMx_my gets the period, the room text, both account clauses and the
    // database name. It must come before the bank names statement and the query that fills
    // cdsBill.
    DM->socket_data->call(QStringLiteral("FGetMx_my"),
                          {tv::remote::textRef(start), tv::remote::textRef(end), edtCheck->text(),
                           tv::remote::textRef(and_), tv::remote::textRef(where), QStringLiteral("fw_data_xzl_my")});
    ExecSql(tv::records::JournalBankNamesSql());
    tv::records::JournalFilters filters{edtCheck->text(), Edit2->text(), Edit3->text(), Edit1->text(),
                                        ComboBox1->currentText()};
    // At the head office a bank chosen from the list is that account's bank,
    // not every bank of its name.
    const int bank = ComboBox1->currentIndex();
    // Only when the shown text is still the selected item's own text. Otherwise the bank filters
    // by the typed name alone.
    if (ZtAndClause.isEmpty() && bank >= 0 && ComboBox1->itemText(bank) == ComboBox1->currentText()) {
        filters.bankId = ComboBox1->itemData(bank).toString();
        filters.bankAccount = ComboBox1->itemData(bank, kBankAccountRole).toString();
    }
    OpenSql(tv::records::JournalQuerySql(filters), cdsBill);
}

void TfrmStat_mx::BuildingClick(const QString& label)
{
    // Replaces the rows with the clicked building's, using only the label and the account Panel_ld
    // reports; the dates and text filters are not applied.
    OpenSql(tv::records::JournalBuildingSql(label, Panel_ld->clickedAccount()), cdsBill);
}

QString TfrmStat_mx::field(const char* name) const
{
    // The current cdsBill row's value of that field, as text.
    return cdsBill->FieldByName(QString::fromLatin1(name)).AsString();
}

void TfrmStat_mx::locate(const tv::records::JournalRow& row)
{
    // Tries the number together with its account first and falls back to the number alone when no
    // row matches both.
    if (!cdsBill->Locate(QStringLiteral("dh;ztname"), {tv::remote::Value(row.dh), tv::remote::Value(row.ztname)}))
        cdsBill->Locate(QStringLiteral("dh"), tv::remote::Value(row.dh));
}

void TfrmStat_mx::openDocument(const QString& className, const QString& caption, int functionCode, const QString& dh)
{
    // The form is looked up by class name first and then, for a non-zero code, by function code;
    // with neither found the operator is told it is not available.
    tv::core::FormFactory factory = tv::core::NamedForm(className);
    if (!factory && functionCode != 0)
        factory = tv::core::FunctionForm(functionCode);
    if (!factory) {
        tv::core::Info(kNotAvailable);
        return;
    }
    // The factory runs inside ShowFormModal, and the new form's edt_dh edit, if any, gets the
    // document number before it is shown.
    GetAllClass()->FormBasePart->ShowFormModal(
        [&]() -> QWidget* {
            QWidget* w = factory();
            if (auto* e = w ? w->findChild<QLineEdit*>(QStringLiteral("edt_dh")) : nullptr)
                e->setText(dh);
            return w;
        },
        caption);
}

void TfrmStat_mx::showDeposit(const QString& dh, const QString& account)
{
    // Deposits have no page of their own in the base-data editor: the document
    // is shown as it stands, read-only.
    QDialog view(this);
    view.setObjectName(QStringLiteral("frmDeposit"));
    view.setWindowTitle(QStringLiteral("定金管理"));
    // Owned by the stack-based view, so the rows go with it when the method returns.
    auto* rows = new DataSet(&view);
    rows->setObjectName(QStringLiteral("cdsDj"));
    auto* grid = new GridView(&view);
    grid->setObjectName(QStringLiteral("cxGridDj"));
    grid->setDataSource(sourceOf(&view, rows));
    const std::pair<const char*, const char*> columns[] = {{"单号", "dj_h"},   {"房号", "code"},      {"客户", "expand3"},
                                                          {"金额", "expand12"}, {"日期", "expand9"}, {"收费人", "zdb"},
                                                          {"说明", "expand20"}};
    for (const auto& [caption, f] : columns)
        grid->addColumn({.caption = QString::fromUtf8(caption), .fieldName = QString::fromLatin1(f), .width = 90});
    auto* layout = new QVBoxLayout(&view);
    layout->addWidget(grid);
    // Deposit rows are baseinfo rows with flag 29 whose dj_h equals the quoted number, limited to
    // the row's account.
    OpenSql(QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=29 and dj_h=") + SqlText(dh)
                + RowAccountClause(RowAccount(account)),
            rows);
    tv::ui::FormRunner::exec(&view);
}

void TfrmStat_mx::DetailClick()
{
    if (!cdsBill->Active() || cdsBill->IsEmpty())
        return;
    const QString czy = field("czy");
    const QString dh = field("dh");
    const QString account = field("ztname");
    // Every kind whose detailTest occurs in czy is opened in turn, so text matching two kinds
    // opens two forms. A kind with a non-zero code sets FunctionCode, and DocLookupMode and
    // DocLookupAccount stay set while it is open.
    for (const auto& k : JournalKinds()) {
        if (!czy.contains(QString::fromUtf8(k.detailTest)))
            continue;
        if (k.functionCode != 0)
            FunctionCode = k.functionCode;
        DocLookupMode = true;
        DocLookupAccount = account;
        if (QByteArray(k.word) == "定金")
            showDeposit(dh, account);
        else
            openDocument(QString::fromLatin1(k.className), QString::fromUtf8(k.caption), k.functionCode, dh);
    }
    // Set back to this journal's code 2 and lookup mode cleared, even when no kind matched.
    FunctionCode = 2;
    DocLookupMode = false;
    DocLookupAccount.clear();
}

namespace {
const QString kNoRight = QStringLiteral("你没数据审核权力，不能审核或取消审核！");
const QString kNoNumber = QStringLiteral("该数据没有单据号，不能审核或取消审核！");
} // namespace

bool TfrmStat_mx::saveAudit(const tv::records::JournalRow& row, const QString& seenLock, const QString& sql)
{
    try {
        // seenLock is the auditor the row showed when read: empty for an audit, the auditor for an
        // unaudit. A refusal is reported, the list reloaded and the row found again.
        tv::records::SaveAudit(row, seenLock, sql);
    } catch (const tv::core::UnitOfWorkError& e) {
        tv::core::Info(e.text());
        // Shows what the other desk did.
        QueryClick();
        locate(row);
        return false;
    }
    return true;
}

void TfrmStat_mx::AuditClick()
{
    // The checks run in order: right to audit, a row, not already audited, then a document number.
    if (!CanAudit) {
        tv::core::Info(kNoRight);
        return;
    }
    if (!cdsBill->Active() || cdsBill->IsEmpty()) {
        tv::core::Info(QStringLiteral("没有需要审核的信息!"));
        return;
    }
    if (!field("js_man").trimmed().isEmpty()) {
        tv::core::Info(QStringLiteral("该数据已经锁定，不可重复审核!"));
        return;
    }
    const tv::records::JournalRow row{field("czy"), field("dh"), field("ztname")};
    if (row.dh.trimmed().isEmpty()) {
        tv::core::Info(kNoNumber);
        return;
    }
    // Cleared first so a path from an earlier audit can't count; the photo form must set PhotoPath
    // for the audit to go on.
    PhotoPath.clear();
    const tv::core::FormFactory photo = tv::core::NamedForm(QStringLiteral("Tfrm_mx_tp"));
    if (!photo) {
        tv::core::Info(kNotAvailable);
        return;
    }
    // The photo form gets the document number through its DocNo property.
    GetAllClass()->FormBasePart->ShowFormModal([&]() -> QWidget* {
        QWidget* w = photo();
        if (w)
            w->setProperty("DocNo", row.dh);
        return w;
    });
    if (PhotoPath.isEmpty()) {
        tv::core::Info(QStringLiteral("审核必须要有单据图片！"));
        return;
    }
    // The photo path is stored in the form StoredPhotoPath gives for ProgramDir. With no statement
    // returned nothing is saved, but the list is still reloaded.
    const auto sql = tv::records::AuditSql(row, OperatorCode, tv::system::Clock::today(),
                                           tv::records::StoredPhotoPath(PhotoPath, ProgramDir));
    // saveAudit has already reloaded and relocated on refusal, so this just stops.
    if (sql && !saveAudit(row, QString(), *sql))
        return;
    QueryClick();
    locate(row);
}

void TfrmStat_mx::UnauditClick()
{
    if (!CanAudit) {
        tv::core::Info(kNoRight);
        return;
    }
    if (!cdsBill->Active() || cdsBill->IsEmpty()) {
        tv::core::Info(QStringLiteral("没有需要取消审核的信息!"));
        return;
    }
    const QString auditor = field("js_man").trimmed();
    if (auditor.isEmpty()) {
        tv::core::Info(QStringLiteral("该数据没有锁定，不需要取消审核!"));
        return;
    }
    // Only the operator who audited the row may undo it; that auditor is also passed as the lock
    // seen.
    if (auditor != OperatorCode) {
        tv::core::Info(QStringLiteral("解铃还需系铃人，你没权力取消审核!"));
        return;
    }
    const tv::records::JournalRow row{field("czy"), field("dh"), field("ztname")};
    if (row.dh.trimmed().isEmpty()) {
        tv::core::Info(kNoNumber);
        return;
    }
    if (const auto sql = tv::records::UnauditSql(row, tv::system::Clock::today()); sql && !saveAudit(row, auditor, *sql))
        return;
    QueryClick();
    locate(row);
}

void TfrmStat_mx::ImageClick()
{
    if (!cdsBill->Active() || cdsBill->IsEmpty())
        return;
    // An image exists only for an audited row with a stored path; PhotoFileToShow resolves the
    // stored path against ProgramDir.
    if (field("js_man").trimmed().isEmpty()) {
        tv::core::Info(QStringLiteral("请先审核数据！"));
        return;
    }
    const QString stored = field("dh_image").trimmed();
    if (stored.isEmpty()) {
        tv::core::Info(QStringLiteral("没有审核图片信息！"));
        return;
    }
    const tv::core::FormFactory viewer = tv::core::NamedForm(QStringLiteral("Tfrm_dj_tp"));
    if (!viewer) {
        tv::core::Info(kNotAvailable);
        return;
    }
    GetAllClass()->FormBasePart->ShowFormModal([&]() -> QWidget* {
        QWidget* w = viewer();
        if (w)
            w->setProperty("ImageFile", tv::records::PhotoFileToShow(stored, ProgramDir));
        return w;
    });
}

void TfrmStat_mx::ExcelClick()
{
    GetAllClass()->FormPart->GridToExcel(*cxGrid, true);
}

void RegisterJournalForm()
{
    // Registered both as function 2 and by class name; each factory call makes a new dialog.
    tv::core::RegisterFunctionForm(2, [] { return static_cast<QWidget*>(new TfrmStat_mx); });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmStat_mx"), [] { return static_cast<QWidget*>(new TfrmStat_mx); });
}

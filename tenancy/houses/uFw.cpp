/*
 * Runs the house list form: a grid over DM->cdsFw with an editor side panel, equipment ticks, a
 * quick search, action buttons, and a context menu that opens other forms by class name. When
 * connected, the constructor sends the label, list and tenant queries ahead, and FormShow uses
 * them or asks again. Every later listing goes through fill and listFilled, and ListMode with the
 * last building label lets refill repeat the same listing after an action. Row actions run inside
 * an AccountScope of the row's account, hand the row on through the Picked* globals, open the
 * linked form modally, then refresh the tenants and return to the house.
 */
#include "tenancy/houses/uFw.h"

#include "core/AccountContext.h"

#include "tenancy/shared/BuildingLabels.h"
#include "tenancy/shared/HouseList.h"
#include "tenancy/shared/ListFormSupport.h"
#include "tenancy/shared/MatchList.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/FormDataSet.h"
#include "core/DataModule_Checks.h"
#include "core/DataModule_Layout.h"
#include "core/DataModule_Records.h"
#include "core/DataModule_Search.h"
#include "core/DataModule_Sql.h"
#include "core/FormRegistry.h"
#include "core/GridColumnChooser.h"
#include "core/SqlText.h"
#include "core/U_Preview.h"
#include "core/UnitOfWork.h"
#include "core/ctr_baseinfo.h"
#include "core/uMain.h"

#include "classlib/csAllClass.h"
#include "classlib/csForm.h"
#include "classlib/csFormBase.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/FrReport.h"
#include "platform/system/Clock.h"
#include "platform/system/Desktop.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataSource.h"
#include "platform/widgets/GridView.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

using tv::data::ClientDataSet;
using tv::data::DataSetState;
using tv::widgets::CellStyle;
using tv::widgets::GridColumn;
using namespace tv::tenancy;

// Set by the constructor and cleared by the destructor only while it still points at this form, so
// a newer form's pointer is never wiped by an older one.
TfrmFw* frmFw = nullptr;

namespace {

// The function code the list registers under; refill and N11Click set FunctionCode back to it
// after another form's code was used.
constexpr int kTag = 14;
const QString kNotAvailable = QStringLiteral("没有该功能，请于供应商联系！");

// A function-local static, so the settlement stays empty until SetHouseSettlement stores one;
// N_sfClick refuses while it is empty.
HouseSettlement& settlementHook()
{
    static HouseSettlement hook;
    return hook;
}

// A refusal or check message: the plain "提示信息" box.
void note(const QString& text)
{
    tv::core::Note(text);
}

// Turning autoDefault off keeps a button from becoming the default, so Enter moves between edits
// instead of pressing it.
QPushButton* tagged(QPushButton* b)
{
    SetTag(b, kTag);
    SetVclClass(b, "TBitBtn");
    b->setAutoDefault(false);
    return b;
}

// Position i here matches position i of feeNames, and the grid columns, editors and labels index
// both with the same i. Reordering one list without the other mislabels the fees.
const QString kFeeFields[8] = {QStringLiteral("expand13"), QStringLiteral("expand14"), QStringLiteral("field1"),
                               QStringLiteral("field2"),   QStringLiteral("field3"),   QStringLiteral("field4"),
                               QStringLiteral("field5"),   QStringLiteral("field6")};

QStringList feeNames()
{
    return {FeeName0, FeeName01, FeeName1, FeeName2, FeeName3, FeeName4, FeeName5, FeeName6};
}

// Maps 0..19 onto the field names: 0..5 give is_field1..is_field6, 6..14 give isby1..isby9, and
// 15..19 give isby21..isby25. For example, i=6 gives isby1 and i=15 gives isby21.
QString equipmentField(int i)   // 0..19
{
    if (i < 6)
        return QStringLiteral("is_field%1").arg(i + 1);
    if (i < 15)
        return QStringLiteral("isby%1").arg(i - 5);
    return QStringLiteral("isby%1").arg(i + 6);   // isby21..isby25
}

// Sets an input of a form opened by another unit, by its designer name.
void setChildText(QWidget* form, const char* name, const QString& text)
{
    // A child that is not found is skipped silently, so a renamed input in the opened form just
    // stays unset.
    if (auto* e = form->findChild<QLineEdit*>(QString::fromLatin1(name)))
        e->setText(text);
}

void setChildDate(QWidget* form, const char* name, const QDateTime& value)
{
    if (auto* e = form->findChild<QDateTimeEdit*>(QString::fromLatin1(name)))
        e->setDateTime(value);
}

// yyyymmdd of a canonical date text ("yyyy-MM-dd ..."), invalid for anything else.
QDate dateOfText(const QString& t)
{
    // Reads characters 0-3, 5-6 and 8-9 as year, month and day. A text shorter than 10 gives an
    // invalid date, and non-digits read as 0, which makes the month or day invalid too.
    if (t.size() < 10)
        return {};
    return QDate(t.mid(0, 4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt());
}

} // namespace

void SetHouseSettlement(HouseSettlement settlement)
{
    settlementHook() = std::move(settlement);
}

void RegisterHouseListForm()
{
    // The form is created with no parent; the registry owns what it gets back.
    tv::core::RegisterFunctionForm(14, [] { return static_cast<QWidget*>(new TfrmFw(nullptr)); });
}

// --- construction -------------------------------------------------------------------

// The label row, the list and the current tenants, sent together: the server
// reads the list while the form is built and shown and its label row and
// captions are set, and the tenants while the list is taken in.
struct TfrmFw::Opening {
    // Each SentQuery is sent as it is built: the labels first, then the list (only when withList
    // is set), then the tenants, following the order the members are declared in. FormShow passes
    // !Editing(), so no list is asked for while a row is being edited.
    explicit Opening(bool withList)
        : labels(BuildingLabelsSql()),
          list(withList ? std::make_unique<SentQuery>(AllHousesSql()) : nullptr),
          tenants(CurrentTenantsSql())
    {
    }
    SentQuery labels;
    std::unique_ptr<SentQuery> list;
    SentQuery tenants;
};

TfrmFw::TfrmFw(QWidget* parent)
    : EditCycleForm(parent)
{
    // A form built and shown at once (as every opener does) finds its first
    // answers on the way; answers not used by then are dropped, since the
    // rows may have changed before a later showing. (A write sent through
    // the connection between the two would be answered after them.)
    if (DM && DM->socket_data && DM->socket_data->Connected()) {
        // Only a connected socket gets queries sent ahead. If building Opening throws, nothing is
        // kept and FormShow sends its own queries.
        try {
            opening_ = std::make_unique<Opening>(true);
        } catch (const std::exception&) {
            opening_.reset();   // the showing asks again and says what failed
        }
        // The zero-delay timer fires once control returns to the event loop, so only a FormShow
        // run in the same pass as construction finds the answers.
        QTimer::singleShot(0, this, [this] { opening_.reset(); });
    }
    frmFw = this;
    setObjectName(QStringLiteral("frmFw"));
    setWindowTitle(QStringLiteral("房屋信息"));
    // The form survives being closed, so frmFw and its datasets stay valid between showings.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1180, 720);

    cdsStat1 = FormDataSet(this, "cdsStat1", "dsTemp");
    cdsTree = FormDataSet(this, "cdsTree", "dsPublic");
    cdsPrint = FormDataSet(this, "cdsPrint", "dsTemp");
    // dsFw binds every editor, the grid and the equipment boxes to DM->cdsFw; without DM it has no
    // dataset.
    dsFw = new tv::widgets::DataSource(DM ? DM->cdsFw : nullptr, this);
    if (DM)
        editsDataSet(DM->cdsFw);
    moveOnWithEnter();
    dsFw->setObjectName(QStringLiteral("dsFw"));
    dsStat1 = new tv::widgets::DataSource(cdsStat1, this);

    frReport2 = new TfrReport(this);
    frReport2->setObjectName(QStringLiteral("frReport2"));
    frDBDataSet2 = new TfrDBDataSet(this);
    frDBDataSet2->setObjectName(QStringLiteral("frDBDataSet2"));
    frDBDataSet2->setDataSet(cdsPrint);
    frReport2->setDataSet(frDBDataSet2);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    Panel_ld = new TBuildingLabels(this);
    column->addWidget(Panel_ld);
    // A label refills the list: a house being typed is not dropped unasked.
    connect(Panel_ld, &TBuildingLabels::labelClicked, this, [this](const QString& t) {
        guarded([&] {
            if (mayDiscardEdit())
                BuildingFilter(t);
        });
    });

    auto* middle = new QHBoxLayout;
    column->addLayout(middle, 1);
    buildGrid();
    middle->addWidget(cxGridDBTableView2, 1);
    auto* side = new QWidget(this);
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    buildEditor(side);
    sideColumn->addWidget(GroupBox2);
    middle->addWidget(side);
    buildEquipment(this);
    middle->addWidget(GroupBox1);

    auto* bottom = new QHBoxLayout;
    column->addLayout(bottom);
    buildSearch(this);
    bottom->addWidget(GroupBox11, 1);
    buildButtons(this);
    auto* buttons = new QGridLayout;
    // Eleven buttons fill rows of six: index i goes to row i/6, column i%6, so btnAdd (index 6)
    // starts the second row.
    const QList<QPushButton*> order{BitBtn3, BitBtn6,  btnPrint_rzsj, btnPrint_yjd, btnPrint_ht, BitBtn2,
                                    btnAdd,  btnEdit, btnDelete,     btnSave,      btnCancel};
    for (int i = 0; i < order.size(); ++i)
        buttons->addWidget(order[i], i / 6, i % 6);
    bottom->addLayout(buttons);

    // Hidden until the settlement shows it; N_sfClick hands it over as the settlement's wait
    // panel.
    Panel_wait = new QLabel(QStringLiteral("费用结算中，请等待......"), this);
    Panel_wait->setObjectName(QStringLiteral("Panel_wait"));
    Panel_wait->setAlignment(Qt::AlignCenter);
    Panel_wait->setFrameShape(QFrame::Panel);
    Panel_wait->setStyleSheet(QStringLiteral("background: #ffffe0; font-size: 16px;"));
    Panel_wait->setGeometry(420, 300, 320, 60);
    Panel_wait->hide();

    buildMenu();
    // Stored whichever way the form goes away; applied once the captions are set.
    tv::core::KeepGridLayout(this, cxGridDBTableView2, tv::core::GridKind::Table, {.applyOnShow = false});
    FormCreate();
}

TfrmFw::~TfrmFw()
{
    if (frmFw == this)
        frmFw = nullptr;
}

void TfrmFw::buildGrid()
{
    auto* g = new tv::widgets::GridView(this);
    cxGridDBTableView2 = g;
    g->setObjectName(QStringLiteral("cxGridDBTableView2"));
    SetTag(g, kTag);
    g->setDataSource(dsFw);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setMinimumWidth(567);
    // Returns the new column's index, which the summaries below are attached to.
    auto col = [g](const QString& caption, const char* field, int width, const QString& format = QString()) {
        GridColumn c;
        c.caption = caption;
        c.fieldName = QString::fromLatin1(field);
        c.width = width;
        c.displayFormat = format;
        return g->addColumn(c);
    };
    const int cCode = col(QStringLiteral("房号"), "code", 90);
    // The tenant column is keyed by house id and looks the name up in cdsStat1 by fw_id.
    // RefreshTenants therefore has to reload cdsStat1 whenever a tenancy changes.
    GridColumn tenant;
    tenant.caption = QStringLiteral("客户名称");
    tenant.fieldName = QStringLiteral("id");
    tenant.width = 90;
    tenant.lookup = std::make_shared<tv::widgets::LookupSource>();
    tenant.lookup->dataSet = cdsStat1;
    tenant.lookup->keyField = QStringLiteral("fw_id");
    tenant.lookup->listField = QStringLiteral("zkhname");
    const int cTenant = g->addColumn(tenant);
    col(QStringLiteral("房屋类型"), "fwlx", 70);
    col(QStringLiteral("租金有效期"), "zjyxq", 85, QStringLiteral("yyyy-MM-dd"));
    col(QStringLiteral("特殊标志"), "tp", 70);
    const int cArea = col(QStringLiteral("面积"), "mj", 60);
    const int cRent = col(QStringLiteral("每月租金"), "myzj", 70);
    // Captions stay empty here; FormShow sets them from feeNames.
    for (int i = 0; i < 8; ++i)
        col(QString(), kFeeFields[i].toLatin1().constData(), 70);
    col(QString(), "z2", 70);
    col(QString(), "z3", 70);
    col(QString(), "yj1", 70);
    col(QString(), "yj2", 70);
    col(QStringLiteral("电表编号"), "zdb", 100);
    col(QStringLiteral("退房日期"), "expand9", 85, QStringLiteral("yyyy-MM-dd"));
    col(QStringLiteral("详细说明"), "expand20", 120);
    GridColumn let;
    let.caption = QStringLiteral("已入住");
    let.fieldName = QStringLiteral("expand10");
    let.width = 50;
    let.editor = tv::widgets::ColumnEditor::CheckBox;
    g->addColumn(let);
    col(QStringLiteral("锁定人"), "js_man", 60);
    col(QStringLiteral("锁定时间"), "js_date", 120);
    // The code and tenant columns count rows, and the rent and area columns add up.
    g->addSummary({cCode, tv::widgets::SummaryKind::Count, QStringLiteral("房间数：")});
    g->addSummary({cTenant, tv::widgets::SummaryKind::Count, QString()});
    g->addSummary({cRent, tv::widgets::SummaryKind::Sum, QStringLiteral("0")});
    g->addSummary({cArea, tv::widgets::SummaryKind::Sum, QStringLiteral("0")});
    // Called for each row as it is painted; rowStyle returns the style or nullptr for the default
    // look.
    g->setOnGetContentStyle([this](tv::widgets::GridView&, int row, int) { return rowStyle(row); });
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(g, &QWidget::customContextMenuRequested, this,
            [this, g](const QPoint& p) { PopupMenu1->popup(g->viewport()->mapToGlobal(p)); });
}

void TfrmFw::buildEditor(QWidget* host)
{
    using namespace tv::widgets;
    GroupBox2 = new QGroupBox(QStringLiteral("房屋信息输入框"), host);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    SetTag(GroupBox2, kTag);
    auto* grid = new QGridLayout(GroupBox2);
    int row = 0;
    auto label = [&](const QString& text, const char* name = nullptr) {
        auto* l = new QLabel(text, GroupBox2);
        if (name)
            l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto number = [&](const char* name, const char* field) {
        auto* e = new DBNumberEdit(GroupBox2);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(dsFw);
        e->setDataField(QString::fromLatin1(field));
        return e;
    };
    code4 = new DBEdit(GroupBox2);
    code4->setObjectName(QStringLiteral("code4"));
    code4->setDataSource(dsFw);
    code4->setDataField(QStringLiteral("code"));
    grid->addWidget(label(QStringLiteral("房号：")), row, 0);
    grid->addWidget(code4, row++, 1, 1, 2);
    edt_mj = number("edt_mj", "mj");
    grid->addWidget(label(QStringLiteral("面积：")), row, 0);
    grid->addWidget(edt_mj, row++, 1, 1, 2);
    lcb_fwlx = new DBLookupComboBox(GroupBox2);
    lcb_fwlx->setObjectName(QStringLiteral("lcb_fwlx"));
    lcb_fwlx->setDataSource(dsFw);
    lcb_fwlx->setDataField(QStringLiteral("expand8"));
    if (DM)
        lcb_fwlx->setListSource(DM->cdsHx, QStringLiteral("id"), QStringLiteral("code"));
    grid->addWidget(label(QStringLiteral("房屋类型：")), row, 0);
    grid->addWidget(lcb_fwlx, row++, 1, 1, 2);
    lcb_ld = new DBLookupComboBox(GroupBox2);
    lcb_ld->setObjectName(QStringLiteral("lcb_ld"));
    lcb_ld->setDataSource(dsFw);
    lcb_ld->setDataField(QStringLiteral("expand7"));
    if (DM)
        lcb_ld->setListSource(DM->cdsAdd, QStringLiteral("expand4"), QStringLiteral("expand4"));
    grid->addWidget(label(QStringLiteral("楼栋号：")), row, 0);
    grid->addWidget(lcb_ld, row++, 1, 1, 2);
    edt_myzj = number("edt_myzj", "myzj");
    Label_yuan = label(QStringLiteral("（元/月）"), "Label_yuan");
    // SpeedButton4 shares column 2 with Label_yuan, which FormCreate hides so the button shows
    // alone.
    SpeedButton4 = new QToolButton(GroupBox2);
    SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    SpeedButton4->setText(QStringLiteral("递增"));
    SetVclClass(SpeedButton4, "TSpeedButton");
    grid->addWidget(label(QStringLiteral("每月租金：")), row, 0);
    grid->addWidget(edt_myzj, row, 1);
    grid->addWidget(Label_yuan, row, 2);
    grid->addWidget(SpeedButton4, row++, 2);
    Label_z2 = label(QString(), "Label_z2");
    edt_z2 = number("edt_z2", "z2");
    grid->addWidget(Label_z2, row, 0);
    grid->addWidget(edt_z2, row++, 1, 1, 2);
    Label_z3 = label(QString(), "Label_z3");
    edt_z3 = number("edt_z3", "z3");
    grid->addWidget(Label_z3, row, 0);
    grid->addWidget(edt_z3, row++, 1, 1, 2);
    edt_zdb = new DBEdit(GroupBox2);
    edt_zdb->setObjectName(QStringLiteral("edt_zdb"));
    edt_zdb->setDataSource(dsFw);
    edt_zdb->setDataField(QStringLiteral("zdb"));
    grid->addWidget(label(QStringLiteral("电表编号：")), row, 0);
    grid->addWidget(edt_zdb, row++, 1, 1, 2);
    Label_yj1 = label(QStringLiteral("房屋押金："), "Label_yj1");
    edt_yj1 = number("edt_yj1", "yj1");
    grid->addWidget(Label_yj1, row, 0);
    grid->addWidget(edt_yj1, row++, 1, 1, 2);
    Label_yj2 = label(QStringLiteral("门卡押金："), "Label_yj2");
    edt_yj2 = number("edt_yj2", "yj2");
    grid->addWidget(Label_yj2, row, 0);
    grid->addWidget(edt_yj2, row++, 1, 1, 2);

    GroupBox_fy = new QGroupBox(QStringLiteral("房屋费用"), GroupBox2);
    GroupBox_fy->setObjectName(QStringLiteral("GroupBox_fy"));
    auto* fees = new QGridLayout(GroupBox_fy);
    // Two fees per row: fee i goes in row i/2, label column (i%2)*2 and edit column after it. For
    // example, i=5 lands in row 2, columns 2 and 3.
    for (int i = 0; i < 8; ++i) {
        feeLabels[size_t(i)] = new QLabel(GroupBox_fy);
        feeLabels[size_t(i)]->setObjectName(QStringLiteral("Label_fee%1").arg(i + 1));
        auto* e = new DBNumberEdit(GroupBox_fy);
        e->setObjectName(QStringLiteral("edt_") + kFeeFields[i]);
        e->setDataSource(dsFw);
        e->setDataField(kFeeFields[i]);
        feeEdits[size_t(i)] = e;
        fees->addWidget(feeLabels[size_t(i)], i / 2, (i % 2) * 2);
        fees->addWidget(e, i / 2, (i % 2) * 2 + 1);
    }
    grid->addWidget(GroupBox_fy, row++, 0, 1, 3);
    Label_memo = label(QStringLiteral("详细说明："), "Label_memo");
    // Beside its note, not above it: the window fits a 1366×768 screen under a
    // real title bar with its buttons in view.
    grid->addWidget(Label_memo, row, 0, Qt::AlignTop);
    DBMemo1 = new DBMemo(GroupBox2);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setDataSource(dsFw);
    DBMemo1->setDataField(QStringLiteral("expand20"));
    DBMemo1->setFixedHeight(80);
    grid->addWidget(DBMemo1, row++, 1, 1, 2);
    // Starts disabled; nothing in this file enables it.
    GroupBox2->setEnabled(false);

    // The boxes' exit rules; a failure shows as every step of the list shows it.
    watchExit(lcb_ld, [this] { guarded([this] { BuildingExit(); }); });
    watchExit(code4, [this] { guarded([this] { CodeExit(); }); });
    watchExit(edt_myzj, [this] { guarded([this] { RentExit(); }); });
    std::vector<DBNumberEdit*> amounts{edt_z2, edt_z3, edt_yj1, edt_yj2};
    amounts.insert(amounts.end(), feeEdits.begin(), feeEdits.end());
    for (DBNumberEdit* e : amounts)
        watchExit(e, [this, e] {
            bool ok = true;
            guarded([&] { ok = AmountExit(e); });
            return ok;
        });

    connect(SpeedButton4, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton4Click(); }); });
}

void TfrmFw::buildEquipment(QWidget* host)
{
    using namespace tv::widgets;
    GroupBox1 = new QGroupBox(QStringLiteral("设备信息"), host);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    SetTag(GroupBox1, kTag);
    auto* grid = new QGridLayout(GroupBox1);
    // Column-major: box i goes to row i%10 and column pair i/10*2, so i=13 lands in row 3, columns
    // 2 and 3.
    for (int i = 0; i < 20; ++i) {
        auto* box = new DBCheckBox(GroupBox1);
        box->setObjectName(QStringLiteral("DBCheckBox%1").arg(i + 1));
        box->setDataSource(dsFw);
        box->setDataField(equipmentField(i));
        auto* count = new DBEdit(GroupBox1);
        count->setObjectName(QStringLiteral("edt_sbsl%1").arg(i + 1));
        count->setDataSource(dsFw);
        count->setDataField(QStringLiteral("sbsl%1").arg(i + 1));
        // Sized to four digits, then fixed at that width.
        count->setWidestText(QStringLiteral("9999"));   // a count, not an amount
        count->setFixedWidth(count->minimumSizeHint().width());
        equipChecks[size_t(i)] = box;
        equipCounts[size_t(i)] = count;
        // Two columns of ten: the window fits a 1366×768 screen with its buttons in view.
        grid->addWidget(box, i % 10, i / 10 * 2);
        grid->addWidget(count, i % 10, i / 10 * 2 + 1);
        // Passes 1..20, the number EquipmentClick expects for its sbsl field.
        connect(box, &QCheckBox::clicked, this, [this, i] { guarded([&] { EquipmentClick(i + 1); }); });
    }
    GroupBox1->setEnabled(false);
}

void TfrmFw::buildSearch(QWidget* host)
{
    GroupBox11 = new QGroupBox(QStringLiteral("快速定位"), host);
    GroupBox11->setObjectName(QStringLiteral("GroupBox11"));
    SetTag(GroupBox11, kTag);
    auto* row = new QHBoxLayout(GroupBox11);
    row->addWidget(new QLabel(QStringLiteral("房号"), GroupBox11));
    Edit1 = new QLineEdit(GroupBox11);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    row->addWidget(Edit1);
    row->addWidget(new QLabel(QStringLiteral("客户名称"), GroupBox11));
    Edit3 = new QLineEdit(GroupBox11);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    row->addWidget(Edit3);
    btnQuery = new QPushButton(QStringLiteral("查询显示"), GroupBox11);
    btnQuery->setObjectName(QStringLiteral("btnQuery"));
    btnVacant = new QPushButton(QStringLiteral("闲置房"), GroupBox11);
    btnVacant->setObjectName(QStringLiteral("btnVacant"));
    btnAll = new QPushButton(QStringLiteral("全部数据"), GroupBox11);
    btnAll->setObjectName(QStringLiteral("btnAll"));
    for (QPushButton* b : {btnQuery, btnVacant, btnAll}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    // The drop-down lists float over the form below their edits.
    ResultList_fh = MakeMatchList(this, "ResultList_fh", Edit1, &QListWidget::itemClicked);
    ResultList = MakeMatchList(this, "ResultList", Edit3, &QListWidget::itemDoubleClicked);

    connect(btnQuery, &QPushButton::clicked, this, [this] { guarded([this] { btnQueryClick(); }); });
    connect(btnVacant, &QPushButton::clicked, this, [this] { guarded([this] { btnVacantClick(); }); });
    connect(btnAll, &QPushButton::clicked, this, [this] { guarded([this] { btnAllClick(); }); });
    // The first keystroke reads the lists: a failure shows in the error box.
    connect(Edit1, &QLineEdit::textEdited, this, [this] { guarded([this] { Edit1Change(); }); });
    connect(Edit3, &QLineEdit::textEdited, this, [this] { guarded([this] { Edit3Change(); }); });
}

void TfrmFw::buildButtons(QWidget* host)
{
    auto button = [host](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, host);
        b->setObjectName(QString::fromLatin1(name));
        return tagged(b);
    };
    BitBtn3 = button("BitBtn3", QStringLiteral("入住登记"));
    BitBtn6 = button("BitBtn6", QStringLiteral("退房处理"));
    btnPrint_rzsj = button("btnPrint_rzsj", QStringLiteral("打印收据"));
    btnPrint_yjd = button("btnPrint_yjd", QStringLiteral("押金单"));
    btnPrint_ht = button("btnPrint_ht", QStringLiteral("打印合同"));
    btnAdd = button("btnAdd", QStringLiteral("新增房间"));
    btnEdit = button("btnEdit", QStringLiteral("编辑"));
    btnDelete = button("btnDelete", QStringLiteral("删除"));
    btnSave = button("btnSave", QStringLiteral("保存"));
    btnCancel = button("btnCancel", QStringLiteral("取消"));
    BitBtn2 = button("BitBtn2", QStringLiteral("租金递增设置"));
    btnSave->setEnabled(false);
    btnCancel->setEnabled(false);
    // Hidden until the form is shown.
    for (QPushButton* b : {btnPrint_ht, btnPrint_yjd, btnPrint_rzsj, BitBtn2})
        b->hide();

    // Each button calls its member handler inside guarded, so a thrown failure shows in the error
    // box instead of leaving the slot.
    auto wire = [this](QPushButton* b, void (TfrmFw::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    wire(BitBtn3, &TfrmFw::BitBtn3Click);
    wire(BitBtn6, &TfrmFw::BitBtn6Click);
    wire(btnPrint_rzsj, &TfrmFw::btnPrint_rzsjClick);
    wire(btnPrint_yjd, &TfrmFw::btnPrint_yjdClick);
    wire(btnPrint_ht, &TfrmFw::btnPrint_htClick);
    wire(btnAdd, &TfrmFw::btnAddClick);
    wire(btnEdit, &TfrmFw::btnEditClick);
    wire(btnDelete, &TfrmFw::btnDeleteClick);
    wire(btnSave, &TfrmFw::btnSaveClick);
    wire(btnCancel, &TfrmFw::btnCancelClick);
    wire(BitBtn2, &TfrmFw::BitBtn2Click);
}

void TfrmFw::buildMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](const char* name, const QString& caption, void (TfrmFw::*handler)()) {
        QAction* a = PopupMenu1->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
        return a;
    };
    auto separator = [this](const char* name) {
        QAction* s = PopupMenu1->addSeparator();
        s->setObjectName(QString::fromLatin1(name));
        return s;
    };
    N_sf = item("N_sf", QStringLiteral("结算租金及水电"), &TfrmFw::N_sfClick);
    N2 = item("N2", QStringLiteral("中途补交费用"), &TfrmFw::N2Click);
    N9 = item("N9", QStringLiteral("查看详细情况"), &TfrmFw::N9Click);
    separator("N3");
    N17 = item("N17", QStringLiteral("房屋特殊标志"), &TfrmFw::N17Click);
    separator("N18");
    N11 = item("N11", QStringLiteral("查看合同并纠正"), &TfrmFw::N11Click);
    MenuItem10 = item("MenuItem10", QStringLiteral("信息强行变更"), &TfrmFw::MenuItem10Click);
    separator("N12");
    N1 = item("N1", QStringLiteral("修改租户资料"), &TfrmFw::N1Click);
    N4 = item("N4", QStringLiteral("租金有效期延期"), &TfrmFw::N4Click);
    N_lockSep = separator("N7");
    N5 = item("N5", QStringLiteral("房屋数据锁定"), &TfrmFw::N5Click);
    N6 = item("N6", QStringLiteral("取消房屋锁定"), &TfrmFw::N6Click);
    separator("N8");
    N19 = item("N19", QStringLiteral("查看该房号图片"), &TfrmFw::N19Click);
    separator("N20");
    N_excel = item("N_excel", QStringLiteral("Excel导出数据"), &TfrmFw::N_excelClick);
    N_fields = item("N_fields", QStringLiteral("自定义显示字段"), &TfrmFw::N_fieldsClick);
    // Shown by the form as it opens.
    N_sf->setVisible(false);
    N2->setVisible(false);
    N4->setVisible(false);
    N9->setVisible(false);
    N11->setVisible(false);
    MenuItem10->setVisible(false);
}

// --- creation and showing --------------------------------------------------------------

void TfrmFw::FormCreate()
{
    // EquipmentNames must hold at least 20 names, one per box.
    for (int i = 0; i < 20; ++i)
        equipChecks[size_t(i)]->setText(EquipmentNames[size_t(i)]);
    // Without audit rights, both lock items and their separator are hidden.
    if (!CanAudit) {
        N5->setVisible(false);
        N6->setVisible(false);
        N_lockSep->setVisible(false);
    }
    // The text setting "1" hides the water and power unit prices from both the editor and the
    // grid.
    if (NoUtilityCharging == QLatin1String("1")) {
        for (QWidget* w : std::initializer_list<QWidget*>{Label_z2, Label_z3, edt_z2, edt_z3})
            w->hide();
        cxGridDBTableView2->setColumnVisible(cxGridDBTableView2->columnByField(QStringLiteral("z2")), false);
        cxGridDBTableView2->setColumnVisible(cxGridDBTableView2->columnByField(QStringLiteral("z3")), false);
    }
    if (frmMain) {
        N9->setVisible(frmMain->ToolButton2 && frmMain->ToolButton2->isEnabled());
        N11->setVisible(frmMain->ToolButton8 && frmMain->ToolButton8->isEnabled());
        MenuItem10->setVisible(frmMain->ToolButton6 && frmMain->ToolButton6->isEnabled());
    }
    MenuItem10->setVisible(CanForceChange);   // this setting decides
    Label_yuan->hide();
    SpeedButton4->show();
    BitBtn2->show();
    GroupBox1->show();
    cxGridDBTableView2->setMinimumWidth(567);
}

void TfrmFw::FormShow()
{
    // A failure shows in the error box, as every step of the house list does.
    guarded([this] {
        for (QPushButton* b : {btnPrint_ht, btnPrint_yjd, btnPrint_rzsj})
            b->show();
        N2->setVisible(true);
        N4->setVisible(true);
        N_sf->setVisible(CanCollectRent);

        // A prefetched opening is taken over once and then cleared. Without one, new queries are
        // sent, with no list while a row is being edited.
        std::unique_ptr<Opening> opening = std::move(opening_);
        if (!opening)
            opening = std::make_unique<Opening>(!Editing());
        // The label row is built from cdsTree after the labels are loaded into it.
        opening->labels.loadInto(cdsTree);
        Panel_ld->Build(*cdsTree);

        const QStringList names = feeNames();
        for (int i = 0; i < 8; ++i) {
            feeLabels[size_t(i)]->setText(names[i] + QStringLiteral("："));
            cxGridDBTableView2->setColumnCaption(cxGridDBTableView2->columnByField(kFeeFields[i]), names[i]);
        }
        auto& g = *cxGridDBTableView2;
        g.setColumnCaption(g.columnByField(QStringLiteral("yj1")), DepositName1);
        g.setColumnCaption(g.columnByField(QStringLiteral("yj2")), DepositName2);
        Label_yj1->setText(DepositName1 + QStringLiteral("："));
        Label_yj2->setText(DepositName2 + QStringLiteral("："));
        Label_z2->setText(WaterItemName + QStringLiteral("单价："));
        Label_z3->setText(PowerItemName + QStringLiteral("单价："));
        g.setColumnCaption(g.columnByField(QStringLiteral("z2")), WaterItemName + QStringLiteral("单价"));
        g.setColumnCaption(g.columnByField(QStringLiteral("z3")), PowerItemName + QStringLiteral("单价"));

        // The stored layout is applied only after the captions are set, which matches applyOnShow
        // being off in the constructor.
        ApplyGridLayout(objectName(), cxGridDBTableView2);
        // Answers are taken in the order sent: the list is received before the tenants are loaded
        // into cdsStat1, and it goes into cdsFw afterwards.
        if (opening->list)
            opening->list->receive();
        opening->tenants.loadInto(cdsStat1);
        // With no list prefetched, or a row being edited, btnAllClick fills the list and asks
        // first before an edit would be dropped.
        if (!opening->list || Editing()) {
            btnAllClick();
            return;
        }
        ListMode = kModeAll;
        opening->list->loadInto(DM->cdsFw);
        listFilled();
    });
}

// --- listings ----------------------------------------------------------------------------

void TfrmFw::fill(const QString& sql)
{
    OpenSql(sql, DM->cdsFw);
    listFilled();
}

void TfrmFw::listFilled()
{
    // At a desk the rows are coloured with SettleAdvanceDays alone; the per-account table is read
    // only when ZtName is the head office.
    ListFilledHere(DM->cdsFw);
    // The head office's list holds every account's houses: each is coloured
    // with its own account's advance days, as its desk colours it.
    advanceDays_.clear();
    advanceDaysByAccount_ = false;
    if (ZtName != HeadOfficeName)
        return;
    ClientDataSet settings;
    OpenSql(AccountAdvanceDaysSql(), &settings);
    for (int r = 0; r < settings.RecordCount(); ++r) {
        // An empty value reads as no advance days, as the settings read takes it.
        const QString days = settings.cellText(r, 1).trimmed();
        // A settings row for account A with an empty value stores A → "0".
        advanceDays_.insert(settings.cellText(r, 0).trimmed(), days.isEmpty() ? QStringLiteral("0") : days);
    }
    advanceDaysByAccount_ = true;
}

void TfrmFw::btnAllClick()
{
    if (!mayDiscardEdit())
        return;
    ListMode = kModeAll;
    fill(AllHousesSql());
}

void TfrmFw::btnVacantClick()
{
    if (!mayDiscardEdit())
        return;
    ListMode = kModeVacant;
    fill(VacantHousesSql());
}

void TfrmFw::btnQueryClick()
{
    if (!mayDiscardEdit())
        return;
    ListMode = kModeSearch;
    ResultList->hide();
    ResultList_fh->hide();
    // The client name is turned into house ids first; an empty name box leaves ids empty.
    QStringList ids;
    if (!Edit3->text().trimmed().isEmpty()) {
        OpenSql(TenantHouseIdsSql(Edit3->text()), DM->cdsPublic);
        ids = HouseIdsOf(*DM->cdsPublic);
    }
    // No tenancy matched: the client condition is dropped.
    fill(SearchHousesSql(Edit1->text(), ids));
}

void TfrmFw::BuildingFilter(const QString& text)
{
    ListMode = kModeBuilding;
    // The label and its account are kept so refill can list the same building again.
    ListBuilding = text;
    ListBuildingAccount = Panel_ld->clickedAccount();
    fill(BuildingHousesSql(text, ListBuildingAccount));
}

void TfrmFw::RefreshTenants()
{
    // The tenants of the houses listed, in the account the list was filled in.
    ReadListAgain(DM->cdsFw, [this] { OpenSql(CurrentTenantsSql(), cdsStat1); });
}

void TfrmFw::RefillAndReturn(const QString& houseId)
{
    // Called as an action on a row ends, while it still works in the row's
    // account: the list is read in the account it was filled in.
    ReadListAgain(DM->cdsFw, [&] { refill(houseId); });
}

void TfrmFw::refill(const QString& houseId)
{
    // FunctionCode is set back to the list's own code before the listing is repeated.
    FunctionCode = kTag;
    // The search, vacant and all modes go through their button handlers, which ask mayDiscardEdit.
    // The building mode calls fill directly.
    if (ListMode == kModeSearch)
        btnQueryClick();
    else if (ListMode == kModeVacant)
        btnVacantClick();
    else if (ListMode == kModeBuilding) {
        ListMode = kModeBuilding;
        fill(BuildingHousesSql(ListBuilding, ListBuildingAccount));
    }
    else
        btnAllClick();
    // Only a whole-number id is located, so an empty or bad id just leaves the cursor where the
    // refill put it.
    if (IsSqlInteger(houseId))
        DM->cdsFw->Locate(QStringLiteral("id"), tv::data::Value(houseId.trimmed().toLongLong()));
}

void TfrmFw::LoadSearchLists()
{
    // The name and code lists are read at most once per form, on the first keystroke.
    if (searchListsLoaded_)
        return;
    // GetNameList and GetHouseCodeList return lists that unique_ptr then deletes; a null result
    // counts as an empty list.
    std::unique_ptr<QStringList> names(GetNameList());
    SourceList = names ? *names : QStringList();
    std::unique_ptr<QStringList> codes(GetHouseCodeList());
    SourceList_fh = codes ? *codes : QStringList();
    searchListsLoaded_ = true;
}

void TfrmFw::Edit1Change()
{
    LoadSearchLists();
    // House codes match anywhere in the line, client names by their initials.
    ShowMatches(ResultList_fh, Edit1, FilterLinesContaining(SourceList_fh, Edit1->text()));
}

void TfrmFw::Edit3Change()
{
    LoadSearchLists();
    ShowMatches(ResultList, Edit3, FilterLinesByInitials(SourceList, Edit3->text()));
}

// --- row colours -----------------------------------------------------------------------------

const CellStyle* TfrmFw::rowStyle(int row)
{
    ClientDataSet* ds = DM ? DM->cdsFw : nullptr;
    // A row outside the dataset, or no dataset at all, is painted with the default style.
    if (!ds || row < 0 || row >= ds->RecordCount())
        return nullptr;
    static const int none = -1;
    const int cRent = ds->FieldIndex(QStringLiteral("expand10"));
    const int cPaid = ds->FieldIndex(QStringLiteral("zjyxq"));
    if (cRent == none || cPaid == none)
        return nullptr;
    // expand10 non-zero marks a let house, and zjyxq is the date rent is paid until; a null zjyxq
    // gives an invalid date.
    const bool rented = ds->cellReal(row, cRent) != 0;
    const QDate paid = ds->cellIsNull(row, cPaid) ? QDate() : dateOfText(ds->cellText(row, cPaid));
    QString advance = SettleAdvanceDays;
    if (advanceDaysByAccount_) {
        const int cAccount = ds->FieldIndex(QStringLiteral("ztname"));
        // An account whose desk never logged in has no settings row: its desk
        // would read no advance days.
        advance = cAccount < 0 ? SettleAdvanceDays
                               : advanceDays_.value(ds->cellText(row, cAccount).trimmed(), QStringLiteral("0"));
    }
    // Rented, Due and the remaining colour map to DM's money-green, pink and maroon-text styles;
    // Default and a missing DM give nullptr.
    const HouseRowColour colour = HouseRowColourOf(rented, paid, advance, tv::system::Clock::today());
    if (!DM || colour == HouseRowColour::Default)
        return nullptr;
    return colour == HouseRowColour::Rented ? DM->StyleMoneyGreen
           : colour == HouseRowColour::Due  ? DM->StylePink
                                            : DM->StyleMaroonText;
}

// --- the editor --------------------------------------------------------------------------------

bool TfrmFw::Editing() const
{
    const auto s = DM && DM->cdsFw ? DM->cdsFw->State() : DataSetState::Inactive;
    return s == DataSetState::Edit || s == DataSetState::Insert;
}

QString TfrmFw::current(const char* field) const
{
    ClientDataSet* ds = DM->cdsFw;
    // An inactive or empty dataset, or a missing field, gives an empty text, which callers treat
    // as no house selected.
    if (!ds->Active() || ds->IsEmpty())
        return {};
    tv::data::Field* f = ds->FindField(QString::fromLatin1(field));
    return f ? f->AsString() : QString();
}

bool TfrmFw::currentRented() const
{
    ClientDataSet* ds = DM->cdsFw;
    if (!ds->Active() || ds->IsEmpty())
        return false;
    tv::data::Field* f = ds->FindField(QStringLiteral("expand10"));
    return f && f->AsBoolean();
}

void TfrmFw::setMenuItemsAsAdd()
{
    // The popup's items follow btnAdd's enabled state, so they go off together with it while a row
    // is edited.
    SetMenuItemsEnabled(PopupMenu1, btnAdd->isEnabled());
}

void TfrmFw::btnAddClick()
{
    ClientDataSet* ds = DM->cdsFw;
    // The new row gets its id from NewId. The defaults below fill numeric fields with "0" and
    // leave fields the dataset lacks untouched.
    CtrBaseinfo()->AppendRecord(ds, code4, 4, this, true, NewId);
    auto set = [ds](const char* f, const QString& v) {
        if (tv::data::Field* field = ds->FindField(QString::fromLatin1(f)))
            field->setAsString(v);
    };
    for (const char* f : {"expand4", "myzj", "expand19", "expand13", "expand14", "expand1", "mj", "expand2"})
        set(f, QStringLiteral("0"));
    set("expand30", QStringLiteral("管理处"));
    // The new house's expand9 starts at the current time.
    if (tv::data::Field* f = ds->FindField(QStringLiteral("expand9")))
        f->setAsDateTime(tv::system::Clock::now());
    set("expand6", QString());
    set("zdb", QString());
    for (const char* f : {"field1", "field2", "field3", "field4", "field5", "field6", "z1", "z2", "z3", "z4", "yj1",
                          "yj2", "yj3", "yj4", "zd2", "zd3"})
        set(f, QStringLiteral("0"));
    set("bl2", QStringLiteral("1"));
    set("bl3", QStringLiteral("1"));
    set("name", CompanyName);
    if (tv::data::Field* f = ds->FindField(QStringLiteral("expand10")))
        f->setAsBoolean(false);
    set("ztname", ZtName);
    markEditStart();
    setMenuItemsAsAdd();
}

void TfrmFw::btnEditClick()
{
    ClientDataSet* ds = DM->cdsFw;
    if (!ds->Active() || ds->IsEmpty()) {
        note(QStringLiteral("没有需要编辑的房屋信息！"));
        return;
    }
    // CanEditAudited decides on a locked or audited row and stops the edit when it refuses.
    if (!CanEditAudited(ds))
        return;
    CtrBaseinfo()->EditRecord(ds, code4, this, true);
    markEditStart();
    setMenuItemsAsAdd();
}

void TfrmFw::BuildingExit()
{
    ClientDataSet* ds = DM->cdsFw;
    const QString building = lcb_ld->currentText();
    QString expand18, tp1;
    // The building's expand18 and tp1 are read by its name and copied into the row, and expand30
    // takes the building label from expand7.
    ReadBuildingExpand18(building, expand18);
    ReadBuildingTp1(building, tp1);
    ds->FieldByName(QStringLiteral("expand18")).setAsString(expand18);
    ds->FieldByName(QStringLiteral("tp1")).setAsString(tp1);
    ds->FieldByName(QStringLiteral("expand30")).setAsString(ds->FieldByName(QStringLiteral("expand7")).AsString());
}

bool TfrmFw::CodeExit()
{
    // An empty code is refused only once a building is chosen; without one, leaving the code box
    // passes.
    if (!lcb_ld->currentText().isEmpty() && code4->text().trimmed().isEmpty()) {
        note(QStringLiteral("请输入房号！"));
        code4->setFocus();
        return false;
    }
    return true;
}

void TfrmFw::RentExit()
{
    if (edt_myzj->text().trimmed().isEmpty())
        edt_myzj->setText(QStringLiteral("0"));
    // Only a new house copies the typed rent into ckzj; editing an existing house leaves ckzj
    // unchanged.
    if (edt_myzj->checkNumber() && DM->cdsFw->State() == DataSetState::Insert) {
        ClientDataSet* ds = DM->cdsFw;
        ds->FieldByName(QStringLiteral("myzj")).setAsString(edt_myzj->text().trimmed());
        ds->FieldByName(QStringLiteral("ckzj")).setAsFloat(ds->FieldByName(QStringLiteral("myzj")).AsFloat());
    }
}

bool TfrmFw::AmountExit(tv::widgets::DBNumberEdit* edit)
{
    if (edit->text().trimmed().isEmpty())
        edit->setText(QStringLiteral("0"));
    return edit->checkNumber();
}

void TfrmFw::EquipmentClick(int n)
{
    // Ignored outside editing, while save is off, or for a number outside 1..20.
    if (!Editing() || !btnSave->isEnabled() || n < 1 || n > 20)
        return;
    ClientDataSet* ds = DM->cdsFw;
    const bool ticked = equipChecks[size_t(n - 1)]->isChecked();
    // Ticking sets the count to 1 and unticking sets it to 0, overwriting any typed count.
    ds->FieldByName(QStringLiteral("sbsl%1").arg(n)).setAsInteger(ticked ? 1 : 0);
}

void TfrmFw::btnSaveClick()
{
    // The box being left is taken over first; a text its rule refuses stops the save.
    if (!takeOverFocusedEdit(btnSave))
        return;
    ClientDataSet* ds = DM->cdsFw;
    // "0.0" or "00" is no area either.
    bool areaIsNumber = false;
    // A text that is not a number, such as "abc", is not refused here and is left to the checks
    // below; "0", "0.0" or "00" read as 0 and are refused.
    const double area = edt_mj->text().trimmed().toDouble(&areaIsNumber);
    if (areaIsNumber && area == 0) {
        note(QStringLiteral("请填写房屋面积！"));
        return;
    }
    if (!RequireValues({code4->text(), lcb_fwlx->currentText(), lcb_ld->currentText(), edt_mj->text()},
                       {QStringLiteral("房号"), QStringLiteral("房屋类型"), QStringLiteral("楼栋号"),
                        QStringLiteral("面积")}))
        return;
    // A row still in browse state is put into edit so the fields below can be written.
    if (ds->State() == DataSetState::Browse)
        ds->Edit();
    const bool inserting = ds->State() == DataSetState::Insert;
    // SplitRoomCode splits the typed code against the building into the room part (expand23) and
    // the stored code.
    const RoomCode room = SplitRoomCode(ds->FieldByName(QStringLiteral("code")).AsString(), lcb_ld->currentText());
    // Tenancies, bills and the batch settlement find a let house by its code:
    // it keeps its code while it is let.
    if (!inserting && currentRented() && room.code.trimmed() != OldCode.trimmed()) {
        note(QStringLiteral("房号") + OldCode + QStringLiteral("已出租，不能修改房号，请先退房再修改！"));
        return;
    }
    ds->FieldByName(QStringLiteral("expand23")).setAsString(room.room);
    ds->FieldByName(QStringLiteral("code")).setAsString(room.code);
    if (ds->FieldByName(QStringLiteral("expand19")).AsString().trimmed().isEmpty())
        ds->FieldByName(QStringLiteral("expand19")).setAsString(QStringLiteral("0"));
    ds->FieldByName(QStringLiteral("fwlx")).setAsString(lcb_fwlx->currentText());
    // A new house's display order starts at its own id.
    if (inserting)
        ds->FieldByName(QStringLiteral("bm_id")).setAsInteger(ds->FieldByName(QStringLiteral("id")).AsInteger());
    CtrBaseinfo()->SaveRecord(4, ds, room.code.trimmed(), OldCode, QStringLiteral("房屋信息"), room.code,
                              QString(), this, true);
    setMenuItemsAsAdd();
}

void TfrmFw::btnCancelClick()
{
    CtrBaseinfo()->CancelRecord(DM->cdsFw, this, true);
    setMenuItemsAsAdd();
}

void TfrmFw::abandonEdit()
{
    // While editing, the row is cancelled as the cancel button would; otherwise only pending
    // changes are dropped.
    if (Editing())
        btnCancelClick();
    else
        DropPendingChanges(*DM->cdsFw);
}

void TfrmFw::btnDeleteClick()
{
    ClientDataSet* ds = DM->cdsFw;
    if (!ds->Active() || ds->IsEmpty())
        return;
    // A let house is refused before the audit check, so its lock state is never asked.
    if (currentRented()) {
        note(QStringLiteral("该房屋已经租出，不能删除，请先进行退房处理，再进行删除！"));
        return;
    }
    if (!CanEditAudited(ds))
        return;
    CtrBaseinfo()->DeleteRecord(4, ds, QStringLiteral("房屋信息"), current("code"), true);
}

// --- actions on the selected house ---------------------------------------------------------------

QString TfrmFw::TenantOf(const QString& houseId) const
{
    // A linear scan of cdsStat1 comparing house id texts exactly. No match, or a missing column,
    // gives an empty name.
    const int key = cdsStat1->FieldIndex(QStringLiteral("fw_id"));
    const int name = cdsStat1->FieldIndex(QStringLiteral("zkhname"));
    if (key < 0 || name < 0)
        return {};
    for (int r = 0; r < cdsStat1->RecordCount(); ++r)
        if (cdsStat1->cellText(r, key) == houseId)
            return cdsStat1->cellText(r, name);
    return {};
}

bool TfrmFw::openLinked(const QString& className, const std::function<void(QWidget*)>& setup)
{
    // A class name with no registered form is told as unavailable and returns false, so callers
    // skip their refresh.
    const tv::core::FormFactory factory = tv::core::NamedForm(className);
    if (!factory) {
        tv::core::Info(kNotAvailable);
        return false;
    }
    GetAllClass()->FormBasePart->ShowFormModal(
        [&]() -> QWidget* {
            QWidget* w = factory();
            if (w && setup)
                setup(w);
            return w;
        },
        QString());
    // True once the modal form has closed, however it was closed.
    return true;
}

void TfrmFw::BitBtn3Click()
{
    // The row's account holds until the function returns, so the linked form and the refill both
    // work in it.
    const tv::core::AccountScope account(current("ztname"));
    const QString code = current("code");
    if (code.isEmpty()) {
        note(QStringLiteral("请选择要入住的房号！"));
        return;
    }
    if (currentRented()) {
        note(code + QStringLiteral("房号已出租，请核对！"));
        return;
    }
    const QString id = current("id");
    // The Picked* globals are how TfrmRz receives the chosen house.
    PickedHouseId = id;
    PickedDxze = current("dxze");
    PickedCode = code;
    PickedInfo = current("expand30");
    if (!openLinked(QStringLiteral("TfrmRz")))
        return;
    // Tenants are reloaded before the list, so the tenant column shows the new tenant when the row
    // is found again.
    RefreshTenants();
    RefillAndReturn(id);
}

void TfrmFw::BitBtn6Click()
{
    const tv::core::AccountScope account(current("ztname"));
    const QString code = current("code");
    if (code.isEmpty()) {
        note(QStringLiteral("请选择要退房处理的房号！"));
        return;
    }
    if (!currentRented()) {
        note(code + QStringLiteral("房号还没出租，请核对！"));
        return;
    }
    PickedHouseId = current("id");
    PickedCode = code;
    PickedInfo = current("expand30");
    PickedDxze = current("dxze");
    if (!openLinked(QStringLiteral("TfrmSfTf")))
        return;
    RefreshTenants();
    RefillAndReturn(PickedHouseId);
}

void TfrmFw::N_sfClick()
{
    const tv::core::AccountScope account(current("ztname"));
    if (!settlementHook()) {
        tv::core::Info(kNotAvailable);
        return;
    }
    // The settlement works under its own function code; the list gets its
    // own back however the settlement ends (saved, refused or cancelled).
    const int code = FunctionCode;
    const QString title = FunctionTitle;
    auto back = qScopeGuard([code, title] {
        FunctionCode = code;
        FunctionTitle = title;
    });
    HouseSettlementSite list;
    list.wait = Panel_wait;
    list.holdRoom = [this](const QString& room) { SettleRoomCode = room; };
    list.refillAndReturn = [this](const QString& houseId) { RefillAndReturn(houseId); };
    // The settlement writes into settledHere_ through this pointer.
    list.settledHere = &settledHere_;
    settlementHook()(list);
}

void TfrmFw::N2Click()
{
    const tv::core::AccountScope account(current("ztname"));
    if (!currentRented()) {
        note(current("code") + QStringLiteral("房号还没出租，不能补交费用，请核对！"));
        return;
    }
    PickedHouseId = current("id");
    PickedCode = current("code");
    // SettleRoomCode carries the room code to TfrmBfy1 along with the Picked* values.
    SettleRoomCode = PickedCode;
    PickedInfo = current("expand30");
    if (!openLinked(QStringLiteral("TfrmBfy1")))
        return;
    RefillAndReturn(PickedHouseId);
}

void TfrmFw::N9Click()
{
    if (!CanViewJournal) {
        note(QStringLiteral("你没有查看流水帐权力，不能进行操作！"));
        return;
    }
    // No account scope is opened here; the row's account goes to the journal form as text in
    // Edit2.
    const QDateTime now = tv::system::Clock::now();
    const QString code = current("code");
    const QString tenant = TenantOf(current("id"));
    const QString account = current("ztname");
    openLinked(QStringLiteral("TfrmStat_mx"), [&](QWidget* f) {
        // The journal's period runs from JournalStartDate of today, at midnight, to now.
        setChildDate(f, "dtStart", QDateTime(JournalStartDate(now.date()), QTime(0, 0)));
        setChildDate(f, "dtEnd", now);
        setChildText(f, "edtCheck", code);
        setChildText(f, "Edit1", tenant);
        setChildText(f, "Edit2", account);
    });
}

void TfrmFw::N17Click()
{
    const tv::core::AccountScope account(current("ztname"));
    if (!DM->cdsFw->Active() || DM->cdsFw->IsEmpty())
        return;
    openLinked(QStringLiteral("Tfrmfw_tsbz"));
}

void TfrmFw::N11Click()
{
    const tv::core::AccountScope account(current("ztname"));
    if (!CanCorrectCharges) {
        note(QStringLiteral("你没有收费纠正权力，不能进行操作！"));
        return;
    }
    const QString code = current("code");
    // The charge correction runs under its own function code; the guard sets the list's code back
    // on every exit, not whatever code was active before.
    FunctionCode = 26;
    auto back = qScopeGuard([] { FunctionCode = kTag; });
    SettleRoomCode = code;
    if (!openLinked(QStringLiteral("TfrmRz1"), [&](QWidget* f) { setChildText(f, "edtCheck", code); }))
        return;
    RefreshTenants();
}

void TfrmFw::MenuItem10Click()
{
    const tv::core::AccountScope account(current("ztname"));
    const QString code = current("code");
    const QString id = current("id");
    if (!openLinked(QStringLiteral("TfrmYskbg"), [&](QWidget* f) { setChildText(f, "Edit1", code); }))
        return;
    RefreshTenants();
    RefillAndReturn(id);
}

void TfrmFw::N1Click()
{
    const tv::core::AccountScope account(current("ztname"));
    const QString id = current("id");
    const QString code = current("code");
    PickedHouseId = id;
    // By the house's id: the head office's list holds every account's room codes.
    OpenSql(QStringLiteral("select id,kh_id,fw_code,zkhname,lxdh,sfzh from client_into where istrue=1 and fw_id=")
                + SqlInteger(IsSqlInteger(id) ? id : QStringLiteral("0")) + ZtAndClause,
            DM->cdsPublic);
    // The first current tenancy of the house gives the client id; no row gives an empty id.
    const QString clientId = DM->cdsPublic->IsEmpty() ? QString()
                                                      : DM->cdsPublic->FieldByName(QStringLiteral("kh_id")).AsString();
    // A vacant house has no tenant to correct.
    if (code.isEmpty() || !IsSqlInteger(clientId) || clientId.toLongLong() == 0) {
        note(QStringLiteral("该房号还没有入住的租户，不能修改租户资料！"));
        return;
    }
    if (!tv::core::NamedForm(QStringLiteral("TfrmHdh"))) {
        tv::core::Info(kNotAvailable);
        return;
    }
    OpenSql(QStringLiteral("select * from baseinfo where flag=2 and istrue=1 and id=") + SqlInteger(clientId)
                + ZtAndClause,
            DM->cdsClient);
    // The client row is loaded before the form opens and put into edit only when one was found.
    openLinked(QStringLiteral("TfrmHdh"), [](QWidget*) {
        if (!DM->cdsClient->IsEmpty())
            DM->cdsClient->Edit();
    });
    RefillAndReturn(PickedHouseId);
}

void TfrmFw::N4Click()
{
    const tv::core::AccountScope account(current("ztname"));
    ClientDataSet* ds = DM->cdsFw;
    if (!ds->Active() || ds->IsEmpty())
        return;
    const QString code = current("code");
    const qint64 id = ds->FieldByName(QStringLiteral("id")).AsInteger();
    const QDate paid = ds->FieldByName(QStringLiteral("zjyxq")).AsDateTime().date();
    // CheckExtension refuses a vacant house and a house already extended once; only Allowed goes
    // on.
    switch (CheckExtension(currentRented(), paid)) {
    case ExtensionCheck::Vacant:
        note(QStringLiteral("该房号是空房，不能延期处理！"));
        return;
    case ExtensionCheck::AlreadyExtended:
        note(QStringLiteral("该房号已经延期过一次，不能再延期！"));
        return;
    case ExtensionCheck::Allowed:
        break;
    }
    // A locked house is changed only by its locker; the change is logged.
    if (!CanEditAudited(ds))
        return;
    if (!tv::ui::Dialogs::yesNo(QStringLiteral("是否要延期房号：") + code))
        return;
    // The log row and the new date go together or not at all, and only onto
    // the date this list showed: another desk may have moved it meanwhile.
    try {
        // paid is the date this list showed, so the write applies only if the stored date still
        // equals it.
        ExtendPaidUntil(id, code, paid, TenantOf(QString::number(id)));
    } catch (const tv::core::UnitOfWorkError& e) {
        note(e.text());
        // After a refused write the list is read again to show the date now stored.
        RefillAndReturn(QString::number(id));
        return;
    }
    RefillAndReturn(QString::number(id));
    note(QStringLiteral("处理完毕！"));
}

void TfrmFw::N5Click()
{
    const tv::core::AccountScope account(current("ztname"));
    // A house lock carries no document photo.
    const QString photo = PhotoPath;
    PhotoPath.clear();
    // The guard puts PhotoPath back even if LockRecord throws.
    auto restore = qScopeGuard([&] { PhotoPath = photo; });
    LockRecord(DM->cdsFw);
}

void TfrmFw::N6Click()
{
    const tv::core::AccountScope account(current("ztname"));
    UnlockRecord(DM->cdsFw);
}

void TfrmFw::N19Click()
{
    if (!DM->cdsFw->Active() || DM->cdsFw->IsEmpty()) {
        note(QStringLiteral("没有房号信息，请先增加房号！"));
        return;
    }
    // The folder comes from the program folder, the row's account, the session's account and the
    // house code.
    const QString folder = HousePictureFolder(ProgramDir, RowAccount(current("ztname")), ZtName, current("code"));
    // A fresh program folder may lack image_dj itself.
    QString why;
    if (!QFileInfo(folder).isDir() && !MakePictureFolder(folder, &why)) {
        note(QStringLiteral("不能建立该房号的图片文件夹：") + QDir::toNativeSeparators(folder) + QLatin1Char('\n') + why);
        return;
    }
    // If the folder cannot be opened, the note tells the user to browse to it by hand.
    if (!tv::system::Desktop::open(folder))
        note(QStringLiteral("不能打开该房号的图片文件夹：") + QDir::toNativeSeparators(folder)
             + QStringLiteral("\n本机没有设置打开文件夹的程序，请到该文件夹直接查看图片。"));
}

void TfrmFw::SpeedButton4Click()
{
    openLinked(QStringLiteral("Tfrmzj_dz"));
}

void TfrmFw::BitBtn2Click()
{
    openLinked(QStringLiteral("Tfrmzjdz_edit"));
}

void TfrmFw::N_excelClick()
{
    GetAllClass()->FormPart->GridToExcel(*cxGridDBTableView2, true);
}

void TfrmFw::N_fieldsClick()
{
    tv::core::RunColumnChooser(this, cxGridDBTableView2);
}

// --- prints ---------------------------------------------------------------------------------------

bool TfrmFw::preview(const QString& templateName)
{
    if (FrmPreView)
        frReport2->setPreview(FrmPreView->frPreview1);
    if (!frReport2->PrepareReport())
        return false;
    frReport2->ShowPreparedReport();
    if (FrmPreView)
        FrmPreView->ShowModal();
    Q_UNUSED(templateName);
    return true;
}

void TfrmFw::btnPrint_htClick()
{
    ClientDataSet* ds = DM->cdsFw;
    if (!ds->Active() || ds->IsEmpty())
        return;
    if (!currentRented()) {
        note(QStringLiteral("该房号还没入住，不能打印合同！"));
        return;
    }
    // Nothing is printed when the contract query returns no row.
    OpenSql(BuildSql(19, current("id")), cdsPrint);
    if (cdsPrint->IsEmpty())
        return;
    frReport2->LoadFromFile(ProgramDir + QStringLiteral("report\\contract.frf"));
    frReport2->SetMemoText(QStringLiteral("Memofh"), code4->text());
    preview(QStringLiteral("contract"));
}

void TfrmFw::btnPrint_yjdClick()
{
    ClientDataSet* ds = DM->cdsFw;
    if (!ds->Active() || ds->IsEmpty())
        return;
    // An empty deposit query is reported before the vacant check, so a vacant house without
    // deposit rows gets the 没有数据打印 message.
    OpenSql(DepositNoteSql(ds->FieldByName(QStringLiteral("id")).AsInteger()), cdsPrint);
    if (cdsPrint->IsEmpty()) {
        note(QStringLiteral("没有数据打印"));
        return;
    }
    if (!currentRented()) {
        note(QStringLiteral("房号还没入住,不能打印"));
        return;
    }
    frReport2->LoadFromFile(ProgramDir + QStringLiteral("report\\yajin.frf"));
    const double deposits = cdsPrint->FieldByName(QStringLiteral("sbyj")).AsFloat();
    // The amount is formatted with two decimals first, so 1234.5 reaches MoneyToChinese as
    // "1234.50".
    frReport2->SetMemoText(QStringLiteral("dxze1"),
                           GetAllClass()->FormBasePart->MoneyToChinese(QString::number(deposits, 'f', 2)));
    preview(QStringLiteral("yajin"));
}

void TfrmFw::btnPrint_rzsjClick()
{
    ClientDataSet* ds = DM->cdsFw;
    if (!ds->Active() || ds->IsEmpty())
        return;
    OpenSql(CheckInReceiptSql(ds->FieldByName(QStringLiteral("id")).AsInteger()), cdsPrint);
    if (cdsPrint->IsEmpty()) {
        note(QStringLiteral("没有需要打印的信息！"));
        return;
    }
    if (!currentRented()) {
        note(QStringLiteral("该房号还没入住，不能打印收据！"));
        return;
    }
    frReport2->LoadFromFile(ProgramDir + QStringLiteral("report\\receipt.frf"));
    const double received = cdsPrint->FieldByName(QStringLiteral("dxze1")).AsFloat();
    frReport2->SetMemoText(QStringLiteral("dxze1"),
                           GetAllClass()->FormBasePart->MoneyToChinese(QString::number(received, 'f', 2)));
    const QStringList names = feeNames();
    for (int i = 0; i < 8; ++i) {
        // Both the Memo_fN and Memo_fNa boxes get the same fee caption.
        frReport2->SetMemoText(QStringLiteral("Memo_f%1").arg(i + 1), names[i] + QStringLiteral("："));
        frReport2->SetMemoText(QStringLiteral("Memo_f%1a").arg(i + 1), names[i] + QStringLiteral("："));
    }
    preview(QStringLiteral("receipt"));
}

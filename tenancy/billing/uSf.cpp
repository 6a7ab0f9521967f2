/*
 * Implements the 租户交钱 form over the data module's cdsCb. The building labels, the room search box
 * and 全部数据 fill the list through load, which first asks whether a pending edit may be dropped. 编辑
 * puts the current bill into edit; leaving a fee box or a date box recomputes the total or the
 * period, and 保存 or 取消 ends the cycle through the EditCycleForm base. 收费 opens TfrmSf_sub modally
 * in the bill's own account and rereads the list when the payment was confirmed, while the print
 * buttons fill cdsTzd or open the batch windows. SettleHouseFromList runs a monthly settlement
 * from the house list, and RegisterPaymentForms registers the forms and connects it.
 */
#include "tenancy/billing/uSf.h"

#include "tenancy/billing/Payment.h"
#include "tenancy/billing/Settlement.h"
#include "tenancy/billing/uPl_dysfd.h"
#include "tenancy/billing/uPl_dytzd.h"
#include "tenancy/billing/uSf_sub.h"
#include "tenancy/billing/u_kd.h"
#include "tenancy/shared/HouseSettlement.h"
#include "tenancy/shared/BuildingLabels.h"
#include "tenancy/shared/ListFormSupport.h"

#include "classlib/csAllClass.h"
#include "classlib/csForm.h"
#include "core/AccountContext.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/DataModule_Layout.h"
#include "core/DataModule_Records.h"
#include "core/FormRegistry.h"
#include "core/GridColumnChooser.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/U_Preview.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/FrReport.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using tv::data::ClientDataSet;
using tv::data::DataSetState;
using tv::widgets::bound;
using tv::widgets::DBEdit;
using tv::widgets::SummaryKind;

namespace {

// 28 is both the function number registered in RegisterPaymentForms and the tag set on the grid,
// the detail box and most buttons.
constexpr int kTag = 28;

// Enter in the room box searches: no button of the form is a default one.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, int tag, bool enabled = true)
{
    QPushButton* b = TaggedButton(parent, name, caption, tag, enabled);
    b->setAutoDefault(false);
    return b;
}

// The current bill's house for a single print; "" (message shown) when there is none.
QString printableHouse(ClientDataSet& cb)
{
    const QString house = RequireRows(&cb) ? FieldText(cb, "fw_id") : QString();
    // Both an empty house (no rows) and "0" show the message; either way the caller gets "".
    // Example: fw_id "0" shows the message and returns "".
    if (house.isEmpty() || house == QLatin1String("0"))
        tv::core::Info(QStringLiteral("没有需要打印的数据！"));
    return house == QLatin1String("0") ? QString() : house;
}

} // namespace

// --- construction ---------------------------------------------------------------------

TfrmSf::TfrmSf(QWidget* parent) : EditCycleForm(parent)
{
    setObjectName(QStringLiteral("frmSf"));
    setWindowTitle(QStringLiteral("租户交钱"));
    resize(1150, 720);
    dsCb = NamedDataSource(this, "dsCb", DM->cdsCb);
    // cdsCb is the set this form's edit cycle puts into edit, unlike the batch print windows,
    // which only read it.
    editsDataSet(DM->cdsCb);
    tv::widgets::DataSource* s = dsCb;

    MakePrintSet(this, "cdsTzd", "dsPublic", cdsTzd, frReport1, frDBDataSet1);

    auto* root = new QVBoxLayout(this);
    Panel_ld = new TBuildingLabels(this);
    root->addWidget(Panel_ld);
    connect(Panel_ld, &TBuildingLabels::labelClicked, this, [this](const QString& t) { BuildingFilter(t); });

    // Quick search and the list buttons.
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("房号："), this));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    top->addWidget(Edit1);
    BitBtn5 = button(this, "BitBtn5", QStringLiteral("查询显示"), kTag);
    btnRefresh = button(this, "btnRefresh", QStringLiteral("全部数据"), kTag);
    top->addWidget(BitBtn5);
    top->addWidget(btnRefresh);
    top->addStretch();
    root->addLayout(top);

    // The list.
    auto* g = new tv::widgets::GridView(this);
    cxGridDBTableView3 = g;
    g->setObjectName(QStringLiteral("cxGridDBTableView3"));
    SetTag(g, kTag);
    g->setDataSource(s);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One bill at a time: the detail box, the edit cycle, the payment and the single prints all
    // act on the current row.
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    auto col = [g](const QString& caption, const char* field, int width = 80, const QString& format = QString()) {
        return AddGridColumn(g, caption, field, width, format);
    };
    const QString day = QStringLiteral("yyyy-MM-dd");
    const int cRoom = col(QStringLiteral("房号"), "fw_code", 90);
    const int cTenant = col(QStringLiteral("客户名称"), "lxr", 90);
    const int cStart = col(QStringLiteral("收租开始日期"), "cb_update", 90, day);
    const int cEnd = col(QStringLiteral("收租结束日期"), "zjyxq", 90, day);
    // Yellow marks the two period dates, which the detail box can change.
    g->setColumnStyle(cStart, DM->StyleYellow);
    g->setColumnStyle(cEnd, DM->StyleYellow);
    QList<int> amounts;
    amounts << col(QStringLiteral("应收金额"), "ysje") << col(QStringLiteral("房屋租金"), "fwzj");
    // Fee captions stay empty here; FormShow sets them from FeeNames once the names are read.
    for (const char* f : kBillFeeFields)
        amounts << col(QString(), f, 70);
    // Column indices are kept so FormCreate can hide the water and power fee columns and FormShow
    // can caption them.
    lsfyCol_ = col(QString(), "lsfy", 70);
    ydfyCol_ = col(QString(), "ydfy", 70);
    amounts << lsfyCol_ << ydfyCol_;
    g->addSummary({cRoom, SummaryKind::Count, QStringLiteral("房间数：")});
    g->addSummary({cTenant, SummaryKind::Count, QString()});
    // Every money column, fixed fees and utilities alike, gets a sum in the footer.
    for (int c : amounts)
        g->addSummary({c, SummaryKind::Sum, QStringLiteral("0")});
    const GridMenu menu = AddGridMenu(this, g);
    PopupMenu1 = menu.menu;
    N1 = menu.exportEntry;
    N2 = tv::core::AddColumnChooserEntry(this, g, PopupMenu1);
    root->addWidget(g, 1);

    // 收费信息框.
    GroupBox3 = new QGroupBox(QStringLiteral("收费信息框"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    SetTag(GroupBox3, kTag);
    // Disabled until 编辑; the header comment notes it is enabled only while a bill is edited.
    GroupBox3->setEnabled(false);
    auto* box = new QGridLayout(GroupBox3);
    // Each label and widget pair takes two layout columns. Example: put(0, 4, …) places the label
    // in column 8 and the widget in column 9.
    auto put = [&](int r, int c, QLabel* l, QWidget* w) {
        box->addWidget(l, r, c * 2);
        box->addWidget(w, r, c * 2 + 1);
    };
    auto plain = [&](const QString& caption, const char* name = nullptr) {
        auto* l = new QLabel(caption, GroupBox3);
        if (name)
            l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    lblFwCode = bound<tv::widgets::DBText>(GroupBox3, "lblFwCode", s, "fw_code");
    lblLxr = bound<tv::widgets::DBText>(GroupBox3, "lblLxr", s, "lxr");
    lblLxdh = bound<tv::widgets::DBText>(GroupBox3, "lblLxdh", s, "lxdh");
    lblThismonth = bound<tv::widgets::DBText>(GroupBox3, "lblThismonth", s, "thismonth");
    lblYsje = bound<tv::widgets::DBText>(GroupBox3, "lblYsje", s, "ysje");
    put(0, 0, plain(QStringLiteral("房号")), lblFwCode);
    put(0, 1, plain(QStringLiteral("客户名称")), lblLxr);
    put(0, 2, plain(QStringLiteral("联系电话")), lblLxdh);
    put(0, 3, plain(QStringLiteral("结算月份")), lblThismonth);
    put(0, 4, plain(QStringLiteral("应收金额")), lblYsje);
    Label_lsyl = plain(QString(), "Label_lsyl");
    lblLsyl = bound<tv::widgets::DBText>(GroupBox3, "lblLsyl", s, "lsyl");
    Label_ydl = plain(QString(), "Label_ydl");
    lblYdl = bound<tv::widgets::DBText>(GroupBox3, "lblYdl", s, "ydl");
    put(1, 0, Label_lsyl, lblLsyl);
    put(1, 1, Label_ydl, lblYdl);
    edtFwzj = feeEdit("edtFwzj", "fwzj");
    put(1, 2, plain(QStringLiteral("房屋租金：")), edtFwzj);
    for (int i = 0; i < 8; ++i) {
        feeLabels[i] = plain(QString(), QStringLiteral("Label_fee%1").arg(i).toLatin1().constData());
        feeEdits[i] = feeEdit(QStringLiteral("edtFee%1").arg(i).toLatin1().constData(), kBillFeeFields[i]);
        // Eight fees in two rows of four from row 2. Example: i = 5 goes to row 3, pair 1, layout
        // columns 2 and 3.
        put(2 + i / 4, i % 4, feeLabels[i], feeEdits[i]);
    }
    Label_lsfy = plain(QString(), "Label_lsfy");
    edtLsfy = feeEdit("edtLsfy", "lsfy");
    Label_ydfy = plain(QString(), "Label_ydfy");
    edtYdfy = feeEdit("edtYdfy", "ydfy");
    put(4, 0, Label_lsfy, edtLsfy);
    put(4, 1, Label_ydfy, edtYdfy);
    dtpStart = bound<tv::widgets::DBDateEdit>(GroupBox3, "dtpStart", s, "cb_update");
    dtpEnd = bound<tv::widgets::DBDateEdit>(GroupBox3, "dtpEnd", s, "zjyxq");
    // Leaving either date box reapplies the bill period, which only acts while a bill is edited.
    watchExit(dtpStart, [this] { PeriodExit(); });
    watchExit(dtpEnd, [this] { PeriodExit(); });
    put(4, 2, plain(QStringLiteral("收租开始日期")), dtpStart);
    put(4, 3, plain(QStringLiteral("收租结束日期")), dtpEnd);
    root->addWidget(GroupBox3);

    // Buttons: the edit cycle carries the form's tag, the notice buttons not.
    auto* buttons = new QHBoxLayout;
    BitBtn17 = button(this, "BitBtn17", QStringLiteral("编辑"), kTag);
    // 保存 and 取消 start disabled, since nothing is being edited yet.
    BitBtn6 = button(this, "BitBtn6", QStringLiteral("保存"), kTag, false);
    BitBtn13 = button(this, "BitBtn13", QStringLiteral("取消"), kTag, false);
    btnDel = button(this, "btnDel", QStringLiteral("删除"), kTag);
    BitBtn7 = button(this, "BitBtn7", QStringLiteral("收费"), kTag);
    btnPrint_tz = button(this, "btnPrint_tz", QStringLiteral("打印通知单"), 0);
    btnPrint_tz1 = button(this, "btnPrint_tz1", QStringLiteral("单个通知单"), 0);
    btnPrint_sf1 = button(this, "btnPrint_sf1", QStringLiteral("单个收费单"), kTag);
    btnPrint_sf = button(this, "btnPrint_sf", QStringLiteral("批量收费单"), kTag);
    buttons->addStretch();
    for (QPushButton* b : {BitBtn17, BitBtn6, BitBtn13, btnDel, BitBtn7, btnPrint_tz, btnPrint_tz1, btnPrint_sf1, btnPrint_sf})
        buttons->addWidget(b);
    root->addLayout(buttons);

    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
    connect(BitBtn17, &QPushButton::clicked, this, [this] { BitBtn17Click(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    connect(BitBtn13, &QPushButton::clicked, this, [this] { BitBtn13Click(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
    connect(btnPrint_tz, &QPushButton::clicked, this, [this] { btnPrint_tzClick(); });
    connect(btnPrint_tz1, &QPushButton::clicked, this, [this] { btnPrint_tz1Click(); });
    connect(btnPrint_sf1, &QPushButton::clicked, this, [this] { btnPrint_sf1Click(); });
    connect(btnPrint_sf, &QPushButton::clicked, this, [this] { btnPrint_sfClick(); });
    // Enter in the room box runs the same search as 查询显示.
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { BitBtn5Click(); });

    // The saved layout is not applied on show; FormShow applies it itself after the list has been
    // loaded.
    tv::core::KeepGridLayout(this, g, tv::core::GridKind::Table, {.applyOnShow = false});
    // Called last because it hides widgets and grid columns that must already exist.
    FormCreate();
}

TfrmSf::~TfrmSf() = default;

DBEdit* TfrmSf::feeEdit(const char* name, const char* field)
{
    auto* e = bound<DBEdit>(GroupBox3, name, dsCb, field);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The exit handler returns FeeExit's result, false when the typed text is not taken as a
    // number.
    watchExit(e, [this, e] { return FeeExit(e); });
    return e;
}

void TfrmSf::FormCreate()
{
    // Only when NoUtilityCharging is "1" are the water and power widgets and columns hidden; any
    // other value leaves the form unchanged.
    if (NoUtilityCharging != QLatin1String("1"))
        return;
    for (QWidget* w : std::initializer_list<QWidget*>{Label_lsyl, lblLsyl, Label_ydl, lblYdl, Label_lsfy, edtLsfy, Label_ydfy, edtYdfy})
        w->hide();
    HideGridColumns(cxGridDBTableView3, {lsfyCol_, ydfyCol_});
    // Caps the box at its new size hint so the hidden rows leave no empty space.
    GroupBox3->setMaximumHeight(GroupBox3->sizeHint().height());
}

void TfrmSf::FormShow()
{
    OpenSql(BuildingLabelsSql(), DM->cdsPublic);
    Panel_ld->Build(*DM->cdsPublic);

    auto& g = *cxGridDBTableView3;
    const QStringList names = FeeNames();
    // FeeNames must supply at least eight names; each column is found by its field name rather
    // than its position.
    for (int i = 0; i < 8; ++i) {
        feeLabels[i]->setText(names[i] + QStringLiteral("："));
        g.setColumnCaption(g.columnByField(QString::fromLatin1(kBillFeeFields[i])), names[i]);
    }
    g.setColumnCaption(lsfyCol_, WaterItemName + QStringLiteral("费用"));
    g.setColumnCaption(ydfyCol_, PowerItemName + QStringLiteral("费用"));
    Label_lsyl->setText(WaterItemName + QStringLiteral("用量："));
    Label_ydl->setText(PowerItemName + QStringLiteral("用量："));
    Label_lsfy->setText(WaterItemName + QStringLiteral("费用："));
    Label_ydfy->setText(PowerItemName + QStringLiteral("费用："));
    // The list is read before the saved grid layout is applied.
    BitBtn5Click();
    ApplyGridLayout(objectName(), cxGridDBTableView3);
}

// --- lists ------------------------------------------------------------------------------

void TfrmSf::load(const std::function<QString()>& sql)
{
    // The quick search and the building labels stay live while a bill is edited.
    if (mayDiscardEdit())
        LoadList(sql(), DM->cdsCb);
}

void TfrmSf::BitBtn5Click() { load([this] { return UnpaidBillsLikeSql(Edit1->text()); }); }

void TfrmSf::btnRefreshClick() { load([] { return UnpaidBillsSql(); }); }

void TfrmSf::BuildingFilter(const QString& label)
{
    if (label == QStringLiteral("全部楼栋"))
        btnRefreshClick();
    else
        load([this, label] { return UnpaidBillsOfBuildingSql(label, Panel_ld->clickedAccount()); });
}

// --- correcting a bill --------------------------------------------------------------------

void TfrmSf::BitBtn17Click()
{
    ClientDataSet& cb = *DM->cdsCb;
    if (!RequireRows(&cb, QStringLiteral("没有可编辑的结算记录！")))
        return;
    if (BillLockedByOther(cb)) {
        tv::core::Info(QStringLiteral("该数据已经加锁，你没有权力操作数据!"));
        return;
    }
    cb.Edit();
    // PickedCode records the room of the bill being edited.
    PickedCode = FieldText(cb, "fw_code");
    setEditing(true);
}

bool TfrmSf::FeeExit(DBEdit* e)
{
    // Outside an edit, every exit is accepted and nothing is recomputed.
    if (!editing_)
        return true;
    // Text that is not a number refuses the exit before the total is touched. Example: "abc"
    // returns false and the total is left unchanged.
    if (!TakeNumber(e))
        return false;
    RecomputeBillTotal(*DM->cdsCb);
    return true;
}

void TfrmSf::PeriodExit()
{
    if (editing_)
        ApplyBillPeriod(*DM->cdsCb);
}

void TfrmSf::BitBtn6Click()
{
    // Refused: the change stays pending and the bill stays in the box. Saved:
    // the saved bill stays current (a room code may be another account's bill
    // too at the head office).
    saveEditing(GroupBox3, [] { return SaveBillFees(*DM->cdsCb), true; });
}

void TfrmSf::BitBtn13Click()
{
    // The bill as the server holds it; the lists are on again.
    cancelEditing(*DM->cdsCb);
}

void TfrmSf::btnDelClick()
{
    ClientDataSet& cb = *DM->cdsCb;
    // The lock is checked only when a row is current; an empty list goes straight to DeleteWithLog
    // with an empty room code.
    if (cb.Active() && !cb.IsEmpty() && BillLockedByOther(cb)) {
        tv::core::Info(QStringLiteral("该数据已经加锁，你没有权力操作数据!"));
        return;
    }
    try {
        // A false result, such as a declined delete, returns without rereading the list.
        if (!DeleteWithLog(&cb, QStringLiteral("结算信息"), RequireRows(&cb) ? FieldText(cb, "fw_code") : QString()))
            return;
    } catch (const std::exception& e) {
        ShowStepError(e);
        // A deletion the server refused is dropped so the next save does not send it again.
        if (cb.ChangeCount() > 0)
            cb.CancelUpdates();
        return;
    }
    // Rereads with the search box's filter, so the deleted bill drops out of the list.
    BitBtn5Click();
}

// --- collecting ------------------------------------------------------------------------------

void TfrmSf::BitBtn7Click()
{
    ClientDataSet& cb = *DM->cdsCb;
    if (!RequireRows(&cb, QStringLiteral("没有可收费的结算记录！")))
        return;
    if (!RequireValues({lblFwCode->text()}, {QStringLiteral("房号")}))
        return;
    // Reset before the dialog so a confirmation left from an earlier payment is not taken for this
    // one.
    PaymentConfirmed = false;
    // The payment is taken in the bill's own account (the head office's list
    // holds every account's bills): its banks, receipt number and log row.
    const tv::core::AccountScope account(FieldText(cb, "ztname"));
    StartCollecting(cb);
    GetAllClass()->FormBasePart->ShowFormModal([] { return static_cast<QWidget*>(new TfrmSf_sub); }, QString());
    if (PaymentConfirmed) {
        // The list as it was filled: at the head office every account's bills.
        ReadListAgain(DM->cdsCb, [this] { BitBtn5Click(); });
        return;
    }
    // 返回: the bill stays unpaid and the payment values go.
    DropPendingChanges(cb);
}

// --- prints -----------------------------------------------------------------------------------

void TfrmSf::btnPrint_tzClick()
{
    // The batch notice reloads the bills this form edits.
    if (!mayDiscardEdit())
        return;
    // Each window is built fresh by the factory for this modal showing.
    GetAllClass()->FormBasePart->ShowFormModal([] { return static_cast<QWidget*>(new TfrmPl_dytzd); }, QString());
}

void TfrmSf::btnPrint_sfClick()
{
    GetAllClass()->FormBasePart->ShowFormModal([] { return static_cast<QWidget*>(new TfrmPl_dysfd); }, QString());
}

void TfrmSf::btnPrint_tz1Click()
{
    ClientDataSet& cb = *DM->cdsCb;
    const QString house = printableHouse(cb);
    if (house.isEmpty())
        return;
    try {
        OpenSql(NoticeSql(house, FieldText(cb, "thismonth")), cdsTzd);
        // An empty result for the notice ends silently, unlike the single receipt, which shows a
        // message.
        if (cdsTzd->IsEmpty())
            return;
        frReport1->LoadFromFile(ProgramDir + QStringLiteral("report\\bill2.frf"));
        PreviewReport(frReport1);
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
}

void TfrmSf::btnPrint_sf1Click()
{
    ClientDataSet& cb = *DM->cdsCb;
    if (printableHouse(cb).isEmpty())
        return;
    try {
        // The receipt is found by the bill's id, the notice by its house and settlement month.
        OpenSql(SingleReceiptSql(cb.FieldByName(QStringLiteral("id")).AsInteger()), cdsTzd);
        if (cdsTzd->IsEmpty()) {
            tv::core::Info(QStringLiteral("请选择要打印的数据！"));
            return;
        }
        frReport1->LoadFromFile(ProgramDir + QStringLiteral("report\\bill.frf"));
        SetFeeMemos(frReport1, true);
        PreviewReport(frReport1);
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
}

// --- the house list's settlement ----------------------------------------------------------------

void SettleHouseFromList(const HouseSettlementSite& list)
{
    ClientDataSet& fw = *DM->cdsFw;
    // Needs a current house row; an inactive or empty house list does nothing.
    if (!fw.Active() || fw.IsEmpty())
        return;
    SettlementHouse house;
    house.id = FieldText(fw, "id");
    house.code = FieldText(fw, "code");
    house.dxze = FieldText(fw, "dxze");
    house.expand30 = FieldText(fw, "expand30");
    house.rented = fw.FieldByName(QStringLiteral("expand10")).AsBoolean();
    house.paidUntil = fw.FieldByName(QStringLiteral("zjyxq")).AsDateTime().date();
    house.ztname = FieldText(fw, "ztname");   // the head office's list shows every account
    // The period is read from the tenancy itself when the bill is made: the
    // list's tenant rows may be older than another desk's change.
    list.holdRoom(house.code);

    MonthlySettlement road;
    road.madeHere = list.settledHere;
    // The wait label may be destroyed while modal dialogs run; a null QPointer makes showWait do
    // nothing.
    QPointer<QLabel> wait = list.wait;
    road.showWait = [wait](bool on) {
        if (!wait)
            return;
        wait->setVisible(on);
        if (on)
            wait->raise();
    };
    road.askReadings = [] {
        GetAllClass()->FormBasePart->ShowFormModal([] { return static_cast<QWidget*>(new Tfrm_kd); }, QString());
        // ReadingsConfirmed is read after Tfrm_kd closes, so the readings dialog's result decides
        // whether the settlement goes on.
        return ReadingsConfirmed;
    };
    road.openPayment = [](const QString& room) {
        GetAllClass()->FormBasePart->ShowFormModal(
            [room] {
                auto* f = new TfrmSf;
                // The room is set before the form is shown, so FormShow's search lists only that
                // room's bills.
                f->Edit1->setText(room);
                return static_cast<QWidget*>(f);
            },
            QString());
    };
    MonthlySettlement::Outcome outcome;
    // The settlement, its readings and the payment that follows work in the
    // house's own account.
    const tv::core::AccountScope account(house.ztname);
    try {
        outcome = road.Run(house);
    } catch (const std::exception& e) {
        ShowStepError(e);
        // A bill the server refused is not left pending for the next save.
        if (DM->cdsCb->ChangeCount() > 0)
            DM->cdsCb->CancelUpdates();
        return;
    }
    using O = MonthlySettlement::Outcome;
    // Other outcomes leave the house list as it was.
    if (outcome == O::Saved || outcome == O::Refused || outcome == O::AlreadyPaid)
        list.refillAndReturn(house.id);
}

void RegisterPaymentForms()
{
    // The payment form is registered both as function 28 and by name; each call builds a new
    // instance.
    tv::core::RegisterFunctionForm(kTag, [] { return static_cast<QWidget*>(new TfrmSf); });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmSf"), [] { return static_cast<QWidget*>(new TfrmSf); });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmPl_dytzd"), [] { return static_cast<QWidget*>(new TfrmPl_dytzd); });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmPl_dysfd"), [] { return static_cast<QWidget*>(new TfrmPl_dysfd); });
    RegisterReadingsForm();
    // Hands the house list the settlement to run when it asks for one.
    SetHouseSettlement([](const HouseSettlementSite& list) { SettleHouseFromList(list); });
}

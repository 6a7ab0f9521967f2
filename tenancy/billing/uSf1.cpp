/*
 * Shows and corrects paid bills held in DM->cdsCb. The quick-search box loads the list by room and
 * month, by receipt number, or in full. The grid and the detail box share one data source, so the
 * detail box always shows the grid's current row. 编辑 puts that row into edit; while editing,
 * leaving a fee edit recomputes the total and leaving a period date recomputes the month. 保存 then
 * finds the bill again by id. The constructor swaps the global FunctionCode to 112 and the
 * destructor puts back the value it found, so nested forms restore it correctly only when
 * destroyed in reverse order of creation.
 */
#include "tenancy/billing/uSf1.h"

#include "tenancy/billing/PaidBills.h"
#include "tenancy/shared/ListFormSupport.h"

#include "classlib/csAllClass.h"
#include "classlib/csForm.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/DataModule_Layout.h"
#include "core/DataModule_Records.h"
#include "core/FormRegistry.h"
#include "core/GridColumnChooser.h"
#include "core/Session.h"
#include "core/U_Preview.h"
#include "platform/report/FrReport.h"
#include "platform/system/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

using tv::data::ClientDataSet;
using tv::widgets::DBEdit;
using tv::widgets::bound;

namespace {

// kCode is both the function code this form sets and the Tag on its edit-cycle controls. Buttons
// given kOtherTag (查询显示, 全部数据, 取消收费, 补打收费单) are not among those controls.
constexpr int kCode = 112;
constexpr int kOtherTag = 0;

// The tag defaults to kCode, so only buttons that must stay outside the edit cycle pass kOtherTag.
// `enabled` is the starting state: 保存 and 取消 start disabled.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, bool enabled, int tag = kCode)
{
    return TaggedButton(parent, name, caption, tag, enabled);
}

// 编辑 and 取消收费: there is a bill, the operator may change collected rent,
// and an audited bill is confirmed.
bool mayChangePaidBill(ClientDataSet* cds)
{
    // The empty list is checked before the right, so with no rows the operator sees the "no data"
    // message even without the right. The audited-bill check runs last and its answer is the
    // result.
    if (!RequireRows(cds, QStringLiteral("没有可编辑的数据！")))
        return false;
    if (!CanEditPaidBills) {
        tv::core::Info(kPaidBillsNoRight);
        return false;
    }
    return CanEditAudited(cds);
}

} // namespace

TfrmSf1::TfrmSf1(QWidget* parent) : EditCycleForm(parent)
{
    // The code found on entry is kept so the destructor can restore it after this form has
    // replaced it with 112.
    previousCode_ = FunctionCode;
    FunctionCode = kCode;
    setObjectName(QStringLiteral("frmSf1"));
    setWindowTitle(QStringLiteral("收费数据纠正"));
    resize(1150, 720);
    dsCb = NamedDataSource(this, "dsCb", DM->cdsCb);
    // The edit cycle works on DM->cdsCb, the same set the grid and the detail box show through
    // dsCb.
    editsDataSet(DM->cdsCb);
    // Sets up cdsTzd, frReport1 and frDBDataSet1, which only the reprint uses; the report reads
    // the set under the name "dsbill".
    MakePrintSet(this, "cdsTzd", "dsbill", cdsTzd, frReport1, frDBDataSet1);
    auto* s = dsCb;
    auto* root = new QVBoxLayout(this);

    // Quick search; its buttons go with the box when the box is switched.
    GroupBox1 = new QGroupBox(QStringLiteral("快速定位"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    SetTag(GroupBox1, kCode);
    auto* q = new QHBoxLayout(GroupBox1);
    q->addWidget(new QLabel(QStringLiteral("房号"), GroupBox1));
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    q->addWidget(Edit1);
    q->addWidget(new QLabel(QStringLiteral("抄表月份"), GroupBox1));
    // 0 until the form is shown: an opener that puts a year or month in keeps it.
    RzSpinEdit1 = new QSpinBox(GroupBox1);
    RzSpinEdit1->setObjectName(QStringLiteral("RzSpinEdit1"));
    // The ranges include 0 so that 0 can mean "not set"; FormShow replaces a 0 with today's year
    // or month.
    RzSpinEdit1->setRange(0, 9999);
    RzSpinEdit1->setValue(0);
    RzSpinEdit2 = new QSpinBox(GroupBox1);
    RzSpinEdit2->setObjectName(QStringLiteral("RzSpinEdit2"));
    RzSpinEdit2->setRange(0, 12);
    RzSpinEdit2->setValue(0);
    q->addWidget(RzSpinEdit1);
    q->addWidget(new QLabel(QStringLiteral("年"), GroupBox1));
    q->addWidget(RzSpinEdit2);
    q->addWidget(new QLabel(QStringLiteral("月"), GroupBox1));
    // edt_dh is not added to this row's layout. BitBtn5Click reads it only in DocLookupMode.
    edt_dh = DocNumberEdit(GroupBox1);
    BitBtn5 = button(GroupBox1, "BitBtn5", QStringLiteral("查询显示"), true, kOtherTag);
    btnRefresh = button(GroupBox1, "btnRefresh", QStringLiteral("全部数据"), true, kOtherTag);
    q->addWidget(BitBtn5);
    q->addWidget(btnRefresh);
    q->addStretch();
    root->addWidget(GroupBox1);

    // The grid.
    auto* g = cxGridDBTableView3 = new tv::widgets::GridView(this);
    g->setObjectName(QStringLiteral("cxGridDBTableView3"));
    SetTag(g, kCode);
    g->setDataSource(s);
    // Each call returns the new column's index, which is kept for styles, footer summaries and
    // hiding.
    auto col = [&](const QString& caption, const char* field, int width = 80, const QString& format = QString()) {
        return AddGridColumn(g, caption, field, width, format);
    };
    const QString day = QStringLiteral("yyyy-MM-dd");
    const int cRoom = col(QStringLiteral("房号"), "fw_code");
    const int cTenant = col(QStringLiteral("客户名称"), "lxr", 100);
    const int cStart = col(QStringLiteral("收租开始日期"), "cb_update", 90, day);
    const int cEnd = col(QStringLiteral("收租结束日期"), "zjyxq", 90, day);
    g->setColumnStyle(cStart, DM->StyleYellow);
    g->setColumnStyle(cEnd, DM->StyleYellow);
    const int cDue = col(QStringLiteral("应收金额"), "ysje");
    col(QStringLiteral("单号"), "dj_h", 90);
    // Collects the ten reading, price and utility-fee columns, water then power, so they can all
    // be hidden together when utilities are not charged.
    std::vector<int> readingCols;
    readingCols.push_back(col(QStringLiteral("前刻度"), "upls"));
    readingCols.push_back(col(QStringLiteral("后刻度"), "ls"));
    readingCols.push_back(col(QStringLiteral("用量"), "lsyl"));
    readingCols.push_back(col(QStringLiteral("单价"), "sfprice"));
    const int cWaterFee = col(WaterItemName + QStringLiteral("费用"), "lsfy");
    readingCols.push_back(cWaterFee);
    readingCols.push_back(col(QStringLiteral("前刻度"), "upydl"));
    readingCols.push_back(col(QStringLiteral("后刻度"), "df"));
    readingCols.push_back(col(QStringLiteral("用量"), "ydl"));
    readingCols.push_back(col(QStringLiteral("单价"), "dfprice"));
    const int cPowerFee = col(PowerItemName + QStringLiteral("费用"), "ydfy");
    readingCols.push_back(cPowerFee);
    col(QStringLiteral("收费人"), "oprman_sf");
    col(QStringLiteral("收费日期"), "cldate", 90, day);
    g->addColumn({.caption = QStringLiteral("有效记录"), .fieldName = QStringLiteral("istrue"), .width = 60,
                  .editor = tv::widgets::ColumnEditor::CheckBox});
    col(QStringLiteral("审核人"), "js_man");
    col(QStringLiteral("审核时间"), "js_date", 90, day);
    // The footer counts records under the room and tenant columns and sums the amount due and both
    // utility fees.
    g->addSummary({cRoom, tv::widgets::SummaryKind::Count, QStringLiteral("记录数：")});
    g->addSummary({cTenant, tv::widgets::SummaryKind::Count, QString()});
    for (int c : {cDue, cWaterFee, cPowerFee})
        g->addSummary({c, tv::widgets::SummaryKind::Sum, QStringLiteral("0")});
    g->setFooterVisible(true);
    // Only a row whose istrue is present and false gets StyleMoneyGreen. A true or null istrue
    // keeps the default style: istrue = 0 is green, while 1 or null is plain.
    g->setOnGetContentStyle([](tv::widgets::GridView& v, int row, int) -> const tv::widgets::CellStyle* {
        const tv::data::Value on = v.rowValue(row, QStringLiteral("istrue"));
        return !on.isNull() && !on.toBool() ? DM->StyleMoneyGreen : nullptr;
    });
    // The popup holds the export entry (N1), with the column chooser (N2) added to the same menu.
    const GridMenu menu = AddGridMenu(this, g);
    PopupMenu1 = menu.menu;
    N1 = menu.exportEntry;
    N2 = AddColumnChooserItem(this, g, PopupMenu1);
    root->addWidget(g, 1);

    // Detail box, disabled until editing.
    GroupBox3 = new QGroupBox(QStringLiteral("收费信息框"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    SetTag(GroupBox3, kCode);
    GroupBox3->setEnabled(false);
    auto* d = new QGridLayout(GroupBox3);
    int cell = 0;
    // Places label/editor pairs five to a grid row. For example, cell 7 goes to row 7/5 = 1, label
    // column (7%5)*2 = 4 and editor column 5.
    auto put = [&](const QString& caption, QWidget* w, QLabel** label = nullptr) {
        auto* l = new QLabel(caption, GroupBox3);
        if (label)
            *label = l;
        d->addWidget(l, cell / 5, (cell % 5) * 2);
        d->addWidget(w, cell / 5, (cell % 5) * 2 + 1);
        ++cell;
    };
    put(QStringLiteral("房号："), bound<tv::widgets::DBText>(GroupBox3, "lblFwCode", s, "fw_code"));
    put(QStringLiteral("电话："), bound<tv::widgets::DBText>(GroupBox3, "lblLxdh", s, "lxdh"));
    put(QStringLiteral("月份："), bound<tv::widgets::DBText>(GroupBox3, "lblThismonth", s, "thismonth"));
    put(QStringLiteral("租户："), bound<tv::widgets::DBText>(GroupBox3, "lblLxr", s, "lxr"));
    put(QStringLiteral("应收金额："), bound<tv::widgets::DBText>(GroupBox3, "lblYsje", s, "ysje"));
    edtFwzj = bound<DBEdit>(GroupBox3, "edtFwzj", s, "fwzj");
    // A false return from FeeExit refuses leaving the edit.
    watchExit(edtFwzj, [this] { return FeeExit(edtFwzj); });
    put(QStringLiteral("房屋租金："), edtFwzj);
    const QStringList feeNames = FeeNames();
    // FeeNames() must yield at least eight names, since it is indexed 0..7 next to kBillFeeFields.
    for (int i = 0; i < 8; ++i) {
        edtFee[i] = bound<DBEdit>(GroupBox3, QStringLiteral("edtFee%1").arg(i).toLatin1().constData(), s, kBillFeeFields[i]);
        DBEdit* e = edtFee[i];
        // `e` is captured by value, so each lambda checks and totals through its own edit.
        watchExit(e, [this, e] { return FeeExit(e); });
        put(feeNames[i] + QStringLiteral("："), e, &lblFee[i]);
    }
    // The four utility edits and their labels (lblUtility) are kept as members so that they can be
    // hidden when utilities are not charged.
    edtLsyl = bound<DBEdit>(GroupBox3, "edtLsyl", s, "lsyl");
    edtYdl = bound<DBEdit>(GroupBox3, "edtYdl", s, "ydl");
    edtLsfy = bound<DBEdit>(GroupBox3, "edtLsfy", s, "lsfy");
    edtYdfy = bound<DBEdit>(GroupBox3, "edtYdfy", s, "ydfy");
    put(WaterItemName + QStringLiteral("用量："), edtLsyl, &lblUtility[0]);
    put(PowerItemName + QStringLiteral("用量："), edtYdl, &lblUtility[1]);
    put(WaterItemName + QStringLiteral("费用："), edtLsfy, &lblUtility[2]);
    put(PowerItemName + QStringLiteral("费用："), edtYdfy, &lblUtility[3]);
    dtpCldate = bound<tv::widgets::DBDateEdit>(GroupBox3, "dtpCldate", s, "cldate");
    put(QStringLiteral("收费日期："), dtpCldate);
    cbxBank = bound<tv::widgets::DBLookupComboBox>(GroupBox3, "cbxBank", s, "sflx_type");
    // The bank choices come from DM->cdsSflx through its id and code fields; the choice is stored
    // in sflx_type.
    cbxBank->setListSource(DM->cdsSflx, QStringLiteral("id"), QStringLiteral("code"));
    put(QStringLiteral("对应银行："), cbxBank);
    edtHth = bound<DBEdit>(GroupBox3, "edtHth", s, "hth");
    put(QStringLiteral("合同号："), edtHth);
    dtpStart = bound<tv::widgets::DBDateEdit>(GroupBox3, "dtpStart", s, "cb_update");
    dtpEnd = bound<tv::widgets::DBDateEdit>(GroupBox3, "dtpEnd", s, "zjyxq");
    // Either date recomputes the bill's month; PeriodExit does nothing outside editing.
    watchExit(dtpStart, [this] { PeriodExit(); });
    watchExit(dtpEnd, [this] { PeriodExit(); });
    put(QStringLiteral("收租开始日期："), dtpStart);
    put(QStringLiteral("收租结束日期："), dtpEnd);
    RzDBMemo1 = bound<tv::widgets::DBMemo>(GroupBox3, "RzDBMemo1", s, "memo");
    RzDBMemo1->setMaximumHeight(48);
    // There are 23 pairs, so cell ends at 23 and the last pair row is 23/5 = 4. The memo takes row
    // 5 and spans editor columns 1 to 9.
    const int memoRow = cell / 5 + 1;
    d->addWidget(new QLabel(QStringLiteral("备注："), GroupBox3), memoRow, 0);
    d->addWidget(RzDBMemo1, memoRow, 1, 1, 9);
    root->addWidget(GroupBox3);

    auto* buttons = new QHBoxLayout;
    BitBtn17 = button(this, "BitBtn17", QStringLiteral("编辑"), true);
    BitBtn6 = button(this, "BitBtn6", QStringLiteral("保存"), false);
    BitBtn13 = button(this, "BitBtn13", QStringLiteral("取消"), false);
    BitBtn26 = button(this, "BitBtn26", QStringLiteral("删除"), true);
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("取消收费"), true, kOtherTag);
    BitBtn4 = button(this, "BitBtn4", QStringLiteral("修改水电刻度"), true);
    btnPrint_sf1 = button(this, "btnPrint_sf1", QStringLiteral("补打收费单"), true, kOtherTag);
    buttons->addStretch();
    for (QPushButton* b : {BitBtn17, BitBtn6, BitBtn13, BitBtn26, BitBtn2, BitBtn4, btnPrint_sf1})
        buttons->addWidget(b);
    root->addLayout(buttons);

    // Creation: the right to change collected rent, and utilities not charged.
    if (!CanEditPaidBills)
        for (QPushButton* b : {BitBtn2, BitBtn17, BitBtn26, BitBtn6, BitBtn13, BitBtn4})
            b->hide();
    // Only the exact text "1" hides the utilities; any other value keeps the edits, labels, 修改水电刻度
    // and the ten grid columns.
    if (NoUtilityCharging == QLatin1String("1")) {
        for (QWidget* w : std::initializer_list<QWidget*>{edtLsyl, edtYdl, edtLsfy, edtYdfy, lblUtility[0], lblUtility[1],
                                                           lblUtility[2], lblUtility[3], BitBtn4})
            w->hide();
        HideGridColumns(g, readingCols);
    }

    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
    connect(BitBtn17, &QPushButton::clicked, this, [this] { BitBtn17Click(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    connect(BitBtn13, &QPushButton::clicked, this, [this] { BitBtn13Click(); });
    connect(BitBtn26, &QPushButton::clicked, this, [this] { BitBtn26Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(btnPrint_sf1, &QPushButton::clicked, this, [this] { btnPrint_sf1Click(); });
}

TfrmSf1::~TfrmSf1()
{
    // Puts back the function code saved in the constructor.
    FunctionCode = previousCode_;
}

void TfrmSf1::done(int r)
{
    // Any failure to save the grid layout is swallowed, so closing the form always reaches
    // EditCycleForm::done.
    try {
        SaveGridLayout(objectName(), cxGridDBTableView3);
    } catch (...) {
    }
    EditCycleForm::done(r);
}

void TfrmSf1::FormShow()
{
    // The saved layout is applied before the first query runs.
    ApplyGridLayout(objectName(), cxGridDBTableView3);
    const QDate today = tv::system::Clock::today();
    // Year and month are filled independently. For example, if an opener set month 3 and left year
    // 0, the year becomes today's year and the month stays 3.
    if (RzSpinEdit1->value() == 0)
        RzSpinEdit1->setValue(today.year());
    if (RzSpinEdit2->value() == 0)
        RzSpinEdit2->setValue(today.month());
    // The form always opens with the selected month's query, or with the receipt lookup in
    // DocLookupMode.
    BitBtn5Click();
}

void TfrmSf1::load(const std::function<QString()>& sql, bool all)
{
    // The quick search stays live while a bill is edited.
    if (!mayDiscardEdit())
        return;
    // lastAll_ changes only after a pending edit is let go, so a refused discard leaves reload()'s
    // choice as it was.
    lastAll_ = all;
    LoadList(sql(), DM->cdsCb);
}

void TfrmSf1::reload()
{
    // Repeats whichever kind of load was used last, with the current search inputs.
    if (lastAll_)
        btnRefreshClick();
    else
        BitBtn5Click();
}

void TfrmSf1::BitBtn5Click()
{
    // In DocLookupMode the room and month boxes are ignored and only the receipt number in edt_dh
    // is used.
    if (DocLookupMode) {
        load([this] { return PaidBillByNumberSql(edt_dh->text()); }, false);
        return;
    }
    load([this] { return PaidBillsOfMonthSql(Edit1->text(), PaidBillMonthText(RzSpinEdit1->value(), RzSpinEdit2->value())); },
         false);
}

void TfrmSf1::btnRefreshClick()
{
    load([this] { return PaidBillsAllSql(Edit1->text()); }, true);
}

bool TfrmSf1::FeeExit(DBEdit* e)
{
    // Outside editing the exit is always allowed and nothing is recomputed.
    if (!editing_)
        return true;
    // A text TakeNumber refuses returns false, which keeps the focus in the edit, and the total is
    // left as it was.
    if (!TakeNumber(e))
        return false;
    RecomputePaidBillTotal(*DM->cdsCb);
    return true;
}

void TfrmSf1::PeriodExit()
{
    if (editing_)
        RecomputePaidBillMonth(*DM->cdsCb);
}

void TfrmSf1::BitBtn17Click()
{
    ClientDataSet* cds = DM->cdsCb;
    if (!mayChangePaidBill(cds))
        return;
    // The row goes into edit before the room code is read and editing is turned on. PickedCode is
    // the fallback key BitBtn6Click locates by if the id is not found after saving.
    cds->Edit();
    PickedCode = cds->FieldByName(QStringLiteral("fw_code")).AsString();
    setEditing(true);
}

void TfrmSf1::BitBtn6Click()
{
    // The id is read before saving, while the current row is still the edited bill.
    const qint64 id = DM->cdsCb->FieldByName(QStringLiteral("id")).AsInteger();
    // The save step returns false without saving when RequireBank refuses the bank choice.
    const bool saved = saveEditing(RzDBMemo1, [this] {
        if (!RequireBank(cbxBank))
            return false;
        SavePaidBillCorrection(*DM->cdsCb);
        return true;
    });
    // The saved bill by its id: the head office's list holds every account's
    // bills of one room code.
    if (saved && !DM->cdsCb->Locate(QStringLiteral("id"), tv::data::Value(id)))
        DM->cdsCb->Locate(QStringLiteral("fw_code"), tv::data::Value(PickedCode));
}

void TfrmSf1::BitBtn13Click()
{
    cancelEditing(*DM->cdsCb);
}

void TfrmSf1::BitBtn26Click()
{
    ClientDataSet* cds = DM->cdsCb;
    // Delete checks the right first, then that rows exist, then the audited state. The refusal
    // check applies only when DeletionUndoesPayment says this deletion reverses a payment.
    if (!CanEditPaidBills) {
        tv::core::Info(kPaidBillsNoRight);
        return;
    }
    if (!RequireRows(cds, QStringLiteral("没有可删除的数据！")))
        return;
    if (!CanEditAudited(cds))
        return;
    try {
        if (DeletionUndoesPayment(*cds) && !NotRefused(PaymentUndoRefusal(*cds, QStringLiteral("删除"))))
            return;
        if (!tv::ui::Dialogs::yesNo(QStringLiteral("是否要删除该收费信息")))
            return;
        DeletePaidBill(*cds);
    } catch (const std::exception& e) {
        // Any step that throws is reported, and the bill stays as it was from that step on.
        ShowStepError(e);
    }
}

void TfrmSf1::BitBtn2Click()
{
    ClientDataSet* cds = DM->cdsCb;
    // 取消收费 stays live while a bill is edited; it reloads the list.
    if (!mayDiscardEdit() || !mayChangePaidBill(cds))
        return;
    // Only a completed CancelPaidBill reaches the success message and the reload; a thrown step
    // returns without reloading.
    try {
        if (!NotRefused(PaymentUndoRefusal(*cds, QStringLiteral("取消收费"))))
            return;
        if (!tv::ui::Dialogs::yesNo(QStringLiteral("是否要取消该收费信息")))
            return;
        CancelPaidBill(*cds);
    } catch (const std::exception& e) {
        ShowStepError(e);
        return;
    }
    tv::core::Info(QStringLiteral("取消收费成功!"));
    reload();
}

void TfrmSf1::BitBtn4Click()
{
    ClientDataSet* cds = DM->cdsCb;
    // The rows check comes before the right, the reverse of BitBtn26Click's order.
    if (!RequireRows(cds, QStringLiteral("没有可编辑的数据!")))
        return;
    // Changing the readings reprices a bill whose money was taken: the same right as editing it.
    if (!CanEditPaidBills) {
        tv::core::Info(kPaidBillsNoRight);
        return;
    }
    OpenBillReadingCorrection(cds, QStringLiteral("修改水电刻度"));
}

void TfrmSf1::btnPrint_sf1Click()
{
    if (!RequireRows(DM->cdsCb, QStringLiteral("请选择要打印的数据！")))
        return;
    try {
        // Loads the current bill's receipt by its id into cdsTzd.
        OpenSql(PaidBillReprintSql(DM->cdsCb->FieldByName(QStringLiteral("id")).AsInteger()), cdsTzd);
    } catch (const std::exception& e) {
        ShowStepError(e);
        return;
    }
    // A query that returns no receipt row ends with the same message as an empty list.
    if (cdsTzd->IsEmpty()) {
        tv::core::Info(QStringLiteral("请选择要打印的数据！"));
        return;
    }
    // The report file is found under ProgramDir as report\bill3.frf, with a backslash separator.
    frReport1->LoadFromFile(ProgramDir + QStringLiteral("report\\bill3.frf"));
    SetFeeMemos(frReport1, true);
    PreviewReport(frReport1);
}

void RegisterPaidBillCorrectionForm()
{
    // Both entries build a new TfrmSf1, one by function code 112 and one by class name.
    tv::core::RegisterFunctionForm(112, [] { return new TfrmSf1; });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmSf1"), [] { return new TfrmSf1; });
}

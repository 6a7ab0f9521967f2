/*
 * Builds the 客户入住纠正 window: a list of tenancies in DM->cdsClient_into, plus an input box bound to
 * the current row for correcting it. The list is loaded by the search, all-current or history
 * queries of CheckIn.h. 编辑 puts the row in edit and records its 有效 flag and client. While editing,
 * the exit handlers recompute amounts. 保存 sends SaveCorrection with the recorded flag, and 取消
 * drops the edit. 删除 checks the refusal, asks for confirmation and deletes the row in one unit.
 * Every reload first checks whether a pending edit may be discarded.
 */
#include "tenancy/checkin/uRz1.h"

#include "tenancy/checkin/CheckIn.h"
#include "tenancy/shared/HouseList.h"
#include "tenancy/shared/ListFormSupport.h"

#include "classlib/csAllClass.h"
#include "classlib/csForm.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/DataModule_Records.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/UnitOfWork.h"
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
#include <QVBoxLayout>

using tv::widgets::DataSource;
using tv::widgets::DBEdit;

namespace {

// The tag carried by the boxes, the grid and every button; it is the same number
// RegisterCheckInCorrectionForm registers the form under as a function.
constexpr int kTag = 26;

using tv::widgets::bound;

QPushButton* button(QWidget* parent, const char* name, const QString& caption, bool enabled)
{
    return TaggedButton(parent, name, caption, kTag, enabled);
}

} // namespace

// Unlike the check-in form, the captions of deposits, fees and readings are read from the
// account's names once, here at construction.
TfrmRz1::TfrmRz1(QWidget* parent) : EditCycleForm(parent)
{
    setObjectName(QStringLiteral("frmRz1"));
    setWindowTitle(QStringLiteral("客户入住纠正"));
    resize(1100, 700);
    dsClient_into = NamedDataSource(this, "dsClient_into", DM->cdsClient_into);
    editsDataSet(DM->cdsClient_into);
    DataSource* s = dsClient_into;
    auto* root = new QVBoxLayout(this);

    // Search box and browse buttons.
    GroupBox1 = new QGroupBox(QStringLiteral("查询框"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    SetTag(GroupBox1, kTag);
    auto* q = new QHBoxLayout(GroupBox1);
    q->addWidget(new QLabel(QStringLiteral("房号"), GroupBox1));
    edtCheck = new QLineEdit(GroupBox1);
    edtCheck->setObjectName(QStringLiteral("edtCheck"));
    q->addWidget(edtCheck);
    q->addWidget(new QLabel(QStringLiteral("客户名称"), GroupBox1));
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    q->addWidget(Edit2);
    edt_dh = DocNumberEdit(GroupBox1);
    // The browse buttons stand beside the box, not in it: each is switched on
    // its own, and a button inside a switched box would be flipped twice.
    auto* top = new QHBoxLayout;
    top->addWidget(GroupBox1, 1);
    BitBtn7 = button(this, "BitBtn7", QStringLiteral("查询显示"), true);
    btnRefresh = button(this, "btnRefresh", QStringLiteral("全部数据"), true);
    BitBtn3 = button(this, "BitBtn3", QStringLiteral("查询历史"), true);
    top->addWidget(BitBtn7);
    top->addWidget(btnRefresh);
    top->addWidget(BitBtn3);
    root->addLayout(top);

    cxGrid2 = new tv::widgets::GridView(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    SetTag(cxGrid2, kTag);
    cxGrid2->setDataSource(s);
    auto col = [&](const QString& caption, const char* field, int width = 80, const QString& format = QString()) {
        return AddGridColumn(cxGrid2, caption, field, width, format);
    };
    const QString day = QStringLiteral("yyyy-MM-dd");
    col(QStringLiteral("房号"), "fw_code");
    col(QStringLiteral("客户名称"), "zkhname", 100);
    col(QStringLiteral("合同开始日期"), "startdate", 90, day);
    col(QStringLiteral("合同结束日期"), "enddate", 90, day);
    col(QStringLiteral("结算时间"), "jfdate", 60);
    col(QStringLiteral("应收金额"), "ysje");
    col(QStringLiteral("单号"), "dj_h", 90);
    // The deposits under the names the account gave them.
    col(DepositName1.isEmpty() ? QStringLiteral("房屋押金") : DepositName1, "yj1");
    col(DepositName2.isEmpty() ? QStringLiteral("门卡押金") : DepositName2, "yj2");
    col(QStringLiteral("收取租金"), "yjfy");
    col(FeeName0, "rzds");
    col(FeeName01, "rzqt");
    const QString* names[6] = {&FeeName1, &FeeName2, &FeeName3, &FeeName4, &FeeName5, &FeeName6};
    for (int i = 0; i < 6; ++i)
        col(*names[i], QStringLiteral("field%1").arg(i + 1).toLatin1().constData());
    // The indexes are kept so that these two columns can be hidden below when utilities are not
    // charged.
    const int lsCol = col(WaterItemName + QStringLiteral("刻度"), "ls");
    const int dfCol = col(PowerItemName + QStringLiteral("刻度"), "df");
    col(QStringLiteral("闲置天数"), "xzts", 60);
    col(QStringLiteral("收费日期"), "kdrq", 90, day);
    col(QStringLiteral("审核人"), "js_man");
    col(QStringLiteral("审核时间"), "js_date", 90, day);
    const GridMenu menu = AddGridMenu(this, cxGrid2);
    PopupMenu1 = menu.menu;
    N1 = menu.exportEntry;
    root->addWidget(cxGrid2, 1);

    // Input box, disabled while browsing.
    GroupBox2 = new QGroupBox(QStringLiteral("客户入住输入框"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    SetTag(GroupBox2, kTag);
    GroupBox2->setEnabled(false);
    auto* in = new QVBoxLayout(GroupBox2);
    auto* g = new QGridLayout;
    in->addLayout(g);
    // c picks the pair of grid columns: c 1 puts the caption in column 2 and the control in column
    // 3.
    auto put = [&](int r, int c, const QString& caption, QWidget* w) {
        g->addWidget(new QLabel(caption, GroupBox2), r, c * 2);
        g->addWidget(w, r, c * 2 + 1);
    };
    lblFwCode = bound<tv::widgets::DBText>(GroupBox2, "lblFwCode", s, "fw_code");
    lblZkhname = bound<tv::widgets::DBText>(GroupBox2, "lblZkhname", s, "zkhname");
    put(0, 0, QStringLiteral("房    号"), lblFwCode);
    // 选: the tenant picked again (the tenancy's client may have been deleted since).
    btnSel = new QPushButton(QStringLiteral("选"), GroupBox2);
    btnSel->setObjectName(QStringLiteral("btnSel"));
    auto* tenant = new QWidget(GroupBox2);
    auto* tenantRow = new QHBoxLayout(tenant);
    tenantRow->setContentsMargins(0, 0, 0, 0);
    tenantRow->addWidget(lblZkhname, 1);
    tenantRow->addWidget(btnSel);
    put(0, 1, QStringLiteral("客户名称"), tenant);
    dtpStart = bound<tv::widgets::DBDateEdit>(GroupBox2, "dtpStart", s, "startdate");
    dtpEnd = bound<tv::widgets::DBDateEdit>(GroupBox2, "dtpEnd", s, "enddate");
    put(1, 0, QStringLiteral("开始日期"), dtpStart);
    put(1, 1, QStringLiteral("结束日期"), dtpEnd);
    edtHth = bound<DBEdit>(GroupBox2, "edtHth", s, "hth");
    dtpZjyxq = bound<tv::widgets::DBDateEdit>(GroupBox2, "dtpZjyxq", s, "zjyxq_zx");
    put(2, 0, QStringLiteral("合同号"), edtHth);
    put(2, 1, QStringLiteral("截止日期"), dtpZjyxq);
    edtJfdate = bound<tv::widgets::DBNumberEdit>(GroupBox2, "edtJfdate", s, "jfdate");
    edtJfdate->setDecimals(0);
    put(3, 0, QStringLiteral("结算时间"), edtJfdate);

    GroupBox3 = new QGroupBox(QStringLiteral("入住时房间的水电初始刻度"), GroupBox2);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    auto* r = new QHBoxLayout(GroupBox3);
    lblLs = new QLabel(WaterItemName + QStringLiteral("刻度："), GroupBox3);
    // The readings are only checked for being numbers (RzDBEdit10Exit); they take no part in ysje.
    edtLs = edit(GroupBox3, "edtLs", "ls", false);
    lblDf = new QLabel(PowerItemName + QStringLiteral("刻度："), GroupBox3);
    edtDf = edit(GroupBox3, "edtDf", "df", false);
    r->addWidget(lblLs);
    r->addWidget(edtLs);
    r->addWidget(lblDf);
    r->addWidget(edtDf);
    // Beside 结算时间, where the grid has room: the window then fits a
    // 1366×768 screen with its title bar and the task bar.
    g->addWidget(GroupBox3, 3, 2, 1, 2);

    GroupBox4 = new QGroupBox(QStringLiteral("入住预交"), GroupBox2);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    auto* f = new QGridLayout(GroupBox4);
    const QString feeNames[8] = {FeeName0, FeeName01, FeeName1, FeeName2, FeeName3, FeeName4, FeeName5, FeeName6};
    const char* feeFields[8] = {"rzds", "rzqt", "field1", "field2", "field3", "field4", "field5", "field6"};
    // Eight fees, four per row: i 0..3 on row 0 and 4..7 on row 1. For example, field3 (i 4) lands
    // on row 1 in columns 0 and 1. Row 2 then holds the deposits, the rent and ysje.
    for (int i = 0; i < 8; ++i) {
        lblFee[i] = new QLabel(feeNames[i] + QStringLiteral("："), GroupBox4);
        edtFee[i] = edit(GroupBox4, QStringLiteral("edtFee%1").arg(i).toLatin1().constData(), feeFields[i], true);
        f->addWidget(lblFee[i], i / 4, (i % 4) * 2);
        f->addWidget(edtFee[i], i / 4, (i % 4) * 2 + 1);
    }
    // Deposits and rent use the amount exit like the fees, so leaving any of them recomputes sbyj
    // from the four deposits and then ysje.
    edtYj1 = edit(GroupBox4, "edtYj1", "yj1", true);
    edtYj2 = edit(GroupBox4, "edtYj2", "yj2", true);
    edtYjfy = edit(GroupBox4, "edtYjfy", "yjfy", true);
    lblYsje = bound<tv::widgets::DBText>(GroupBox4, "lblYsje", s, "ysje");
    f->addWidget(new QLabel(DepositName1 + QStringLiteral("："), GroupBox4), 2, 0);
    f->addWidget(edtYj1, 2, 1);
    f->addWidget(new QLabel(DepositName2 + QStringLiteral("："), GroupBox4), 2, 2);
    f->addWidget(edtYj2, 2, 3);
    f->addWidget(new QLabel(QStringLiteral("收取租金："), GroupBox4), 2, 4);
    f->addWidget(edtYjfy, 2, 5);
    f->addWidget(new QLabel(QStringLiteral("应收金额："), GroupBox4), 2, 6);
    f->addWidget(lblYsje, 2, 7);
    in->addWidget(GroupBox4);

    auto* g2 = new QGridLayout;
    in->addLayout(g2);
    cbxBank = bound<tv::widgets::DBLookupComboBox>(GroupBox2, "cbxBank", s, "sflx_type");
    cbxBank->setListSource(DM->cdsSflx, QStringLiteral("id"), QStringLiteral("code"));
    dtpKdrq = bound<tv::widgets::DBDateEdit>(GroupBox2, "dtpKdrq", s, "kdrq");
    // The 有效 flag can be toggled here, but SaveCorrection refuses any value other than the one
    // BitBtn18Click recorded.
    chkIstrue = bound<tv::widgets::DBCheckBox>(GroupBox2, "chkIstrue", s, "istrue");
    chkIstrue->setText(QStringLiteral("有效"));
    RzDBMemo1 = bound<tv::widgets::DBMemo>(GroupBox2, "RzDBMemo1", s, "memo");
    RzDBMemo1->setMaximumHeight(60);
    g2->addWidget(new QLabel(QStringLiteral("对应银行"), GroupBox2), 0, 0);
    g2->addWidget(cbxBank, 0, 1);
    g2->addWidget(new QLabel(QStringLiteral("收费日期"), GroupBox2), 0, 2);
    g2->addWidget(dtpKdrq, 0, 3);
    g2->addWidget(chkIstrue, 0, 4);
    g2->addWidget(new QLabel(QStringLiteral("详细说明"), GroupBox2), 1, 0);
    g2->addWidget(RzDBMemo1, 1, 1, 1, 4);
    root->addWidget(GroupBox2);

    auto* buttons = new QHBoxLayout;
    BitBtn18 = button(this, "BitBtn18", QStringLiteral("编辑"), true);
    BitBtn26 = button(this, "BitBtn26", QStringLiteral("删除"), true);
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("保存"), false);
    BitBtn13 = button(this, "BitBtn13", QStringLiteral("取消"), false);
    buttons->addStretch();
    for (QPushButton* b : {BitBtn18, BitBtn26, BitBtn2, BitBtn13})
        buttons->addWidget(b);
    root->addLayout(buttons);

    if (NoUtilityCharging == QLatin1String("1")) {
        // The readings and their grid columns go.
        GroupBox3->hide();
        HideGridColumns(cxGrid2, {lsCol, dfCol});
    }

    connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn18, &QPushButton::clicked, this, [this] { BitBtn18Click(); });
    connect(BitBtn26, &QPushButton::clicked, this, [this] { BitBtn26Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn13, &QPushButton::clicked, this, [this] { BitBtn13Click(); });
    connect(btnSel, &QPushButton::clicked, this, [this] { btnSelClick(); });
}

// Amount edits run the correction amount rule on exit; the others (the readings) run only the
// number check.
DBEdit* TfrmRz1::edit(QWidget* parent, const char* name, const char* field, bool amount)
{
    auto* e = bound<DBEdit>(parent, name, dsClient_into, field);
    if (amount)
        watchExit(e, [this, e] { return RzDBEdit26Exit(e); });
    else
        watchExit(e, [this, e] { return RzDBEdit10Exit(e); });
    return e;
}

// Each showing loads the search list with the filters currently in the box.
void TfrmRz1::FormShow() { BitBtn7Click(); }

// A pending edit is dropped only when mayDiscardEdit allows it. Otherwise the list is not reloaded
// and the edit stays.
void TfrmRz1::load(const QString& sql)
{
    if (mayDiscardEdit())
        LoadList(sql, DM->cdsClient_into);
}

// In document lookup mode the query selects the one document named in edt_dh. Otherwise it lists
// current tenancies by room and client name.
void TfrmRz1::BitBtn7Click()
{
    load(CorrectionSearchSql(DocLookupMode, edt_dh->text(), edtCheck->text(), Edit2->text()));
}

void TfrmRz1::btnRefreshClick() { load(CorrectionAllSql()); }

// Lists ended tenancies with the same room and name filters, latest check-out first.
void TfrmRz1::BitBtn3Click() { load(CorrectionHistorySql(edtCheck->text(), Edit2->text())); }

// Active only while editing. A refused text is passed on as "x", so the rule skips the sbyj sum
// and recomputes only ysje; false reports the refusal.
bool TfrmRz1::RzDBEdit26Exit(DBEdit* e)
{
    if (!editing_)
        return true;
    const bool number = TakeNumber(e);
    ApplyCorrectionAmountRule(DM->cdsClient_into, number ? e->text() : QStringLiteral("x"));
    return number;
}

bool TfrmRz1::RzDBEdit10Exit(DBEdit* e)
{
    return !editing_ || TakeNumber(e);
}

// Right after Edit and before any change, records the stored 有效 flag and client id. SaveCorrection
// compares the flag against the recorded one, and the picker offers the recorded client again.
// Empty lists and rows that CanEditAudited rejects are not put in edit.
void TfrmRz1::BitBtn18Click()
{
    tv::data::ClientDataSet* cds = DM->cdsClient_into;
    if (!RequireRows(cds, QStringLiteral("没有可编辑的数据！")) || !CanEditAudited(cds))
        return;
    cds->Edit();
    wasCurrent_ = cds->FieldByName(QStringLiteral("istrue")).AsBoolean();
    clientAtEditStart_ = cds->FieldByName(QStringLiteral("kh_id")).AsInteger();
    setEditing(true);
}

// The bank is checked first: a missing one returns false and sends nothing. SaveCorrection throws
// on a refused unit and leaves the row in edit state for another try.
void TfrmRz1::BitBtn2Click()
{
    saveEditing(RzDBMemo1, [this] {
        if (!RequireBank(cbxBank))
            return false;
        SaveCorrection(DM->cdsClient_into, wasCurrent_);
        return true;
    });
}

// Works only while editing, and only for a tenancy that was current when editing began. An ended
// one is refused here, before the picker opens, with the text the unit would give.
void TfrmRz1::btnSelClick()
{
    if (!editing_)
        return;
    if (!wasCurrent_) {
        tv::core::Info(kEndedTenancyClient);
        return;
    }
    const tv::core::FormFactory factory = tv::core::NamedForm(QStringLiteral("TfrmSel_client"));
    if (!factory) {
        tv::core::Info(QStringLiteral("没有该功能，请于供应商联系！"));
        return;
    }
    // The client the tenancy had when the edit began is offered even when no
    // longer current, so a wrong pick (or a client wrongly marked) is undone
    // by picking him back rather than by a second client of his ID number.
    const tv::tenancy::PickerAlsoOffers former(clientAtEditStart_);
    // former lives until this function returns, so the extra offer covers exactly this pick. The
    // client is taken only when PickClient reports a choice.
    if (PickClient(factory))
        TakePickedClient(DM->cdsClient_into);
}

void TfrmRz1::BitBtn13Click()
{
    cancelEditing(*DM->cdsClient_into);
}

// The refusal (an unpaid current bill) is checked before the confirmation, so the operator is
// never asked about a delete that would be refused. DeleteCheckIn checks again inside its unit in
// case such a bill appeared meanwhile. Any exception, including the unit's refusal, goes to
// ShowStepError, and the row is back in the list.
void TfrmRz1::BitBtn26Click()
{
    tv::data::ClientDataSet* cds = DM->cdsClient_into;
    if (!RequireRows(cds, QStringLiteral("没有可删除的数据！")) || !CanEditAudited(cds))
        return;
    try {
        if (!NotRefused(DeleteCheckInRefusal(cds)))
            return;
        if (!tv::ui::Dialogs::yesNo(QStringLiteral("是否要删除该入住信息")))
            return;
        DeleteCheckIn(cds);
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
}

// Reachable both as function 26 and by name; each factory call makes a new form.
void RegisterCheckInCorrectionForm()
{
    tv::core::RegisterFunctionForm(26, [] { return new TfrmRz1; });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmRz1"), [] { return new TfrmRz1; });
}

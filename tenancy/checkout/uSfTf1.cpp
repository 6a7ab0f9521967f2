/*
 * Builds the check-out list form: a quick-search box, a grid over DM->cdsTf with count and
 * money-sum footers, a detail box bound to the same data source, and a row of command buttons.
 * Each command works on the current row of DM->cdsTf through the CheckOut.h helpers and the edit
 * cycle of EditCycleForm. 编辑 and 新增 put the data set into Edit or Insert and call
 * setEditing(true), and 保存 and 取消 close that cycle. List reloads go through load, which first asks
 * whether an open edit may be dropped. Amount edits are checked when focus leaves them, and they
 * recompute the refund only while editing. RegisterCheckOutListForm makes the form openable both
 * by function number and by name.
 */
#include "tenancy/checkout/uSfTf1.h"

#include "tenancy/checkout/CheckOut.h"
#include "tenancy/checkout/uSfTf.h"
#include "tenancy/engine/TenancyDataSets.h"
#include "tenancy/shared/ListFormSupport.h"
#include "tenancy/shared/ReadingCorrection.h"
#include "tenancy/shared/uEdit_sdkd.h"

#include "classlib/csAllClass.h"
#include "classlib/csForm.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/AccountContext.h"
#include "core/DataModule_DocNo.h"
#include "core/RowAccounts.h"
#include "core/DataModule_Records.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/FrReport.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRunner.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using tv::widgets::bound;
using tv::widgets::DataSource;
using tv::widgets::DBEdit;

namespace {

// Same number as the function the form is registered under at the bottom of the file. The grid,
// the detail box and the tagged buttons all carry it as their tag.
constexpr int kTag = 87;

// With tagged set, the button is made by TaggedButton and carries kTag. The search button, 选 and
// the extra commands pass false and are made by NamedButton, so they stay untagged.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, bool enabled, bool tagged = true)
{
    return tagged ? TaggedButton(parent, name, caption, kTag, enabled) : NamedButton(parent, name, caption, enabled);
}

// The payment periods cbxJzlx offers, added in this order.
const char* const kPeriods[] = {"月交租", "双月交租", "季度交租", "四月交租", "五月交租", "半年交租", "七月交租",
                                "八月交租", "九月交租", "十月交租", "十一月交租", "年交租", "2年交租", "3年交租",
                                "5年交租", "10年交租", "20年交租", "30年交租", "40年交租", "50年交租", "按天交租"};

// Returns the named field of the data set's current row as text. It is used for the room, customer
// and period passed to the refusal checks, and for the ids passed to printing.
QString field(tv::data::ClientDataSet* c, const char* name) { return c->FieldByName(QLatin1String(name)).AsString(); }

} // namespace

TfrmSfTf1::TfrmSfTf1(QWidget* parent) : EditCycleForm(parent)
{
    setObjectName(QStringLiteral("frmSfTf1"));
    setWindowTitle(QStringLiteral("退房处理"));
    // With WA_DeleteOnClose off, closing the window does not destroy the form, so the destructor's
    // restore of FunctionCode happens only when the object itself is deleted.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1100, 720);
    // dsTf must exist before any amountEdit call, because amountEdit binds its edits to dsTf.
    dsTf = NamedDataSource(this, "dsTf", DM->cdsTf);
    editsDataSet(DM->cdsTf);
    MakePrintSet(this, "cdsTzd", "dsPublic", cdsTzd, frReport1, frDBDataSet1);
    DataSource* s = dsTf;
    auto* root = new QVBoxLayout(this);

    GroupBox1 = new QGroupBox(QStringLiteral("快速定位"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* q = new QHBoxLayout(GroupBox1);
    q->addWidget(new QLabel(QStringLiteral("房号"), GroupBox1));
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    q->addWidget(Edit1);
    // This edit is never added to the layout q, so it stays out of sight. BitBtn5Click still reads
    // its text for the query.
    edt_dh = DocNumberEdit(GroupBox1);
    BitBtn5 = button(GroupBox1, "BitBtn5", QStringLiteral("查询显示"), true, false);
    btnRefresh = button(GroupBox1, "btnRefresh", QStringLiteral("全部数据"), true, false);
    q->addWidget(BitBtn5);
    q->addWidget(btnRefresh);
    root->addWidget(GroupBox1);

    auto* g = cxGridDBTableView3 = new tv::widgets::GridView(this);
    g->setObjectName(QStringLiteral("cxGridDBTableView3"));
    SetTag(g, kTag);
    g->setDataSource(s);
    // Each call appends a column and returns its index; the summaries and HideGridColumns refer to
    // columns by that index.
    auto col = [&](const QString& caption, const char* f, int width = 80, const QString& format = QString()) {
        return AddGridColumn(g, caption, f, width, format);
    };
    const QString day = QStringLiteral("yyyy-MM-dd");
    const int cCode = col(QStringLiteral("房号"), "fw_code");
    const int cName = col(QStringLiteral("客户名称"), "lxr", 100);
    col(QStringLiteral("单号"), "dj_h", 90);
    // Collects the money columns that each get a sum footer; the count footers are added
    // separately for the room and customer columns.
    std::vector<int> sums;
    sums.push_back(col(QStringLiteral("退还金额"), "tfje"));
    sums.push_back(col(QStringLiteral("应退押金"), "yj"));
    sums.push_back(col(QStringLiteral("应收租金"), "thfz"));
    const int cLsfy = col(WaterItemName + QStringLiteral("费用"), "lsfy");
    const int cYdfy = col(PowerItemName + QStringLiteral("费用"), "ydfy");
    sums.push_back(cLsfy);
    sums.push_back(cYdfy);
    const QStringList names = FeeNames();
    // Pairs the first eight entries of FeeNames with kBillFeeFields by index, so FeeNames must
    // return at least eight names.
    for (int i = 0; i < 8; ++i)
        sums.push_back(col(names[i], kBillFeeFields[i]));
    const int cCldate = col(QStringLiteral("收费日期"), "cldate", 90, day);
    // The collection-date column is part of the grid but hidden as soon as it is added.
    HideGridColumns(g, {cCldate});
    sums.push_back(col(QStringLiteral("违约金"), "wyj"));
    // Kept by index so that, when utility charging is off, the four reading columns can be hidden
    // together with the two fee columns.
    const int readings[4] = {col(WaterItemName + QStringLiteral("前刻度"), "upls"),
                             col(WaterItemName + QStringLiteral("现刻度"), "lskd"),
                             col(PowerItemName + QStringLiteral("前刻度"), "upydl"),
                             col(PowerItemName + QStringLiteral("现刻度"), "dbkd")};
    col(QStringLiteral("合同号"), "hth");
    col(QStringLiteral("退房人"), "kdr");
    col(QStringLiteral("退房日期"), "tfdate", 90, day);
    col(QStringLiteral("审核人"), "js_man");
    col(QStringLiteral("审核时间"), "js_date", 90, day);
    g->addSummary({cCode, tv::widgets::SummaryKind::Count, QStringLiteral("记录数：")});
    g->addSummary({cName, tv::widgets::SummaryKind::Count, QString()});
    // Every column gathered in sums, including the refund, deposit, rent, utility, eight fee and
    // penalty columns, gets a Sum footer.
    for (int c : sums)
        g->addSummary({c, tv::widgets::SummaryKind::Sum, QStringLiteral("0")});
    const GridMenu menu = AddGridMenu(this, g);
    PopupMenu1 = menu.menu;
    N1 = menu.exportEntry;
    root->addWidget(g, 1);

    GroupBox2 = new QGroupBox(QStringLiteral("退房信息框"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    // Tagged like the grid, and it starts disabled.
    SetTag(GroupBox2, kTag);
    GroupBox2->setEnabled(false);
    auto* d = new QGridLayout(GroupBox2);
    // Each logical column c takes two grid columns: the caption goes in 2c and the widget in 2c+1.
    // For example, pair(0, 2, …) puts the customer caption in grid column 4 and its edit in column
    // 5, which leaves column 2 free for btnSel.
    auto pair = [&](int r, int c, QWidget* caption, QWidget* w) {
        d->addWidget(caption, r, c * 2);
        d->addWidget(w, r, c * 2 + 1);
    };
    auto text = [&](const QString& t) { return new QLabel(t, GroupBox2); };
    lblFwCode = bound<tv::widgets::DBText>(GroupBox2, "lblFwCode", s, "fw_code");
    pair(0, 0, text(QStringLiteral("房号：")), lblFwCode);
    btnSel = button(GroupBox2, "btnSel", QStringLiteral("选"), true, false);
    d->addWidget(btnSel, 0, 2);
    edtLxr = bound<DBEdit>(GroupBox2, "edtLxr", s, "lxr");
    pair(0, 2, text(QStringLiteral("客户名称：")), edtLxr);
    edtHth = bound<DBEdit>(GroupBox2, "edtHth", s, "hth");
    pair(1, 0, text(QStringLiteral("合同号：")), edtHth);
    lblFwzj = bound<tv::widgets::DBText>(GroupBox2, "lblFwzj", s, "fwzj");
    pair(1, 1, text(QStringLiteral("月租金：")), lblFwzj);
    lblLsfy = text(WaterItemName + QStringLiteral("费用："));
    lblYdfy = text(PowerItemName + QStringLiteral("费用："));
    edtLsfy = amountEdit(GroupBox2, "edtLsfy", "lsfy");
    edtYdfy = amountEdit(GroupBox2, "edtYdfy", "ydfy");
    pair(2, 0, lblLsfy, edtLsfy);
    pair(2, 1, lblYdfy, edtYdfy);
    // The eight fees fill rows 3 and 4, four per row. For example, i = 5 gives row 3 + 5/4 = 4 and
    // logical column 5%4 = 1, which is grid columns 2 and 3.
    for (int i = 0; i < 8; ++i) {
        lblFee[i] = text(names[i] + QStringLiteral("："));
        // The object names run from edtFee0 to edtFee7.
        edtFee[i] = amountEdit(GroupBox2, QStringLiteral("edtFee%1").arg(i).toLatin1().constData(), kBillFeeFields[i]);
        pair(3 + i / 4, i % 4, lblFee[i], edtFee[i]);
    }
    edtThfz = amountEdit(GroupBox2, "edtThfz", "thfz");
    edtWyj = amountEdit(GroupBox2, "edtWyj", "wyj");
    pair(5, 0, text(QStringLiteral("应收房租：")), edtThfz);
    pair(5, 1, text(QStringLiteral("违约金：")), edtWyj);
    lblYj1 = text(DepositName1 + QStringLiteral("："));
    lblYj2 = text(DepositName2 + QStringLiteral("："));
    edtYj1 = amountEdit(GroupBox2, "edtYj1", "yj1");
    edtYj2 = amountEdit(GroupBox2, "edtYj2", "yj2");
    pair(5, 2, lblYj1, edtYj1);
    pair(5, 3, lblYj2, edtYj2);
    dtpTfdate = bound<tv::widgets::DBDateEdit>(GroupBox2, "dtpTfdate", s, "tfdate");
    pair(6, 0, text(QStringLiteral("退房日期：")), dtpTfdate);
    lblTfje = bound<tv::widgets::DBText>(GroupBox2, "lblTfje", s, "tfje");
    pair(6, 1, text(QStringLiteral("退还金额（元）：")), lblTfje);
    cbxBank = bound<tv::widgets::DBLookupComboBox>(GroupBox2, "cbxBank", s, "sflx_type");
    // The lookup lists DM->cdsSflx, storing its id in sflx_type and showing its code.
    // PaymentKindOf in BillAmounts.cpp reads the same id and code pair back.
    cbxBank->setListSource(DM->cdsSflx, QStringLiteral("id"), QStringLiteral("code"));
    pair(6, 2, text(QStringLiteral("对应银行：")), cbxBank);
    cbxJzlx = bound<tv::widgets::DBComboBox>(GroupBox2, "cbxJzlx", s, "jzlx");
    for (const char* p : kPeriods)
        cbxJzlx->addItem(QString::fromUtf8(p));
    // No period is preselected, so a new row starts with an empty choice.
    cbxJzlx->setCurrentIndex(-1);
    lblJzlx = text(QStringLiteral("收费类型："));
    pair(6, 3, lblJzlx, cbxJzlx);
    // Hidden here; setEditing shows the period only while a row started by 新增 is being edited.
    lblJzlx->hide();
    cbxJzlx->hide();
    RzDBMemo1 = bound<tv::widgets::DBMemo>(GroupBox2, "RzDBMemo1", s, "memo");
    RzDBMemo1->setMaximumHeight(50);
    d->addWidget(text(QStringLiteral("备注：")), 7, 0);
    // The memo spans seven grid columns, starting at column 1.
    d->addWidget(RzDBMemo1, 7, 1, 1, 7);
    root->addWidget(GroupBox2);

    auto* buttons = new QHBoxLayout;
    // The edit-cycle buttons (编辑, 保存, 取消, 删除 and 新增) carry the tag. 保存 and 取消 start disabled. The
    // last three commands pass false and stay untagged.
    BitBtn18 = button(this, "BitBtn18", QStringLiteral("编辑"), true);
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("保存"), false);
    BitBtn13 = button(this, "BitBtn13", QStringLiteral("取消"), false);
    BitBtn3 = button(this, "BitBtn3", QStringLiteral("删除"), true);
    btnAdd = button(this, "btnAdd", QStringLiteral("新增"), true);
    BitBtn4 = button(this, "BitBtn4", QStringLiteral("修改水电刻度"), true, false);
    btnPrint_tfd = button(this, "btnPrint_tfd", QStringLiteral("补打退房单"), true, false);
    BitBtn6 = button(this, "BitBtn6", QStringLiteral("取消退房"), true, false);
    buttons->addStretch();
    for (QPushButton* b : {BitBtn18, BitBtn2, BitBtn13, BitBtn3, btnAdd, BitBtn4, btnPrint_tfd, BitBtn6})
        buttons->addWidget(b);
    root->addLayout(buttons);

    // When NoUtilityCharging is "1", the water and power fee edits, the reading-correction button
    // and their grid columns, including the four readings, are hidden. The fields stay bound to
    // the data set.
    if (NoUtilityCharging == QLatin1String("1")) {
        for (QWidget* w : {static_cast<QWidget*>(lblLsfy), static_cast<QWidget*>(edtLsfy),
                           static_cast<QWidget*>(lblYdfy), static_cast<QWidget*>(edtYdfy),
                           static_cast<QWidget*>(BitBtn4)})
            w->hide();
        HideGridColumns(g, {cLsfy, cYdfy, readings[0], readings[1], readings[2], readings[3]});
    }

    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
    connect(BitBtn18, &QPushButton::clicked, this, [this] { BitBtn18Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn13, &QPushButton::clicked, this, [this] { BitBtn13Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnSel, &QPushButton::clicked, this, [this] { btnSelClick(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(btnPrint_tfd, &QPushButton::clicked, this, [this] { btnPrint_tfdClick(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    moveOnWithEnter(RzDBMemo1);
}

TfrmSfTf1::~TfrmSfTf1()
{
    // Restores the session's function code to the one saved in PrevFunctionCode when the form is
    // destroyed.
    FunctionCode = PrevFunctionCode;
}

// Binds a money edit to dsTf and installs AmountExit as its exit check, so every amount edit
// recomputes the refund the same way.
DBEdit* TfrmSfTf1::amountEdit(QWidget* parent, const char* name, const char* f)
{
    auto* e = bound<DBEdit>(parent, name, dsTf, f);
    watchExit(e, [this, e] { return AmountExit(e); });
    return e;
}

// Showing the form runs the quick search with whatever the search edits hold.
void TfrmSfTf1::FormShow() { BitBtn5Click(); }

// The query is passed as a function, so it is built only after mayDiscardEdit agrees to drop an
// open edit. If mayDiscardEdit refuses, the list is left untouched.
void TfrmSfTf1::load(const std::function<QString()>& sql)
{
    // The quick search stays live while a check-out is edited; the list is
    // still read in the account it was filled in, not the edited row's.
    if (mayDiscardEdit())
        ReadListAgain(DM->cdsTf, [&] { LoadList(sql(), DM->cdsTf); });
}

void TfrmSfTf1::BitBtn5Click()
{
    // Combines DocLookupMode, the hidden document number and the room number typed in Edit1 into
    // the list query.
    load([this] { return CheckOutListSql(DocLookupMode, edt_dh->text(), Edit1->text()); });
}

// Passes CheckOutAllSql itself, so the query for the whole list is also built only after the
// discard check.
void TfrmSfTf1::btnRefreshClick() { load(CheckOutAllSql); }

void TfrmSfTf1::setEditing(bool on)
{
    EditCycleForm::setEditing(on);
    // The period is shown only while editing and only when the data set is in Insert state, which
    // is how btnAddClick leaves it. Editing a stored row, or ending the edit, hides it again.
    const bool period = on && DM->cdsTf->State() == tv::data::DataSetState::Insert;
    lblJzlx->setVisible(period);
    cbxJzlx->setVisible(period);
}

// Returning false keeps focus in the edit. Outside editing any text is accepted. While editing,
// text that TakeNumber rejects is refused; otherwise ApplyRefundRule recomputes the row from the
// new amount.
bool TfrmSfTf1::AmountExit(DBEdit* e)
{
    if (!editing_)
        return true;
    if (!TakeNumber(e))
        return false;
    ApplyRefundRule(DM->cdsTf, e->text());
    return true;
}

void TfrmSfTf1::BitBtn18Click()
{
    tv::data::ClientDataSet* c = DM->cdsTf;
    // A row must exist and must pass the audit check before the data set is put into Edit.
    if (!RequireRows(c, QStringLiteral("没有可编辑的数据！")) || !CanEditAudited(c))
        return;
    c->Edit();
    setEditing(true);
}

void TfrmSfTf1::BitBtn2Click()
{
    // The save step returns false, before anything is written, when CheckOutCorrectionRefusal
    // gives a reason for this room, customer, period and bank name. Otherwise
    // SaveCheckOutCorrection writes the row.
    saveEditing(RzDBMemo1, [this] {
        tv::data::ClientDataSet* c = DM->cdsTf;
        if (!NotRefused(CheckOutCorrectionRefusal(field(c, "fw_code"), field(c, "lxr"), field(c, "jzlx"),
                                                  cbxBank->currentText())))
            return false;
        SaveCheckOutCorrection(c);
        return true;
    });
}

void TfrmSfTf1::BitBtn13Click()
{
    cancelEditing(*DM->cdsTf);
}

void TfrmSfTf1::BitBtn3Click()
{
    tv::data::ClientDataSet* c = DM->cdsTf;
    // Deletion needs a row that passes the audit check. The log entry names the room code, and any
    // exception is reported rather than propagated.
    if (!RequireRows(c, QStringLiteral("没有可删除的数据！")) || !CanEditAudited(c))
        return;
    try {
        DeleteWithLog(c, QStringLiteral("退房信息"), field(c, "fw_code"));
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
}

void TfrmSfTf1::btnAddClick()
{
    tv::data::ClientDataSet* c = DM->cdsTf;
    // The audit check applies only when rows exist, so an empty list can still receive a row added
    // by hand.
    if (RequireRows(c) && !CanEditAudited(c))
        return;
    try {
        // An inactive data set is opened first, so that StartHandCheckOutRow has a row set to
        // insert into.
        if (!c->Active())
            OpenCheckOutDataSet(c);
        StartHandCheckOutRow(c);
    } catch (const std::exception& e) {
        ShowStepError(e);
        return;
    }
    // Reached only when the row was started without an exception; a failure leaves the form out of
    // editing.
    setEditing(true);
}

void TfrmSfTf1::btnSelClick()
{
    // The house picker is looked up by name; without it there is nothing to pick from.
    const tv::core::FormFactory factory = tv::core::NamedForm(QStringLiteral("TfrmSel_fw"));
    if (!factory) {
        tv::core::Info(QStringLiteral("没有该功能，请于供应商联系！"));
        return;
    }
    tv::data::ClientDataSet* c = DM->cdsTf;
    try {
        // A new check-out belongs to the picked house's account and is numbered
        // there (the head office picks from every account, at a second 选
        // too); a stored one keeps its account: at the head office a house
        // out of the account's view (another account's) is refused.
        QString houseAccount;
        {
            // The picking guard lives only inside this block, so it ends before the current row is
            // changed below.
            const NewRowPicking picking(this);
            const bool picked = PickHouse(factory);
            // Stops when the pick is cancelled, when the picked id is not an integer, or when
            // there is no row to attach the house to.
            if (!picked || !IsSqlInteger(PickedHouseId.trimmed()) || c->IsEmpty())
                return;
            houseAccount = AccountOfRow(QStringLiteral("baseinfo"), PickedHouseId);
        }
        // A browsed row is put into Edit so that the field writes below land.
        if (c->State() == tv::data::DataSetState::Browse)
            c->Edit();
        // At the head office a house whose account is empty is refused without calling
        // MoveNewDocumentTo. In every other case MoveNewDocumentTo decides, and when it returns
        // false the same refusal is shown.
        if ((houseAccount.isEmpty() && tv::core::AtHeadOffice()) || !MoveNewDocumentTo(c, 5, houseAccount)) {
            tv::core::Info(kOtherAccountRow);
            return;
        }
        // The trimmed id passed IsSqlInteger above, so toInt reads it as a whole number.
        c->FieldByName(QStringLiteral("fw_id")).setAsInteger(PickedHouseId.trimmed().toInt());
        c->FieldByName(QStringLiteral("fw_code")).setAsString(PickedCode);
        c->FieldByName(QStringLiteral("glc")).setAsString(PickedInfo);
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
}

void TfrmSfTf1::BitBtn4Click()
{
    // The corrected readings reload the list.
    if (!mayDiscardEdit() || !CanCorrectCheckOutReadings(DM->cdsTf))
        return;
    TfrmEdit_sdkd1 dialog;
    tv::ui::FormRunner::exec(&dialog);
}

void TfrmSfTf1::btnPrint_tfdClick()
{
    tv::data::ClientDataSet* c = DM->cdsTf;
    // Printing needs an open, non-empty data set whose current row has a house id. When
    // PrintCheckOutSlip returns false, the user is asked to choose a row.
    if (!c->Active() || c->IsEmpty() || field(c, "fw_id").trimmed().isEmpty()) {
        tv::core::Info(QStringLiteral("没有需要打印的数据！"));
        return;
    }
    try {
        if (!PrintCheckOutSlip(frReport1, cdsTzd, field(c, "id")))
            tv::core::Info(QStringLiteral("请选择要打印的数据！"));
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
}

void TfrmSfTf1::BitBtn6Click()
{
    tv::data::ClientDataSet* c = DM->cdsTf;
    if (!mayDiscardEdit() || !c->Active() || c->IsEmpty())
        return;
    QString code;
    try {
        // The room code is fetched before the question, so the confirmation can name the room. An
        // exception here ends the command before anything is asked.
        code = CancelCheckOutRoom(c);
    } catch (const std::exception& e) {
        ShowStepError(e);
        return;
    }
    if (!tv::ui::Dialogs::yesNo(QStringLiteral("是否要取消房号：") + code + QStringLiteral("--的退房信息")))
        return;
    try {
        // After the user confirms, the refusal check and the audit check run before
        // CancelCheckOut. Any of them can stop the command.
        if (!NotRefused(CancelCheckOutRefusal(c)))
            return;
        if (!CanEditAudited(c))
            return;
        CancelCheckOut(c);
    } catch (const std::exception& e) {
        ShowStepError(e);
        return;
    }
    tv::core::Info(QStringLiteral("取消退房处理成功！"));
    // After a successful cancellation the list is reloaded with the current search.
    BitBtn5Click();
}

void RegisterCheckOutListForm()
{
    // Both entries create a fresh form on each call.
    tv::core::RegisterFunctionForm(87, [] { return new TfrmSfTf1; });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmSfTf1"), [] { return new TfrmSfTf1; });
}

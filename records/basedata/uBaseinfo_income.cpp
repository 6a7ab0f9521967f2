// 基础资料, 收入 and 支出: the income and expense documents' pages, the
// amount's exit rule and the house a document is for.
#include "records/basedata/uBaseinfo_parts.h"

#include "core/RowAccounts.h"

using namespace baseinfo_parts;

// Builds page 0 for function code 17. Its parts are a filter row with its query, the document grid
// with an amount total, and the edit box bound to code 17's source.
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
    // A query replaces the list under the row being typed: asked first.
    connect(btn_srcx, &QPushButton::clicked, this, [this] {
        if (mayDiscardEdit())
            btn_srcxClick();
    });

    Grid* g = makeGrid(17, page);
    countUnder(g, addColumn(g, "单号", "dj_h"));
    addColumn(g, "房号", "code");
    addColumn(g, "客户名称", "expand3");
    addColumn(g, "收入类型", "expand2");
    g->addSummary({addColumn(g, "金额", "expand12", "0.00"), SummaryKind::Sum, QStringLiteral("0.00")});
    addColumn(g, "收费人", "zdb");
    addColumn(g, "收费日期", "expand9", "yyyy-MM-dd");
    // The bank column looks its names up in DM->cdsSflx. With no data module, the lookup gets
    // nullptr.
    addLookup(g, "对应银行", "cw_id", DM ? DM->cdsSflx : nullptr);
    addColumn(g, "详细说明", "expand20");
    layout->addWidget(g, 1);
    PopupMenuOn(g, pmenu);

    QGroupBox* box = makeBox(17, page);
    auto* form = new QGridLayout(box);
    auto* dh = bound<tv::widgets::DBEdit>(box, "RzDBEdit_srdh", src, "dj_h");
    // The document number is read-only. The house number on the next line can be filled only
    // through 選, via btn_sel_srClick.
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
    // On the income page the amount is recorded as code 17's first edit; the expense page records
    // the title instead.
    firstEdits_[17] = amountSr_;
    // Leaving the amount box runs AmountExit on it.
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
    // Same guard as on the income page: the expense query waits for mayDiscardEdit.
    connect(btn_zccx, &QPushButton::clicked, this, [this] {
        if (mayDiscardEdit())
            btn_zccxClick();
    });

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
    // The title is recorded as code 84's first edit.
    firstEdits_[84] = title;
    watchExit(amountZc_, [this] { AmountExit(amountZc_); });
}

// --- income: amount and house

bool TfrmBaseinfo::AmountExit(tv::widgets::DBEdit* edit)
{
    // A missing or disabled box passes without any check.
    if (!edit || !edit->isEnabled())
        return true;
    // A blank amount becomes "0" in the box and, if the row can enter editing, in the field too.
    // For example, "  " turns into "0", which then passes checkNumber.
    if (edit->text().trimmed().isEmpty()) {
        edit->setText(QStringLiteral("0"));
        if (edit->link().startEdit())
            edit->link().write([](tv::data::Field& f) { f.setAsString(QStringLiteral("0")); });
    }
    // The exit result is whatever checkNumber decides for the box's text.
    return edit->checkNumber();
}

namespace {
// The picked house into the row being typed: its id, its number into
// codeField, its description and its current tenant into tenantField. The
// head office picks among every account's houses: a new row goes to the
// house's account (numbered there, docKind 0: no number); a second 选 of a
// new row picks among every account's houses again.
void pickHouseInto(EditCycleForm* form, tv::data::ClientDataSet* ds, const char* codeField, const char* tenantField,
                   int docKind)
{
    // 选 does nothing unless the row is being inserted or edited.
    if (ds->State() == DataSetState::Browse)
        return;
    QString account;
    {
        // The NewRowPicking guard lives only for the pick and the account lookup. It ends at the
        // closing brace, before the row is moved to another account.
        const EditCycleForm::NewRowPicking picking(form);
        // A cancelled pick, or an id that is not an integer, returns with the row unchanged.
        if (!pickHouse() || !IsSqlInteger(PickedHouseId))
            return;
        account = AccountOfRow(QStringLiteral("baseinfo"), PickedHouseId);
    }
    // If the row cannot be moved to the house's account, a message is shown and none of the four
    // fields is written.
    if (!MoveNewDocumentTo(ds, docKind, account)) {
        tv::core::Info(QStringLiteral("该房屋属于其他帐套，不能选用！"));
        return;
    }
    ds->FieldByName(QStringLiteral("bm_id")).setAsString(PickedHouseId);
    ds->FieldByName(QString::fromLatin1(codeField)).setAsString(PickedCode);
    ds->FieldByName(QStringLiteral("expand30")).setAsString(PickedInfo);
    ds->FieldByName(QString::fromLatin1(tenantField)).setAsString(tenantOfHouse(PickedHouseId));
}
} // namespace

void TfrmBaseinfo::btn_sel_srClick()
{
    // Income documents take the house number into code and the tenant into expand3, with document
    // kind 2.
    pickHouseInto(this, DM->cdsSbpc, "code", "expand3", 2);
}

void TfrmBaseinfo::btn_sel_sjClick()
{
    // Client events take the house number into expand1 and the client into expand2, with document
    // kind 0.
    pickHouseInto(this, DM->cdsKhsj, "expand1", "expand2", 0);
}

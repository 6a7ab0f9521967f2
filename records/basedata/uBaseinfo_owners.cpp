// 基础资料, 业主 and 固定: the owner and fixed-expense pages, their payments,
// contracts ended, recalled or cancelled, and the dates and ID number typed.
#include "records/basedata/uBaseinfo_parts.h"

using namespace baseinfo_parts;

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

// A payment is for the stored row now current. A new row being added, even
// with nothing typed yet, is asked about as a changed row is before it goes:
// the operator is not looking at the row that would be paid.
bool TfrmBaseinfo::mayLeaveRowForPayment(DataSet* ds)
{
    if (Editing() && ds->State() == DataSetState::Insert && !SomethingTyped()
        && !tv::ui::Dialogs::yesNo(QStringLiteral("数据已修改，是否放弃修改？")))
        return false;
    return mayDiscardEdit();
}

// The payment forms hand the stored row over and the list is read again
// when they close: a row being typed is asked about first.
void TfrmBaseinfo::btn_yzfkClick()
{
    if (!mayLeaveRowForPayment(DM->cdsYz))
        return;
    if (openPayment(DM->cdsYz, HandOverOwner, "TfrmYz_fk"))
        btnRefreshClick();
}

void TfrmBaseinfo::btn_zcClick()
{
    if (!mayLeaveRowForPayment(DM->cdsYz))
        return;
    openPayment(DM->cdsYz, HandOverOwner, "TfrmBfy_yz1");
}

void TfrmBaseinfo::btn_gdzc_fkClick()
{
    if (!mayLeaveRowForPayment(DM->cdsGdzc))
        return;
    if (openPayment(DM->cdsGdzc, HandOverFixedExpense, "TfrmGdzc_fk"))
        btnRefreshClick();
}

namespace {
// The row's code goes into the list's code filter: 房号 (Edit2) of the owner
// payments, 支出标题 (Edit1) of the fixed-expense payments.
// true when the list was open.
bool openPayments(const char* form, tv::data::ClientDataSet* ds, const char* codeFilter)
{
    if (!ds->Active() || ds->IsEmpty())
        return false;
    const QString code = text(ds, "code");
    // The payments of the row's own account: at the head office another
    // account may have an owner of the same room code or a fixed expense of
    // the same title, whose payments are not this row's to correct.
    const tv::core::AccountScope account(text(ds, "ztname"));
    return openNamed(form, [&](QWidget* w) {
        if (auto* e = w->findChild<QLineEdit*>(QString::fromLatin1(codeFilter)))
            e->setText(code);
    });
}
} // namespace

// A payment deleted in the list moved the record's dates back: the page
// shows them, so the next payment starts from them. The rows shown (valid or
// ended) are read again and the operator stays on the row they were on.
void TfrmBaseinfo::N_yz_fkqkClick()
{
    if (openPayments("TfrmYz_fk1", DM->cdsYz, "Edit2"))
        reloadKeepingPlace(DM->cdsYz, 678);
}

void TfrmBaseinfo::N_gd_fkqkClick()
{
    if (openPayments("TfrmGdzc_fk1", DM->cdsGdzc, "Edit1"))
        reloadKeepingPlace(DM->cdsGdzc, 567);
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

void TfrmBaseinfo::reloadKeepingPlace(DataSet* ds, int code)
{
    const QString id = ds->Active() && !ds->IsEmpty() ? text(ds, "id") : QString();
    showByValidity(ds, code, !endedShown_[code]);
    if (!id.isEmpty())
        ds->Locate(QStringLiteral("id"), tv::data::Value(id.toLongLong()));
}

void TfrmBaseinfo::N_yz_wxClick()
{
    showByValidity(DM->cdsYz, 678, false);
    endedShown_[678] = true;
}

void TfrmBaseinfo::N_yz_yxClick()
{
    showByValidity(DM->cdsYz, 678, true);
    endedShown_[678] = false;
}

void TfrmBaseinfo::N_gd_wxClick()
{
    showByValidity(DM->cdsGdzc, 567, false);
    endedShown_[567] = true;
}

void TfrmBaseinfo::N_gd_yxClick()
{
    showByValidity(DM->cdsGdzc, 567, true);
    endedShown_[567] = false;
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

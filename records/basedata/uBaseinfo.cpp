// 基础资料: the form, its edit cycle (新增, 编辑, 保存, 取消, 删除) over every kind,
// the queries, export and print. The pages of the kinds are built in the
// uBaseinfo_*.cpp files beside it.
#include "records/basedata/uBaseinfo_parts.h"

using namespace baseinfo_parts;

TfrmBaseinfo::TfrmBaseinfo(QWidget* parent)
    : EditCycleForm(parent)
{
    setObjectName(QStringLiteral("frmBaseinfo"));
    resize(960, 640);
    moveOnWithEnter();

    // Without a data module no sources are made, so dataSetOf returns null for every code and the
    // edit handlers below return at once.
    if (DM) {
        // Each function code is paired with its data set. The source is named after the data set
        // minus its first three letters (cdsYz gives dsYz) and is later found by code through
        // sourceOf and dataSetOf.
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
    // The tab bar is hidden because FormShow picks the page from FunctionCode; the user never
    // switches it.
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

    // buildButtons styles btn_yzfk and the other page buttons only where they are non-null, so
    // these page builders run before it.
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

    // The popup menu shares its handlers with the buttons, so menu and button take the same path.
    connect(N_add, &QAction::triggered, this, [this] { btnAddClick(); });
    connect(N_edit, &QAction::triggered, this, [this] { btnEditClick(); });
    connect(N_del, &QAction::triggered, this, [this] { btnDelClick(); });
    connect(N_excel, &QAction::triggered, this, [this] { btnExcelClick(); });
}

TfrmBaseinfo::~TfrmBaseinfo()
{
    // Layouts are saved only after FormShow applied them, so a form closed without being shown
    // leaves the stored layouts alone. The global FunctionCode then goes back to PrevFunctionCode.
    saveLayouts();
    FunctionCode = PrevFunctionCode;
}

// --- building the form

TfrmBaseinfo::DataSet* TfrmBaseinfo::dataSetOf(int code) const
{
    auto it = sources_.find(code);
    // Returns null for a code that got no source, including every code when there was no data
    // module.
    return it == sources_.end() ? nullptr : it->second->DataSet();
}

DataSource* TfrmBaseinfo::sourceOf(int code)
{
    auto it = sources_.find(code);
    return it == sources_.end() ? nullptr : it->second;
}

TfrmBaseinfo::Grid* TfrmBaseinfo::makeGrid(int code, QWidget* page)
{
    // A read-only grid tagged with its code. Being registered in Grids is what makes btnExcelClick
    // export it and the layout routines save and restore it.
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
    // Called only for codes that have a kind page, since kind->boxTitle is read at once. The box
    // starts disabled and is switched together with the edit controls.
    const KindPage* kind = PageOfFunction(code);
    auto* box = new QGroupBox(QString::fromUtf8(kind->boxTitle), page);
    box->setObjectName(QStringLiteral("GroupBox_%1").arg(code));
    SetTag(box, code);
    SetVclClass(box, "TGroupBox");
    box->setEnabled(false);
    Boxes[code] = box;
    return box;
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
    // Column 9 takes the spare width, which keeps the buttons packed to the left.
    layout->setColumnStretch(9, 1);
    // Save and Cancel start disabled, and Editing() reads Save's state, so the form opens out of
    // editing.
    btnSave->setEnabled(false);
    btnCancel->setEnabled(false);
    btnRefresh->hide();
    // edt_dh stays hidden, but its text still feeds the income and expense queries.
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

bool TfrmBaseinfo::Editing() const
{
    // The edit state is read from the Save button, which the edit-control toggle switches, not
    // from editing_.
    return btnSave->isEnabled();
}

QWidget* TfrmBaseinfo::focusEditOf(int code) const
{
    auto it = firstEdits_.find(code);
    return it == firstEdits_.end() ? nullptr : it->second;
}

void TfrmBaseinfo::FormShow()
{
    // The shared buttons are re-tagged with the current FunctionCode on every show, because one
    // form class serves every registered code.
    for (QPushButton* b : {btnAdd, btnEdit, btnDel, btnSave, btnCancel, btnRefresh, btnExcel}) {
        SetTag(b, FunctionCode);
        SetVclClass(b, "TBitBtn"); // toggled with the grid and the input box
    }
    N_edit->setVisible(true);
    // All kind-specific buttons are hidden first; the switch then shows only the ones of this
    // code.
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
    // Layouts are applied before the refresh so the reloaded list appears in the saved layout. The
    // operator password field is reloaded on every show, whatever the kind.
    restoreLayouts();
    btnRefreshClick();
    loadOperatorPassword();
}

void TfrmBaseinfo::restoreLayouts()
{
    // Applied once per form, so later shows keep whatever the user has changed since.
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
    // Coming back to the events' page reads its list again: the other
    // sub-pages are off while an event is typed.
    for (int i = 1; PageControl2 && i < PageControl2->count(); ++i)
        PageControl2->setTabEnabled(i, !Editing());
}

void TfrmBaseinfo::setEditing(bool on)
{
    // The kinds' own steps switch the controls; the flag is the edit cycle's.
    if (Editing() != on)
        ToggleEditControls(this, true);
    editing_ = on;
}

// --- refresh and queries

void TfrmBaseinfo::btnRefreshClick()
{
    // Income (17) and expense (84) lists are not reloaded whole. The date range is reset to this
    // month so far and the filtered query runs instead.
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
    // Other kinds reopen their refresh query. An empty query, or a code without a data set, leaves
    // the list as it is.
    const QString sql = RefreshSql(FunctionCode, ZtAndClause);
    if (sql.isEmpty() || !dataSetOf(FunctionCode))
        return;
    endedShown_.erase(FunctionCode);
    OpenSql(sql, dataSetOf(FunctionCode));
}

void TfrmBaseinfo::btn_srcxClick()
{
    // In DocLookupMode, DocLookupClause takes the place of the account clause. The text filters
    // narrow the rows between the two dates.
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
    // Used by the kinds not added through CtrBaseinfo. The id comes from GetMaxId on baseinfo
    // before the insert, and flag and account are set from the kind and ZtName.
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
        // Numbering series 2 here and 3 for code 84 are the same series the save passes to
        // SaveNumberedRecord.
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
        // Every column in OperatorFalseColumns that the data set has starts false; names it lacks
        // are skipped.
        for (const QString& c : OperatorFalseColumns())
            if (tv::data::Field* f = ds->FindField(c))
                f->setAsBoolean(false);
        setText(ds, "expand2", ZtName);
        ds->FieldByName(QStringLiteral("ztname")).setAsString(ZtName);
        pwdTouched_ = false;
        // A new operator starts with a blank field. Until pwdTouched_ is set, the save leaves
        // expand1 untouched.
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
        // New fixed expenses and owner contracts start with istrue set, which EndContract and the
        // payment hand-overs require. Both start columns are today at midnight.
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
        // The building list is filled under the current account; editing refills it under the
        // row's own account.
        fillBuildings(cbo_yz_ld);
        dtp_yz_ksExit();
        ToggleEditControls(this, true);
        break;
    }
    default:
        // Unknown codes return before the focus and editing-flag changes, so the form stays out of
        // editing.
        return;
    }
    if (QWidget* w = focusEditOf(code))
        w->setFocus();
    setEditing(true);
    markEditStart();
    menuFollowsAdd();
}

// --- edit

void TfrmBaseinfo::btnEditClick()
{
    const int code = FunctionCode;
    DataSet* ds = dataSetOf(code);
    // Edit needs an open list with a current row.
    if (!ds || !PageOfFunction(code) || !ds->Active() || ds->IsEmpty())
        return;
    switch (code) {
    case 17:
    case 84:
        // Income and expense rows must pass CanEditAudited; when it refuses, nothing enters edit.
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
        // The building number before the edit is kept in OldCode. The save compares against it to
        // block renaming a number that houses already use.
        OldCode = ds->FieldByName(QStringLiteral("expand4")).AsString();
        break;
    case 203:
    case 18:
    case 678:
        ds->Edit();
        ToggleEditControls(this, true);
        if (code == 678 && DM && DM->cdsAdd->Active()) {
            // The buildings of the row's own account (what 新增 filled may
            // be another account's).
            const QString current = ds->FieldByName(QStringLiteral("expand7")).AsString();
            {
                const tv::core::AccountScope account(ds->FieldByName(QStringLiteral("ztname")).AsString());
                fillBuildings(cbo_yz_ld);
            }
            // The row's building is read before the refill and set back after it, once the account
            // scope has ended.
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
    // Owners take focus on the name edit rather than on the kind's registered first edit.
    QWidget* first = code == 678 ? findChild<QWidget*>(QStringLiteral("edt_yz_name")) : focusEditOf(code);
    if (first)
        first->setFocus();
    setEditing(true);
    markEditStart();
    menuFollowsAdd();
}

// --- save

void TfrmBaseinfo::loadOperatorPassword()
{
    // The stored hash is never shown; when expand1 holds one, only kPasswordMask appears.
    // pwdTouched_ false means a save without typing keeps the hash unchanged.
    pwdTouched_ = false;
    DataSet* ds = DM ? DM->cdsOpr : nullptr;
    const bool stored = ds && ds->Active() && !ds->IsEmpty() && !text(ds, "expand1").isEmpty();
    edt_pwd->setText(stored ? kPasswordMask : QString());
}

bool TfrmBaseinfo::storeOperatorPassword()
{
    if (!pwdTouched_)
        return true;
    // A blank typed password clears expand1; anything else is stored only as its
    // OperatorPasswordHash.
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
    // Only rows in insert or edit state are saved; a click in browse state does nothing.
    if (ds->State() != DataSetState::Insert && ds->State() != DataSetState::Edit)
        return;
    // The edit being left is taken over first; a text its rule refuses stops the save.
    if (!takeOverFocusedEdit(btnSave))
        return;
    const KindPage* kind = PageOfFunction(code);
    auto field = [ds](const char* c) { return text(ds, c); };

    // Required fields, in order.
    QStringList values, captions;
    // Each required value is paired with its caption, in the order RequireValues checks them.
    auto need = [&](const QString& v, const char* caption) {
        values << v;
        captions << QString::fromUtf8(caption);
    };
    switch (code) {
    case 17:
        // Income and expense types are checked by the name nameOf finds for the main_tree id, not
        // by the id itself.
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

    // Stays true for the kinds whose save reports failure only by throwing.
    bool saved = true;
    try {
        switch (code) {
        case 17:
        case 84: {
            tv::widgets::DBEdit* amountEdit = code == 17 ? amountSr_ : amountZc_;
            QString amount;
            // An amount text that AmountText refuses stops the save with focus back on the amount,
            // and the row stays in edit.
            if (!AmountText(amountEdit->text(), amount)) {
                tv::core::Note(QStringLiteral("输入不正确，请输入数值型！"));
                amountEdit->setFocus();
                return;
            }
            // A cw_id of 0 also stops the save before anything is written.
            if (ds->FieldByName(QStringLiteral("cw_id")).AsInteger() == 0) {
                tv::core::Info(QStringLiteral("请选择对应银行！"));
                return;
            }
            ds->FieldByName(QStringLiteral("expand12")).setAsString(amount);
            QString capitals;
            try {
                // The capitals are spelled from the stored amount formatted with two decimals, so
                // 12.5 is passed as 12.50.
                capitals = GetAllClass()->FormBasePart->MoneyToChinese(
                    QString::number(ds->FieldByName(QStringLiteral("expand12")).AsFloat(), 'f', 2));
            } catch (...) {
                capitals.clear(); // an amount the capitals cannot spell (below zero) keeps none
            }
            ds->FieldByName(QStringLiteral("dxze")).setAsString(capitals);
            // expand2 keeps the type's name beside its main_tree id.
            ds->FieldByName(QStringLiteral("expand2"))
                .setAsString(nameOf(code == 17 ? DM->cdsQtsr_type : DM->cdsWhtype,
                                    ds->FieldByName(QStringLiteral("main_tree")).AsInteger()));
            // Series 2 or 3 matches the numbering taken on add.
            CtrBaseinfo()->SaveNumberedRecord(code == 17 ? 2 : 3, ds);
            setEditing(false);
            break;
        }
        case 35:
            // The login finds an operator by its account's name: an operator
            // keeps the account of its row, whoever edits it (the head office
            // edits every account's).
            setText(ds, "expand2", RowAccount(field("ztname")));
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
                // ReferenceOf is asked about the old number, with id 0, under the row's account.
                const QString what = ReferenceOf(FlagBuilding, 0, OldCode, field("ztname"));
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
            // A client event needs a room code in expand1 before it can be saved.
            if (field("expand1").trimmed().isEmpty()) {
                tv::core::Info(QStringLiteral("请选择房号！"));
                return;
            }
            SaveWithLog(ds, QString(), QString());
            setEditing(false);
            break;
        case 678:
            // The room code is stored behind its building number unless it already contains one.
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
    setEditing(false);
    if (code == 35)
        loadOperatorPassword();
    // After every successful save the list is read again, so the grid shows what the server holds.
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
    // These three kinds drop the data set's pending changes directly; the others cancel through
    // CtrBaseinfo.
    if (code == 18 || code == 567 || code == 678) {
        DropPendingChanges(*ds);
        setEditing(false);
    } else {
        CtrBaseinfo()->CancelRecord(ds, this, true);
    }
    setEditing(false);
    if (code == 35)
        loadOperatorPassword();
    menuFollowsAdd();
}

void TfrmBaseinfo::abandonEdit()
{
    // Cancels a visible edit first, then calls DropPendingChanges on each of EditedDataSets.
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
    // Only a message is shown; neither the row nor the data set is touched.
    case 567:
        tv::core::Info(QString::fromUtf8(kFixedNotDeleted));
        return;
    case 678:
        tv::core::Info(QString::fromUtf8(kOwnerNotDeleted));
        return;
    case 17:
    case 84:
        // Income and expense rows pass the same audit gate as on edit.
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
        // Codes 81, 83, 203 and 305 are deleted only when ReferenceOf finds nothing using the row.
        // For each of them the building number is read from expand4, and code 305 also hands its
        // code to DeleteRecord.
        if (ds->IsEmpty())
            return;
        const qint64 id = ds->FieldByName(QStringLiteral("id")).AsInteger();
        const QString building = text(ds, "expand4");
        const QString account = text(ds, "ztname");
        const QString what = ReferenceOf(kind->flag, id, building, account);
        if (!what.isEmpty()) {
            tv::core::Note(InUseMessage(word, what));
            return;
        }
        // Asked again as the delete runs: another desk may save a row of it meanwhile.
        CtrBaseinfo()->DeleteRecord(kind->flag, ds, word, code == 305 ? text(ds, "code") : QString(), false,
                                    [&](tv::core::UnitOfWork& unit) {
                                        ForbidReferences(unit, kind->flag, id, building, word, account);
                                    });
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
    // Exports the grid of the current code; a code without a grid exports nothing.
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
    // Income prints from cdsSbpc with Other.frf, expense from cdsWh with Other1.frf. A list
    // without a current row id prints nothing.
    DataSet* ds = income ? DM->cdsSbpc : DM->cdsWh;
    if (!ds->Active() || ds->IsEmpty() || ds->FieldByName(QStringLiteral("id")).IsNull())
        return;
    const qint64 id = ds->FieldByName(QStringLiteral("id")).AsInteger();
    // The slip rows are read into cdsTzd, which MakePrintSet created in the constructor alongside
    // frReport1.
    OpenSql(income ? IncomeSlipSql(id, ZtAliasClause) : ExpenseSlipSql(id, ZtAliasClause), cdsTzd);
    if (cdsTzd->IsEmpty()) {
        tv::core::Info(QStringLiteral("没有数据打印！"));
        return;
    }
    // The report layout is reloaded from ProgramDir on every print, and the operator code is
    // filled into memo_kdr.
    frReport1->LoadFromFile(ProgramDir + (income ? QStringLiteral("report\\Other.frf") : QStringLiteral("report\\Other1.frf")));
    frReport1->SetMemoText(QStringLiteral("memo_kdr"), OperatorCode);
    PreviewReport(frReport1);
}

namespace tv::records {

void RegisterBaseinfoForms()
{
    // Every listed code opens a new parentless form of this one class. Which page it shows is
    // decided from FunctionCode when the form is shown.
    for (int code : {4, 16, 17, 18, 35, 66, 81, 83, 84, 200, 203, 305, 567, 678})
        tv::core::RegisterFunctionForm(code, [] { return static_cast<QWidget*>(new TfrmBaseinfo(nullptr)); });
}

} // namespace tv::records

// 基础资料, 事件: the client-event page, the mall view by building and the
// not-opened marks.
#include "records/basedata/uBaseinfo_parts.h"

#include "core/RowAccounts.h"
#include "core/AccountContext.h"

using namespace baseinfo_parts;

// Builds page 10 as a nested tab widget with three tabs. Tab 0 holds the client events, with a
// grid and an edit box bound to function code 18's source. Tab 1 is the mall view: a building
// tree, a scrolling area of house buttons and a three-panel status bar. Tab 2 holds the statistics
// over cdsTemp. PageControl2Change relies on this tab order (0, 1, 2).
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
    // The house number cannot be typed; it is filled only through 选, which runs btn_sel_sjClick
    // and from there pickHouseInto.
    room->setReadOnlyField(true);
    btn_sel_sj = new QPushButton(QStringLiteral("选"), box);
    btn_sel_sj->setObjectName(QStringLiteral("btn_sel_sj"));
    auto* client = bound<tv::widgets::DBEdit>(box, "edt_sj_kh", src, "expand2");
    auto* op = bound<tv::widgets::DBEdit>(box, "edt_sj_djr", src, "zdb");
    auto* when = bound<tv::widgets::DBEdit>(box, "edt_sj_djrq", src, "expand9");
    // The registration date is shown but cannot be typed.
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
    // The title is recorded as code 18's first edit in firstEdits_.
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
    // The tree only picks a building and its items are never edited in place; the width cap leaves
    // the rest of the row to the buttons.
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setMaximumWidth(180);
    auto* scroll = new QScrollArea(mall);
    scroll->setWidgetResizable(true);
    ToolBar1 = new QWidget;
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // The layout pointer is not kept. showBuilding fetches it through ToolBar1->layout() and
    // static_casts it to QGridLayout, so it must stay a grid layout.
    new QGridLayout(ToolBar1);
    scroll->setWidget(ToolBar1);
    StatusBar1 = new QStatusBar(mall);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // Panel0 shows the current building, Panel1 the caption of the pressed house button, and
    // Panel2 the number of houses marked today.
    for (int i = 0; i < 3; ++i) {
        Panels[i] = new QLabel(mall);
        Panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        StatusBar1->addWidget(Panels[i], 1);
    }
    btn_name = new QLabel(mall);
    btn_name->setObjectName(QStringLiteral("btn_name"));
    // The label stays hidden. It only holds the object name of the last pressed house button.
    btn_name->hide();
    ml->addWidget(TreeView1, 0, 0);
    ml->addWidget(scroll, 0, 1);
    ml->addWidget(StatusBar1, 1, 0, 1, 2);
    ml->setColumnStretch(1, 1);
    // The menu is not tied to a single widget. Each house button pops it up from its own
    // context-menu request.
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
    // The statistics grid reads cdsTemp, which BitBtn5Click fills.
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
    // A sum summary over the not-opened count column.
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
    // This is connected after all three tabs are added. QTabWidget emits currentChanged when its
    // first tab goes in, and connecting late keeps that from running the handler during building.
    connect(PageControl2, &QTabWidget::currentChanged, this, [this] { PageControl2Change(); });
}

// --- client events and not-opened marks

void TfrmBaseinfo::PageControl2Change()
{
    const int page = PageControl2->currentIndex();
    // The add, edit, delete, save and cancel buttons apply only to the events tab, so they are
    // hidden on the other two.
    for (QPushButton* b : {btnAdd, btnEdit, btnDel, btnSave, btnCancel})
        b->setVisible(page == 0);
    if (page == 0) {
        // The refresh runs only when the form was opened with code 18, the events page's own code.
        if (FunctionCode == 18)
            btnRefreshClick();
    } else if (page == 1) {
        DataSet* buildings = cdsLouc;
        // The buildings are loaded into cdsLouc and the tree is filled from it at once.
        // showBuilding later reuses cdsLouc for the houses, which replaces this list.
        OpenSql(BuildingsSql(ZtAndClause), buildings);
        FillBuildingTree(TreeView1, *buildings);
    } else {
        // On the statistics tab the dates are reset to this month so far and the query runs
        // straight away.
        thisMonthSoFar(dtp_tj1, dtp_tj2);
        BitBtn5Click();
    }
}

void TfrmBaseinfo::TreeView1Click()
{
    QTreeWidgetItem* item = TreeView1->currentItem();
    // A click on empty space leaves no current item, and nothing changes.
    if (!item)
        return;
    QString account;
    const QString building = BuildingOfNode(item, &account);
    if (building.isEmpty() && !account.isEmpty())
        return; // an account's node at the head office: its buildings are below it
    showBuilding(building, account);
}

void TfrmBaseinfo::showBuilding(const QString& building, const QString& buildingAccount)
{
    // These are kept so that N_wkmClick and N_qxbsClick can redraw the same building after
    // changing a mark.
    CurrentBuilding = building;
    CurrentBuildingAccount = buildingAccount;
    // Earlier buttons are hidden, not deleted. ButtonCounter keeps rising, so names stay unique
    // across showings: if the first showing made btn1 to btn12, the next one starts at btn13.
    for (QToolButton* b : ToolBar1->findChildren<QToolButton*>())
        if (b->property("Tag").toInt() == 1)
            b->hide();
    auto* grid = static_cast<QGridLayout*>(ToolBar1->layout());
    // Hidden buttons of earlier showings leave the layout; new ones fill it from the top.
    while (QLayoutItem* it = grid->takeAt(0))
        delete it;
    // cdsLouc now holds this building's houses in place of the building list.
    OpenSql(BuildingHousesSql(building, BuildingAccountClause(buildingAccount)), cdsLouc);
    int marked = 0;
    const int codeCol = cdsLouc->FieldIndex(QStringLiteral("code"));
    for (int r = 0; r < cdsLouc->RecordCount(); ++r) {
        const QString code = cdsLouc->cellText(r, codeCol);
        // The head office sees every account's buildings: a house's marks are
        // its own account's (room codes repeat from one account to the next).
        const QString account = tv::core::RowAccount(*cdsLouc, r);
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QStringLiteral("btn%1").arg(++ButtonCounter));
        b->setCursor(Qt::PointingHandCursor);
        // The caption is the part after the first '#'. A code "A#101" shows as "101"; a code
        // without '#' shows whole.
        const int hash = int(code.indexOf(QLatin1Char('#')));
        b->setText(hash >= 0 ? code.mid(hash + 1) : code);
        b->setProperty("Tag", 1);
        // The full code and the account travel with the button. The marks are keyed by these, not
        // by the shortened caption.
        b->setProperty("houseCode", code); // the house it stands for, whatever its caption
        b->setProperty("houseAccount", account);
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        b->setMinimumWidth(60);
        // Both a press and a right-click go through HouseButtonMouseDown, so the popup menu then
        // acts on the house that was right-clicked.
        connect(b, &QToolButton::pressed, this, [this, b] { HouseButtonMouseDown(b); });
        connect(b, &QWidget::customContextMenuRequested, this, [this, b](const QPoint& p) {
            HouseButtonMouseDown(b);
            PopupMenu_bz->popup(b->mapToGlobal(p));
        });
        // Buttons go eight to a row: house r = 10 lands in row 1, column 2.
        grid->addWidget(b, r / 8, r % 8);
        b->show();
        // The mark lookup is for today only. If the query throws, the button stays uncoloured and
        // is not counted in marked.
        try {
            if (OpenSqlHasRows(MarkOfDaySql(code, today(), RowAccountClause(account)), DM->cdsPublic)) {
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
    // The pressed button's name goes to the hidden btn_name label, and its caption goes to Panel1.
    // N_wkmClick treats an empty Panel1 as no house pressed.
    btn_name->setText(button->objectName());
    Panels[1]->setText(button->text());
    // The window takes the button's colour: red while the shop is marked shut.
    QPalette colour = palette();
    // A marked house turns the window red; an unmarked one gives it the button's own colour.
    colour.setColor(QPalette::Window, button->property("marked").toBool() ? QColor(Qt::red)
                                                                          : button->palette().color(QPalette::Button));
    setPalette(colour);
    setAutoFillBackground(true);
    // N_wkmClick and N_qxbsClick read these properties to know which house and account to act on.
    setProperty("pressedHouse", button->property("houseCode"));
    setProperty("pressedAccount", button->property("houseAccount"));
    button->setFocus();
}

void TfrmBaseinfo::N_wkmClick()
{
    // Panel1 is empty until some house button has been pressed.
    if (Panels[1]->text().isEmpty()) {
        tv::core::Info(QStringLiteral("没有要处理的数据！"));
        return;
    }
    QString roomCode = property("pressedHouse").toString();
    // Without a stored code, the code is rebuilt from the building and the caption, the reverse of
    // the split made in showBuilding.
    if (roomCode.isEmpty())
        roomCode = CurrentBuilding + QLatin1Char('#') + Panels[1]->text();
    const QString account = property("pressedAccount").toString();
    // The house row is looked up in cdsPublic within the house's own account. If no row is found,
    // no mark is written.
    OpenSql(HouseByCodeSql(roomCode, RowAccountClause(account)), DM->cdsPublic);
    if (DM->cdsPublic->IsEmpty()) {
        tv::core::Info(QStringLiteral("选择房号异常！"));
        return;
    }
    MarkHouse house;
    house.id = DM->cdsPublic->FieldByName(QStringLiteral("id")).AsInteger();
    house.code = DM->cdsPublic->FieldByName(QStringLiteral("code")).AsString();
    house.label = DM->cdsPublic->FieldByName(QStringLiteral("expand30")).AsString();
    house.tenantName = tenantOf(house.code, account);
    // The mark row gets a new id from GetMaxId on baseinfo, the operator, today's date and the
    // house's account.
    ExecSql(MarkInsertSql(GetMaxId(QStringLiteral("baseinfo")), house, OperatorCode, today(), RowAccount(account)));
    tv::core::Info(QStringLiteral("处理完成！"));
    // Redrawing the building turns the button red and raises the count in Panel2.
    showBuilding(CurrentBuilding, CurrentBuildingAccount);
}

void TfrmBaseinfo::N_qxbsClick()
{
    QString roomCode = property("pressedHouse").toString();
    if (roomCode.isEmpty())
        roomCode = CurrentBuilding + QLatin1Char('#') + Panels[1]->text();
    // Removes today's mark for the house in its account, then redraws so the button loses its
    // colour.
    ExecSql(MarkDeleteSql(roomCode, today(), RowAccountClause(property("pressedAccount").toString())));
    tv::core::Info(QStringLiteral("取消成功！"));
    showBuilding(CurrentBuilding, CurrentBuildingAccount);
}

void TfrmBaseinfo::BitBtn5Click()
{
    // A start date after the end date stops the query, and cdsTemp keeps its old contents.
    if (dtp_tj1->date() > dtp_tj2->date()) {
        tv::core::Info(QStringLiteral("开始日期不能大于结束日期！"));
        return;
    }
    // Edit1's text is passed along as the house filter. The result replaces cdsTemp, which grid_tj
    // shows.
    OpenSql(NotOpenedCountSql(dtp_tj1->date(), dtp_tj2->date(), Edit1->text(), ZtAndClause), cdsTemp);
}

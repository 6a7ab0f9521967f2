/*
 * Lists fee slips for extra payments in DM->cdsBfy and lets the user edit, delete or print the
 * current one. The list is filtered by a date range, house code and client name or, in
 * DocLookupMode, by a slip number. Edit, Save and Cancel switch between the browsing controls and
 * the input box built by BuildFeeSlipInputBox, which is bound to the same dataset. While editing,
 * leaving any amount box turns a blank into 0 and recomputes the slip total; Save applies that
 * rule to the focused box too, checks FeeSlipSaveRefusal, saves and requeries. The house button in
 * the input box opens the house picker and copies its choice into the row, and closing the form
 * cancels an open edit and stores the grid layout.
 */
#include "tenancy/uBfy.h"

#include "tenancy/FeeSlips.h"
#include "tenancy/uSel_fw.h"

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
#include "core/SqlText.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/FrReport.h"
#include "platform/system/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

using tv::data::ClientDataSet;
using tv::widgets::DBEdit;

TfrmBfy::TfrmBfy(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBfy"));
    setWindowTitle(QStringLiteral("中途补交费用"));
    resize(1100, 700);
    // The grid and input box work on the shared DM->cdsBfy; printing uses its own cdsPrint, so
    // loading a slip for the report does not move the grid's row.
    dsBfy = new tv::widgets::DataSource(DM->cdsBfy, this);
    dsBfy->setObjectName(QStringLiteral("dsBfy"));
    cdsPrint = new ClientDataSet(this);
    cdsPrint->setObjectName(QStringLiteral("cdsPrint"));
    cdsPrint->setProviderName(QStringLiteral("dsTemp"));
    cdsPrint->setRemoteServer(DM->socket_data);
    frReport1 = new TfrReport(this);
    frReport1->setObjectName(QStringLiteral("frReport1"));
    frDBDataSet1 = new TfrDBDataSet(this);
    frDBDataSet1->setDataSet(cdsPrint);
    frReport1->setDataSet(frDBDataSet1);
    auto* root = new QVBoxLayout(this);

    GroupBox1 = new QGroupBox(QStringLiteral("查询条件"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* q = new QHBoxLayout(GroupBox1);
    // Both date boxes start at today, so the first query runs with today as both start and end.
    const QDate today = tv::system::Clock::today();
    auto dateEdit = [&](const char* name) {
        auto* e = new QDateEdit(today, GroupBox1);
        e->setObjectName(QString::fromLatin1(name));
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return e;
    };
    dtStart = dateEdit("dtStart");
    dtEnd = dateEdit("dtEnd");
    edtCheck = new QLineEdit(GroupBox1);
    edtCheck->setObjectName(QStringLiteral("edtCheck"));
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    edt_dh = new QLineEdit(GroupBox1);
    edt_dh->setObjectName(QStringLiteral("edt_dh"));
    // Hidden slip-number box, read instead of the other filters when DocLookupMode is set.
    edt_dh->hide();
    BitBtn22 = new QPushButton(QStringLiteral("查询显示"), GroupBox1);
    BitBtn22->setObjectName(QStringLiteral("BitBtn22"));
    q->addWidget(new QLabel(QStringLiteral("开始日期"), GroupBox1));
    q->addWidget(dtStart);
    q->addWidget(new QLabel(QStringLiteral("结束日期"), GroupBox1));
    q->addWidget(dtEnd);
    q->addWidget(new QLabel(QStringLiteral("房号"), GroupBox1));
    q->addWidget(edtCheck);
    q->addWidget(new QLabel(QStringLiteral("客户名称"), GroupBox1));
    q->addWidget(Edit1);
    q->addWidget(BitBtn22);
    q->addStretch();
    root->addWidget(GroupBox1);

    cxGrid = new tv::widgets::GridView(this);
    cxGrid->setObjectName(QStringLiteral("cxGrid"));
    cxGrid->setDataSource(dsBfy);
    auto col = [&](const QString& caption, const char* field, int width = 80, const QString& format = QString()) {
        return cxGrid->addColumn({.caption = caption, .fieldName = QString::fromLatin1(field), .width = width,
                                  .displayFormat = format});
    };
    const QString day = QStringLiteral("yyyy-MM-dd");
    const QString colon = QStringLiteral("：");
    col(QStringLiteral("房号"), "code");
    col(QStringLiteral("客户名称"), "khname", 100);
    col(QStringLiteral("单号"), "dj_h", 90);
    col(QStringLiteral("应收金额"), "hj");
    col(DepositName1 + colon, "yj");
    col(DepositName2 + colon, "yj1");
    col(QStringLiteral("租金"), "fwzj");
    // names[i] captions fields[i], so the two arrays must keep the same order and length.
    const QString names[8] = {FeeName0, FeeName01, FeeName1, FeeName2, FeeName3, FeeName4, FeeName5, FeeName6};
    const char* fields[8] = {"dsf", "swf", "field1", "field2", "field3", "field4", "field5", "field6"};
    for (int i = 0; i < 8; ++i)
        col(names[i] + colon, fields[i]);
    col(QStringLiteral("收费人"), "sfr");
    col(QStringLiteral("收费日期"), "expand9", 90, day);
    col(QStringLiteral("审核人"), "js_man");
    col(QStringLiteral("审核时间"), "js_date", 90, day);
    cxGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("Excel数据导出"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("自定义显示字段"));
    N2->setObjectName(QStringLiteral("N2"));
    // The requested point is in viewport coordinates, so it is mapped from the viewport to place
    // the menu at the click.
    connect(cxGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(cxGrid->viewport()->mapToGlobal(p)); });
    connect(N1, &QAction::triggered, this, [this] { GetAllClass()->FormPart->GridToExcel(*cxGrid, true); });
    connect(N2, &QAction::triggered, this, [this] { tv::core::RunColumnChooser(this, cxGrid); });
    root->addWidget(cxGrid, 1);

    // The box stays disabled until Edit; eventFilter watches each amount box, so leaving one runs
    // RzDBEdit1Exit.
    input = BuildFeeSlipInputBox(this, dsBfy, true);
    input.box->setEnabled(false);
    for (DBEdit* e : input.amounts)
        e->installEventFilter(this);
    root->addWidget(input.box);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const QString& caption, bool enabled) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setEnabled(enabled);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch();
    btnAdd = button("btnAdd", QStringLiteral("新增"), true);
    btnAdd->hide();   // new slips come from the house list
    btnEdit = button("btnEdit", QStringLiteral("编辑"), true);
    btnDel = button("btnDel", QStringLiteral("删除"), true);
    // Save and Cancel start disabled and are enabled only through setEditing(true).
    btnSave = button("btnSave", QStringLiteral("保存"), false);
    btnCancel = button("btnCancel", QStringLiteral("取消"), false);
    BitBtn1 = button("BitBtn1", QStringLiteral("普通收费单"), true);
    root->addLayout(buttons);

    connect(BitBtn22, &QPushButton::clicked, this, [this] { BitBtn22Click(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(input.SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
}

void TfrmBfy::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only the first show triggered by the program loads data; spontaneous shows from the window
    // system and any later shows do nothing.
    if (!e->spontaneous() && !shown_) {
        shown_ = true;
        FormShow();
    }
}

bool TfrmBfy::eventFilter(QObject* watched, QEvent* event)
{
    // Runs the exit rule when a watched amount box loses focus, but not outside edit mode or while
    // btnSaveClick moves focus on purpose (leaving_); the event is always passed on.
    if (event->type() == QEvent::FocusOut && !leaving_ && editing_)
        for (DBEdit* e : input.amounts)
            if (e == watched)
                RzDBEdit1Exit(e);
    return QDialog::eventFilter(watched, event);
}

void TfrmBfy::done(int r)
{
    // An unsaved edit is rolled back first so it does not stay pending in the shared DM->cdsBfy
    // after the form closes.
    if (editing_)
        btnCancelClick();
    // Any failure to store the layout is swallowed so that closing never fails on it.
    try {
        SaveGridLayout(objectName(), cxGrid);
    } catch (...) {
    }
    QDialog::done(r);
}

void TfrmBfy::FormShow()
{
    // The layout is restored before the first query so the columns are in place when rows arrive.
    ApplyGridLayout(objectName(), cxGrid);
    BitBtn22Click();
}

bool TfrmBfy::hasRows() const
{
    return DM->cdsBfy->Active() && !DM->cdsBfy->IsEmpty();
}

void TfrmBfy::setEditing(bool on)
{
    editing_ = on;
    // The hidden btnAdd is only disabled or enabled here, never shown.
    for (QWidget* w : std::initializer_list<QWidget*>{GroupBox1, cxGrid, btnEdit, btnDel, btnAdd})
        w->setEnabled(!on);
    for (QWidget* w : std::initializer_list<QWidget*>{input.box, btnSave, btnCancel})
        w->setEnabled(on);
}

void TfrmBfy::BitBtn22Click()
{
    const QDate start = dtStart->date();
    const QDate end = dtEnd->date();
    // Both dates become zero-padded yyyyMMdd text, which compares in the same order as the dates;
    // equal dates pass.
    if (start.toString(QStringLiteral("yyyyMMdd")) > end.toString(QStringLiteral("yyyyMMdd"))) {
        tv::core::Info(QStringLiteral("开始日期不能大于结束日期"));
        return;
    }
    try {
        // In DocLookupMode only the hidden slip number counts and the date range, code and name
        // are ignored; a query error is shown rather than thrown.
        OpenSql(DocLookupMode ? FeeSlipByNumberSql(edt_dh->text()) : FeeSlipsSql(edtCheck->text(), Edit1->text(), start, end),
                DM->cdsBfy);
    } catch (const std::exception& e) {
        tv::core::Info(QString::fromUtf8(e.what()));
    }
}

void TfrmBfy::RzDBEdit1Exit(DBEdit* e)
{
    if (!editing_)
        return;
    // A cleared amount is written back as 0 in the box, and also in the field when the edit link
    // can start an edit.
    if (e->text().trimmed().isEmpty()) {
        e->setText(QStringLiteral("0"));
        if (e->link().startEdit())
            e->link().write([](tv::data::Field& f) { f.setAsString(QStringLiteral("0")); });
    }
    // Text that is not a number leaves the total as it was.
    if (!IsNumeric(e->text()))
        return;
    // Also while an existing slip is corrected: its total follows its amounts.
    RecomputeFeeSlipTotal(*DM->cdsBfy);
}

void TfrmBfy::btnEditClick()
{
    ClientDataSet* cds = DM->cdsBfy;
    if (!hasRows()) {
        tv::core::Info(QStringLiteral("没有可编辑的数据!"));
        return;
    }
    // CanEditAudited decides whether this slip may still be changed; on false the form stays in
    // browse mode.
    if (!CanEditAudited(cds))
        return;
    cds->Edit();
    setEditing(true);
    input.RzDBEdit1->setFocus();
}

void TfrmBfy::btnDelClick()
{
    ClientDataSet* cds = DM->cdsBfy;
    if (!hasRows()) {
        tv::core::Info(QStringLiteral("没有可删除的数据!"));
        return;
    }
    if (!CanEditAudited(cds))
        return;
    // Deletion needs both an editable slip (CanEditAudited) and a yes answer; a failure from
    // DeleteFeeSlip is only reported.
    if (!tv::ui::Dialogs::yesNo(QStringLiteral("是否要删除该信息？")))
        return;
    try {
        DeleteFeeSlip(*cds);
    } catch (const std::exception& e) {
        tv::core::Info(QString::fromUtf8(e.what()));
    }
}

void TfrmBfy::btnSaveClick()
{
    if (!editing_)
        return;
    ClientDataSet* cds = DM->cdsBfy;
    // The amount box that still has focus gets its exit rule now, so its value is in the total
    // before the checks.
    if (QWidget* fw = QApplication::focusWidget())
        for (DBEdit* e : input.amounts)
            if (e == fw)
                RzDBEdit1Exit(e);
    // Focus is moved away with leaving_ set, so the focus-out this causes does not run the exit
    // rule a second time.
    leaving_ = true;
    input.RzDBMemo1->setFocus();
    leaving_ = false;
    const QString why = FeeSlipSaveRefusal(*cds);
    // A non-empty refusal text stops the save and keeps the form in edit mode with the user's
    // values.
    if (!why.isEmpty()) {
        tv::core::Info(why);
        return;
    }
    try {
        SaveFeeSlip(*cds);
    } catch (const std::exception& e) {
        tv::core::Info(QString::fromUtf8(e.what()));
        return;
    }
    // Only a successful save leaves edit mode and requeries, which reloads DM->cdsBfy with the
    // current filters.
    setEditing(false);
    BitBtn22Click();
}

void TfrmBfy::btnCancelClick()
{
    if (!editing_)
        return;
    try {
        // Cancel drops the open record edit and CancelUpdates drops changes logged but not
        // applied; errors are ignored so the form always returns to browse mode.
        DM->cdsBfy->Cancel();
        if (DM->cdsBfy->ChangeCount() > 0)
            DM->cdsBfy->CancelUpdates();
    } catch (...) {
    }
    setEditing(false);
}

void TfrmBfy::SpeedButton4Click()
{
    if (!editing_)
        return;
    // Cleared first so that a pick left from an earlier opening cannot be taken for a new one.
    PickedHouseId.clear();
    PickedCode.clear();
    PickedInfo.clear();
    // A factory registered under the picker's name is preferred; without one the dialog is built
    // directly.
    const tv::core::FormFactory factory = tv::core::NamedForm(QStringLiteral("TfrmSel_fw"));
    GetAllClass()->FormBasePart->ShowFormModal(
        factory ? factory : tv::core::FormFactory([] { return static_cast<QWidget*>(new TfrmSel_fw); }), QString());
    // Closing the picker without a choice leaves the slip unchanged.
    if (PickedHouseId.trimmed().isEmpty())
        return;
    ClientDataSet* cds = DM->cdsBfy;
    try {
        // The row is put into edit only from browse, so an insert or edit that is already open
        // keeps its state.
        if (cds->State() == tv::data::DataSetState::Browse)
            cds->Edit();
        cds->FieldByName(QStringLiteral("fw_id")).setAsString(PickedHouseId);
        cds->FieldByName(QStringLiteral("code")).setAsString(PickedCode);
        cds->FieldByName(QStringLiteral("glc")).setAsString(PickedInfo);
        // The tenant fields are filled from the picked house code after the house fields are
        // written.
        FillFeeSlipTenant(*cds, PickedCode);
    } catch (const std::exception& e) {
        tv::core::Info(QString::fromUtf8(e.what()));
    }
}

void TfrmBfy::BitBtn1Click()
{
    if (!hasRows())
        return;
    try {
        // Reloads the current slip by id into cdsPrint, limited by ZtAndClause, so the report
        // prints one slip without moving the grid; on a query error nothing is printed.
        OpenSql(QStringLiteral("select * from bfy where id = ")
                    + SqlInteger(DM->cdsBfy->FieldByName(QStringLiteral("id")).AsInteger()) + ZtAndClause,
                cdsPrint);
    } catch (const std::exception& e) {
        tv::core::Info(QString::fromUtf8(e.what()));
        return;
    }
    PrintFeeSlip(frReport1, cdsPrint);
}

void RegisterFeeSlipForms()
{
    // Both fee-slip forms become openable by class name.
    tv::core::RegisterNamedForm(QStringLiteral("TfrmBfy1"), [] { return new TfrmBfy1; });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmBfy"), [] { return new TfrmBfy; });
}

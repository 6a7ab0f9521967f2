/*
 * Builds the 每月抄表 form over DM->cdsCb: the room search and button row, the building labels, the
 * bill grid with water and power columns and footer sums, and the 结算输入框 entry box. The buttons
 * drive the MeterReadings steps: 新增抄表 appends a row, the picker and the year and month spins
 * prepare its period, and 保存 calls SaveMeterReading then reloads the list. 取消 drops the edit
 * through the controller. The flags saving_, editFlag_ and preparedAgain_ carry state between
 * handlers. saving_ mutes the spin handler while the save writes the month back; editFlag_ and
 * preparedAgain_ tell the save whether to step the period on.
 */
#include "tenancy/readings/uOperation.h"

#include "tenancy/readings/MeterReadings.h"
#include "tenancy/readings/ctr_Operation.h"
#include "tenancy/shared/BuildingLabels.h"
#include "tenancy/shared/ListFormSupport.h"
#include "tenancy/shared/uSel_fw.h"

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
#include "core/ctr_form.h"
#include "core/uMain.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

using tv::widgets::bound;
using tv::widgets::DBEdit;

namespace {

// Tag given to the list buttons, the grid, the entry box and 保存/取消. BitBtn1 gets 112 instead.
constexpr int kTag = 27;

// Display text of a field on the current row of the bill dataset.
QString fieldText(const char* name)
{
    return FieldText(*DM->cdsCb, name);
}

} // namespace

TfrmOperation::TfrmOperation(QWidget* parent) : EditCycleForm(parent)
{
    setObjectName(QStringLiteral("frmOperation"));
    setWindowTitle(QStringLiteral("每月抄表"));
    resize(1200, 760);
    // This data source binds every grid column and entry widget to DM->cdsCb, the dataset the
    // MeterReadings steps work on.
    dsCb = new tv::widgets::DataSource(DM->cdsCb, this);
    dsCb->setObjectName(QStringLiteral("dsCb"));
    editsDataSet(DM->cdsCb);
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("房号："), this));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    top->addWidget(Edit1);
    BitBtn2 = TaggedButton(this, "BitBtn2", QStringLiteral("查询显示"), kTag, true);
    btnRefresh = TaggedButton(this, "btnRefresh", QStringLiteral("全部数据"), kTag, true);
    BitBtn7 = TaggedButton(this, "BitBtn7", QStringLiteral("批量抄表"), kTag, true);
    BitBtn4 = TaggedButton(this, "BitBtn4", QStringLiteral("新增抄表"), kTag, true);
    BitBtn17 = TaggedButton(this, "BitBtn17", QStringLiteral("编辑"), kTag, true);
    BitBtn22 = TaggedButton(this, "BitBtn22", QStringLiteral("删除"), kTag, true);
    BitBtn1 = TaggedButton(this, "BitBtn1", QStringLiteral("修改水电刻度"), 112, true);
    for (QPushButton* b : {BitBtn2, btnRefresh, BitBtn7, BitBtn4, BitBtn17, BitBtn22, BitBtn1})
        top->addWidget(b);
    top->addStretch();
    root->addLayout(top);

    Panel_ld = new TBuildingLabels(this);
    root->addWidget(Panel_ld);

    cxGridDBTableView1 = new tv::widgets::GridView(this);
    cxGridDBTableView1->setObjectName(QStringLiteral("cxGridDBTableView1"));
    SetTag(cxGridDBTableView1, kTag);
    cxGridDBTableView1->setDataSource(dsCb);
    auto col = [&](const QString& caption, const char* field, const tv::widgets::CellStyle* style = nullptr) {
        return cxGridDBTableView1->addColumn(
            {.caption = caption, .fieldName = QString::fromLatin1(field), .width = 80, .style = style});
    };
    // Column indices are kept for the footer sums. Column 0 is the month, 1 the room, 2 the
    // customer, 3..7 water, 8..12 power and 13 the combined cost.
    const int cMonth = col(QStringLiteral("抄表月份"), "thismonth");
    const int cRoom = col(QStringLiteral("房号"), "fw_code");
    col(QStringLiteral("客户名称"), "lxr");
    const char* waterFields[5] = {"upls", "ls", "lsyl", "sfprice", "lsfy"};
    const char* powerFields[5] = {"upydl", "df", "ydl", "dfprice", "ydfy"};
    // Captions are a prefix plus these five parts. FormShow replaces the prefix with the
    // configured item names.
    const char* parts[5] = {"前刻度", "现刻度", "用量", "单价", "费用"};
    int water[5], power[5];
    for (int i = 0; i < 5; ++i)
        water[i] = col(QStringLiteral("冷水") + QString::fromUtf8(parts[i]), waterFields[i], DM->StyleYellow);
    for (int i = 0; i < 5; ++i)
        power[i] = col(QStringLiteral("电表") + QString::fromUtf8(parts[i]), powerFields[i], DM->StyleCream);
    const int cTotal = col(QStringLiteral("水电合计"), "otherfy");
    using tv::widgets::SummaryKind;
    cxGridDBTableView1->addSummary({cMonth, SummaryKind::Count, QStringLiteral("记录数：")});
    cxGridDBTableView1->addSummary({cRoom, SummaryKind::Count, QString()});
    // Footer sums cover both costs, both usages and the combined water and power column.
    for (int c : {water[4], power[4], power[2], water[2], cTotal})
        cxGridDBTableView1->addSummary({c, SummaryKind::Sum, QStringLiteral("0")});
    cxGridDBTableView1->setFooterVisible(true);
    // The popup menu gets an export entry here, and the column-chooser entry is added to the same
    // menu.
    const GridMenu menu = AddGridMenu(this, cxGridDBTableView1, QStringLiteral("导出抄表单"));
    PopupMenu1 = menu.menu;
    N1 = menu.exportEntry;
    N2 = tv::core::AddColumnChooserEntry(this, cxGridDBTableView1, PopupMenu1);
    root->addWidget(cxGridDBTableView1, 1);

    // 结算输入框, enabled while a reading is entered.
    GroupBox2 = new QGroupBox(QStringLiteral("结算输入框"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    SetTag(GroupBox2, kTag);
    GroupBox2->setEnabled(false);
    auto* g = new QGridLayout(GroupBox2);
    lblFwCode = bound<tv::widgets::DBText>(GroupBox2, "lblFwCode", dsCb, "fw_code");
    SpeedButton5 = new QToolButton(GroupBox2);
    SpeedButton5->setObjectName(QStringLiteral("SpeedButton5"));
    SpeedButton5->setText(QStringLiteral("选"));
    SpeedButton1 = new QToolButton(GroupBox2);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("重取前刻度"));
    lblZfdate = bound<tv::widgets::DBText>(GroupBox2, "lblZfdate", dsCb, "zfdate");
    RzSpinEdit1 = bound<tv::widgets::DBSpinEdit>(GroupBox2, "RzSpinEdit1", dsCb, "cb_year");
    // Year spans 2000..2100 and month 1..12. Both spins call SpinChange, which prepares the period
    // again.
    RzSpinEdit1->setRange(2000, 2100);
    RzSpinEdit2 = bound<tv::widgets::DBSpinEdit>(GroupBox2, "RzSpinEdit2", dsCb, "cb_month");
    RzSpinEdit2->setRange(1, 12);
    g->addWidget(new QLabel(QStringLiteral("房号："), GroupBox2), 0, 0);
    g->addWidget(lblFwCode, 0, 1);
    g->addWidget(SpeedButton5, 0, 2);
    g->addWidget(SpeedButton1, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("合同开始日期："), GroupBox2), 0, 4);
    g->addWidget(lblZfdate, 0, 5);
    g->addWidget(new QLabel(QStringLiteral("抄表月份："), GroupBox2), 1, 0);
    g->addWidget(RzSpinEdit1, 1, 1);
    g->addWidget(RzSpinEdit2, 1, 2);

    GroupBox3 = new QGroupBox(QStringLiteral("抄刻度"), GroupBox2);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    auto* r = new QGridLayout(GroupBox3);
    // Each current and previous reading edit gets an exit check through ReadingExit. The usage
    // edits and meter-change flags below are bound without one.
    auto reading = [&](const char* name, const char* field) {
        DBEdit* e = bound<DBEdit>(GroupBox3, name, dsCb, field);
        watchExit(e, [this, e] { return ReadingExit(e); });
        return e;
    };
    lblLs = new QLabel(GroupBox3);
    edtLs = reading("edtLs", "ls");
    edtUpls = reading("edtUpls", "upls");
    lblLsyl = new QLabel(GroupBox3);
    edtLsyl = bound<DBEdit>(GroupBox3, "edtLsyl", dsCb, "lsyl");
    // Clicking a 换表 flag calls showUsage, which shows or hides the matching usage edit.
    RzDBCheckBox16 = bound<tv::widgets::DBCheckBox>(GroupBox3, "RzDBCheckBox16", dsCb, "isls");
    RzDBCheckBox16->setText(QStringLiteral("换表"));
    lblDf = new QLabel(GroupBox3);
    edtDf = reading("edtDf", "df");
    edtUpydl = reading("edtUpydl", "upydl");
    lblYdl = new QLabel(GroupBox3);
    edtYdl = bound<DBEdit>(GroupBox3, "edtYdl", dsCb, "ydl");
    RzDBCheckBox18 = bound<tv::widgets::DBCheckBox>(GroupBox3, "RzDBCheckBox18", dsCb, "isdb");
    RzDBCheckBox18->setText(QStringLiteral("换表"));
    r->addWidget(lblLs, 0, 0);
    r->addWidget(edtLs, 0, 1);
    r->addWidget(new QLabel(QStringLiteral("前刻度："), GroupBox3), 0, 2);
    r->addWidget(edtUpls, 0, 3);
    r->addWidget(lblLsyl, 0, 4);
    r->addWidget(edtLsyl, 0, 5);
    r->addWidget(RzDBCheckBox16, 0, 6);
    r->addWidget(lblDf, 1, 0);
    r->addWidget(edtDf, 1, 1);
    r->addWidget(new QLabel(QStringLiteral("前刻度："), GroupBox3), 1, 2);
    r->addWidget(edtUpydl, 1, 3);
    r->addWidget(lblYdl, 1, 4);
    r->addWidget(edtYdl, 1, 5);
    r->addWidget(RzDBCheckBox18, 1, 6);
    g->addWidget(GroupBox3, 2, 0, 1, 6);
    root->addWidget(GroupBox2);

    auto* buttons = new QHBoxLayout;
    BitBtn5 = TaggedButton(this, "BitBtn5", QStringLiteral("保存"), kTag, false);
    BitBtn14 = TaggedButton(this, "BitBtn14", QStringLiteral("取消"), kTag, false);
    buttons->addStretch();
    buttons->addWidget(BitBtn5);
    buttons->addWidget(BitBtn14);
    root->addLayout(buttons);
    // Called once so the usage edits match the flags before the first row is shown.
    showUsage();
    moveOnWithEnter();

    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
    connect(Panel_ld, &TBuildingLabels::labelClicked, this, [this](const QString& t) { BuildingClick(t); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    // Both spins share SpinChange, which ignores changes outside edit mode and while saving.
    connect(RzSpinEdit1, &QDoubleSpinBox::valueChanged, this, [this] { SpinChange(); });
    connect(RzSpinEdit2, &QDoubleSpinBox::valueChanged, this, [this] { SpinChange(); });
    connect(RzDBCheckBox16, &QCheckBox::clicked, this, [this] { showUsage(); });
    connect(RzDBCheckBox18, &QCheckBox::clicked, this, [this] { showUsage(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BitBtn14, &QPushButton::clicked, this, [this] { BitBtn14Click(); });
    connect(BitBtn17, &QPushButton::clicked, this, [this] { BitBtn17Click(); });
    connect(BitBtn22, &QPushButton::clicked, this, [this] { BitBtn22Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
}

TfrmOperation::~TfrmOperation()
{
    // Saving the grid layout may throw during teardown. Any exception is swallowed so the
    // destructor never throws.
    try {
        SaveGridLayout(objectName(), cxGridDBTableView1);
    } catch (...) {
    }
}

// Same insert-or-edit test as RefreshReadingPeriod makes, applied to DM->cdsCb.
bool TfrmOperation::inEditMode() const
{
    const auto s = DM->cdsCb->State();
    return s == tv::data::DataSetState::Insert || s == tv::data::DataSetState::Edit;
}

// Each usage edit and its label appear only while the matching meter-change box is ticked.
void TfrmOperation::showUsage()
{
    const bool water = RzDBCheckBox16->isChecked();
    const bool power = RzDBCheckBox18->isChecked();
    lblLsyl->setVisible(water);
    edtLsyl->setVisible(water);
    lblYdl->setVisible(power);
    edtYdl->setVisible(power);
}

void TfrmOperation::load(const QString& sql)
{
    LoadList(sql, DM->cdsCb);
}

void TfrmOperation::FormShow()
{
    // A failure loading the building labels is shown, but the form still opens and loads its list.
    try {
        OpenSql(ReadingBuildingsSql(), DM->cdsTemp);
        Panel_ld->Build(*DM->cdsTemp);
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
    // The flags are reset on every show, so edit state from an earlier showing does not carry
    // over.
    saving_ = false;
    editFlag_ = false;
    lblLs->setText(WaterItemName + QStringLiteral("现刻度："));
    lblDf->setText(PowerItemName + QStringLiteral("现刻度："));
    lblLsyl->setText(WaterItemName + QStringLiteral("用量："));
    lblYdl->setText(PowerItemName + QStringLiteral("用量："));
    const char* parts[5] = {"前刻度", "现刻度", "用量", "单价", "费用"};
    // Recaptions water columns 3..7 and power columns 8..12 from the constructor with the
    // configured item names.
    for (int i = 0; i < 5; ++i) {
        cxGridDBTableView1->setColumnCaption(3 + i, WaterItemName + QString::fromUtf8(parts[i]));
        cxGridDBTableView1->setColumnCaption(8 + i, PowerItemName + QString::fromUtf8(parts[i]));
    }
    // The first list comes from the search. With an empty room box it lists every unpaid bill,
    // because of the isnull in the search SQL.
    BitBtn2Click();
}

void TfrmOperation::BitBtn2Click() { load(UnpaidReadingsSearchSql(Edit1->text())); }

void TfrmOperation::btnRefreshClick() { load(UnpaidReadingsAllSql()); }

void TfrmOperation::BuildingClick(const QString& label)
{
    // The labels stay live while a reading is entered: a refill asks first.
    if (mayDiscardEdit())
        load(UnpaidReadingsOfBuildingSql(label, Panel_ld->clickedAccount()));
}

// Clears the flags so the new bill saves as fresh, and re-enables the house picker that editing
// disables.
void TfrmOperation::BitBtn4Click()
{
    SpeedButton5->setEnabled(true);
    saving_ = false;
    editFlag_ = false;
    preparedAgain_ = false;
    try {
        // An inactive dataset is first opened on the full unpaid list, then the new row is
        // appended.
        if (!DM->cdsCb->Active())
            OpenSql(UnpaidReadingsAllSql(), DM->cdsCb);
        AppendReading(DM->cdsCb);
    } catch (const std::exception& e) {
        // On failure the form stays out of edit mode: the controls are not toggled and nothing
        // gets focus.
        ShowStepError(e);
        return;
    }
    // Edit controls, the edit start and focus on the current water reading follow only once the
    // row exists.
    ToggleEditControls(this, true);
    markEditStart();
    edtLs->setFocus();
}

void TfrmOperation::SpeedButton5Click()
{
    // The picker works only on a row being entered or edited.
    if (!inEditMode())
        return;
    // The id is cleared first, so a picker closed without a choice shows up as an empty id and
    // changes nothing.
    PickedHouseId.clear();
    HousePickMode = 1;
    try {
        {
            // A new reading picks among every account's houses, a second time
            // too, and goes to the picked house's account.
            const NewRowPicking picking(this);
            // The modal picker hands its choice back through the Picked* values that
            // TakePickedHouse reads.
            GetAllClass()->FormBasePart->ShowFormModal([] { return static_cast<QWidget*>(new TfrmSel_fw(nullptr)); });
            if (PickedHouseId.isEmpty())
                return;
            TakePickedHouse(DM->cdsCb);
        }
        // The period is prepared after the picking scope ends. Success sets preparedAgain_, which
        // only counts for an edited bill.
        if (RefreshReadingPeriod(DM->cdsCb))
            preparedAgain_ = true;
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
}

void TfrmOperation::SpinChange()
{
    // Ignored while BitBtn5Click saves, because SaveMeterReading writes cb_month back and that
    // write must not prepare the period again.
    if (saving_ || !inEditMode())
        return;
    try {
        if (RefreshReadingPeriod(DM->cdsCb))
            preparedAgain_ = true;
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
}

// No edit-state check is needed here: ReloadPreviousReadings returns false outside insert or edit.
void TfrmOperation::SpeedButton1Click()
{
    try {
        if (ReloadPreviousReadings(DM->cdsCb))
            preparedAgain_ = true;
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
}

bool TfrmOperation::ReadingExit(DBEdit* e)
{
    // The exit watcher gets TakeNumber's result for the edit being left.
    return TakeNumber(e);
}

void TfrmOperation::BitBtn5Click()
{
    // The reading being left is taken over first; a text it refuses stops the save.
    if (!inEditMode() || !takeOverFocusedEdit(BitBtn5))
        return;
    // Starts as Refused, so a path that never reaches the save counts as not saved.
    ReadingSaveResult result = ReadingSaveResult::Refused;
    qint64 savedId = 0;
    {
        // Only while the bill is completed: the month it writes back is no
        // change of the operator's. A refused save leaves the flag clear, so
        // a month changed afterwards prepares its period again.
        saving_ = true;
        auto clear = qScopeGuard([this] { saving_ = false; });
        try {
            // The id is read before saving, so the bill can be found again after the list is
            // reloaded.
            savedId = DM->cdsCb->FieldByName(QStringLiteral("id")).AsInteger();
            // preparedAgain counts only for an edited bill; a new bill is fresh anyway inside
            // SaveMeterReading.
            result = SaveMeterReading(DM->cdsCb, {.editing = editFlag_, .preparedAgain = editFlag_ && preparedAgain_});
        } catch (const std::exception& e) {
            ShowStepError(e); // refused by the server: the reading stays as typed
            return;
        }
    }
    // Refused by a check or by the bill engine (its reason shown): the
    // reading stays in the box as typed, to be corrected or cancelled.
    if (result != ReadingSaveResult::Saved)
        return;
    // Only a Saved result gets here, and the edit controls switch back to the list state.
    ToggleEditControls(this, true);
    // The 换表 boxes show the saved bill's flags once the list is read again;
    // unticking them here would put that bill into edit.
    lblLsyl->hide();
    edtLsyl->hide();
    lblYdl->hide();
    edtYdl->hide();
    // Reloading with the search text moves the current row, so the saved bill is located below.
    BitBtn2Click();
    // The saved bill by its id: the head office's list holds every account's
    // bills of one room code.
    if (!DM->cdsCb->Locate(QStringLiteral("id"), tv::data::Value(savedId)) && !PickedCode.isEmpty())
        DM->cdsCb->Locate(QStringLiteral("fw_code"), tv::data::Value(PickedCode));
}

void TfrmOperation::BitBtn14Click()
{
    // Runs while editing or while 取消 is still enabled, so a save the server refused, which leaves
    // the row pending, can still be cancelled.
    if (!inEditMode() && !BitBtn14->isEnabled())
        return;
    // The controller drops the pending edit and unapplied changes, then switches the tagged
    // controls back.
    CtrOperation()->CancelEditing(DM->cdsCb, this, true);
    // Usage edits are hidden directly; the flags themselves stay as the row holds them.
    lblLsyl->hide();
    edtLsyl->hide();
    lblYdl->hide();
    edtYdl->hide();
}

void TfrmOperation::abandonEdit()
{
    // An active edit goes through 取消 first. The pending changes are then dropped in every case.
    if (inEditMode())
        BitBtn14Click();
    DropPendingChanges(*DM->cdsCb);
}

void TfrmOperation::BitBtn17Click()
{
    tv::data::ClientDataSet* cds = DM->cdsCb;
    if (!RequireRows(cds))
        return;
    // An edited bill keeps its house, so the picker is disabled.
    SpeedButton5->setEnabled(false);
    // The room code is kept as the fallback for locating the bill after its save.
    PickedCode = fieldText("fw_code");
    saving_ = false;
    // A bill locked by another operator stops here, before the dataset enters edit.
    if (!NotRefused(ReadingLockRefusal(cds)))
        return;
    // With editFlag_ set, the save steps the period on only when preparedAgain_ is set by a new
    // pick or month.
    editFlag_ = true;
    preparedAgain_ = false;
    cds->Edit();
    ToggleEditControls(this, true);
    markEditStart();
    showUsage();
}

void TfrmOperation::BitBtn22Click()
{
    tv::data::ClientDataSet* cds = DM->cdsCb;
    if (!RequireRows(cds))
        return;
    // Deleting follows the same lock rule as editing.
    if (!NotRefused(ReadingLockRefusal(cds)))
        return;
    try {
        DeleteWithLog(cds, QStringLiteral("抄表信息"), fieldText("fw_code"));
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
    // The full list is reloaded even after a failed delete, showing what is stored.
    btnRefreshClick();
}

void TfrmOperation::BitBtn1Click()
{
    // The correction reads and writes the current bill: not under a reading being typed.
    if (!mayDiscardEdit())
        return;
    // With no rows this message is shown, and the correction is not opened.
    if (RequireRows(DM->cdsCb, QStringLiteral("没有可编辑的数据!")))
        OpenBillReadingCorrection(DM->cdsCb);
}

void TfrmOperation::BitBtn7Click()
{
    // Through the main window's action of function 21, as its menu entry does.
    if (frmMain)
        for (QAction* a : frmMain->ActionList)
            if (a->objectName() == QStringLiteral("act_plcb")) {
                CtrForm()->ActionExecute(a);
                return;
            }
    // Without the main window's action, the form registered for function 21 is opened directly.
    const tv::core::FormFactory factory = tv::core::FunctionForm(21);
    // A missing factory means the function is not available; only a message is shown.
    if (!factory) {
        tv::core::Info(QStringLiteral("没有该功能，请于供应商联系！"));
        return;
    }
    // The previous function code is kept, then the globals are set to function 21 before the form
    // opens.
    PrevFunctionCode = FunctionCode;
    FunctionCode = 21;
    FunctionTitle = QStringLiteral("批量抄表");
    tv::core::ShowFunctionForm(factory, FunctionTitle);
}

void RegisterMeterReadingForms()
{
    // Registered by function code 27, the same value as kTag, and by class name; each factory
    // creates a new form.
    tv::core::RegisterFunctionForm(27, [] { return new TfrmOperation; });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmOperation"), [] { return new TfrmOperation; });
}

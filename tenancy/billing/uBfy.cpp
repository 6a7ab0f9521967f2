/*
 * Lists fee slips and lets the user correct, delete and reprint them. The 查询显示 query fills
 * DM->cdsBfy. In DocLookupMode it reads the one slip whose number is in edt_dh; otherwise it reads
 * by date range, room code and customer name. The grid and the shared input box are both bound to
 * cdsBfy, and setEditing decides which of the two sides is enabled. 编辑 opens a row for correction;
 * each amount's exit keeps the total current, and 保存 passes FeeSlipSaveRefusal and SaveFeeSlip
 * before the list is queried again. RegisterFeeSlipForms makes both slip forms available by name.
 */
#include "tenancy/billing/uBfy.h"

#include "tenancy/billing/FeeSlips.h"
#include "tenancy/engine/TenancyDataSets.h"
#include "tenancy/shared/ListFormSupport.h"
#include "tenancy/shared/uSel_fw.h"

#include "classlib/csAllClass.h"
#include "classlib/csForm.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/AccountContext.h"
#include "core/DataModule_DocNo.h"
#include "core/RowAccounts.h"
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

// The input box is built with listForm true, so it has the 选 button and the 合同号 field. It starts
// disabled because the form opens in browsing.
TfrmBfy::TfrmBfy(QWidget* parent) : EditCycleForm(parent)
{
    setObjectName(QStringLiteral("frmBfy"));
    setWindowTitle(QStringLiteral("中途补交费用"));
    resize(1100, 700);
    dsBfy = NamedDataSource(this, "dsBfy", DM->cdsBfy);
    editsDataSet(DM->cdsBfy);
    MakePrintSet(this, "cdsPrint", "dsTemp", cdsPrint, frReport1, frDBDataSet1);
    auto* root = new QVBoxLayout(this);

    GroupBox1 = new QGroupBox(QStringLiteral("查询条件"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* q = new QHBoxLayout(GroupBox1);
    // Both date edits start at today, so the first query run from FormShow lists today's slips.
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
    edt_dh = DocNumberEdit(GroupBox1);
    BitBtn22 = NamedButton(GroupBox1, "BitBtn22", QStringLiteral("查询显示"));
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
        return AddGridColumn(cxGrid, caption, field, width, format);
    };
    const QString day = QStringLiteral("yyyy-MM-dd");
    // Column captions are the bare names; the labels of the input box carry the "：".
    col(QStringLiteral("房号"), "code");
    col(QStringLiteral("客户名称"), "khname", 100);
    col(QStringLiteral("单号"), "dj_h", 90);
    col(QStringLiteral("应收金额"), "hj");
    col(DepositName1, "yj");
    col(DepositName2, "yj1");
    col(QStringLiteral("租金"), "fwzj");
    // FeeNames is paired with kBillFeeFields by index, so FeeNames must return at least eight
    // names.
    const QStringList names = FeeNames();
    for (int i = 0; i < 8; ++i)
        col(names[i], kBillFeeFields[i]);
    col(QStringLiteral("收费人"), "sfr");
    col(QStringLiteral("收费日期"), "expand9", 90, day);
    col(QStringLiteral("审核人"), "js_man");
    col(QStringLiteral("审核时间"), "js_date", 90, day);
    const GridMenu menu = AddGridMenu(this, cxGrid);
    PopupMenu1 = menu.menu;
    N1 = menu.exportEntry;
    N2 = AddColumnChooserItem(this, cxGrid, PopupMenu1);
    root->addWidget(cxGrid, 1);

    input = BuildFeeSlipInputBox(this, dsBfy, true);
    input.box->setEnabled(false);
    // Each amount editor's exit goes to RzDBEdit1Exit. The editor gets back false only when the
    // typed value is not taken as a number.
    for (DBEdit* e : input.amounts)
        watchExit(e, [this, e] { return RzDBEdit1Exit(e); });
    root->addWidget(input.box);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const QString& caption, bool enabled) {
        QPushButton* b = NamedButton(this, name, caption, enabled);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch();
    btnAdd = button("btnAdd", QStringLiteral("新增"), true);
    btnAdd->hide();   // new slips come from the house list
    btnEdit = button("btnEdit", QStringLiteral("编辑"), true);
    btnDel = button("btnDel", QStringLiteral("删除"), true);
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

void TfrmBfy::done(int r)
{
    // Any error from storing the grid layout is swallowed, so the form always goes on to close.
    try {
        SaveGridLayout(objectName(), cxGrid);
    } catch (...) {
    }
    EditCycleForm::done(r);
}

void TfrmBfy::FormShow()
{
    // The saved layout is applied before the first query fills the grid.
    ApplyGridLayout(objectName(), cxGrid);
    BitBtn22Click();
}

void TfrmBfy::setEditing(bool on)
{
    // editing_ also gates RzDBEdit1Exit and the 选 button, so it must change together with the
    // enabled controls.
    editing_ = on;
    for (QWidget* w : std::initializer_list<QWidget*>{GroupBox1, cxGrid, btnEdit, btnDel, btnAdd})
        w->setEnabled(!on);
    for (QWidget* w : std::initializer_list<QWidget*>{input.box, btnSave, btnCancel})
        w->setEnabled(on);
}

void TfrmBfy::BitBtn22Click()
{
    const QDate start = dtStart->date();
    const QDate end = dtEnd->date();
    // Both dates are compared as yyyyMMdd text, which orders the same way as the dates themselves.
    // For example, start 2024-03-05 against end 2024-03-01 compares "20240305" > "20240301", so
    // the query is refused.
    if (start.toString(QStringLiteral("yyyyMMdd")) > end.toString(QStringLiteral("yyyyMMdd"))) {
        tv::core::Info(QStringLiteral("开始日期不能大于结束日期"));
        return;
    }
    // Reopening cdsBfy would drop a pending correction, so the user is asked first.
    if (!mayDiscardEdit())
        return;
    try {
        // In DocLookupMode only the number in edt_dh counts; the dates, room and name are ignored.
        OpenSql(DocLookupMode ? FeeSlipByNumberSql(edt_dh->text()) : FeeSlipsSql(edtCheck->text(), Edit1->text(), start, end),
                DM->cdsBfy);
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
}

bool TfrmBfy::RzDBEdit1Exit(DBEdit* e)
{
    // Also while an existing slip is corrected: its total follows its amounts.
    if (!editing_)
        return true;
    // When the number is not taken the total is left as it was.
    if (!TakeNumber(e))
        return false;
    RecomputeFeeSlipTotal(*DM->cdsBfy);
    return true;
}

void TfrmBfy::btnEditClick()
{
    ClientDataSet* cds = DM->cdsBfy;
    // Correction needs a current row and must pass CanEditAudited.
    if (!RequireRows(cds, QStringLiteral("没有可编辑的数据!")) || !CanEditAudited(cds))
        return;
    // The row is put into edit before the input box is enabled, so the bound editors write into
    // it.
    cds->Edit();
    setEditing(true);
    input.RzDBEdit1->setFocus();
}

void TfrmBfy::btnDelClick()
{
    ClientDataSet* cds = DM->cdsBfy;
    if (!RequireRows(cds, QStringLiteral("没有可删除的数据!")) || !CanEditAudited(cds))
        return;
    // Nothing is deleted unless the user answers yes.
    if (!tv::ui::Dialogs::yesNo(QStringLiteral("是否要删除该信息？")))
        return;
    try {
        DeleteFeeSlip(*cds);
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
}

void TfrmBfy::btnSaveClick()
{
    // The lambda returns false when FeeSlipSaveRefusal gives a refusal, and in that case nothing
    // is saved.
    const bool saved = saveEditing(input.RzDBMemo1, [] {
        ClientDataSet* cds = DM->cdsBfy;
        if (!NotRefused(FeeSlipSaveRefusal(*cds)))
            return false;
        SaveFeeSlip(*cds);
        return true;
    });
    // The list is read again only after a save, so it shows the stored values.
    if (saved)
        BitBtn22Click();
}

void TfrmBfy::btnCancelClick()
{
    cancelEditing(*DM->cdsBfy);
}

void TfrmBfy::SpeedButton4Click()
{
    // The pick only applies while a row is being corrected.
    if (!editing_)
        return;
    const tv::core::FormFactory factory = tv::core::NamedForm(QStringLiteral("TfrmSel_fw"));
    // A form registered as TfrmSel_fw is used when there is one; otherwise a TfrmSel_fw is built
    // directly.
    if (!PickHouse(factory ? factory : tv::core::FormFactory([] { return static_cast<QWidget*>(new TfrmSel_fw); })))
        return;
    ClientDataSet* cds = DM->cdsBfy;
    try {
        // The fields can only be set while the row is in edit.
        if (cds->State() == tv::data::DataSetState::Browse)
            cds->Edit();
        // A new slip moves to the picked house's account, numbered there; a
        // stored one keeps its account.
        // At the head office a house out of the account's view (another
        // account's) is refused too.
        const QString houseAccount = AccountOfRow(QStringLiteral("baseinfo"), PickedHouseId);
        // A refused pick returns before any field is written, so the row keeps its old house.
        if ((houseAccount.isEmpty() && tv::core::AtHeadOffice()) || !MoveNewDocumentTo(cds, 6, houseAccount)) {
            tv::core::Info(kOtherAccountRow);
            return;
        }
        cds->FieldByName(QStringLiteral("fw_id")).setAsString(PickedHouseId);
        cds->FieldByName(QStringLiteral("code")).setAsString(PickedCode);
        cds->FieldByName(QStringLiteral("glc")).setAsString(PickedInfo);
        // The tenant fields are filled from the picked room code.
        FillFeeSlipTenant(*cds, PickedCode);
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
}

void TfrmBfy::BitBtn1Click()
{
    if (!RequireRows(DM->cdsBfy))
        return;
    try {
        // The current slip is read again by its id, limited by ZtAndClause, into cdsPrint.
        OpenSql(QStringLiteral("select * from bfy where id = ")
                    + SqlInteger(DM->cdsBfy->FieldByName(QStringLiteral("id")).AsInteger()) + ZtAndClause,
                cdsPrint);
    } catch (const std::exception& e) {
        ShowStepError(e);
        // When the read fails nothing is printed.
        return;
    }
    PrintFeeSlip(frReport1, cdsPrint);
}

void RegisterFeeSlipForms()
{
    // TfrmBfy1 is the single-slip entry form and TfrmBfy is the list.
    tv::core::RegisterNamedForm(QStringLiteral("TfrmBfy1"), [] { return new TfrmBfy1; });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmBfy"), [] { return new TfrmBfy; });
}

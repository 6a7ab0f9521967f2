/*
 * Lists rented houses with their five rent-free months in the shared DM->cdsFw and lets one row be
 * edited in place. FormShow loads the building labels and the current tenancies, which supply the
 * tenant names, and then the full list. Clicking a building label reloads cdsFw with that
 * building's houses. 编辑 puts the current row in edit, unlocks the edit box and locks the grid and
 * labels. 保存 checks the five months with RentFreeMonthsRefusal, writes them, posts and applies. 取消
 * goes through cancelEditing.
 */
#include "tenancy/houses/ufw_mz.h"

#include "tenancy/houses/HouseChanges.h"
#include "tenancy/shared/BuildingLabels.h"
#include "tenancy/shared/HouseChangeForms.h"
#include "tenancy/shared/HouseList.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Records.h"
#include "core/FormRegistry.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using tv::data::ClientDataSet;
using tv::tenancy::forms::Button;
using tv::widgets::bound;

Tfrm_fw_mz::Tfrm_fw_mz(QWidget* parent) : EditCycleForm(parent)
{
    // The edit cycle's data set is the shared DM->cdsFw, which is also the one the grid and the
    // bound month edits show.
    editsDataSet(DM->cdsFw);
    setObjectName(QStringLiteral("frm_fw_mz"));
    setWindowTitle(QStringLiteral("房屋免租设置"));
    resize(900, 640);
    cdsStat1 = FormDataSet(this, "cdsStat1", "dsTemp");
    cdsTree = FormDataSet(this, "cdsTree", "dsPublic");
    dsFw = new tv::widgets::DataSource(DM->cdsFw, this);
    dsFw->setObjectName(QStringLiteral("dsFw"));
    auto* root = new QVBoxLayout(this);

    auto* note = new QLabel(QStringLiteral("说明：免租月份请输入yyyymm格式(比如：2015年7月免租的填写201507)"), this);
    note->setObjectName(QStringLiteral("Label_note"));
    root->addWidget(note);
    Panel_ld = new TBuildingLabels(this);
    root->addWidget(Panel_ld);
    connect(Panel_ld, &TBuildingLabels::labelClicked, this, [this](const QString& t) { BuildingFilter(t); });

    cxGridDBTableView1 = new tv::widgets::GridView(this);
    cxGridDBTableView1->setObjectName(QStringLiteral("cxGridDBTableView1"));
    cxGridDBTableView1->setDataSource(dsFw);
    const int code = cxGridDBTableView1->addColumn({.caption = QStringLiteral("房号"), .fieldName = QStringLiteral("code")});
    tv::widgets::GridColumn tenant;
    tenant.caption = QStringLiteral("客户名称");
    tenant.fieldName = QStringLiteral("id");
    tenant.width = 100;
    // The 客户名称 column shows no field of cdsFw directly. It looks up the row's id as fw_id in
    // cdsStat1 and shows the matching row's zkhname.
    tenant.lookup = std::make_shared<tv::widgets::LookupSource>();
    tenant.lookup->dataSet = cdsStat1;
    tenant.lookup->keyField = QStringLiteral("fw_id");
    tenant.lookup->listField = QStringLiteral("zkhname");
    const int tenantCol = cxGridDBTableView1->addColumn(tenant);
    for (int k = 1; k <= 5; ++k)
        cxGridDBTableView1->addColumn(
            {.caption = QStringLiteral("免租%1").arg(k), .fieldName = QStringLiteral("mz%1").arg(k), .width = 70});
    cxGridDBTableView1->addSummary(
        {.column = code, .kind = tv::widgets::SummaryKind::Count, .format = QStringLiteral("房间数：")});
    cxGridDBTableView1->addSummary({.column = tenantCol, .kind = tv::widgets::SummaryKind::Count});
    cxGridDBTableView1->setFooterVisible(true);
    root->addWidget(cxGridDBTableView1, 1);

    GroupBox2 = new QGroupBox(QStringLiteral("房屋免租设置框"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setEnabled(false);
    auto* g = new QGridLayout(GroupBox2);
    lblCode = bound<tv::widgets::DBText>(GroupBox2, "lblCode", dsFw, "code");
    g->addWidget(new QLabel(QStringLiteral("房号"), GroupBox2), 0, 0);
    g->addWidget(lblCode, 0, 1);
    for (int k = 1; k <= 5; ++k) {
        auto* e = bound<tv::widgets::DBEdit>(GroupBox2, tv::tenancy::forms::Numbered("edtMz", k).constData(), dsFw,
                                              tv::tenancy::forms::Numbered("mz", k).constData());
        // Six characters is exactly one yyyymm month, for example 201507.
        e->setMaxLength(6);
        edtMz[size_t(k - 1)] = e;
        g->addWidget(new QLabel(QStringLiteral("免租月份") + tv::tenancy::ChineseNumeral(k), GroupBox2), k, 0);
        g->addWidget(e, k, 1);
    }
    root->addWidget(GroupBox2);

    btnAll = Button(this, "btnAll", QStringLiteral("全部数据"));
    btnAll->hide();
    editButtons_ = tv::tenancy::forms::AddEditButtons(this, root, {btnAll});
    btnEdit = editButtons_.edit;
    btnSave = editButtons_.save;
    btnCancel = editButtons_.cancel;

    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnAll, &QPushButton::clicked, this, [this] { btnAllClick(); });
}

void Tfrm_fw_mz::FormShow()
{
    // A failure to load the labels or the tenancies is only reported. The house list is loaded
    // afterwards either way.
    try {
        OpenSql(tv::tenancy::BuildingLabelsSql(), cdsTree);
        Panel_ld->Build(*cdsTree);
        OpenSql(tv::tenancy::CurrentTenantsSql(), cdsStat1);
    } catch (const std::exception& e) {
        tv::core::Info(QString::fromUtf8(e.what()));
    }
    btnAllClick();
}

void Tfrm_fw_mz::btnAllClick() { LoadList(tv::tenancy::RentFreeAllSql(), DM->cdsFw); }

void Tfrm_fw_mz::BuildingFilter(const QString& label)
{
    // While a row is in edit, a label click is ignored, so the row being edited is not replaced by
    // a reload.
    if (!editing_)
        LoadList(tv::tenancy::RentFreeBuildingSql(label, Panel_ld->clickedAccount()), DM->cdsFw);
}

void Tfrm_fw_mz::setEditing(bool on)
{
    editing_ = on;
    // The grid and the labels are locked while editing, so the current row cannot move away from
    // the one being edited. markEditStart is called only when an edit begins.
    Panel_ld->setEnabled(!on);
    cxGridDBTableView1->setEnabled(!on);
    GroupBox2->setEnabled(on);
    editButtons_.setEditing(on);
    if (on)
        markEditStart();
}

void Tfrm_fw_mz::btnEditClick()
{
    ClientDataSet* ds = DM->cdsFw;
    // There is nothing to edit when the list is not open or is empty, for example for a building
    // with no rented houses.
    if (!ds->Active() || ds->IsEmpty()) {
        tv::core::Info(QStringLiteral("没有可编辑的数据!"));
        return;
    }
    if (!CanEditAudited(ds))
        return;
    ds->Edit();
    setEditing(true);
    edtMz[0]->setFocus();
}

void Tfrm_fw_mz::btnSaveClick()
{
    if (!editing_)
        return;
    // The months are read from the boxes' text, not from the fields. The check and the stored
    // values are then exactly what is on screen, including a month that was typed but not yet
    // written to its field.
    std::array<QString, 5> months;
    for (int k = 0; k < 5; ++k)
        months[size_t(k)] = edtMz[size_t(k)]->text();
    // An empty refusal means all five months passed. Any other text is shown and the row stays in
    // edit.
    const QString refusal = tv::tenancy::RentFreeMonthsRefusal(months);
    if (!refusal.isEmpty()) {
        tv::core::Info(refusal);
        return;
    }
    ClientDataSet* ds = DM->cdsFw;
    try {
        // What the boxes show is what is stored.
        if (!tv::tenancy::forms::Editing(ds))
            ds->Edit();
        for (int k = 0; k < 5; ++k)
            ds->FieldByName(QStringLiteral("mz%1").arg(k + 1)).setAsString(months[size_t(k)]);
        // Post ends the row's local edit, then ApplyUpdates sends it. An exception from either one
        // lands in the catch below.
        ds->Post();
        ds->ApplyUpdates(-1);
    } catch (const std::exception& e) {
        ds->ReturnToEdit(); // refused: the months stay as typed
        tv::core::Info(QString::fromUtf8(e.what()));
        return;
    }
    // This is reached only after a successful apply, so after a refusal the form stays in edit
    // mode with the buttons unchanged.
    setEditing(false);
}

void Tfrm_fw_mz::btnCancelClick()
{
    cancelEditing(*DM->cdsFw);
}

void RegisterRentFreeMonthsForm()
{
    tv::core::RegisterNamedForm(QStringLiteral("Tfrm_fw_mz"), [] { return new Tfrm_fw_mz; });
}

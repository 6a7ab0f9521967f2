/*
 * Builds and runs the list form for setting houses' rent increase steps. A form-local data set,
 * cdsFw, is bound through dsFw to two views: a grid with the house columns and six
 * check/date/amount column triples, and a group box of shared step controls below it. Querying
 * reloads cdsFw by the two typed codes, or wholly. 编辑 puts the current row into edit, and
 * setEditing swaps which half of the form is enabled. 保存 checks the amounts, then the step
 * spacing, then sends the row.
 */
#include "tenancy/houses/uzjdz_edit.h"

#include "tenancy/engine/TenancyDataSets.h"
#include "tenancy/houses/HouseChanges.h"
#include "tenancy/houses/uzj_dz.h"
#include "tenancy/shared/HouseChangeForms.h"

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
#include <QLineEdit>
#include <QVBoxLayout>

using tv::data::ClientDataSet;
using tv::tenancy::forms::Button;

Tfrmzjdz_edit::Tfrmzjdz_edit(QWidget* parent) : EditCycleForm(parent)
{
    setObjectName(QStringLiteral("frmzjdz_edit"));
    setWindowTitle(QStringLiteral("设置并查询房屋信息的房租递增情况"));
    resize(1100, 680);
    cdsFw = FormDataSet(this, "cdsFw", "dsFw");
    dsFw = new tv::widgets::DataSource(cdsFw, this);
    dsFw->setObjectName(QStringLiteral("dsFw"));
    editsDataSet(cdsFw);
    auto* root = new QVBoxLayout(this);

    // The quick-locate box supplies both search fields and both query buttons. btnQueryClick reads
    // the fields, and setEditing disables the box and the buttons while a row is edited.
    const tv::tenancy::forms::QuickLocate quick = tv::tenancy::forms::AddQuickLocate(this, root, QStringLiteral("内部编码"));
    GroupBox1 = quick.box;
    Edit1 = quick.code;
    Edit2 = quick.internal;
    btnQuery = quick.query;
    btnAll = quick.all;

    cxGridDBTableView1 = new tv::widgets::GridView(this);
    cxGridDBTableView1->setObjectName(QStringLiteral("cxGridDBTableView1"));
    cxGridDBTableView1->setDataSource(dsFw);
    // Adds one grid column and returns what addColumn returns. The building and room columns keep
    // that value as the column of their footer summaries.
    auto col = [&](const QString& caption, const QString& field, int width = 80, const QString& format = QString()) {
        return cxGridDBTableView1->addColumn(
            {.caption = caption, .fieldName = field, .width = width, .displayFormat = format});
    };
    const int building = col(QStringLiteral("楼栋号"), QStringLiteral("expand30"));
    const int code = col(QStringLiteral("房号"), QStringLiteral("code"));
    col(QStringLiteral("内部编码"), QStringLiteral("dxze"));
    col(QStringLiteral("房屋租金"), QStringLiteral("expand5"));
    // Adds one triple per step k = 1..6: is_dzk as a check box, dzrqk as a yyyy-MM-dd date and
    // dzzjk as an amount. For k = 3 the fields are is_dz3, dzrq3 and dzzj3, and each caption ends
    // in ChineseNumeral(3).
    for (int k = 1; k <= 6; ++k) {
        const QString n = tv::tenancy::ChineseNumeral(k);
        const QString s = QString::number(k);
        cxGridDBTableView1->addColumn({.caption = QStringLiteral("启用递增") + n, .fieldName = QStringLiteral("is_dz") + s,
                                       .width = 60, .editor = tv::widgets::ColumnEditor::CheckBox});
        col(QStringLiteral("递增日期") + n, QStringLiteral("dzrq") + s, 90, QStringLiteral("yyyy-MM-dd"));
        col(QStringLiteral("递增租金") + n, QStringLiteral("dzzj") + s);
    }
    // Adds two count summaries to the footer, under the building and room columns; only the first
    // carries the caption "记录数：".
    cxGridDBTableView1->addSummary({.column = building, .kind = tv::widgets::SummaryKind::Count,
                                    .format = QStringLiteral("记录数：")});
    cxGridDBTableView1->addSummary({.column = code, .kind = tv::widgets::SummaryKind::Count});
    cxGridDBTableView1->setFooterVisible(true);
    root->addWidget(cxGridDBTableView1, 1);

    GroupBox2 = new QGroupBox(QStringLiteral("递增数据修改框"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    // Starts disabled, because the step controls may only change a row between 编辑 and 保存 or 取消, as
    // setEditing switches them.
    GroupBox2->setEnabled(false);
    auto* grid = new QGridLayout(GroupBox2);
    steps = new IncreaseStepControls(GroupBox2, grid, 0, dsFw);
    // Each amount box gets the exit rule for its own k. The lambda copies k, so box 2 checks step
    // 2.
    for (int k = 1; k <= 6; ++k)
        watchExit(steps->amounts[size_t(k - 1)], [this, k] { return steps->AmountExit(k); });
    root->addWidget(GroupBox2);

    editButtons_ = tv::tenancy::forms::AddEditButtons(this, root);
    btnEdit = editButtons_.edit;
    btnSave = editButtons_.save;
    btnCancel = editButtons_.cancel;

    connect(btnQuery, &QPushButton::clicked, this, [this] { btnQueryClick(); });
    connect(btnAll, &QPushButton::clicked, this, [this] { btnAllClick(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void Tfrmzjdz_edit::FormShow() { btnQueryClick(); }

// Searches by the typed room code and internal code. FormShow also runs this, so it is the form's
// first load.
void Tfrmzjdz_edit::btnQueryClick()
{
    LoadList(tv::tenancy::IncreaseListSearchSql(Edit1->text(), Edit2->text()), cdsFw);
}

void Tfrmzjdz_edit::btnAllClick() { LoadList(tv::tenancy::IncreaseListAllSql(), cdsFw); }

// Enables either the browsing parts (grid, quick locate, query buttons) or the step box, never
// both. This keeps a grid click or a reload from moving off the row under edit. markEditStart runs
// only when entering edit.
void Tfrmzjdz_edit::setEditing(bool on)
{
    editing_ = on;
    editButtons_.setEditing(on);
    cxGridDBTableView1->setEnabled(!on);
    GroupBox2->setEnabled(on);
    GroupBox1->setEnabled(!on);
    btnQuery->setEnabled(!on);
    btnAll->setEnabled(!on);
    if (on)
        markEditStart();
}

void Tfrmzjdz_edit::btnEditClick()
{
    // An inactive or empty list has no row to edit, so the form returns before any state changes.
    if (!cdsFw->Active() || cdsFw->IsEmpty()) {
        tv::core::Info(QStringLiteral("没有需要编辑的房屋信息！"));
        return;
    }
    // When CanEditAudited refuses the house, the row is not put into edit and the form stays in
    // browse.
    if (!CanEditAudited(cdsFw))
        return;
    cdsFw->Edit();
    setEditing(true);
}

void Tfrmzjdz_edit::btnSaveClick()
{
    // A refused save stays in edit as typed, for 保存 again or 取消.
    saveEditing(btnSave, [this] {
        // The amounts are checked first, and CheckAmounts shows the message for the first bad box.
        // IncreaseStepsRefusal then gives an empty text for acceptable steps, or the message to
        // show.
        if (!steps->CheckAmounts())
            return false;
        const QString refusal = tv::tenancy::IncreaseStepsRefusal(ReadRentSteps(*cdsFw));
        if (!refusal.isEmpty()) {
            tv::core::Info(refusal);
            return false;
        }
        // SendEditedRow runs the ApplyUpdates callback that sends the row. Returning true tells
        // saveEditing that the save went through.
        SendEditedRow(*cdsFw, [this] { cdsFw->ApplyUpdates(-1); });
        return true;
    });
}

void Tfrmzjdz_edit::btnCancelClick()
{
    cancelEditing(*cdsFw);
}

// Registers the form under "Tfrmzjdz_edit"; each open creates a new form.
void RegisterIncreaseListForm()
{
    tv::core::RegisterNamedForm(QStringLiteral("Tfrmzjdz_edit"), [] { return new Tfrmzjdz_edit; });
}

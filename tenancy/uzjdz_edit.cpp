/*
 * Lists houses with their rent and up to six rent-increase steps in cdsFw, and lets the user edit
 * the steps of the current house. The list comes either from a search by house code and internal
 * code or from a full listing, and the first show runs the search. Edit checks CanEditAudited,
 * opens the row and switches to the step controls in GroupBox2. Save checks the amounts, validates
 * the steps read from the row, then posts and applies them; Cancel drops the open edit and any
 * unapplied changes.
 */
#include "tenancy/uzjdz_edit.h"

#include "tenancy/HouseChangeForms.h"
#include "tenancy/HouseChanges.h"
#include "tenancy/TenancyDataSets.h"
#include "tenancy/uzj_dz.h"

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
#include <QShowEvent>
#include <QVBoxLayout>

using tv::data::ClientDataSet;
using tv::tenancy::forms::Button;

Tfrmzjdz_edit::Tfrmzjdz_edit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmzjdz_edit"));
    setWindowTitle(QStringLiteral("设置并查询房屋信息的房租递增情况"));
    resize(1100, 680);
    // Loaded from the dsFw provider and shared by the grid and the step controls through dsFw.
    cdsFw = FormDataSet(this, "cdsFw", "dsFw");
    dsFw = new tv::widgets::DataSource(cdsFw, this);
    dsFw->setObjectName(QStringLiteral("dsFw"));
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    GroupBox1 = new QGroupBox(QStringLiteral("快速定位"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* q = new QHBoxLayout(GroupBox1);
    q->addWidget(new QLabel(QStringLiteral("房号"), GroupBox1));
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    q->addWidget(Edit1);
    q->addWidget(new QLabel(QStringLiteral("内部编码"), GroupBox1));
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    q->addWidget(Edit2);
    top->addWidget(GroupBox1, 1);
    btnQuery = Button(this, "btnQuery", QStringLiteral("查询显示"));
    btnAll = Button(this, "btnAll", QStringLiteral("全部数据"));
    top->addWidget(btnQuery);
    top->addWidget(btnAll);
    root->addLayout(top);

    cxGridDBTableView1 = new tv::widgets::GridView(this);
    cxGridDBTableView1->setObjectName(QStringLiteral("cxGridDBTableView1"));
    cxGridDBTableView1->setDataSource(dsFw);
    auto col = [&](const QString& caption, const QString& field, int width = 80, const QString& format = QString()) {
        return cxGridDBTableView1->addColumn(
            {.caption = caption, .fieldName = field, .width = width, .displayFormat = format});
    };
    // The building and code column indexes are kept for the footer counts below.
    const int building = col(QStringLiteral("楼栋号"), QStringLiteral("expand30"));
    const int code = col(QStringLiteral("房号"), QStringLiteral("code"));
    col(QStringLiteral("内部编码"), QStringLiteral("dxze"));
    col(QStringLiteral("房屋租金"), QStringLiteral("expand5"));
    // Each k from 1 to 6 adds a flag, a date and a rent column; for example k = 2 gives is_dz2,
    // dzrq2 and dzzj2, captioned with ChineseNumeral(2).
    for (int k = 1; k <= 6; ++k) {
        const QString n = tv::tenancy::ChineseNumeral(k);
        const QString s = QString::number(k);
        cxGridDBTableView1->addColumn({.caption = QStringLiteral("启用递增") + n, .fieldName = QStringLiteral("is_dz") + s,
                                       .width = 60, .editor = tv::widgets::ColumnEditor::CheckBox});
        col(QStringLiteral("递增日期") + n, QStringLiteral("dzrq") + s, 90, QStringLiteral("yyyy-MM-dd"));
        col(QStringLiteral("递增租金") + n, QStringLiteral("dzzj") + s);
    }
    // Both footers count rows; only the building one carries the 记录数 label.
    cxGridDBTableView1->addSummary({.column = building, .kind = tv::widgets::SummaryKind::Count,
                                    .format = QStringLiteral("记录数：")});
    cxGridDBTableView1->addSummary({.column = code, .kind = tv::widgets::SummaryKind::Count});
    cxGridDBTableView1->setFooterVisible(true);
    root->addWidget(cxGridDBTableView1, 1);

    GroupBox2 = new QGroupBox(QStringLiteral("递增数据修改框"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setEnabled(false);
    auto* grid = new QGridLayout(GroupBox2);
    // The step controls are bound to dsFw, start at grid row 0, and stay disabled with GroupBox2
    // until Edit.
    steps = new IncreaseStepControls(GroupBox2, grid, 0, dsFw);
    root->addWidget(GroupBox2);

    auto* buttons = new QHBoxLayout;
    btnEdit = Button(this, "btnEdit", QStringLiteral("编辑"));
    btnSave = Button(this, "btnSave", QStringLiteral("保存"), false);
    btnCancel = Button(this, "btnCancel", QStringLiteral("取消"), false);
    buttons->addStretch();
    for (QPushButton* b : {btnEdit, btnSave, btnCancel})
        buttons->addWidget(b);
    root->addLayout(buttons);

    connect(btnQuery, &QPushButton::clicked, this, [this] { btnQueryClick(); });
    connect(btnAll, &QPushButton::clicked, this, [this] { btnAllClick(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void Tfrmzjdz_edit::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only the first show triggered by the program runs the search, using the current text of the
    // two boxes.
    if (!e->spontaneous() && !shown_) {
        shown_ = true;
        btnQueryClick();
    }
}

void Tfrmzjdz_edit::load(const QString& sql)
{
    try {
        // A query error is only shown, and the caller carries on.
        OpenSql(sql, cdsFw);
    } catch (const std::exception& e) {
        tv::core::Info(QString::fromUtf8(e.what()));
    }
}

void Tfrmzjdz_edit::btnQueryClick() { load(tv::tenancy::IncreaseListSearchSql(Edit1->text(), Edit2->text())); }

void Tfrmzjdz_edit::btnAllClick() { load(tv::tenancy::IncreaseListAllSql()); }

// Browse controls and edit controls switch in opposite directions, so the grid row cannot change
// while a house is being edited.
void Tfrmzjdz_edit::setEditing(bool on)
{
    editing_ = on;
    btnEdit->setEnabled(!on);
    btnSave->setEnabled(on);
    btnCancel->setEnabled(on);
    cxGridDBTableView1->setEnabled(!on);
    GroupBox2->setEnabled(on);
    GroupBox1->setEnabled(!on);
    btnQuery->setEnabled(!on);
    btnAll->setEnabled(!on);
}

void Tfrmzjdz_edit::btnEditClick()
{
    if (!cdsFw->Active() || cdsFw->IsEmpty()) {
        tv::core::Info(QStringLiteral("没有需要编辑的房屋信息！"));
        return;
    }
    // CanEditAudited may refuse; then no edit starts and the form stays in browse mode.
    if (!CanEditAudited(cdsFw))
        return;
    cdsFw->Edit();
    setEditing(true);
}

void Tfrmzjdz_edit::btnSaveClick()
{
    if (!editing_)
        return;
    // CheckAmounts comes first; if it fails, nothing is validated or saved and edit mode stays.
    if (!steps->CheckAmounts())
        return;
    // The steps are read back from the open row, so the values typed into the step controls are
    // the ones validated.
    const QString refusal = tv::tenancy::IncreaseStepsRefusal(ReadRentSteps(*cdsFw));
    if (!refusal.isEmpty()) {
        tv::core::Info(refusal);
        return;
    }
    try {
        // Posts only if the row is still in an edit state, then sends all logged changes; any
        // failure keeps edit mode so the user can correct or cancel.
        if (tv::tenancy::forms::Editing(cdsFw))
            cdsFw->Post();
        cdsFw->ApplyUpdates(-1);
    } catch (const std::exception& e) {
        tv::core::Info(QString::fromUtf8(e.what()));
        return;
    }
    setEditing(false);
}

void Tfrmzjdz_edit::btnCancelClick()
{
    if (!editing_)
        return;
    try {
        // Cancel drops the open record edit and CancelUpdates drops changes logged but not yet
        // applied; errors are ignored so edit mode always ends.
        cdsFw->Cancel();
        if (cdsFw->ChangeCount() > 0)
            cdsFw->CancelUpdates();
    } catch (...) {
    }
    setEditing(false);
}

void RegisterIncreaseListForm()
{
    // Lets other forms open this list by its class name.
    tv::core::RegisterNamedForm(QStringLiteral("Tfrmzjdz_edit"), [] { return new Tfrmzjdz_edit; });
}

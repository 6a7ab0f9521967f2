/*
 * Keeps the display order number bm_id of houses, and the building number typed with it, in a grid
 * bound to the form's own cdsFw. A row of building labels above the grid narrows the list. load()
 * remembers the SQL of the last listing that loaded, so clearing can list the same houses again.
 * No button starts the edit: the first change to cdsFw starts it. Editing() also counts rows that
 * have changes waiting, so saving and the prompts before a list is dropped see every typed row.
 */
#include "tenancy/houses/uFwsx.h"

#include "tenancy/houses/HouseChanges.h"
#include "tenancy/shared/BuildingLabels.h"
#include "tenancy/shared/HouseChangeForms.h"
#include "tenancy/shared/HouseList.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/GridView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using tv::tenancy::forms::Button;

TfrmFwsx::TfrmFwsx(QWidget* parent) : EditCycleForm(parent)
{
    setObjectName(QStringLiteral("frmFwsx"));
    setWindowTitle(QStringLiteral("房屋信息显示的顺序调整窗体"));
    resize(700, 640);
    // Both datasets belong to this form. cdsFw feeds the grid and is the dataset the edit cycle
    // follows, and cdsTree holds the building labels.
    cdsFw = FormDataSet(this, "cdsFw", "dsFw");
    cdsTree = FormDataSet(this, "cdsTree", "dsPublic");
    dsFw = new tv::widgets::DataSource(cdsFw, this);
    dsFw->setObjectName(QStringLiteral("dsFw"));
    editsDataSet(cdsFw);
    // The first number typed starts the edit (the row as it was is the untyped state).
    connect(dsFw, &tv::widgets::DataSource::stateChanged, this, [this] {
        // The editing_ check makes setEditing, and with it markEditStart, run once per edit, at
        // the first change, not at every later state change.
        if (!editing_ && tv::tenancy::forms::Editing(cdsFw))
            setEditing(true);
    });
    auto* root = new QVBoxLayout(this);
    Panel_ld = new TBuildingLabels(this);
    root->addWidget(Panel_ld);
    connect(Panel_ld, &TBuildingLabels::labelClicked, this, [this](const QString& t) { BuildingFilter(t); });

    cxGridDBTableView1 = new tv::widgets::GridView(this);
    cxGridDBTableView1->setObjectName(QStringLiteral("cxGridDBTableView1"));
    cxGridDBTableView1->setDataSource(dsFw);
    cxGridDBTableView1->setEditable(true);
    // The index is kept so the room-count summary can be put on this column. The building number
    // is left open to typing, like the order number.
    const int building = cxGridDBTableView1->addColumn(
        {.caption = QStringLiteral("楼栋号"), .fieldName = QStringLiteral("expand7"), .readOnly = false});
    const int code = cxGridDBTableView1->addColumn({.caption = QStringLiteral("房号"), .fieldName = QStringLiteral("code")});
    cxGridDBTableView1->addColumn({.caption = QStringLiteral("顺序序号"), .fieldName = QStringLiteral("bm_id"),
                                   .readOnly = false, .style = DM->StyleMoneyGreen});
    cxGridDBTableView1->addSummary(
        {.column = building, .kind = tv::widgets::SummaryKind::Count, .format = QStringLiteral("房间数：")});
    cxGridDBTableView1->addSummary({.column = code, .kind = tv::widgets::SummaryKind::Count});
    cxGridDBTableView1->setFooterVisible(true);
    root->addWidget(cxGridDBTableView1, 1);

    auto* buttons = new QHBoxLayout;
    btnClear = Button(this, "btnClear", QStringLiteral("清除全部顺序序号"));
    btnSave = Button(this, "btnSave", QStringLiteral("保存新序号"));
    buttons->addStretch();
    buttons->addWidget(btnClear);
    buttons->addWidget(btnSave);
    root->addLayout(buttons);
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
}

bool TfrmFwsx::Editing() const
{
    return editing_ || HasPendingChanges(*cdsFw);
}

void TfrmFwsx::setEditing(bool on)
{
    editing_ = on;
    if (on)
        markEditStart();
}

void TfrmFwsx::load(const QString& sql)
{
    // A failed load keeps the previous SQL, so a reload after clearing repeats a listing that
    // worked.
    if (LoadList(sql, cdsFw))
        lastSql_ = sql;
}

void TfrmFwsx::FormShow()
{
    try {
        OpenSql(tv::tenancy::BuildingLabelsSql(), cdsTree);
        Panel_ld->Build(*cdsTree);
    } catch (const std::exception& e) {
        tv::core::Info(QString::fromUtf8(e.what()));
    }
    // Only a showing that finds cdsFw closed loads the full list. A later showing keeps the rows
    // and any numbers typed into them.
    if (!cdsFw->Active())
        load(tv::tenancy::OrderHousesSql());
}

void TfrmFwsx::BuildingFilter(const QString& label)
{
    // If the user refuses to drop the typed numbers, the list and the edit stay as they are.
    if (!mayDiscardEdit())
        return;
    // The clicked label's text and the account the label row reports for it choose the houses.
    load(tv::tenancy::OrderBuildingSql(label, Panel_ld->clickedAccount()));
}

void TfrmFwsx::btnSaveClick()
{
    // Every new number or none: a row another desk changed meanwhile
    // refuses the whole save, and the typed numbers stay to be saved again.
    if (Editing() && !saveEditing(btnSave, [this] {
            SendEditedRowAlone(*cdsFw);
            return true;
        }))
        return;
    tv::core::Info(QStringLiteral("新序号保存成功！"));
}

void TfrmFwsx::btnClearClick()
{
    // Every account the list holds rows of, not the account of the row being typed in.
    const QStringList accounts = tv::tenancy::ClearOrderAccounts(*cdsFw);
    // The confirmation comes first, then the prompt about dropping typed numbers. A no at either
    // prompt leaves both the database and the grid untouched.
    if (!tv::ui::Dialogs::yesNo(tv::tenancy::ClearOrderQuestion()) || !mayDiscardEdit())
        return;
    try {
        // If the clearing fails, its message is shown and the grid keeps the rows it had.
        ExecSql(tv::tenancy::ClearOrderSql(accounts));
    } catch (const std::exception& e) {
        tv::core::Info(QString::fromUtf8(e.what()));
        return;
    }
    tv::core::Info(QStringLiteral("序号清除成功！"));
    // The grid shows what is stored now, not the numbers just cleared.
    load(lastSql_.isEmpty() ? tv::tenancy::OrderHousesSql() : lastSql_);
}

void RegisterDisplayOrderForm()
{
    // The form is registered under its class name, so other units open it by that name.
    tv::core::RegisterNamedForm(QStringLiteral("TfrmFwsx"), [] { return new TfrmFwsx; });
}

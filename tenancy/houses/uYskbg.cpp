/*
 * Force-changes a house's rent validity date, vacancy date and tenancy payment period. The form
 * uses three datasets of its own: cdsFw is the house list, cdsStat1 holds the tenancies behind the
 * tenant column, and cdsPeriod holds the current row's period. Outside an edit, each change of
 * current row, and each reset of the list, runs RowChanged. RowChanged reads the row's period into
 * cbJzlx and notes whether the read worked. 编辑 needs CanForceChange and a non-empty list, and it
 * locks the list and search until the row is saved or cancelled. 保存 refuses while the period is
 * unread; otherwise it sends the row with the chosen period text, then reads the tenancies again.
 */
#include "tenancy/houses/uYskbg.h"

#include "tenancy/engine/RentPeriods.h"
#include "tenancy/houses/HouseChanges.h"
#include "tenancy/shared/HouseChangeForms.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using tv::data::ClientDataSet;
using tv::tenancy::forms::Button;
using tv::widgets::bound;

TfrmYskbg::TfrmYskbg(QWidget* parent) : EditCycleForm(parent)
{
    setObjectName(QStringLiteral("frmYskbg"));
    setWindowTitle(QStringLiteral("房屋信息强行变更"));
    resize(900, 640);
    cdsFw = FormDataSet(this, "cdsFw", "dsFw");
    cdsStat1 = FormDataSet(this, "cdsStat1", "dsTemp");
    cdsPeriod = FormDataSet(this, "cdsPeriod", "dsPublic");
    dsFw = new tv::widgets::DataSource(cdsFw, this);
    dsFw->setObjectName(QStringLiteral("dsFw"));
    editsDataSet(cdsFw);
    auto* root = new QVBoxLayout(this);

    auto* note = new QLabel(
        QStringLiteral("说明：刚收来的房子创建基础数据要录入退房日期(即空房日期)，这样入住登记才能核算闲置天数。"), this);
    note->setObjectName(QStringLiteral("Label_note"));
    root->addWidget(note);

    // The quick-locate box is built with an empty string. Its code box and internal box supply the
    // two search terms btnQueryClick passes on.
    const tv::tenancy::forms::QuickLocate quick = tv::tenancy::forms::AddQuickLocate(this, root, QString());
    GroupBox1 = quick.box;
    Edit1 = quick.code;
    Edit2 = quick.internal;
    btnQuery = quick.query;
    btnAll = quick.all;

    cxGridDBTableView2 = new tv::widgets::GridView(this);
    cxGridDBTableView2->setObjectName(QStringLiteral("cxGridDBTableView2"));
    cxGridDBTableView2->setDataSource(dsFw);
    const QString day = QStringLiteral("yyyy-MM-dd");
    cxGridDBTableView2->addColumn({.caption = QStringLiteral("楼栋号"), .fieldName = QStringLiteral("expand30")});
    cxGridDBTableView2->addColumn({.caption = QStringLiteral("房号"), .fieldName = QStringLiteral("code")});
    // The tenant column is keyed on the house code. It shows zkhname from the cdsStat1 row whose
    // fw_code equals that code.
    tv::widgets::GridColumn tenant;
    tenant.caption = QStringLiteral("客户名称");
    tenant.fieldName = QStringLiteral("code");
    tenant.width = 100;
    tenant.lookup = std::make_shared<tv::widgets::LookupSource>();
    tenant.lookup->dataSet = cdsStat1;
    tenant.lookup->keyField = QStringLiteral("fw_code");
    tenant.lookup->listField = QStringLiteral("zkhname");
    cxGridDBTableView2->addColumn(tenant);
    cxGridDBTableView2->addColumn(
        {.caption = QStringLiteral("租金有效期"), .fieldName = QStringLiteral("zjyxq"), .width = 90, .displayFormat = day});
    cxGridDBTableView2->addColumn(
        {.caption = QStringLiteral("退房日期"), .fieldName = QStringLiteral("expand9"), .width = 90, .displayFormat = day});
    cxGridDBTableView2->addColumn({.caption = QStringLiteral("已入住"), .fieldName = QStringLiteral("expand10"),
                                   .width = 60, .editor = tv::widgets::ColumnEditor::CheckBox});
    // Rows whose expand10 is nonzero are drawn green. If the column is missing (FieldIndex below
    // 0), the row gets no style instead of a read at a bad index.
    cxGridDBTableView2->setOnGetContentStyle([this](tv::widgets::GridView&, int row, int) -> const TcxStyle* {
        const int c = cdsFw->FieldIndex(QStringLiteral("expand10"));
        return c >= 0 && cdsFw->cellReal(row, c) != 0 ? DM->StyleMoneyGreen : nullptr;
    });
    root->addWidget(cxGridDBTableView2, 1);

    GroupBox2 = new QGroupBox(QStringLiteral("房屋信息编辑框"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setEnabled(false);
    auto* g = new QGridLayout(GroupBox2);
    lblCode = bound<tv::widgets::DBText>(GroupBox2, "lblCode", dsFw, "code");
    dtpZjyxq = bound<tv::widgets::DBDateEdit>(GroupBox2, "dtpZjyxq", dsFw, "zjyxq");
    dtpExpand9 = bound<tv::widgets::DBDateEdit>(GroupBox2, "dtpExpand9", dsFw, "expand9");
    // cbJzlx is not bound to a field. Its text reaches the database only through SaveForcedChange
    // in btnSaveClick, and RowChanged sets it from cdsPeriod.
    cbJzlx = new QComboBox(GroupBox2);
    cbJzlx->setObjectName(QStringLiteral("cbJzlx"));
    cbJzlx->addItems(PaymentPeriodTexts());
    // Index -1 leaves the box blank until RowChanged picks a period.
    cbJzlx->setCurrentIndex(-1);
    dtpZjyxqSd = bound<tv::widgets::DBDateEdit>(GroupBox2, "dtpZjyxqSd", dsFw, "zjyxq_sd");
    dtpZjyxqSd->hide();
    dtpWwwDate = bound<tv::widgets::DBDateEdit>(GroupBox2, "dtpWwwDate", dsFw, "www_date");
    dtpWwwDate->hide();
    g->addWidget(new QLabel(QStringLiteral("房号"), GroupBox2), 0, 0);
    g->addWidget(lblCode, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("租金有效期"), GroupBox2), 0, 2);
    g->addWidget(dtpZjyxq, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("退房日期"), GroupBox2), 0, 4);
    g->addWidget(dtpExpand9, 0, 5);
    g->addWidget(new QLabel(QStringLiteral("收费类型"), GroupBox2), 1, 0);
    g->addWidget(cbJzlx, 1, 1);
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
    // Row moves are ignored during an edit. Otherwise RowChanged would replace the period the user
    // chose with the stored one.
    connect(dsFw, &tv::widgets::DataSource::recordChanged, this, [this] {
        if (!editing_)
            RowChanged();
    });
    // A reset always rereads, even into an empty list. That clears the box and leaves periodRead_
    // false.
    connect(dsFw, &tv::widgets::DataSource::dataReset, this, [this] { RowChanged(); });
}

void TfrmYskbg::FormShow()
{
    try {
        // If the tenancies cannot be read, a message is shown and the house list is still loaded.
        OpenSql(tv::tenancy::ForcedChangeTenanciesSql(), cdsStat1);
    } catch (const std::exception& e) {
        tv::core::Info(QString::fromUtf8(e.what()));
    }
    // The first listing goes through the same search as 查询显示, with whatever the search boxes hold.
    btnQueryClick();
}

void TfrmYskbg::btnQueryClick()
{
    if (!mayDiscardEdit())
        return;
    LoadList(tv::tenancy::ForcedChangeSearchSql(Edit1->text(), Edit2->text()), cdsFw);
}

void TfrmYskbg::btnAllClick()
{
    if (!mayDiscardEdit())
        return;
    LoadList(tv::tenancy::ForcedChangeAllSql(), cdsFw);
}

void TfrmYskbg::RowChanged()
{
    QString period;
    // Cleared first, so an empty list or a failed read leaves the save refused.
    periodRead_ = false;
    if (cdsFw->Active() && !cdsFw->IsEmpty()) {
        try {
            OpenSql(tv::tenancy::TenancyPeriodSql(cdsFw->FieldByName(QStringLiteral("id")).AsString(),
                                                  cdsFw->FieldByName(QStringLiteral("ztname")).AsString()),
                    cdsPeriod);
            // A tenancy with no period row still counts as read. The box then shows nothing, and
            // the save passes an empty text.
            if (!cdsPeriod->IsEmpty())
                period = cdsPeriod->FieldByName(QStringLiteral("jzlx")).AsString();
            periodRead_ = true;
        } catch (const std::exception& e) {
            tv::core::Info(QString::fromUtf8(e.what()));
        }
    }
    // A period outside the list is shown, and written back, as it stands.
    if (!period.isEmpty() && cbJzlx->findText(period) < 0)
        cbJzlx->addItem(period);
    // findText gives -1 for an empty period, which clears the selection.
    cbJzlx->setCurrentIndex(cbJzlx->findText(period));
}

void TfrmYskbg::setEditing(bool on)
{
    editing_ = on;
    editButtons_.setEditing(on);
    // While a row is edited the list stays on it: no search, no other row.
    cxGridDBTableView2->setEnabled(!on);
    GroupBox1->setEnabled(!on);
    btnQuery->setEnabled(!on);
    btnAll->setEnabled(!on);
    GroupBox2->setEnabled(on);
    if (on)
        markEditStart();
}

void TfrmYskbg::btnEditClick()
{
    // The permission is checked before the list, so a user without it gets that message even when
    // the list is empty.
    if (!CanForceChange) {
        tv::core::Info(QStringLiteral("你没有信息强行变更权力，不能进行操作！"));
        return;
    }
    if (!cdsFw->Active() || cdsFw->IsEmpty()) {
        tv::core::Info(QStringLiteral("没有需要编辑的房屋信息！"));
        return;
    }
    // The row goes into edit before the controls switch, so the editors open on a row in edit
    // state.
    cdsFw->Edit();
    setEditing(true);
}

void TfrmYskbg::btnSaveClick()
{
    // A refused save stays in edit as typed, for 保存 again or 取消.
    const bool saved = saveEditing(btnSave, [this] {
        // Without the tenancy's period the save would write a guess over it.
        if (!periodRead_) {
            tv::core::Info(tv::tenancy::PeriodNotReadMessage());
            return false;
        }
        SendEditedRow(*cdsFw, [this] { tv::tenancy::SaveForcedChange(*cdsFw, cbJzlx->currentText()); });
        return true;
    });
    if (!saved)
        return;
    // The list's tenants as saved; a failed read leaves the saved row as it is.
    try {
        // The reread lets the tenant column show the tenancies as they stand after the save.
        OpenSql(tv::tenancy::ForcedChangeTenanciesSql(), cdsStat1);
    } catch (const std::exception& e) {
        ShowStepError(e);
    }
}

void TfrmYskbg::btnCancelClick()
{
    // 取消 does nothing outside an edit.
    if (!editing_)
        return;
    cancelEditing(*cdsFw);
    // The box is unbound, so after the row is reverted the stored period has to be read again into
    // cbJzlx.
    RowChanged();
}

void RegisterForcedChangeForm()
{
    // Registered as "TfrmYskbg", the class name under which other forms open it.
    tv::core::RegisterNamedForm(QStringLiteral("TfrmYskbg"), [] { return new TfrmYskbg; });
}

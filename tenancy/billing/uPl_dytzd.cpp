#include "tenancy/billing/uPl_dytzd.h"

#include "tenancy/billing/Payment.h"
#include "tenancy/shared/BuildingLabels.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/FrReport.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using tv::data::ClientDataSet;
using tv::data::DataSetState;
using tv::widgets::GridColumn;

TfrmPl_dy::TfrmPl_dy(bool receipts, QWidget* parent) : EditCycleForm(parent), receipts_(receipts)
{
    setObjectName(QStringLiteral("frmPl_dytzd"));
    setWindowTitle(QStringLiteral("批量选择要打印通知单"));
    resize(760, 600);
    dsCb = NamedDataSource(this, "dsCb", DM->cdsCb);
    // Ticks not printed go with the window.
    editsDataSet(DM->cdsCb);
    MakePrintSet(this, "cdsTzd", "dsPublic", cdsTzd, frReport1, frDBDataSet1);

    auto* root = new QVBoxLayout(this);
    Panel_ld = new TBuildingLabels(this);
    root->addWidget(Panel_ld);
    connect(Panel_ld, &TBuildingLabels::labelClicked, this, [this](const QString& t) { BuildingFilter(t); });

    auto* g = new tv::widgets::GridView(this);
    cxGridDBTableView3 = g;
    g->setObjectName(QStringLiteral("cxGridDBTableView3"));
    g->setDataSource(dsCb);
    g->setSelectionMode(QAbstractItemView::ExtendedSelection);
    g->setEditable(true);   // only 选择打印 is not read-only
    auto col = [g](const QString& caption, const char* field, int width = 90, const QString& format = QString()) {
        return AddGridColumn(g, caption, field, width, format);
    };
    const QString day = QStringLiteral("yyyy-MM-dd");
    if (receipts_) {
        const int first = col(QStringLiteral("楼栋号"), "glc", 70);
        g->addSummary({first, tv::widgets::SummaryKind::Count, QStringLiteral("记录数：")});
    }
    const int room = col(QStringLiteral("房号"), "fw_code");
    if (!receipts_)
        g->addSummary({room, tv::widgets::SummaryKind::Count, QStringLiteral("记录数：")});
    col(QStringLiteral("客户名称"), "lxr");
    if (!receipts_)
        col(QStringLiteral("应收金额"), "ysje");
    col(QStringLiteral("收租开始日期"), "cb_update", 90, day);
    col(QStringLiteral("收租结束日期"), "zjyxq", 90, day);
    if (receipts_)
        col(QStringLiteral("应收金额"), "ysje");
    GridColumn mark;
    mark.caption = QStringLiteral("选择打印");
    mark.fieldName = QStringLiteral("isqdtf");
    mark.width = 60;
    mark.readOnly = false;
    mark.editor = tv::widgets::ColumnEditor::CheckBox;
    markColumn_ = g->addColumn(mark);
    root->addWidget(g, 1);

    BitBtn2 = new QPushButton(QStringLiteral("确定打印"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    root->addLayout(buttons);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

TfrmPl_dy::~TfrmPl_dy() = default;

void TfrmPl_dy::FormShow()
{
    OpenSql(BuildingLabelsSql(), DM->cdsPublic);
    Panel_ld->Build(*DM->cdsPublic);
    ExecSql(ClearPrintMarksSql());
    ticks_.clear();
    load(UnpaidBillsSql());
}

void TfrmPl_dy::load(const QString& sql)
{
    if (LoadList(sql, DM->cdsCb)) {
        ticks_.show(*DM->cdsCb);
        editCurrent();
    }
}

void TfrmPl_dy::editCurrent()
{
    ClientDataSet& cb = *DM->cdsCb;
    if (cb.Active() && !cb.IsEmpty() && cb.State() == DataSetState::Browse)
        cb.Edit();
}

void TfrmPl_dy::BuildingFilter(const QString& label)
{
    if (label == QStringLiteral("全部楼栋"))
        load(UnpaidBillsByRoomSql());
    else
        load(UnpaidBillsOfBuildingSql(label, Panel_ld->clickedAccount(), QStringLiteral("fw_code")));
}

bool TfrmPl_dy::Tick(int row, bool on)
{
    auto* model = cxGridDBTableView3->model();
    return model->setData(model->index(row, markColumn_), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void TfrmPl_dy::BitBtn2Click()
{
    ClientDataSet& cb = *DM->cdsCb;
    try {
        // Every pending tick goes to the server, whether or not the row is still in edit.
        if (cb.State() == DataSetState::Edit || cb.State() == DataSetState::Insert)
            cb.Post();
        if (cb.ChangeCount() > 0)
            cb.ApplyUpdates(-1);
        // What the list shows ticked, not every stored mark.
        OpenSql(BatchPrintSql(receipts_, ticks_.chosen(cb)), cdsTzd);
    } catch (const std::exception& e) {
        ShowStepError(e);
        return;
    }
    if (cdsTzd->IsEmpty()) {
        tv::core::Info(QStringLiteral("没有需要打印的数据！"));
        editCurrent();
        return;
    }
    frReport1->LoadFromFile(ProgramDir + (receipts_ ? QStringLiteral("report\\bill.frf") : QStringLiteral("report\\bill2.frf")));
    SetFeeMemos(frReport1, receipts_);
    PreviewReport(frReport1);
    editCurrent();
}

TfrmPl_dytzd::TfrmPl_dytzd(QWidget* parent) : TfrmPl_dy(false, parent) {}

/*
 * Implements the batch print window shared by notices and receipts; the receipts flag picks the
 * column order, the report file and the fee memos. Opening reads the building labels, clears the
 * stored print marks, empties the window's ticks and lists the unpaid bills into the data module's
 * cdsCb, and a label click rereads that list while the ticks persist. 确定打印 collects the ticked
 * ids, stores the hand-changed ticks as marks, opens the print rows into cdsTzd, names any ticked
 * bill the print left out with its reason, then loads and previews the report. TfrmPl_dytzd is the
 * notice variant.
 */
#include "tenancy/billing/uPl_dytzd.h"

#include "tenancy/billing/Payment.h"
#include "tenancy/shared/BuildingLabels.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/RefusalText.h"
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
    // The list is never edited here (a tick is the window's, not the bill's):
    // at the head office it stays every account's, and the payment form that
    // shares it finds no change and no account taken from it.
    dsCb = NamedDataSource(this, "dsCb", DM->cdsCb);
    // cdsTzd is the set BitBtn2Click opens the print rows into before frReport1 is loaded and
    // previewed.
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
    // The record count sits on the first column in both layouts: receipts show 楼栋号, 房号, 客户名称, the
    // two dates, then 应收金额; notices show 房号, 客户名称, 应收金额, then the two dates.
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
    // markColumn_ is kept so Tick can reach the check box cell through the model, and ticks_ is
    // attached to that column so a click is recorded in the window's ticks.
    markColumn_ = g->addColumn(mark);
    ticks_.attach(g, markColumn_);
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
    // Marks are cleared and the window's ticks emptied before the list is read, so the list opens
    // with nothing ticked.
    ExecSql(ClearPrintMarksSql());
    ticks_.clear();
    load(UnpaidBillsSql());
}

void TfrmPl_dy::load(const QString& sql)
{
    // The ticks stay the window's across the lists it reads (a building, 全部楼栋).
    LoadList(sql, DM->cdsCb);
}

void TfrmPl_dy::BuildingFilter(const QString& label)
{
    // 全部楼栋 uses the room-ordered statement; a building label passes the account Panel_ld reports
    // for the clicked label, with fw_code as the last argument.
    if (label == QStringLiteral("全部楼栋"))
        load(UnpaidBillsByRoomSql());
    else
        load(UnpaidBillsOfBuildingSql(label, Panel_ld->clickedAccount(), QStringLiteral("fw_code")));
}

bool TfrmPl_dy::Tick(int row, bool on)
{
    auto* model = cxGridDBTableView3->model();
    // Goes through the model with CheckStateRole, the same path a click takes, and returns the
    // model's result, false when the cell does not take the value.
    return model->setData(model->index(row, markColumn_), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void TfrmPl_dy::BitBtn2Click()
{
    ClientDataSet& cb = *DM->cdsCb;
    QList<qint64> chosen;
    try {
        // What the list shows ticked, not every stored mark; the ticks changed
        // by hand are stored as the bills' marks, by id.
        chosen = ticks_.chosen(cb);
        for (const QString& sql : ticks_.storeSql(QStringLiteral("fw_data_xzl_my..cb")))
            ExecSql(sql);
        // Reached only when every store statement succeeded; if one throws, the catch returns
        // first and the changed ticks are not marked as stored.
        ticks_.stored();
        OpenSql(BatchPrintSql(receipts_, chosen), cdsTzd);
    } catch (const std::exception& e) {
        ShowStepError(e);
        return;
    }
    // A ticked bill the print cannot take is named with why; the others print.
    const QList<qint64> left = WindowTicks::NotIn(chosen, *cdsTzd);
    if (!left.isEmpty()) {
        // NotPrintedText runs its own query, so its failure is shown on its own and the bills that
        // were taken still print.
        try {
            tv::core::Info(QStringLiteral("以下账单没有打印：\n") + NotPrintedText(left));
        } catch (const std::exception& e) {
            ShowStepError(e);
        }
    }
    cdsTzd->First();
    // Nothing printable at all ends here with a message and no report is loaded.
    if (cdsTzd->IsEmpty()) {
        tv::core::Info(QStringLiteral("没有需要打印的数据！"));
        return;
    }
    frReport1->LoadFromFile(ProgramDir + (receipts_ ? QStringLiteral("report\\bill.frf") : QStringLiteral("report\\bill2.frf")));
    SetFeeMemos(frReport1, receipts_);
    PreviewReport(frReport1);
}

QString TfrmPl_dy::NotPrintedText(const QList<qint64>& ids)
{
    // One query fetches the state of all missing bills; each id is then looked up in it.
    ClientDataSet bills;
    OpenSql(QStringLiteral("select id,fw_code,isover,istrue,iscb from fw_data_xzl_my..cb where 1=1")
                + WindowTicks::IdClause(ids),
            &bills);
    QStringList lines;
    for (const qint64 id : ids) {
        QString room;
        ClientDataSet& cb = *DM->cdsCb;
        const int idColumn = cb.FieldIndex(QStringLiteral("id"));
        const int roomColumn = cb.FieldIndex(QStringLiteral("fw_code"));
        // The room comes from the shown list; the last matching row wins, and the room stays empty
        // when the bill is not listed or either column is absent.
        for (int r = 0; idColumn >= 0 && roomColumn >= 0 && r < cb.RecordCount(); ++r)
            if (cb.cellValue(r, idColumn).toInt() == id)
                room = cb.cellText(r, roomColumn).trimmed();
        QString why;
        // Reasons are tested in order. Example: a row with isover 0, istrue true and iscb false
        // gives 尚未结算; a row passing every test falls to 房屋没有当前租约.
        if (!bills.Locate(QStringLiteral("id"), tv::data::Value(id)))
            why = tv::core::DeletedDataRefusal();
        else if (bills.FieldByName(QStringLiteral("isover")).AsInteger() != 0)
            why = QStringLiteral("已收费");
        else if (!bills.FieldByName(QStringLiteral("istrue")).AsBoolean())
            why = QStringLiteral("已不是当前的应收账单");
        else if (!bills.FieldByName(QStringLiteral("iscb")).AsBoolean())
            why = QStringLiteral("尚未结算");
        else
            why = QStringLiteral("房屋没有当前租约");
        lines << QStringLiteral("房号：") + room + QStringLiteral("，") + why;
    }
    return lines.join(QLatin1Char('\n'));
}

// The notice variant: base built with receipts false.
TfrmPl_dytzd::TfrmPl_dytzd(QWidget* parent) : TfrmPl_dy(false, parent) {}

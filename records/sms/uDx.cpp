/*
 * Builds the charge-notice SMS form, which lists the due bills of cb (isover=0, istrue=1) with the
 * tick column isqdtf above the dx history grid. It supplies the hooks the SmsBatchForm base
 * declares. prepareBatch reads the text pieces dx1 and dx2 from fields.ini. batchSql selects the
 * chosen due bills, and rowOf turns each into a phone, a label and a notice through
 * ChargeNoticeText. recordAccepted writes the dx history row and raises otherfy_dq in one unit of
 * work, and afterBatch reloads both grids. The bill list is the data module's cdsCb: loadBills,
 * selectAll and selectNone dereference DM unchecked, while the constructor and listDataSet accept
 * a null DM.
 */
#include "records/sms/uDx.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/FormDataSet.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"

#include "classlib/csAllClass.h"
#include "platform/system/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using tv::data::ClientDataSet;
using tv::widgets::ColumnEditor;
using tv::widgets::GridColumn;

namespace {

// A null or invalid date gives an empty string, so that date simply leaves no text in the notice.
QString dateText(ClientDataSet& rows, const char* field)
{
    const QDateTime d = rows.FieldByName(QString::fromLatin1(field)).AsDateTime();
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Every text piece of the notice and of the log goes through here, so blanks around a stored value
// never reach the SMS or the dx row.
QString text(ClientDataSet& rows, const char* field)
{
    return rows.FieldByName(QString::fromLatin1(field)).AsString().trimmed();
}

// An amount as the notice shows it: no trailing zeros, "." as the separator.
QString amountText(double v)
{
    // The 'g' format with 15 significant digits drops trailing zeros and hides binary noise:
    // 1500.0 prints "1500", 1200.50 prints "1200.5", and 0.1+0.2 prints "0.3".
    return QString::number(v, 'g', 15);
}

// Starts with " where", so anything appended must begin with " and". batchSql writes the same
// condition out literally, so keep the two in step.
const QString kBillsDue = QStringLiteral(" where isover=0 and istrue=1");

} // namespace

QString ChargeNoticeText(ClientDataSet& rows, const QString& dx1, const QString& dx2)
{
    // The amount is followed by "元,", unless dx2 itself begins with 元 (as
    // the shipped fields.ini's "元，请及时交纳。谢谢！" does): one 元.
    const QString unit = dx2.startsWith(QStringLiteral("元")) ? QString() : QStringLiteral("元,");
    // The pieces join with no separators in this order: fw_code, lxr, 你好, the start date, 至, the
    // end date, dx1, the amount, unit, dx2. For example, ysje 1500 with a plain dx2 gives
    // "…1500元," followed by dx2.
    return text(rows, "fw_code") + text(rows, "lxr") + QStringLiteral("你好,") + dateText(rows, "cb_update")
           + QStringLiteral("至") + dateText(rows, "zjyxq") + dx1 + amountText(rows.FieldByName(QStringLiteral("ysje")).AsFloat())
           + unit + dx2;
}

// Builds one insert into dx for the current row. phone comes from the caller, not from the row.
QString ChargeNoticeLogSql(ClientDataSet& rows, const QString& phone)
{
    const QString month = text(rows, "thismonth");
    // An empty thismonth is written as the literal null and is never passed to SqlInteger. ysje
    // goes to SqlDecimal with six decimals, so 1500 becomes "1500.000000". fbr is the operator and
    // fbrq is today's date.
    return QStringLiteral("insert into dx(thismonth,glc,fw_code,lxr,lxdh,ysje,fbr,fbrq,ztname) values(")
           + (month.isEmpty() ? QStringLiteral("null") : SqlInteger(month)) + QLatin1Char(',')
           + SqlText(text(rows, "glc")) + QLatin1Char(',') + SqlText(text(rows, "fw_code")) + QLatin1Char(',')
           + SqlText(text(rows, "lxr")) + QLatin1Char(',') + SqlText(phone) + QLatin1Char(',')
           + SqlDecimal(QString::number(rows.FieldByName(QStringLiteral("ysje")).AsFloat(), 'f', 6)) + QLatin1Char(',')
           + SqlText(OperatorCode) + QLatin1Char(',')
           + SqlText(tv::system::Clock::today().toString(QStringLiteral("yyyy-MM-dd"))) + QLatin1Char(',')
           + SqlText(RowAccount(text(rows, "ztname"))) + QLatin1Char(')');
}

// isqdtf is handed to the base as the tick field. The same field is the checkbox column of the
// bill grid.
TfrmDx::TfrmDx(QWidget* parent) : SmsBatchForm(QStringLiteral("isqdtf"), parent)
{
    setObjectName(QStringLiteral("frmDx"));
    setWindowTitle(QStringLiteral("短信群发收费通知"));

    btnClear = new QPushButton(QStringLiteral("清除历史短信记录"), buttonRow());
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setAutoDefault(false);
    // The button goes in just before the last item of the button row. The cast expects that row's
    // layout to be a QHBoxLayout.
    static_cast<QHBoxLayout*>(buttonRow()->layout())->insertWidget(buttonRow()->layout()->count() - 1, btnClear);
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });

    // With no data module the bill grid gets no data set at all.
    dsBill->setDataSet(DM ? DM->cdsCb : nullptr);
    auto* g = cxGridDBTableView1;
    g->addColumn({.caption = QStringLiteral("收租开始日期"), .fieldName = QStringLiteral("cb_update"), .width = 90, .displayFormat = QStringLiteral("yyyy-MM-dd")});
    g->addColumn({.caption = QStringLiteral("收租结束日期"), .fieldName = QStringLiteral("zjyxq"), .width = 90, .displayFormat = QStringLiteral("yyyy-MM-dd")});
    g->addColumn({.caption = QStringLiteral("楼栋号"), .fieldName = QStringLiteral("glc"), .width = 70});
    g->addColumn({.caption = QStringLiteral("房号"), .fieldName = QStringLiteral("fw_code"), .width = 80});
    g->addColumn({.caption = QStringLiteral("客户名称"), .fieldName = QStringLiteral("lxr"), .width = 90});
    g->addColumn({.caption = QStringLiteral("联系电话"), .fieldName = QStringLiteral("lxdh"), .width = 100});
    g->addColumn({.caption = QStringLiteral("应收金额"), .fieldName = QStringLiteral("ysje"), .width = 80});
    g->addColumn({.caption = QStringLiteral("通知次数"), .fieldName = QStringLiteral("otherfy_dq"), .width = 60});
    // ticks_ is attached to this grid and to its isqdtf column, which is built with readOnly false
    // and a checkbox editor.
    ticks_.attach(g, g->addColumn({.caption = QStringLiteral("选择群发"), .fieldName = QStringLiteral("isqdtf"), .width = 60,
                                   .readOnly = false, .editor = ColumnEditor::CheckBox}));

    // The history has its own form data set, separate from the bill list in DM.
    cdsDx = FormDataSet(this, "cdsDx", "dsDx");
    dsDx = new tv::widgets::DataSource(cdsDx, this);
    dsDx->setObjectName(QStringLiteral("dsDx"));
    cxGridDBTableView2 = new tv::widgets::GridView(this);
    cxGridDBTableView2->setObjectName(QStringLiteral("cxGridDBTableView2"));
    cxGridDBTableView2->setDataSource(dsDx);
    auto* h = cxGridDBTableView2;
    // The two date columns exist in the history grid but start hidden.
    h->addColumn({.caption = QStringLiteral("收租开始日期"), .fieldName = QStringLiteral("cb_update"), .width = 90, .visible = false, .displayFormat = QStringLiteral("yyyy-MM-dd")});
    h->addColumn({.caption = QStringLiteral("收租结束日期"), .fieldName = QStringLiteral("zjyxq"), .width = 90, .visible = false, .displayFormat = QStringLiteral("yyyy-MM-dd")});
    h->addColumn({.caption = QStringLiteral("楼栋号"), .fieldName = QStringLiteral("glc"), .width = 70});
    h->addColumn({.caption = QStringLiteral("房号"), .fieldName = QStringLiteral("fw_code"), .width = 80});
    h->addColumn({.caption = QStringLiteral("客户名称"), .fieldName = QStringLiteral("lxr"), .width = 90});
    h->addColumn({.caption = QStringLiteral("应收金额"), .fieldName = QStringLiteral("ysje"), .width = 80});
    h->addColumn({.caption = QStringLiteral("发送人"), .fieldName = QStringLiteral("fbr"), .width = 70});
    h->addColumn({.caption = QStringLiteral("发送日期"), .fieldName = QStringLiteral("fbrq"), .width = 90, .displayFormat = QStringLiteral("yyyy-MM-dd")});
    // A stretch of 1 lets the history grid take the spare height of the body.
    body()->addWidget(cxGridDBTableView2, 1);
}

TfrmDx::~TfrmDx() = default;

ClientDataSet* TfrmDx::listDataSet() const
{
    return DM ? DM->cdsCb : nullptr;
}

void TfrmDx::loadBills()
{
    // kBillsDue opens the where clause, so ZtAndClause can append its condition to it.
    OpenSql(QStringLiteral("select * from cb") + kBillsDue + ZtAndClause, DM->cdsCb);
}

void TfrmDx::loadHistory()
{
    // No filter precedes this one, so the account filter here is ZtWhereClause, not ZtAndClause.
    OpenSql(QStringLiteral("select * from dx") + ZtWhereClause, cdsDx);
}

void TfrmDx::loadAll()
{
    // The server-side ticks of the due bills are reset before any reading. ticks_ is cleared next
    // so no local tick outlives the reset.
    ExecInAccountOf(nullptr, [] { return QStringLiteral("update cb set isqdtf=0") + kBillsDue + AccountWorkedIn(); });
    ticks_.clear();
    loadHistory();
    loadBills();
}

void TfrmDx::selectAll()
{
    // The account string returned by ExecInAccountOf is kept for ticks_.setAccount. That call
    // comes after loadBills so it works on the reloaded rows.
    const QString account = ExecInAccountOf(listDataSet(), [] {
        return QStringLiteral("update cb set isqdtf=1") + kBillsDue + AccountWorkedIn();
    });
    loadBills();
    ticks_.setAccount(*DM->cdsCb, account, true);
}

void TfrmDx::selectNone()
{
    // Same order as selectAll, with isqdtf=0 and false.
    const QString account = ExecInAccountOf(listDataSet(), [] {
        return QStringLiteral("update cb set isqdtf=0") + kBillsDue + AccountWorkedIn();
    });
    loadBills();
    ticks_.setAccount(*DM->cdsCb, account, false);
}

void TfrmDx::btnClearClick()
{
    // Declining the question deletes nothing.
    if (!tv::ui::Dialogs::yesNo(QStringLiteral("确定要清空全部历史短信记录吗？")))
        return;
    try {
        // The history of the account of the history row stood on.
        ExecInAccountOf(cdsDx, [] { return QStringLiteral("delete dx") + AccountWorkedIn(true); });
        // The history is reloaded only after the delete succeeded. An exception skips the reload
        // and shows its message instead.
        loadHistory();
    } catch (const std::exception& ex) {
        tv::ui::Dialogs::error(QString::fromUtf8(ex.what()));
    }
}

bool TfrmDx::prepareBatch()
{
    TclassFileBase* files = GetAllClass()->FilePart.get();
    // ProgramDir is concatenated directly, so it must already end with a path separator.
    const QString ini = ProgramDir + QStringLiteral("fields.ini");
    dx1_ = files->ReadIniString(ini, QStringLiteral("Ffield"), QStringLiteral("dx1"));
    dx2_ = files->ReadIniString(ini, QStringLiteral("Ffield"), QStringLiteral("dx2"));
    // Returns true whatever was read, so the batch goes on even with empty pieces. rowOf reads
    // dx1_ and dx2_, so they hold text only after this ran.
    return true;
}

QString TfrmDx::batchSql(const QString& chosen) const
{
    // chosen goes between the due filter and ZtAndClause, so it must be a condition beginning with
    // " and". kdr and kdrq add the operator and the current timestamp to every row.
    return QStringLiteral("select *,") + SqlText(OperatorCode) + QStringLiteral(" as kdr,")
           + SqlText(tv::system::Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
           + QStringLiteral(" as kdrq from cb where isover=0 and istrue=1") + chosen + ZtAndClause;
}

SmsBatchRow TfrmDx::rowOf(ClientDataSet& row) const
{
    // The phone comes from lxdh and the label is 房号： followed by fw_code.
    return {text(row, "lxdh"), QStringLiteral("房号：") + text(row, "fw_code"), ChargeNoticeText(row, dx1_, dx2_)};
}

void TfrmDx::recordAccepted(ClientDataSet& row)
{
    // Every message the gateway took is recorded, also when the bill changed
    // at another desk meanwhile: the count is raised on the row as the server
    // has it now (a bill gone meanwhile has nothing to count), with the
    // history row in one unit.
    tv::core::UnitOfWork uow;
    uow.exec(ChargeNoticeLogSql(row, text(row, "lxdh")));
    // isnull makes a bill with no count yet end at 1. The row is found by its id, within
    // ZtAndClause.
    uow.exec(QStringLiteral("update cb set otherfy_dq=isnull(otherfy_dq,0)+1 where id=")
             + SqlInteger(row.FieldByName(QStringLiteral("id")).AsInteger()) + ZtAndClause);
    uow.commit();
}

void TfrmDx::afterBatch()
{
    // The history comes first so the new dx rows show along with the counts.
    loadHistory();
    // The notice counts changed: the bills show them at once.
    loadBills();
}

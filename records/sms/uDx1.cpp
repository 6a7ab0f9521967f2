/*
 * Builds the greeting form, which lists baseinfo rows with flag=2, ticked through expand11. One
 * free text typed in the TfrmDxnr dialog goes to each chosen client's expand4 phone, and
 * recordAccepted raises that client's expand24 count. The SQL of the last list read is kept in
 * listSql_, so afterBatch rereads the same list: current clients only, or with the former ones
 * after selectNone. AskSmsText, used by the contract reminders too, hands the typed text back
 * through the global SmsText.
 */
#include "records/sms/uDx1.h"

#include "records/sms/uDxnr.h"

#include "core/DataModule.h"
#include "core/FormDataSet.h"
#include "core/Session.h"
#include "core/SqlText.h"

#include "platform/ui/FormRunner.h"

#include <memory>

using tv::data::ClientDataSet;
using tv::widgets::ColumnEditor;

// SmsText is cleared first, so a dialog closed in any way other than 确定 leaves it empty. It is
// read once FormRunner::exec returns, and the unique_ptr then deletes the dialog.
QString AskSmsText()
{
    SmsText.clear();
    auto form = std::make_unique<TfrmDxnr>();
    tv::ui::FormRunner::centre(form.get());
    tv::ui::FormRunner::exec(form.get());
    return SmsText;
}

// expand11 is handed to the base as the tick field, and it backs the checkbox column below.
TfrmDx1::TfrmDx1(QWidget* parent) : SmsBatchForm(QStringLiteral("expand11"), parent)
{
    setObjectName(QStringLiteral("frmDx1"));
    setWindowTitle(QStringLiteral("短信群发祝福"));
    // The form owns its list data set, unlike the charge notices, which borrow DM->cdsCb.
    cdsBill = FormDataSet(this, "cdsBill", "dsbill");
    dsBill->setDataSet(cdsBill);

    auto* g = cxGridDBTableView1;
    g->addColumn({.caption = QStringLiteral("客户名称"), .fieldName = QStringLiteral("name"), .width = 90});
    g->addColumn({.caption = QStringLiteral("性别"), .fieldName = QStringLiteral("expand1"), .width = 40});
    g->addColumn({.caption = QStringLiteral("籍贯"), .fieldName = QStringLiteral("expand5"), .width = 70});
    g->addColumn({.caption = QStringLiteral("出生日期"), .fieldName = QStringLiteral("expand9"), .width = 90, .displayFormat = QStringLiteral("yyyy-MM-dd")});
    g->addColumn({.caption = QStringLiteral("联系电话"), .fieldName = QStringLiteral("expand4"), .width = 100});
    g->addColumn({.caption = QStringLiteral("房号"), .fieldName = QStringLiteral("js_man"), .width = 80});
    g->addColumn({.caption = QStringLiteral("发送次数"), .fieldName = QStringLiteral("expand24"), .width = 60, .style = MoneyGreen()});
    ticks_.attach(g, g->addColumn({.caption = QStringLiteral("选择群发"), .fieldName = QStringLiteral("expand11"), .width = 60,
                                   .readOnly = false, .editor = ColumnEditor::CheckBox}));
    // dxze is loaded into the grid but stays hidden.
    g->addColumn({.caption = QStringLiteral("租户类型"), .fieldName = QStringLiteral("dxze"), .width = 70, .visible = false});
}

TfrmDx1::~TfrmDx1() = default;

void TfrmDx1::loadAll()
{
    // Only current clients (istrue=1) are unticked here. A former client's mark is left as it is.
    ExecInAccountOf(nullptr, [] {
        return QStringLiteral("update baseinfo set expand11=0 where flag=2 and istrue=1") + AccountWorkedIn();
    });
    ticks_.clear();
    readList(QStringLiteral("select * from baseinfo where flag=2 and istrue=1") + ZtAndClause);
}

void TfrmDx1::readList(const QString& sql)
{
    // The SQL is stored before it is opened, so afterBatch reruns exactly the list last shown.
    listSql_ = sql;
    OpenSql(sql, cdsBill);
}

void TfrmDx1::afterBatch()
{
    // The counts changed: the list shows them, with the clients it showed.
    if (!listSql_.isEmpty())
        OpenSql(listSql_, cdsBill);
}

void TfrmDx1::selectAll()
{
    const QString account = ExecInAccountOf(listDataSet(), [] {
        return QStringLiteral("update baseinfo set expand11=1 where flag=2 and istrue=1") + AccountWorkedIn();
    });
    readList(QStringLiteral("select * from baseinfo where flag=2 and istrue=1") + ZtAndClause);
    ticks_.setAccount(*cdsBill, account, true);
}

void TfrmDx1::selectNone()
{
    // Lists former clients too.
    const QString account = ExecInAccountOf(listDataSet(), [] {
        // Without istrue=1 the reset also reaches former clients. readList then switches listSql_
        // to the wider list, which afterBatch keeps using until the next load.
        return QStringLiteral("update baseinfo set expand11=0 where flag=2") + AccountWorkedIn();
    });
    readList(QStringLiteral("select * from baseinfo where flag=2") + ZtAndClause);
    ticks_.setAccount(*cdsBill, account, false);
}

bool TfrmDx1::prepareBatch()
{
    // Returns false when no text was typed, whether the memo was empty or 退出 was pressed.
    return !AskSmsText().isEmpty();
}

// Only the clients the list shows ticked: a former client's tick left from an
// earlier 选择取消 list is not the operator's choice now.
QString TfrmDx1::batchSql(const QString& chosen) const
{
    // There is no istrue filter, so a ticked former client shown by the wider list is selected as
    // well.
    return QStringLiteral("select * from baseinfo where flag=2") + chosen + ZtAndClause;
}

SmsBatchRow TfrmDx1::rowOf(ClientDataSet& row) const
{
    // Every row gets the same SmsText, which ends with a CRLF after each typed line.
    return {row.FieldByName(QStringLiteral("expand4")).AsString().trimmed(),
            QStringLiteral("客户：") + row.FieldByName(QStringLiteral("name")).AsString().trimmed(), SmsText};
}

void TfrmDx1::recordAccepted(ClientDataSet& row)
{
    // Raised on the client as the server has it now: a change another desk
    // made to the client meanwhile (its mark, by its 选择全部) loses no count.
    ExecSql(QStringLiteral("update baseinfo set expand24=isnull(expand24,0)+1 where flag=2 and id=")
            + SqlInteger(row.FieldByName(QStringLiteral("id")).AsInteger()) + ZtAndClause);
}

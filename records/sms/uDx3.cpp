/*
 * Builds the contract-expiry reminder form over fw_data_xzl_my..client_into, ticked through
 * is_field1. It lists the current tenancies whose enddate falls within a number of days from
 * today. One text typed in TfrmDxnr goes to each chosen tenant's lxdh. At a single account the
 * list is BuildSql(41) with that account's ContractDueDays. At the head office (empty
 * ZtAndClause), ContractsDueSql builds it from each account's own days, read under an AccountScope
 * per account. dueDays_ keeps the days the list was filled with, so selectAll marks the same
 * tenancies the list shows.
 */
#include "records/sms/uDx3.h"

#include "records/sms/uDx1.h"
#include "records/sms/uDxnr.h"

#include "core/DataModule.h"
#include "core/FormDataSet.h"
#include "core/DataModule_Sql.h"
#include "core/AccountContext.h"
#include "core/Session.h"
#include "core/SqlText.h"

#include "platform/system/Clock.h"
#include "platform/ui/Dialogs.h"

using tv::data::ClientDataSet;
using tv::widgets::ColumnEditor;

TfrmDx3::TfrmDx3(QWidget* parent) : SmsBatchForm(QStringLiteral("is_field1"), parent)
{
    setObjectName(QStringLiteral("frmDx3"));
    setWindowTitle(QStringLiteral("合同到期短信提醒"));
    cdsBill = FormDataSet(this, "cdsBill", "dsbill");
    dsBill->setDataSet(cdsBill);

    auto* g = cxGridDBTableView1;
    g->addColumn({.caption = QStringLiteral("房号"), .fieldName = QStringLiteral("fw_code"), .width = 80});
    g->addColumn({.caption = QStringLiteral("客户名称"), .fieldName = QStringLiteral("zkhname"), .width = 90});
    g->addColumn({.caption = QStringLiteral("合同开始日期"), .fieldName = QStringLiteral("startdate"), .width = 90, .displayFormat = QStringLiteral("yyyy-MM-dd")});
    g->addColumn({.caption = QStringLiteral("合同结束日期"), .fieldName = QStringLiteral("enddate"), .width = 90, .displayFormat = QStringLiteral("yyyy-MM-dd")});
    g->addColumn({.caption = QStringLiteral("联系电话"), .fieldName = QStringLiteral("lxdh"), .width = 100});
    ticks_.attach(g, g->addColumn({.caption = QStringLiteral("选择群发"), .fieldName = QStringLiteral("is_field1"), .width = 60,
                                   .readOnly = false, .editor = ColumnEditor::CheckBox, .style = MoneyGreen()}));
}

TfrmDx3::~TfrmDx3() = default;

void TfrmDx3::FormShow()
{
    // Every reminder mark of the account is cleared before the list loads.
    try {
        // A failed reset is only reported. ticks_ is still cleared and the base FormShow still
        // runs.
        ExecInAccountOf(nullptr, [] {
            return QStringLiteral("update fw_data_xzl_my..client_into set is_field1=0") + AccountWorkedIn(true);
        });
    } catch (const std::exception& ex) {
        tv::ui::Dialogs::error(QString::fromUtf8(ex.what()));
    }
    ticks_.clear();
    SmsBatchForm::FormShow();
}

void TfrmDx3::loadAll()
{
    // dueDays_ is rebuilt on every load, so it never keeps an account the last list did not use.
    dueDays_.clear();
    if (!ZtAndClause.isEmpty()) {
        dueDays_.insert(ZtName, SqlInteger(ContractDueDays.trimmed()));
        OpenSql(BuildSql(41), cdsBill);
    } else {
        // The head office lists what each account's desk lists: that
        // account's tenancies due within its own days.
        tv::data::ClientDataSet accounts;
        OpenSql(QStringLiteral("select distinct ztname from fw_data_xzl_my..client_into where istrue=1"), &accounts);
        for (accounts.First(); !accounts.Eof(); accounts.Next()) {
            const QString account = accounts.FieldByName(QStringLiteral("ztname")).AsString();
            // The scope lasts one iteration, so ContractDueDays is read while that account is in
            // scope.
            const tv::core::AccountScope scope(account);
            dueDays_.insert(account, SqlInteger(ContractDueDays.trimmed()));
        }
        OpenSql(ContractsDueSql(dueDays_), cdsBill);
    }
}

// The tenancies due for a reminder as the list of kind 41 reads them, with
// each account's own days.
QString TfrmDx3::ContractsDueSql(const QHash<QString, QString>& daysByAccount)
{
    // Keys are sorted so the same days give the same SQL text whatever the hash order.
    const QString today = SqlText(tv::system::Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
    QStringList accounts = daysByAccount.keys();
    accounts.sort();
    QStringList due;
    // Each account adds its own term. For example, {B:30, A:15} gives "(ztname=A … <= 15) or
    // (ztname=B … <= 30)", with A first.
    for (const QString& account : accounts)
        due << QStringLiteral("(ztname=") + SqlText(account) + QStringLiteral(" and DateDiff(day, ") + today
                   + QStringLiteral(" , enddate) <= ") + daysByAccount.value(account) + QLatin1Char(')');
    // cy is the days left until enddate and yj sums yj1 to yj4 with nulls as 0. With no accounts
    // the condition is 1=0, which gives an empty list instead of a broken where.
    return QStringLiteral("select *,DateDiff(day, ") + today
           + QStringLiteral(" , enddate) as cy,(isnull(yj1,0)+isnull(yj2,0)+isnull(yj3,0)+isnull(yj4,0)) as yj"
                            " from fw_data_xzl_my..client_into where istrue=1 and ")
           + (due.isEmpty() ? QStringLiteral("1=0") : QLatin1Char('(') + due.join(QStringLiteral(" or ")) + QLatin1Char(')'))
           + QStringLiteral(" order by DateDiff(\"day\", ") + today + QStringLiteral(" , enddate)");
}

void TfrmDx3::selectAll()
{
    // The days the list was filled with for the account of the row stood on,
    // so exactly the listed tenancies of that account are ticked.
    const QString today = SqlText(tv::system::Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
    // dueDays_ is looked up by ZtName when the lambda runs. An account missing from it falls back
    // to the current ContractDueDays.
    const QString account = ExecInAccountOf(listDataSet(), [this, &today] {
        const QString days = dueDays_.value(ZtName, SqlInteger(ContractDueDays.trimmed()));
        return QStringLiteral("update client_into set is_field1=1 where istrue=1 and DateDiff(day, ") + today
               + QStringLiteral(" , enddate) <= ") + days + AccountWorkedIn();
    });
    // loadAll rereads the list and rebuilds dueDays_ before ticks_ gets the account.
    loadAll();
    ticks_.setAccount(*cdsBill, account, true);
}

void TfrmDx3::selectNone()
{
    // Every mark in the account is cleared, with no istrue or days filter.
    const QString account = ExecInAccountOf(listDataSet(), [] {
        return QStringLiteral("update fw_data_xzl_my..client_into set is_field1=0") + AccountWorkedIn(true);
    });
    loadAll();
    ticks_.setAccount(*cdsBill, account, false);
}

bool TfrmDx3::prepareBatch()
{
    // A batch goes ahead only with typed text.
    return !AskSmsText().isEmpty();
}

// The tenancies the list shows ticked that are still current: not a mark
// left by an earlier send on a tenancy that has since ended.
QString TfrmDx3::batchSql(const QString& chosen) const
{
    // There is no days filter here: a tenancy ticked in the list is sent while it is still current
    // (istrue=1).
    return QStringLiteral("select * from fw_data_xzl_my..client_into where istrue=1") + chosen + ZtAndClause;
}

SmsBatchRow TfrmDx3::rowOf(ClientDataSet& row) const
{
    // The label uses zkhname, and the text is the shared SmsText.
    return {row.FieldByName(QStringLiteral("lxdh")).AsString().trimmed(),
            QStringLiteral("客户：") + row.FieldByName(QStringLiteral("zkhname")).AsString().trimmed(), SmsText};
}

/*
 * Provides queries and edits for the paid bills in cb, the rows with isover=1. The list and
 * reprint builders return SQL text. The recompute functions fill derived columns of the current
 * row, and SavePaidBillCorrection sends the row on its own. Deleting or cancelling a bill can undo
 * its payment. PaymentUndoFor builds statements that change each house or tenancy column only
 * while it still holds the value the payment set. It also builds a guard that rechecks, inside the
 * unit, that the bill is still the tenancy's latest, as PaymentUndoRefusal checked beforehand.
 * PaymentUndoFor and PaymentUndoRefusal both reuse DM->cdsPublic.
 */
#include "tenancy/billing/PaidBills.h"

#include "tenancy/billing/Payment.h"
#include "tenancy/engine/RowValues.h"

#include "classlib/csAllClass.h"
#include "core/DataModule.h"
#include "core/DataModule_Records.h"
#include "core/EditCycle.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/system/Clock.h"

using namespace tv::tenancy::row;

using tv::data::ClientDataSet;

namespace {

QString isoDate(const QDate& d)
{
    // yyyy-MM-dd text, used for the baseinfo date columns in the undo statements.
    return SqlText(d.toString(QStringLiteral("yyyy-MM-dd")));
}

// The bill's tenancy among the house's rows: the contract number when the
// bill carries one, else the tenant's name.
QString tenancyMatch(ClientDataSet& cb, const char* contractColumn, const char* nameColumn)
{
    const QString hth = trimmed(cb, "hth");
    // A blank contract number falls back to the name column, matched against the bill's lxr.
    if (!hth.isEmpty())
        return QStringLiteral(" and ") + QLatin1String(contractColumn) + QStringLiteral("=") + SqlText(hth);
    return QStringLiteral(" and ") + QLatin1String(nameColumn) + QStringLiteral("=") + SqlText(trimmed(cb, "lxr"));
}

// Paid bills of the same house after (later = true) or before the bill, by month then id.
QString otherPaidBills(ClientDataSet& cb, bool later)
{
    const QString id = SqlInteger(trimmed(cb, "id"));
    const QString month = SqlText(trimmed(cb, "thismonth"));
    const char* cmp = later ? ">" : "<";
    // With later=true, a bill for month 202403 with id 50 matches paid bills of the same house in
    // later months, or in 202403 with an id above 50. The bill itself is excluded.
    return QStringLiteral(" from fw_data_xzl_my..cb where isover=1 and fw_id=") + SqlInteger(trimmed(cb, "fw_id"))
        + QStringLiteral(" and id<>") + id + QStringLiteral(" and (thismonth") + QLatin1String(cmp) + month
        + QStringLiteral(" or (thismonth=") + month + QStringLiteral(" and id") + QLatin1String(cmp) + id
        + QStringLiteral("))") + ZtAndClause;
}

QString currentTenancySql(ClientDataSet& cb, const QString& columns)
{
    return QStringLiteral("select ") + columns + QStringLiteral(" from fw_data_xzl_my..client_into where istrue=1 and fw_id=")
        + SqlInteger(trimmed(cb, "fw_id")) + tenancyMatch(cb, "hth", "zkhname") + ZtAndClause;
}

void commitOrRestore(tv::core::UnitOfWork& uow, ClientDataSet& cb)
{
    try {
        uow.commit();
    } catch (...) {
        // Pending changes are cancelled only when there are any. The error is rethrown either way.
        if (cb.ChangeCount() > 0)
            cb.CancelUpdates();
        throw;
    }
}

} // namespace

// --- lists ---------------------------------------------------------------------------

QString PaidBillMonthText(int year, int month)
{
    // Year 2024 and month 3 give "202403", the same zero-padded form used in thismonth.
    return QString::number(year).rightJustified(4, QLatin1Char('0'))
        + QString::number(month).rightJustified(2, QLatin1Char('0'));
}

QString PaidBillsOfMonthSql(const QString& room, const QString& month)
{
    return QStringLiteral("select * from fw_data_xzl_my..cb where isover=1 and isnull(fw_code,'') like ") + SqlLikeContains(room)
        + QStringLiteral(" and thismonth=") + SqlText(month) + ZtAndClause + QStringLiteral(" order by cldate desc");
}

QString PaidBillsAllSql(const QString& room)
{
    return QStringLiteral("select * from fw_data_xzl_my..cb where isover=1 and isnull(fw_code,'') like ") + SqlLikeContains(room)
        + ZtAndClause + QStringLiteral(" order by cldate desc");
}

QString PaidBillByNumberSql(const QString& docNo)
{
    // The journal row's own account: numbers restart in every account the head office sees.
    return QStringLiteral("select * from fw_data_xzl_my..cb where dj_h=") + SqlText(docNo) + DocLookupClause();
}

QString PaidBillReprintSql(qint64 billId)
{
    // Joins the bill to its tenancy by hth and account, and to its house row (flag 4) by fw_id.
    // ZtAliasClause applies the account filter to the aliased tables.
    return QStringLiteral("select c.expand20 as cmemo,c.mj as mj") + ReceiptPrintColumns()
        + QStringLiteral(" from fw_data_xzl_my..cb a,fw_data_xzl_my..client_into b,fw_data_xzl_my..baseinfo c"
                         " where a.hth=b.hth and c.flag=4 and a.fw_id=c.id and a.id = ")
        + SqlInteger(billId) + QStringLiteral(" and a.ztname=b.ztname and a.ztname=c.ztname") + ZtAliasClause;
}

// --- editing -----------------------------------------------------------------------------

void RecomputePaidBillTotal(ClientDataSet& cb)
{
    try {
        // zj and ysje both receive the same total. If an amount cannot be read, both keep their
        // old values.
        const double total = BillTotal(ReadBillAmounts(cb));
        if (cb.State() == tv::data::DataSetState::Browse)
            cb.Edit();
        cb.FieldByName(QStringLiteral("zj")).setAsFloat(total);
        cb.FieldByName(QStringLiteral("ysje")).setAsFloat(total);
    } catch (...) {
        // An amount that does not read yet: the total stays until the next exit.
    }
}

void RecomputePaidBillMonth(ClientDataSet& cb)
{
    const QString month = BillMonthOfPeriodStart(date(cb, "cb_update"));
    if (cb.State() == tv::data::DataSetState::Browse)
        cb.Edit();
    // If no month can be derived from cb_update, thismonth, cb_year and cb_month are kept, but
    // cb_thisdate is still copied from zjyxq.
    if (!month.isEmpty()) {
        cb.FieldByName(QStringLiteral("thismonth")).setAsString(month);
        cb.FieldByName(QStringLiteral("cb_year")).setAsString(month.left(4));
        cb.FieldByName(QStringLiteral("cb_month")).setAsString(month.mid(4, 2));
    }
    cb.FieldByName(QStringLiteral("cb_thisdate")).setAsDateTime(cb.FieldByName(QStringLiteral("zjyxq")).AsDateTime());
}

void SavePaidBillCorrection(ClientDataSet& cb)
{
    if (cb.State() == tv::data::DataSetState::Browse)
        cb.Edit();
    cb.FieldByName(QStringLiteral("dxze"))
        .setAsString(GetAllClass()->FormBasePart->MoneyToChinese(QString::number(real(cb, "ssje"), 'f', 2)));
    // otherfy is the sum of lsfy and ydfy; for example, 30 and 20 give 50.
    cb.FieldByName(QStringLiteral("otherfy")).setAsFloat(real(cb, "lsfy") + real(cb, "ydfy"));
    cb.FieldByName(QStringLiteral("sflx")).setAsString(PaymentKindOf(cb));   // the bank may have been changed
    // Refused: the bill stays in edit as typed; its change waits in no log.
    SendEditedRowAlone(cb);
}

// --- taking a payment back -----------------------------------------------------------------

bool DeletionUndoesPayment(ClientDataSet& cb)
{
    // Only a bill with positive rent fwzj has its payment undone when it is deleted.
    return real(cb, "fwzj") > 0;
}

QString PaymentUndoRefusal(ClientDataSet& cb, const QString& action)
{
    OpenSql(currentTenancySql(cb, QStringLiteral("id")), DM->cdsPublic);
    // The first refusal applies when no current tenancy of the house matches the bill's contract
    // or name.
    if (DM->cdsPublic->IsEmpty())
        return QStringLiteral("该收费信息不属于该房屋的当前租户，不能") + action + QStringLiteral("！");
    OpenSql(QStringLiteral("select count(*) as n") + otherPaidBills(cb, true), DM->cdsPublic);
    DM->cdsPublic->First();
    // Any later paid bill of the same house blocks the undo, whatever its tenancy.
    if (!DM->cdsPublic->IsEmpty() && DM->cdsPublic->Fields(0).AsInteger() > 0)
        return QStringLiteral("该收费信息不是当前租户最近一次的收费，不能") + action + QStringLiteral("！");
    return {};
}

PaymentUndo PaymentUndoFor(ClientDataSet& cb)
{
    PaymentUndo u;
    const QString house = SqlInteger(trimmed(cb, "fw_id"));
    const QString where = QStringLiteral(" where flag=4 and expand10=1 and id=") + house;

    // Paid-until: back to the bill's reading date, where the payment put it.
    const QDate until = date(cb, "zjyxq");
    const QDate reading = date(cb, "cbdatetime");
    // zjyxq goes back to the reading date only where it still equals this bill's zjyxq, so a house
    // already paid further ahead is left alone.
    if (until.isValid() && reading.isValid())
        u.statements << QStringLiteral("update fw_data_xzl_my..baseinfo set zjyxq=") + isoDate(reading) + where
                            + QStringLiteral(" and zjyxq=") + isoDate(until) + ZtAndClause;

    // The rent the payment replaced, kept on the bill, goes back unless the
    // house's rent was changed again since. Bills paid before the rent was
    // kept carry none and leave the rent as it is.
    const double rentSet = real(cb, "fwzj_new");
    auto* kept = cb.FindField(QLatin1String(kRentBeforePayment));
    // For example, a payment that raised the rent from 1000 to 1200 leaves fwzj_new at 1200 and
    // the kept value at 1000. The statement then sets myzj to 1000 only where it is still 1200.
    if (rentSet != 0 && kept && !kept->IsNull() && kept->AsFloat() > 0)
        u.statements << QStringLiteral("update fw_data_xzl_my..baseinfo set myzj=")
                            + SqlDecimal(QString::number(kept->AsFloat(), 'f', 2))
                            + QStringLiteral(" where flag=4 and id=") + house + QStringLiteral(" and myzj=")
                            + SqlDecimal(QString::number(rentSet, 'f', 2)) + ZtAndClause;

    // Settlement date as the tenancy's earlier paid bill left it, or as the
    // check-in did.
    QDate settle;
    // Descending order with top 1 picks the latest of the earlier paid bills of this tenancy. cb
    // holds the name in lxr.
    OpenSql(QStringLiteral("select top 1 zjyxq_sd") + otherPaidBills(cb, false) + tenancyMatch(cb, "hth", "lxr")
                + QStringLiteral(" order by thismonth desc,id desc"),
            DM->cdsPublic);
    DM->cdsPublic->First();
    if (!DM->cdsPublic->IsEmpty()) {
        settle = DM->cdsPublic->FieldByName(QStringLiteral("zjyxq_sd")).AsDateTime().date();
    } else {
        // With no earlier bill, the settlement date falls back to the current tenancy's own
        // zjyxq_sd.
        OpenSql(currentTenancySql(cb, QStringLiteral("zjyxq_sd")), DM->cdsPublic);
        DM->cdsPublic->First();
        if (!DM->cdsPublic->IsEmpty())
            settle = DM->cdsPublic->FieldByName(QStringLiteral("zjyxq_sd")).AsDateTime().date();
    }
    const QDate billSettle = date(cb, "zjyxq_sd");
    if (settle.isValid() && billSettle.isValid() && until.isValid())
        u.statements << QStringLiteral("update fw_data_xzl_my..baseinfo set zjyxq_sd=") + isoDate(settle) + where
                            + QStringLiteral(" and zjyxq_sd=") + isoDate(billSettle) + ZtAndClause;

    // The tenancy's settlement day, when the payment moved it.
    const int billDay = int(real(cb, "jfdate"));
    // Changes jfdate back only if the payment moved it to a different day, and only where the
    // tenancy still has that moved day.
    if (const auto moved = SettleDayAfterPayment(until, billDay); moved && *moved != billDay)
        u.statements << QStringLiteral("update fw_data_xzl_my..client_into set jfdate=") + SqlInteger(qint64(billDay))
                            + QStringLiteral(" where istrue=1 and fw_id=") + house + QStringLiteral(" and jfdate=")
                            + SqlInteger(qint64(*moved)) + ZtAndClause;

    // Still the latest paid bill of the current tenancy when the unit runs.
    u.guard = QStringLiteral("select id from fw_data_xzl_my..cb where id=") + SqlInteger(trimmed(cb, "id"))
        + QStringLiteral(" and (select count(*)") + otherPaidBills(cb, true) + QStringLiteral(")=0 and (select count(*) from ")
        + QStringLiteral("fw_data_xzl_my..client_into where istrue=1 and fw_id=") + house + tenancyMatch(cb, "hth", "zkhname")
        + ZtAndClause + QStringLiteral(")>0") + ZtAndClause;
    return u;
}

void DeletePaidBill(ClientDataSet& cb)
{
    tv::core::UnitOfWork uow;
    // For a bill without positive rent, the guard and undo statements are skipped and only the log
    // row and the deletion run.
    if (DeletionUndoesPayment(cb)) {
        const PaymentUndo u = PaymentUndoFor(cb);
        uow.require(u.guard, QStringLiteral("该收费信息不是当前租户最近一次的收费，不能删除！"));
        for (const QString& sql : u.statements)
            uow.exec(sql);
    }
    uow.exec(LogInsertSql(QStringLiteral("删除"), trimmed(cb, "fw_code"), trimmed(cb, "lxr"), trimmed(cb, "ztname")));
    cb.Delete();
    uow.apply(cb);
    // If the commit fails, the deleted row is restored in the set before the error is rethrown.
    commitOrRestore(uow, cb);
}

void CancelPaidBill(ClientDataSet& cb)
{
    const QString id = SqlInteger(trimmed(cb, "id"));
    tv::core::UnitOfWork uow;
    const PaymentUndo u = PaymentUndoFor(cb);
    // Unlike deletion, cancelling always requires the guard, even when the bill's rent is not
    // positive.
    uow.require(u.guard, QStringLiteral("该收费信息不是当前租户最近一次的收费，不能取消收费！"));
    if (DeletionUndoesPayment(cb))
        for (const QString& sql : u.statements)
            uow.exec(sql);
    uow.exec(LogInsertSql(QStringLiteral("取消收费"), trimmed(cb, "fw_code"), trimmed(cb, "lxr"), trimmed(cb, "ztname")));
    // The isover=1 condition means a bill that has already been cancelled updates no row. The 1
    // and the message are passed along with this update. The kept rent is cleared together with
    // the flag.
    uow.exec(QStringLiteral("update cb set isover=0,") + QLatin1String(kRentBeforePayment)
                 + QStringLiteral("=null where isover=1 and id=") + id + ZtAndClause,
             1,
             QStringLiteral("该收费信息已经取消收费！"));
    uow.commit();
}

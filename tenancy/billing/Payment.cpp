/*
 * Collects unpaid bills and builds the query text for the unpaid-bill lists and the receipt and
 * notice prints. StartCollecting fills the current cdsCb row with the payment values.
 * CollectPayment then gives it a receipt number, posts it, and saves it in a unit of work that is
 * rerun with another number when the first is taken. That unit checks the number and the house
 * rent, runs the statements from PaymentStatementsFor, writes the log row and applies the bill.
 * The correction functions recompute the totals and period fields of the same row and send it
 * back; the list and print functions only return SQL.
 */
#include "tenancy/billing/Payment.h"

#include "tenancy/engine/MoneyRound.h"
#include "tenancy/engine/RowValues.h"
#include "tenancy/engine/TenancyDates.h"
#include "tenancy/shared/WindowTicks.h"

#include "classlib/csAllClass.h"
#include "core/RowAccounts.h"
#include "core/DataModule.h"
#include "core/DataModule_DocNo.h"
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

QString iso(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Receipts are the bills' "Sfd" document numbers.
constexpr int kReceiptDocKind = 7;

// The receipt columns and the tables they come from, shared by every receipt.
QString printColumns()
{
    // The three tables are aliased a, b and c, the aliases ReceiptPrintColumns refers to; each
    // caller adds the join conditions in its own where clause.
    return ReceiptPrintColumns()
        + QStringLiteral(" from fw_data_xzl_my..cb a,fw_data_xzl_my..client_into b,fw_data_xzl_my..baseinfo c");
}

} // namespace

// --- rules ---------------------------------------------------------------------

QString ReceiptPrintColumns()
{
    // Starts with a comma, so it follows a caller's first columns. A bill with fwzj -1 gets empty
    // period texts. kdr and kdrq are fixed as literals when the text is built, so the print time
    // is the moment the query was made.
    return QStringLiteral(",b.startdate,b.enddate,a.*,(case a.fwzj when -1 then '' else convert(char(10),a.cb_update,120)+'至'+"
                          "convert(char(10),a.zjyxq,120) end) as myrq,(case a.fwzj when -1 then '' else "
                          "convert(char(10),a.up_cbdatetime,120)+'至'+convert(char(10),a.cbdatetime,120) end) as cbrq,")
        + SqlText(OperatorCode) + QStringLiteral(" as kdr,")
        + SqlText(tv::system::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) + QStringLiteral(" as kdrq");
}

QString BillMonthOfPeriodStart(const QDate& start)
{
    if (!start.isValid())
        return {};
    // Example: a start of 2024-03-01 gives "202402"; a start of 2024-03-15 gives "202403". An
    // invalid start gives "", which ApplyBillPeriod treats as nothing to change.
    const QDate month = start.day() == 1 ? start.addMonths(-1) : start;
    return month.toString(QStringLiteral("yyyyMM"));
}

std::optional<int> SettleDayAfterPayment(const QDate& paidUntil, int billSettleDay)
{
    if (!paidUntil.isValid())
        return std::nullopt;
    const int d = paidUntil.day();
    // Example: paid until 2024-05-30 gives 0. Paid until 2024-05-10 gives 10 when the bill's
    // settlement day is nonzero, and nothing when it is 0.
    if (d >= 29)
        return 0;
    if (billSettleDay == 0)
        return std::nullopt;
    return d;
}

QString NextReceiptNumber(const QString& account)
{
    QString number;
    NextDocumentNumber(kReceiptDocKind, number, account);
    return number;
}

// --- collecting -------------------------------------------------------------------

void StartCollecting(ClientDataSet& cb)
{
    cb.Edit();
    cb.FieldByName(QStringLiteral("cldate")).setAsDateTime(tv::system::Clock::today().startOfDay());
    // The amount received starts as the amount due; the payment dialog may change it before
    // CollectPayment.
    cb.FieldByName(QStringLiteral("ssje")).setAsFloat(real(cb, "ysje"));
    cb.FieldByName(QStringLiteral("oprman_sf")).setAsString(OperatorCode);
    cb.FieldByName(QStringLiteral("sflx")).setAsString(QStringLiteral("现金"));
    cb.FieldByName(QStringLiteral("isover")).setAsBoolean(true);
}

PaymentStatements PaymentStatementsFor(ClientDataSet& cb)
{
    PaymentStatements s;
    const QString house = SqlInteger(trimmed(cb, "fw_id"));
    const QDate until = date(cb, "zjyxq");
    const QDate settle = date(cb, "zjyxq_sd");
    // Without a valid zjyxq no house date is written, and SettleDayAfterPayment below also gives
    // nothing, so the settlement day stays as well.
    if (until.isValid()) {
        // Forwards only: paying an older bill after a newer one leaves the later date.
        const QString later = QStringLiteral(" and (zjyxq is null or zjyxq<") + SqlText(iso(until)) + QStringLiteral(")");
        if (settle.isValid())
            s.houseDates = QStringLiteral("update fw_data_xzl_my..baseinfo set zjyxq_sd=") + SqlText(iso(settle))
                + QStringLiteral(" where flag=4 and id=") + house + later + ZtAndClause;
        s.housePaidUntil = QStringLiteral("update baseinfo set zjyxq=") + SqlText(iso(until))
            + QStringLiteral(" where flag=4 and id=") + house + later + ZtAndClause;
    }
    // A rent of 0 on the bill means the house rent is left alone, so CollectPayment keeps no
    // earlier rent either.
    const double rent = real(cb, "fwzj_new");
    if (rent != 0)
        s.houseRent = QStringLiteral("update fw_data_xzl_my..baseinfo set myzj=")
            + SqlDecimal(QString::number(rent, 'f', 2)) + QStringLiteral(" where flag=4 and id=") + house + ZtAndClause;
    // A dataset without a jfdate column counts as settlement day 0, so the tenancy's day then
    // changes only when the paid-until falls on the 29th or later.
    auto* jf = cb.FindField(QStringLiteral("jfdate"));
    // Only the bill that moves the house's paid-until forwards sets the
    // settlement day: an older bill paid late must not pull it back. Run
    // before the paid-until moves.
    if (const auto day = SettleDayAfterPayment(until, jf ? int(jf->AsInteger()) : 0))
        s.settleDay = QStringLiteral("update fw_data_xzl_my..client_into set jfdate=") + SqlInteger(qint64(*day))
            + QStringLiteral(" where istrue=1 and fw_id=") + house + ZtAndClause
            + QStringLiteral(" and (select count(*) from fw_data_xzl_my..baseinfo where flag=4 and id=") + house
            + QStringLiteral(" and (zjyxq is null or zjyxq<") + SqlText(iso(until)) + QStringLiteral(")") + ZtAndClause
            + QStringLiteral(")>0");
    return s;
}

const char* const kRentBeforePayment = "znj";

double HouseRentNow(const QString& houseId)
{
    // A null rent and a house with no matching row both read as 0. This reuses the shared
    // cdsPublic, replacing whatever it held.
    OpenSql(QStringLiteral("select isnull(myzj,0) as myzj from fw_data_xzl_my..baseinfo where flag=4 and id=")
                + SqlInteger(houseId) + ZtAndClause,
            DM->cdsPublic);
    DM->cdsPublic->First();
    return DM->cdsPublic->IsEmpty() ? 0.0 : real(*DM->cdsPublic, "myzj");
}

qint64 CollectPayment(ClientDataSet& cb)
{
    // Already in edit after StartCollecting, the values typed in the dialog stay in place.
    if (cb.State() == tv::data::DataSetState::Browse)
        cb.Edit();
    cb.FieldByName(QStringLiteral("isover")).setAsBoolean(true);
    cb.FieldByName(QStringLiteral("dxze"))
        .setAsString(GetAllClass()->FormBasePart->MoneyToChinese(QString::number(real(cb, "ssje"), 'f', 2)));
    cb.FieldByName(QStringLiteral("sflx")).setAsString(PaymentKindOf(cb));
    // Numbered among the bill's own account's receipts.
    const QString account = trimmed(cb, "ztname");
    QString number = NextReceiptNumber(account);
    cb.FieldByName(QStringLiteral("dj_h")).setAsString(number);
    // The id and the statements are read before the post, from the values as collected; the id is
    // what the number check uses for this bill.
    const qint64 id = cb.FieldByName(QStringLiteral("id")).AsInteger();
    const PaymentStatements s = PaymentStatementsFor(cb);
    const QString logSql = LogInsertSql(QStringLiteral("修改"), trimmed(cb, "fw_code"), trimmed(cb, "lxr"), account);
    // The rent the payment replaces, kept on the bill so that taking the
    // payment back can put it back; the unit checks it still holds.
    QString rentBefore;
    // The earlier rent is written as two decimals, the same form the unit's check below compares
    // it with.
    if (!s.houseRent.isEmpty()) {
        const double before = HouseRentNow(trimmed(cb, "fw_id"));
        cb.FieldByName(QLatin1String(kRentBeforePayment)).setAsFloat(before);
        rentBefore = SqlDecimal(QString::number(before, 'f', 2));
    }
    // The post only makes the change pending; nothing reaches the server until the unit applies
    // it.
    cb.Post();

    // Another payment of the account may take the same number meanwhile: the
    // receipt then takes the next free one.
    SaveWithFreeNumber(
        kReceiptDocKind, number,
        [&](const QString& n) {
            // On a rerun with a different number, the row is edited again so the applied bill
            // carries that number.
            if (trimmed(cb, "dj_h") != n) {
                cb.Edit();
                cb.FieldByName(QStringLiteral("dj_h")).setAsString(n);
                cb.Post();
            }
            tv::core::UnitOfWork uow;
            RequireFreeNumber(uow, kReceiptDocKind, n, id, account);
            // If the house rent no longer equals what was read before the post, the unit is
            // refused with this text and none of the payment is saved.
            if (!rentBefore.isEmpty())
                uow.require(QStringLiteral("select id from fw_data_xzl_my..baseinfo where flag=4 and id=")
                                + SqlInteger(trimmed(cb, "fw_id")) + QStringLiteral(" and isnull(myzj,0)=") + rentBefore
                                + ZtAndClause,
                            QStringLiteral("房屋租金已被他人修改，请重新收费！"));
            // The settlement day first: it checks the paid-until before it moves.
            for (const QString& sql : {s.settleDay, s.houseDates, s.housePaidUntil, s.houseRent})
                if (!sql.isEmpty())
                    uow.exec(sql);
            uow.exec(logSql);
            uow.apply(cb);
            uow.commit();
        },
        {}, {}, account);
    return id;
}

// --- correcting an unpaid bill ---------------------------------------------------------

bool BillLockedByOther(ClientDataSet& cb)
{
    const QString lockedBy = trimmed(cb, "cb_jsr");
    // An empty cb_jsr means nobody holds the bill, and the operator's own code counts as no lock.
    return !lockedBy.isEmpty() && lockedBy != OperatorCode.trimmed();
}

void RecomputeBillTotal(ClientDataSet& cb)
{
    // All three fields get the same total, so a fee change also resets the amount received to the
    // new total.
    const double total = BillTotal(ReadBillAmounts(cb));
    if (cb.State() == tv::data::DataSetState::Browse)
        cb.Edit();
    for (const char* name : {"zj", "ysje", "ssje"})
        cb.FieldByName(QLatin1String(name)).setAsFloat(total);
}

void ApplyBillPeriod(ClientDataSet& cb)
{
    if (cb.State() == tv::data::DataSetState::Browse)
        cb.Edit();
    const QString month = BillMonthOfPeriodStart(date(cb, "cb_update"));
    // With no valid period start, the bill month fields keep their old values and only cb_thisdate
    // is set.
    if (!month.isEmpty()) {
        cb.FieldByName(QStringLiteral("thismonth")).setAsString(month);
        cb.FieldByName(QStringLiteral("cb_year")).setAsString(month.left(4));
        cb.FieldByName(QStringLiteral("cb_month")).setAsString(month.mid(4, 2));
    }
    const QDate end = date(cb, "zjyxq");
    // An invalid zjyxq clears cb_thisdate to a null date rather than leaving the old end.
    cb.FieldByName(QStringLiteral("cb_thisdate")).setAsDateTime(end.isValid() ? end.startOfDay() : QDateTime());
}

void SaveBillFees(ClientDataSet& cb)
{
    if (cb.State() == tv::data::DataSetState::Browse)
        cb.Edit();
    const double due = real(cb, "ysje");
    // On save the amount received is always set to the amount due, and the capitals are spelled
    // from that figure.
    cb.FieldByName(QStringLiteral("ssje")).setAsFloat(due);
    cb.FieldByName(QStringLiteral("dxze")).setAsString(GetAllClass()->FormBasePart->MoneyToChinese(QString::number(due, 'f', 2)));
    cb.FieldByName(QStringLiteral("otherfy")).setAsFloat(real(cb, "lsfy") + real(cb, "ydfy"));
    // Refused: the bill goes back into edit as typed; its change never
    // waits in the log for the next save.
    SendEditedRow(cb, [&cb] { cb.ApplyUpdates(-1); });
}

// --- lists and prints ----------------------------------------------------------------

QString UnpaidBillsSql()
{
    return QStringLiteral("select * from fw_data_xzl_my..cb where isover=0 and istrue=1") + ZtAndClause
        + QStringLiteral(" order by bm_id");
}

QString UnpaidBillsLikeSql(const QString& room)
{
    // With isnull, a bill without a room code compares as an empty string instead of being dropped
    // by the null.
    return QStringLiteral("select * from fw_data_xzl_my..cb where isover=0 and istrue=1 and isnull(fw_code,'') like ")
        + SqlLikeContains(room) + ZtAndClause + QStringLiteral(" order by bm_id");
}

QString UnpaidBillsOfBuildingSql(const QString& label, const QString& account, const QString& order)
{
    return QStringLiteral("select * from fw_data_xzl_my..cb where isover=0 and istrue=1 and glc=") + SqlText(label)
        + BuildingAccountClause(account) + QStringLiteral(" order by ")
        + (order == QLatin1String("fw_code") ? order : QStringLiteral("bm_id"));
}

QString UnpaidBillsByRoomSql()
{
    return QStringLiteral("select * from cb where isover=0 and istrue=1") + ZtAndClause + QStringLiteral(" order by fw_code");
}

QString ClearPrintMarksSql()
{
    // Only the marked bills: their own index finds them, where clearing every
    // bill of the account rewrote them all.
    return QStringLiteral("update fw_data_xzl_my..cb set isqdtf=0 where isqdtf<>0 and ztname=") + SqlText(ZtName);
}

QString BuildingLabelsSql()
{
    // The building labels are the flag=16 rows of baseinfo, ordered by account, then by expand4.
    return QStringLiteral("select flag,expand4,ztname from baseinfo where flag=16") + ZtAndClause
           + QStringLiteral(" order by ztname,expand4");
}

QString ReceiptSql(qint64 billId)
{
    // There is no isover or iscb filter, so a paid bill prints. b.istrue=1 joins only the current
    // tenancy, so a house without one gives no row.
    return QStringLiteral("select c.expand20 as cmemo,c.mj as mj") + printColumns()
        + QStringLiteral(" where b.istrue=1 and a.fw_id=b.fw_id and c.flag=4 and a.fw_id=c.id and a.id = ") + SqlInteger(billId)
        + ZtAliasClause + QStringLiteral(" and a.ztname=b.ztname and a.ztname=c.ztname");
}

QString SingleReceiptSql(qint64 billId)
{
    // Unlike ReceiptSql, this requires an unpaid bill (isover=0, iscb=1), and mj comes from the
    // house's expand1.
    return QStringLiteral("select c.expand20 as cmemo,c.expand1 as mj") + printColumns()
        + QStringLiteral(" where b.istrue=1 and a.fw_id=b.fw_id and a.isover=0 and a.iscb=1 and c.flag=4 and a.fw_id=c.id and a.id = ")
        + SqlInteger(billId) + ZtAliasClause + QStringLiteral(" and a.ztname=b.ztname and a.ztname=c.ztname");
}

QString NoticeSql(const QString& houseId, const QString& month)
{
    // Builds the same period texts as ReceiptPrintColumns, but straight from cb with no tenancy or
    // house join.
    return QStringLiteral("select *,(case fwzj when -1 then '' else convert(char(10),cb_update,120)+'至'+convert(char(10),zjyxq,120) end) as myrq,"
                          "(case fwzj when -1 then '' else convert(char(10),up_cbdatetime,120)+'至'+convert(char(10),cbdatetime,120) end) as cbrq "
                          "from fw_data_xzl_my..cb where isover=0 and fw_id = ")
        + SqlInteger(houseId) + QStringLiteral(" and thismonth = ") + SqlText(month) + ZtAndClause;
}

QString BatchPrintSql(bool receipts, const QList<qint64>& billIds)
{
    // Only the ticked ids are selected, through the a. alias, and still only unpaid bills with
    // iscb=1, ordered by the house's bm_id.
    return QStringLiteral("select c.expand20 as cmemo,") + (receipts ? QStringLiteral("c.mj as mj") : QStringLiteral("c.expand1 as mj"))
        + printColumns()
        + QStringLiteral(" where b.istrue=1 and a.isover=0 and a.iscb=1 and a.fw_id=b.fw_id and c.flag=4 and a.fw_id=c.id")
        + WindowTicks::IdClause(billIds, QStringLiteral("a.")) + ZtAliasClause + QStringLiteral(" and a.ztname=b.ztname and a.ztname=c.ztname order by c.bm_id");
}

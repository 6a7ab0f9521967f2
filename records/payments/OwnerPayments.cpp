/*
 * Builds the SQL and does the date arithmetic for payments out to owners and to fixed expenses,
 * and saves or deletes one payment together with the record it pays. A save runs sendPayment under
 * SaveWithFreeNumber: each try writes the current number into the row, checks that the paid record
 * still exists and is still due, moves that record on, and commits the row in the same unit of
 * work. A delete first works out, from sameRecordSql, whether the payment is the record's latest.
 * It then moves the record's dates back and deletes the row in one unit. Dates are compared
 * through yyyyMMdd text.
 */
#include "records/payments/OwnerPayments.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_DocNo.h"
#include "core/EditCycle.h"
#include "core/ctr_baseinfo.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"

#include <cfenv>
#include <cmath>

using tv::data::ClientDataSet;

namespace tv::records {

namespace {

QString dateSql(const QDate& d)
{
    // Gives a quoted yyyy-MM-dd literal. It is used wherever a date is written into a column.
    return SqlText(d.toString(QStringLiteral("yyyy-MM-dd")));
}

QString dayNumber(const QDate& d)
{
    // Gives an eight-digit literal in the same shape as convert(..., 112), so the range filter can
    // compare text with text.
    return SqlText(d.toString(QStringLiteral("yyyyMMdd")));
}

QDate fieldDate(ClientDataSet* ds, const char* column)
{
    // An empty or invalid field gives a null QDate, so callers test isValid() to tell whether a
    // date was typed.
    const QDateTime d = ds->FieldByName(QString::fromLatin1(column)).AsDateTime();
    return d.isValid() ? d.date() : QDate();
}

// Sorts by the day of expand9 only, so payments made on the same day keep no set order among
// themselves.
const QString kByPaymentDate = QStringLiteral(" order by convert(char(8), expand9, 112)");

QString dateRange(const QDate& start, const QDate& end)
{
    // Both ends are inclusive, and any time of day on expand9 is ignored. For example, 2024-03-01
    // to 2024-03-31 keeps rows whose text is 20240301 through 20240331.
    return QStringLiteral(" and convert(char(8), expand9, 112) >= ") + dayNumber(start)
        + QStringLiteral(" and convert(char(8), expand9, 112) <= ") + dayNumber(end);
}

} // namespace

double RoundProRata(double amount)
{
    // The caller's rounding mode is saved and put back, so only this call rounds to nearest, where
    // a half goes to the even neighbour.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    // The 0.01 pushes values just under .5 upward. For example, 193.548 becomes 193.558 and rounds
    // to 194, while 6.49 becomes 6.50 and rounds to 6, the even neighbour.
    const double r = std::nearbyint(amount + 0.01);
    std::fesetround(mode);
    return r;
}

PaymentPeriod FixedExpensePeriod(const QDate& start, double amount)
{
    PaymentPeriod p;
    // QDate::addMonths clamps the day. For example, Jan 31 gives Feb 28 (or Feb 29 in a leap
    // year), so the period ends on Feb 27 (or Feb 28).
    p.next = start.addMonths(1); // the day kept, or the month's last day
    p.end = p.next.addDays(-1);
    p.amount = amount;
    return p;
}

PaymentPeriod OwnerPaymentPeriod(const QDate& start, double monthlyAmount)
{
    const int day = start.day();
    // Only starts on the 30th or 31st are cut short. Every other day, including Feb 29, pays a
    // whole month.
    if (day != 30 && day != 31)
        return FixedExpensePeriod(start, monthlyAmount);
    const int length = start.daysInMonth();
    const int daysLeft = length - day + 1;
    PaymentPeriod p;
    // For example, 3000 a month from Jan 30: daysLeft = 31 - 30 + 1 = 2, and 3000 * 2 / 31 =
    // 193.55 rounds to 194. The period ends Jan 31, and the next payment is Feb 1.
    p.amount = RoundProRata(monthlyAmount * daysLeft / length);
    p.end = QDate(start.year(), start.month(), length);
    p.next = p.end.addDays(1);
    return p;
}

QDate NextAfterEnd(const QDate& end)
{
    // An empty end gives an empty next date instead of a date computed from a null date.
    return end.isValid() ? end.addDays(1) : QDate();
}

QString AdvanceOwnerSql(const QString& ownerId, const QDate& end, const QDate& next, const QString& ztAndClause)
{
    // The owner's last paid end goes into the column named by kOwnerLastPaidEnd. expand16 always
    // holds the next payment date.
    return QStringLiteral("update baseinfo set ") + QString::fromLatin1(kOwnerLastPaidEnd) + QStringLiteral("=")
        + dateSql(end) + QStringLiteral(",expand16=") + dateSql(next) + QStringLiteral(" where flag=678 and id=")
        + SqlInteger(ownerId) + ztAndClause;
}

QString AdvanceFixedExpenseSql(const QString& expenseId, const QDate& end, const QDate& next,
                               const QString& ztAndClause)
{
    // For a fixed expense, expand15 holds the last paid end.
    return QStringLiteral("update baseinfo set expand15=") + dateSql(end) + QStringLiteral(",expand16=")
        + dateSql(next) + QStringLiteral(" where flag=567 and id=") + SqlInteger(expenseId) + ztAndClause;
}

QString PaymentBanksSql(const QString& account)
{
    // The account clause comes from RowAccountClause, so the bank list follows the row's account
    // and not only the session's.
    return QStringLiteral("select id,code from baseinfo where flag=305") + RowAccountClause(account);
}

QString NextPaymentNumber(int flag, const QString& account)
{
    QString number;
    // Any flag other than kOwnerPaymentFlag takes the fixed-payment number kind.
    NextDocumentNumber(flag == kOwnerPaymentFlag ? kOwnerPaymentDocKind : kFixedPaymentDocKind, number, account);
    return number;
}

namespace {
// The posted payment and the paid record's next date, as one unit.
void sendPayment(ClientDataSet* payments, int flag)
{
    using tv::core::UnitOfWork;
    using tv::core::UnitOfWorkError;
    const bool owner = flag == kOwnerPaymentFlag;
    const QString paidId = payments->FieldByName(QStringLiteral("expand8")).AsString();
    // The paid record's id is checked here, before it is pasted into SQL. A non-integer is treated
    // the same as a paid record that no longer exists.
    if (!IsSqlInteger(paidId))
        throw UnitOfWorkError(QString::fromUtf8(kPaidRecordGone));
    const QDate start = fieldDate(payments, "expand15");
    const QDate end = fieldDate(payments, "expand16");
    const QDate next = fieldDate(payments, "www_date");
    if (!start.isValid())
        throw UnitOfWorkError(QString::fromUtf8(owner ? kPayStartMissing : kSpendStartMissing));
    // An end before the start would move the due date backwards.
    if (end.isValid() && end < start)
        throw UnitOfWorkError(QString::fromUtf8(kStartAfterEnd));
    // The payment's own account is used both for the number and for finding the paid record, so a
    // head-office desk works inside the payment's account.
    const QString zt = payments->FieldByName(QStringLiteral("ztname")).AsString();
    const QString account = RowAccountClause(zt);
    // The number is provisional: taken at another desk meanwhile, the
    // account's next free one goes in and the payment is saved again.
    const qint64 ownId = payments->FieldByName(QStringLiteral("id")).AsInteger();
    QString number = payments->FieldByName(QStringLiteral("dj_h")).AsString();
    SaveWithFreeNumber(
        owner ? kOwnerPaymentDocKind : kFixedPaymentDocKind, number,
        [&](const QString& n) {
            // The row is only touched when a retry hands in a different number, so the first try
            // leaves the edited row as it is.
            if (payments->FieldByName(QStringLiteral("dj_h")).AsString() != n) {
                payments->Edit();
                payments->FieldByName(QStringLiteral("dj_h")).setAsString(n);
                payments->Post();
            }
            UnitOfWork uow;
            // Refuses the number if another row of the account holds it. SaveWithFreeNumber then
            // calls again with the number from the last lambda.
            RequireFreeNumber(uow, owner ? kOwnerPaymentDocKind : kFixedPaymentDocKind, n, ownId, zt);
            uow.require(QStringLiteral("select id from baseinfo where flag=") + QString::number(owner ? 678 : 567)
                            + QStringLiteral(" and id=") + SqlInteger(paidId) + account,
                        QString::fromUtf8(kPaidRecordGone));
            // Still due from this payment's start: a page opened before another
            // desk paid the same period must not pay it twice.
            uow.execSeen((owner ? AdvanceOwnerSql(paidId, end, next, account) : AdvanceFixedExpenseSql(paidId, end, next, account))
                         + tv::core::SeenDate(QStringLiteral("expand16"), start));
            // The payment row is applied after the paid record has been moved on, and commit sends
            // both together.
            uow.apply(*payments);
            uow.commit();
        },
        {}, [&] { return NextPaymentNumber(flag, zt); });
}
} // namespace

void SavePayment(ClientDataSet* payments, int flag)
{
    // Refused: the payment stays as typed, its change waits in no log.
    SendEditedRow(*payments, [&] { sendPayment(payments, flag); });
}

QString OwnerPaymentsSql(const QDate& start, const QDate& end, const QString& code, const QString& name,
                         const QString& ztAndClause)
{
    // Owner payments are filtered on room code and name, each matching anywhere in the text. A
    // NULL column counts as empty, so an empty filter keeps every row.
    return QStringLiteral("select * from baseinfo where flag=999") + dateRange(start, end) + ztAndClause
        + QStringLiteral(" and isnull(code,'') like ") + SqlLikeContains(code)
        + QStringLiteral(" and isnull(name,'') like ") + SqlLikeContains(name) + kByPaymentDate;
}

QString FixedPaymentsSql(const QDate& start, const QDate& end, const QString& title, const QString& ztAndClause)
{
    // Fixed payments have only the title filter, which is matched against code.
    return QStringLiteral("select * from baseinfo where flag=111") + ztAndClause + dateRange(start, end)
        + QStringLiteral(" and isnull(code,'') like ") + SqlLikeContains(title) + kByPaymentDate;
}

QString PaymentByNumberSql(int flag, const QString& number, const QString& ztAndClause)
{
    // Names the database explicitly. This is the lookup by the document number the journal passes
    // in.
    return QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=") + SqlInteger(qint64(flag))
        + QStringLiteral(" and dj_h=") + SqlText(number) + ztAndClause;
}

namespace {
// The payments of the same record as the current one, and those after it.
struct SameRecord {
    QString all;
    QString later;
};
SameRecord sameRecordSql(ClientDataSet* payments, int flag)
{
    // id is the payment's own row id. "Later" below means a higher id, not a later date.
    const QString id = payments->FieldByName(QStringLiteral("id")).AsString();
    const QString paidId = payments->FieldByName(QStringLiteral("expand8")).AsString().trimmed();
    const QString account = RowAccountClause(payments->FieldByName(QStringLiteral("ztname")).AsString());
    const QString all = QStringLiteral("select id,expand16 from baseinfo where flag=") + SqlInteger(qint64(flag))
        + QStringLiteral(" and expand8=") + SqlText(paidId) + account;
    // later is all plus id>current, so any payment of the same record with a higher id counts as
    // newer.
    return {all, all + QStringLiteral(" and id>") + SqlInteger(id)};
}

QString notLatest(int flag)
{
    return QString::fromUtf8(flag == kOwnerPaymentFlag ? kNotLatestOwnerPayment : kNotLatestFixedPayment);
}
} // namespace

bool LatestPaymentOrSay(ClientDataSet* payments, int flag)
{
    const QString paidId = payments->FieldByName(QStringLiteral("expand8")).AsString().trimmed();
    ClientDataSet probe;
    // Without a valid paid id or start date there is no record to move back, so the delete is
    // allowed here without a query.
    if (!IsSqlInteger(paidId) || !fieldDate(payments, "expand15").isValid()
        || !OpenSqlHasRows(sameRecordSql(payments, flag).later, &probe))
        return true;
    // The operator is told why, so callers only need to stop on false.
    tv::core::Info(notLatest(flag));
    return false;
}

DeletedPayment DeletePayment(ClientDataSet* payments, int flag)
{
    using tv::core::UnitOfWork;
    using tv::core::UnitOfWorkError;
    const bool owner = flag == kOwnerPaymentFlag;
    const QString id = payments->FieldByName(QStringLiteral("id")).AsString();
    const QString paidId = payments->FieldByName(QStringLiteral("expand8")).AsString().trimmed();
    const QDate start = fieldDate(payments, "expand15");
    const QString account = RowAccountClause(payments->FieldByName(QStringLiteral("ztname")).AsString());
    const QString refusal = notLatest(flag);
    const SameRecord same = sameRecordSql(payments, flag);
    const QString& sameRecord = same.all;
    const QString& later = same.later;
    // A non-integer paid id puts 0 into the text just to keep the statement well-formed. The
    // branch below only runs when the id is an integer.
    const QString paidRecord = QStringLiteral(" where flag=") + QString::number(owner ? 678 : 567)
        + QStringLiteral(" and id=") + (IsSqlInteger(paidId) ? SqlInteger(paidId) : QStringLiteral("0")) + account;

    DeletedPayment result;
    UnitOfWork uow;
    ClientDataSet probe;
    // When the paid record is gone, only the payment row is deleted and recordMoved stays false.
    if (IsSqlInteger(paidId) && start.isValid()
        && OpenSqlHasRows(QStringLiteral("select id,expand16 from baseinfo") + paidRecord, &probe)) {
        if (OpenSqlHasRows(later, &probe))
            throw UnitOfWorkError(refusal);
        QString lastEnd = QStringLiteral("null");
        // The nearest earlier payment of the same record, by id, supplies the restored last paid
        // end. With none, or with an empty end, the column is set to null.
        if (OpenSqlHasRows(sameRecord + QStringLiteral(" and id<") + SqlInteger(id) + QStringLiteral(" order by id desc"),
                           &probe)) {
            const QDate before = fieldDate(&probe, "expand16");
            if (before.isValid())
                lastEnd = dateSql(before);
        }
        // Refused when a later payment came in meanwhile.
        uow.exec(QStringLiteral("update baseinfo set ")
                     + QString::fromLatin1(owner ? kOwnerLastPaidEnd : "expand15") + QStringLiteral("=") + lastEnd
                     + QStringLiteral(",expand16=") + dateSql(start) + paidRecord + QStringLiteral(" and not exists(")
                     + later + QStringLiteral(")"),
                 1, refusal);
        result.recordMoved = true;
        result.next = start;
    }
    // The row is deleted locally first so that apply sends its delete in the same unit as the
    // update.
    payments->Delete();
    uow.apply(*payments);
    try {
        uow.commit();
    } catch (...) {
        // On failure the local delete is undone, so the row reappears in the list before the error
        // goes on to the caller.
        payments->CancelUpdates();
        throw;
    }
    return result;
}

QString DeletedPaymentNote(int flag, const DeletedPayment& deleted)
{
    const bool owner = flag == kOwnerPaymentFlag;
    // A delete that moved no record gets the short note, without a date.
    if (!deleted.recordMoved)
        return QStringLiteral("付款已删除。");
    return QStringLiteral("付款已删除，") + QString::fromUtf8(owner ? "该业主的下次支付日期" : "该固定支出的下次支出日期")
        + QStringLiteral("已退回到") + deleted.next.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("！");
}

} // namespace tv::records

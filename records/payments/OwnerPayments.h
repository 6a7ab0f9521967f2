#pragma once
// Payments out to owners (baseinfo flag 999, "Ffz" numbers) and fixed
// expenses (flag 111, "Gzc"): the period one payment covers, the statements a
// save sends, the correction lists' queries.
#include <QDate>
#include <QString>

namespace tv::data {
class ClientDataSet;
}

namespace tv::records {

inline constexpr int kOwnerPaymentFlag = 999;
inline constexpr int kFixedPaymentFlag = 111;
inline constexpr int kOwnerPaymentDocKind = 88;
inline constexpr int kFixedPaymentDocKind = 11;

// One period paid: its last day, the next payment date and the amount paid.
struct PaymentPeriod {
    QDate end;
    QDate next;
    double amount = 0;
};

// An owner is paid a month at a time (next = start one month on, the day
// kept or the month's last day; end = next - 1). A start on the 30th or 31st
// pays only the days left in the month, pro rata (the 30th of a 31-day month
// two days), rounded to whole yuan; that period ends on the month's last day
// and the next one starts on the 1st, so no day is paid twice.
PaymentPeriod OwnerPaymentPeriod(const QDate& start, double monthlyAmount);
// A fixed expense always covers a whole month, whatever the start day.
PaymentPeriod FixedExpensePeriod(const QDate& start, double amount);
// The next payment date after an end date the operator typed.
QDate NextAfterEnd(const QDate& end);
// Round(x + 0.01) to a whole number, a half going to the even neighbour.
double RoundProRata(double amount);

// The statement that moves the paid owner (flag 678) or fixed expense (567)
// on: the last paid end and the next payment date. The owner keeps the last
// paid end in its own column (the birth date stays).
QString AdvanceOwnerSql(const QString& ownerId, const QDate& end, const QDate& next, const QString& ztAndClause);
QString AdvanceFixedExpenseSql(const QString& expenseId, const QDate& end, const QDate& next,
                               const QString& ztAndClause);

// The next owner (flag kOwnerPaymentFlag) or fixed-expense payment number of
// the account: the head office numbers a payment in the account it is made for.
QString NextPaymentNumber(int flag, const QString& account);

// Saves a new payment (the row being inserted in payments) and advances the
// record it pays as one unit of work: both or neither. The paid record must
// still exist in the payment's account and still be due from the payment's
// start (tv::core::StaleDataRefusal() otherwise); an end before the start is refused
// (kStartAfterEnd). Its number (dj_h) is provisional: when another payment
// of the account took it meanwhile, the next free one is written into the row
// and the save runs again. Throws tv::core::UnitOfWorkError with the text
// to show; the dataset's row then stays as it was, still being edited.
void SavePayment(tv::data::ClientDataSet* payments, int flag);

// The banks (kind 305) a payment of account may name: that account's ("" the
// session's own; at the head office every account's, for a list of them all).
QString PaymentBanksSql(const QString& account);

// The correction lists' queries (dates inclusive; the filters match anywhere).
QString OwnerPaymentsSql(const QDate& start, const QDate& end, const QString& code, const QString& name,
                         const QString& ztAndClause);
QString FixedPaymentsSql(const QDate& start, const QDate& end, const QString& title, const QString& ztAndClause);
QString PaymentByNumberSql(int flag, const QString& number, const QString& ztAndClause);

// What deleting a payment did to the record it paid.
struct DeletedPayment {
    bool recordMoved = false;   // false: the paid record no longer exists
    QDate next;                 // the record's next payment date now
};
// Deletes the current payment of payments. Only the latest payment of a
// record can go: its period becomes due again, so the record's next payment
// date moves back to the payment's start and its last paid end to the end of
// the payment before (empty when there is none), in one unit with the
// delete. An older payment is refused, as is any change the server refuses;
// the row then stays in the list. Throws tv::core::UnitOfWorkError.
DeletedPayment DeletePayment(tv::data::ClientDataSet* payments, int flag);
// The current payment is the latest of its record (as far as is known now:
// DeletePayment guards it again); else the operator is told so and false.
bool LatestPaymentOrSay(tv::data::ClientDataSet* payments, int flag);
// What the operator is told after a delete.
QString DeletedPaymentNote(int flag, const DeletedPayment& deleted);

// Messages.
inline const char* kPayStartMissing = "请输入支付开始日期！";
inline const char* kPayEndMissing = "请输入支付结束日期！";
inline const char* kPayNextMissing = "请输入下次支付日期！";
inline const char* kSpendStartMissing = "请输入支出开始日期！";
inline const char* kSpendEndMissing = "请输入支出结束日期！";
inline const char* kSpendNextMissing = "请输入下次支出日期！";
inline const char* kBankMissing = "请选择对应银行！";
inline const char* kStartAfterEnd = "开始日期不能大于结束日期";
inline const char* kNothingToEdit = "没有可编辑的数据!";
inline const char* kNothingToDelete = "没有可删除的数据!";
inline const char* kAskDelete = "是否要删除该信息？";
inline const char* kPaidRecordGone = "付款对应的资料已不存在，不能保存！";
inline const char* kNotLatestOwnerPayment = "只能删除该业主最近的一次付款！";
inline const char* kNotLatestFixedPayment = "只能删除该固定支出最近的一次付款！";

} // namespace tv::records

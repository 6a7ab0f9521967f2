#pragma once
// 租户交钱: collecting an unpaid bill. The bill row is the current row of the
// data module's cdsCb; StartCollecting puts the payment values into it,
// CollectPayment gives it its receipt number and saves it together with the
// house's paid-until dates and rent and the tenancy's settlement day, in one
// unit of work: all or nothing.
//
//   StartCollecting(*DM->cdsCb);               // 收费
//   ... the operator picks the bank ...
//   const qint64 id = CollectPayment(*DM->cdsCb); // 确定; throws when the server refuses
#include "tenancy/engine/BillAmounts.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace tv::data {
class ClientDataSet;
}

// --- rules ------------------------------------------------------------------

// Bill month of a period start: its own month, the month before when it
// starts on the 1st. "yyyymm".
QString BillMonthOfPeriodStart(const QDate& start);

// The tenancy's settlement day after a bill paid until paidUntil: the day
// when below 29 and the bill's settlement day is not 0; 0 from the 29th on;
// nothing to change when below 29 with settlement day 0.
std::optional<int> SettleDayAfterPayment(const QDate& paidUntil, int billSettleDay);


// The account's next receipt number, as NextDocumentNumber gives every "Sfd"
// number: the highest of its paid bills plus one (not the number of the bill
// with the highest id, so bills paid out of order never share one). account: the bill's account (the head
// office collects every account's bills); empty: the session's.
QString NextReceiptNumber(const QString& account = QString());

// --- collecting ---------------------------------------------------------------

// 收费: puts the current bill into edit with today's date, the amount due as
// received, the operator, "现金" and the paid flag.
void StartCollecting(tv::data::ClientDataSet& cb);

// 确定 of the payment dialog (the bank has been checked): the paid flag, the
// amount in capitals, a new receipt number; then one unit: the house's
// paid-until and settlement dates (only ever forwards), the house rent when
// the bill carries one, the tenancy's settlement day, the log row "修改" and
// the bill. Returns the bill's id. A refusal throws with the text to show;
// the server then holds nothing of the payment and the bill's pending change
// stays in the dataset (CancelUpdates drops it).
qint64 CollectPayment(tv::data::ClientDataSet& cb);

// The bill column that keeps the house rent a payment replaced (only when
// the payment changes the rent): cb's late-fee column, which nothing else
// writes, reads or adds into a total. Taking the payment back restores it.
extern const char* const kRentBeforePayment;
// The house's monthly rent as stored now (0 when none).
double HouseRentNow(const QString& houseId);

// The statements of the unit, in order (without the bill itself).
struct PaymentStatements {
    QString houseDates;      // zjyxq_sd, then zjyxq, forwards only ("" when the bill has none)
    QString housePaidUntil;
    QString houseRent;       // "" when fwzj_new is 0
    QString settleDay;       // "" when it stays; only when this bill moves the paid-until (run first)
};
PaymentStatements PaymentStatementsFor(tv::data::ClientDataSet& cb);

// --- correcting an unpaid bill (编辑, 保存 of the payment form) ----------------------

// true when another operator's code in cb_jsr locks the bill.
bool BillLockedByOther(tv::data::ClientDataSet& cb);
// A fee was changed: zj, ysje and ssje take the bill total.
void RecomputeBillTotal(tv::data::ClientDataSet& cb);
// The period start or end was changed: the bill month follows the start
// (BillMonthOfPeriodStart), cb_year and cb_month follow it, and the period
// end cb_thisdate takes zjyxq.
void ApplyBillPeriod(tv::data::ClientDataSet& cb);
// 保存: ssje takes ysje, dxze its capitals, otherfy lsfy + ydfy; posted and
// applied (no log row). A refusal throws; the bill is back in edit as typed.
void SaveBillFees(tv::data::ClientDataSet& cb);

// --- lists and prints -----------------------------------------------------------

QString UnpaidBillsSql();                          // 全部数据
QString UnpaidBillsLikeSql(const QString& room);   // 查询显示
// A building label's unpaid bills; account: the clicked label's (the head
// office's labels name it: two accounts may each have a building "A").
QString UnpaidBillsOfBuildingSql(const QString& label, const QString& account,
                                 const QString& order = QStringLiteral("bm_id"));
QString BuildingLabelsSql();
// The batch print forms' lists: all unpaid bills in room order.
QString UnpaidBillsByRoomSql();
// Opening a batch print form clears the print marks of the account it works
// in. Another account's marks are its desk's work in progress: at the head
// office, with no account held, only its own rows are cleared.
QString ClearPrintMarksSql();
// The columns every receipt and notice prints after the house columns: the
// tenancy period, the bill's periods as text, the operator and the print time
// (bill a, tenancy b, house c).
QString ReceiptPrintColumns();
// The receipt of a bill (bill3, after payment): house area as mj.
QString ReceiptSql(qint64 billId);
// 单个收费单 (bill): the unpaid bill's receipt, the house's expand1 as mj.
QString SingleReceiptSql(qint64 billId);
// 单个通知单 (bill2): the house's unpaid bill of the month.
QString NoticeSql(const QString& houseId, const QString& month);
// Batch printing: the bills ticked in the window (by id; a stored mark alone
// prints nothing); receipts bind the area, notices expand1.
QString BatchPrintSql(bool receipts, const QList<qint64>& billIds);

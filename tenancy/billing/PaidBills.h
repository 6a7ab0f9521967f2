#pragma once
// 收费数据纠正: what the paid-bill correction reads and writes, without widgets.
// The bill is the current row of the data module's cdsCb.
//
// Taking a payment back (删除 a rent bill, 取消收费) also takes back what the
// payment moved on the house and the tenancy: the house's paid-until and
// settlement dates and the tenancy's settlement day. That is only
// sound for the latest paid bill of the house's current tenancy, so any other
// bill is refused (PaymentUndoRefusal); a house let to a new tenant meanwhile
// keeps the new tenant's dates.
#include <QDate>
#include <QString>
#include <QStringList>

namespace tv::data {
class ClientDataSet;
}

// --- lists ---------------------------------------------------------------------

// "yyyymm" of the year and month boxes.
QString PaidBillMonthText(int year, int month);
// 查询显示: the paid bills of one month whose room code contains `room`.
QString PaidBillsOfMonthSql(const QString& room, const QString& month);
// 全部数据: every month.
QString PaidBillsAllSql(const QString& room);
// The journal's lookup of one receipt number.
QString PaidBillByNumberSql(const QString& docNo);
// 补打收费单: the receipt of a paid bill, its tenancy joined by contract
// number so that bills of ended tenancies print too.
QString PaidBillReprintSql(qint64 billId);

// --- editing -------------------------------------------------------------------

// Leaving a fee edit: zj and ysje from the amounts (ssje, the money received, stays).
void RecomputePaidBillTotal(tv::data::ClientDataSet& cb);
// Leaving the period start or end: thismonth, cb_year, cb_month and cb_thisdate.
void RecomputePaidBillMonth(tv::data::ClientDataSet& cb);
// 保存 (the bank has been checked): dxze spells ssje, otherfy = lsfy + ydfy,
// post and apply. Throws with the server's reason; the change then stays pending.
void SavePaidBillCorrection(tv::data::ClientDataSet& cb);

// --- taking a payment back ---------------------------------------------------------

// Whether deleting the bill takes its payment back from the house: a bill with rent.
bool DeletionUndoesPayment(tv::data::ClientDataSet& cb);
// "" when the bill is the latest paid bill of its house's current tenancy;
// otherwise the refusal to show (`action` is "删除" or "取消收费").
QString PaymentUndoRefusal(tv::data::ClientDataSet& cb, const QString& action);

// What taking the bill's payment back writes (reads the tenancy's earlier bill).
struct PaymentUndo {
    QStringList statements;   // house dates, the tenancy's settlement day
    QString guard;            // a query that gives a row while the bill is still the latest
};
PaymentUndo PaymentUndoFor(tv::data::ClientDataSet& cb);

// 删除 (confirmed): the log row "删除", for a bill with rent the undo of its
// payment, and the deletion, as one unit. Throws with the text to show; the
// dataset is then as before.
void DeletePaidBill(tv::data::ClientDataSet& cb);
// 取消收费 (confirmed): the log row "取消收费", the undo of the payment and the
// paid flag reset, as one unit. Throws with the text to show.
void CancelPaidBill(tv::data::ClientDataSet& cb);

inline const QString kPaidBillsNoRight = QStringLiteral("你没有已收租修改删除的权力，不能操作数据！");

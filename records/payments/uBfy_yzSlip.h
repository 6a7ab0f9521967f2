#pragma once
// Owner-house expense slips (table bfy_yz, "BfY" numbers): what a new slip
// starts with, its total and capitals, the save, and the lists' queries.
#include <QDate>
#include <QString>
#include <QStringList>

namespace tv::data {
class ClientDataSet;
}

namespace tv::records {

inline constexpr int kSlipDocKind = 66;

// Every amount column; all but znj make up the total.
QStringList SlipAmountColumns();
QStringList SlipTotalColumns();
// The plain sum of the slip's parts (to the cent).
double SlipTotal(tv::data::ClientDataSet* slips);
// hj := the sum of the parts, dxze := hj in Chinese capitals.
void UpdateSlipTotal(tv::data::ClientDataSet* slips);

// Appends a new slip: id, number, zero amounts, account, today, operator.
// Returns the new id. account is the owner's (RowAccount: the session's when
// empty): a head-office desk records a slip in the account of the owner paid,
// numbered among that account's slips.
qint64 AppendSlip(tv::data::ClientDataSet* slips, const QString& account = QString());
// Saves the slip being edited with its total and capitals made again from its
// parts. Throws tv::core::UnitOfWorkError with the server's reason; the row
// then keeps the operator's changes.
void SaveSlip(tv::data::ClientDataSet* slips);
// Deletes the current slip. On a refusal the row stays (throws as above).
void DeleteSlip(tv::data::ClientDataSet* slips);

QString SlipsSql(const QDate& start, const QDate& end, const QString& code, const QString& ownerName,
                 const QString& ztAndClause);
QString SlipByNumberSql(const QString& number, const QString& ztAndClause);
QString SlipPrintSql(qint64 id, const QString& ztAndClause);
// The owner contract a slip is made for, by its id.
QString SlipOwnerSql(const QString& ownerId, const QString& ztAndClause);

inline const char* kSlipRoomMissing = "请选择房号！";
inline const char* kNothingToPrint = "没有数据打印";
inline const char* kOwnerOfOtherAccount = "该业主属于其他帐套，不能选用！";

} // namespace tv::records

#pragma once
// Owner contracts (baseinfo flag 678) and fixed expenses (flag 567): the
// contract end of a new owner row, the room code an owner is stored under,
// recalling a contract and cancelling a fixed expense, and the values a
// payment form is handed. Neither kind is ever deleted.
#include <QDate>
#include <QDateTime>
#include <QString>

namespace tv::data {
class ClientDataSet;
}

namespace tv::records {

// Start plus one year, less one day; a start on 29 February first goes to the
// last day of February a year later (2016-02-29 ends 2017-02-27).
QDate OwnerContractEnd(const QDate& start);

// A room code without "#" is stored behind its building number.
QString OwnerRoomCode(const QString& buildingNumber, const QString& code);

// The details after a recall or cancellation: the old end date is added on
// a line of its own when there is one and it is not today; the text already
// there stays. Without an end date (or one of today) the details are kept.
QString DetailsAfterEnd(const QString& details, const QDateTime& oldEnd, const QDate& today);

// Recalls the owner contract (or cancels the fixed expense) of the current
// row of dataSet: valid cleared, the end set to now, the details as above,
// then applied. false when there was no valid row to end (nothing written).
// A refused apply raises with the change undone.
bool EndContract(tv::data::ClientDataSet* dataSet, const QDateTime& now);

// The hand-over values a payment button writes (owner: 付款给业主 and
// 房源支出; fixed expense: 固定支出付款). false when the list is empty or the
// row is no longer valid: a recalled or cancelled row cannot be paid.
bool HandOverOwner(tv::data::ClientDataSet* owners);
bool HandOverFixedExpense(tv::data::ClientDataSet* expenses);

// Messages.
inline const char* kOwnerNotDeleted = "业主资料不能删除，请点鼠标右键，设为无效业主！";
inline const char* kFixedNotDeleted = "固定支出不能删除，请点鼠标右键，设为无效固定支出！";
inline const char* kEndedNotPaid = "该记录已经注销，不能付款！";

} // namespace tv::records

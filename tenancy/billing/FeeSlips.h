#pragma once
// 中途补交费用: the mid-term fee slips (bfy) on the data module's cdsBfy,
// without widgets: a new slip for a house, its total, the list and print
// queries, saving and deleting.
#include <QDate>
#include <QString>

namespace tv::data {
class ClientDataSet;
}

// The amounts a slip's total is made of, in the order they are summed.
inline constexpr const char* kFeeSlipAmounts[] = {"yj", "yj1", "yj2", "yj3", "fwzj", "lsfy", "ydfy", "dsf", "swf",
                                                  "field1", "field2", "field3", "field4", "field5", "field6"};

// A plain sum of the amounts, not rounded; the late fee znj is not part of it.
double FeeSlipTotal(tv::data::ClientDataSet& slip);
// hj := the total, and dxze its capitals (the current row is being inserted or edited).
void RecomputeFeeSlipTotal(tv::data::ClientDataSet& slip);

// A new slip for the house: an empty set of the table's columns with one row
// inserted, its id (returned), a "Bfd" number, zero amounts, today's date, the
// house, the operator and the house's current tenant and contract.
qint64 StartNewFeeSlip(tv::data::ClientDataSet& slip, const QString& houseId, const QString& roomCode,
                       const QString& label);
// khname and hth from the house's current tenancy (both empty when it has none).
void FillFeeSlipTenant(tv::data::ClientDataSet& slip, const QString& roomCode);

// 查询显示: the slips of a room and tenant (texts found anywhere) collected
// between the two days, both included.
QString FeeSlipsSql(const QString& room, const QString& tenant, const QDate& start, const QDate& end);
QString FeeSlipByNumberSql(const QString& docNo);
QString FeeSlipPrintSql(qint64 id);

// Saving: "" when it may be saved, else the refusal ("请选择房号！", "请选择对应银行！").
QString FeeSlipSaveRefusal(tv::data::ClientDataSet& slip);
// dxze from hj, post and apply. Throws with the server's reason; the change stays pending.
// A new slip's "Bfd" number is provisional: taken meanwhile at another desk,
// the slip is saved under the next free one.
void SaveFeeSlip(tv::data::ClientDataSet& slip);
// The log row "删除" and the deletion as one unit. Throws; the slip then stays.
void DeleteFeeSlip(tv::data::ClientDataSet& slip);

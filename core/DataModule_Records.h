#pragma once
// Saving and deleting the current record of a client dataset with a row in the
// operation log (log1), and the audit lock (js_man, js_date, dj_dir) that lets
// only the locking operator change a record.
//
// SaveWithLog and DeleteWithLog send the log row and the record's change to
// the server as one unit, applied all or nothing. A refused or failed unit
// raises tv::data::DataSetError with the server's reason: no log row is
// written, a refused save leaves the row in edit as it was typed (a new row
// stays new), a refused delete brings the row back and leaves nothing
// pending; the calling form shows the reason and reports no success. LockRecord and UnlockRecord show the refusal themselves.
#include <QString>
#include <functional>

namespace tv::data {
class ClientDataSet;
}
namespace tv::core {
class UnitOfWork;
}

// The log1 statement of one action (values quoted). The row carries the
// account of the row the action is about (RowAccount: empty = the session's).
QString LogInsertSql(const QString& action, const QString& houseCode, const QString& clientName,
                     const QString& account = QString());
// The log1 statement of an action on the stored row `id` of `table`: the row
// is filed in that row's account, read as the statement runs (the head office
// changing an account's row logs it in that account).
QString LogAboutRowSql(const QString& action, const QString& houseCode, const QString& clientName,
                       const QString& table, qint64 id);

// Logs "新增" or "修改" (under the row's own ztname when it has one), fills an
// empty expand30 with the row's account (ZtName for a row that names none), posts and
// applies. A row being inserted that never got an id (the edit of an empty
// dataset starts such a row) is dropped and raises instead of being saved.
void SaveWithLog(tv::data::ClientDataSet* dataSet, const QString& houseCode, const QString& clientName);
// The same with the save's own guards (a code still free, one bill a month ...)
// added first to its unit: a guard that no longer holds refuses the unit.
void SaveWithLog(tv::data::ClientDataSet* dataSet, const QString& houseCode, const QString& clientName,
                 const std::function<void(tv::core::UnitOfWork&)>& guards);
// The current row deleted with the log row "删除" (under the row's ztname), as one unit. Without a
// current row it gives false and asks nothing; otherwise it asks "是否要删除该"
// + what (No: false). A change of the set not applied goes first and is never
// sent with the delete (a row the server never had: false). A refused unit
// raises tv::data::DataSetError with the server's reason, stores no log row
// and brings the row back with nothing left pending; true when deleted.
bool DeleteWithLog(tv::data::ClientDataSet* dataSet, const QString& what, const QString& houseCode);
// The same with the delete's own guards (nothing refers to the row any more
// ...) added first to its unit.
bool DeleteWithLog(tv::data::ClientDataSet* dataSet, const QString& what, const QString& houseCode,
                   const std::function<void(tv::core::UnitOfWork&)>& guards);
// The guard of a save that changes the stored row `id` of `table` by a
// statement of its own: refused with "该数据已经审核，你没有权力操作数据!"
// when the row carries another operator's audit lock as the unit runs.
void ForbidOthersLock(tv::core::UnitOfWork& unit, const QString& table, qint64 id);
// true when the current operator may change the current record.
bool CanEditAudited(tv::data::ClientDataSet* dataSet);
void LockRecord(tv::data::ClientDataSet* dataSet);
void UnlockRecord(tv::data::ClientDataSet* dataSet);

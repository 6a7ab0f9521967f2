#pragma once
// The tenant blacklists: the account's own list (table hmd on the data server)
// and the list all accounts share (up_data..hmd on the account server). Only a
// valid 18-character resident ID number is ever written to the shared list.
#include "core/DataModule_Blacklist.h"

#include <QString>

namespace tv::records {

// --- the account's own list
QString OwnBlacklistAllSql();
QString OwnBlacklistQuerySql(const QString& name, const QString& idNo);

// One person reported to the shared list.
struct SharedBlacklistEntry {
    QString name;
    QString sfzh;
    QString xb;
    QString jg;
    QString csrq;   // "yyyy-mm-dd" or ""
    QString memo;
};

enum class SharedWrite {
    Written,      // inserted, or flag set to 2 and the reason appended to the memo
    NotValid,     // the ID number is no valid 18-character number: nothing written
    Unreachable,  // the account server could not be reached: nothing written
};

// true for the numbers the shared list takes (check-out uses it too).
using ::IsSharedBlacklistNumber;

// Connects the account-server connection when it is not; false when it
// cannot be reached.
bool ReachAccountServer();

// Inserts the person with flag 2, or sets flag 2 and appends
// "、帐号：" + account + "增加备注" + memo to the memo of the row there, as one
// unit on the account server (no look-up before it decides). Errors raise
// tv::core::UnitOfWorkError.
SharedWrite WriteSharedBlacklist(const SharedBlacklistEntry& entry, const QString& account);

// The statements, for the account server (values quoted).
QString SharedLookupSql(const QString& sfzh);
QString SharedInsertSql(const SharedBlacklistEntry& entry, const QString& account);
QString SharedUpdateSql(const SharedBlacklistEntry& entry, const QString& account);
// The insert, writing nothing when the number is already on the list.
QString SharedInsertIfNewSql(const SharedBlacklistEntry& entry, const QString& account);

} // namespace tv::records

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
    Inserted,     // the person was new to the shared list
    Updated,      // flag set to 2, the reason appended to the memo
    NotValid,     // the ID number is no valid 18-character number: nothing written
    Unreachable,  // the account server could not be reached: nothing written
};

// true for the numbers the shared list takes (check-out uses it too).
using ::IsSharedBlacklistNumber;

// Inserts the person with flag 2, or sets flag 2 and appends
// "、帐号：" + account + "增加备注" + memo to the memo of the row there.
// Errors of the shared list's statements raise (tv::remote errors).
SharedWrite WriteSharedBlacklist(const SharedBlacklistEntry& entry, const QString& account);

// The statements, for the account server (values quoted).
QString SharedLookupSql(const QString& sfzh);
QString SharedInsertSql(const SharedBlacklistEntry& entry, const QString& account);
QString SharedUpdateSql(const SharedBlacklistEntry& entry, const QString& account);

} // namespace tv::records

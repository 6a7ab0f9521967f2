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

// The shared list is written through the core's one routine (check-out uses
// it too).
using ::IsSharedBlacklistNumber;
using ::ReachAccountServer;
using ::SharedBlacklistEntry;
using ::SharedInsertIfNewSql;
using ::SharedLookupSql;
using ::SharedUpdateSql;
using ::SharedWrite;
using ::WriteSharedBlacklist;

} // namespace tv::records

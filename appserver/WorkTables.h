#pragma once
// The connection's own work table `dzday` (Schema.h, kWorkDb) and the helpers
// its filling methods share: the financial journal `FGetMx_my` here, the
// statistics in files of their own beside it.

#include "appserver/Store.h"
#include "platform/remote/Wire.h"

#include <functional>
#include <string>

namespace tv::appserver {

// Empties the connection's dzday and runs `fill` (set-based inserts into
// temp.dzday) in one transaction. Only this connection's rows change; the
// store's files are only read, so no other writer waits for it.
void refillWorkTable(Db& db, const std::function<void()>& fill);

// A date argument "yyyyMMdd" as "yyyy-mm-dd"; throws ServerError naming `what`
// for anything else (a day that does not exist too).
std::string compactDateArg(const std::string& text, const char* what);
// The day after a "yyyy-mm-dd" date, in the same form.
std::string nextDay(const std::string& isoDate);

// FGetMx_my(start "yyyyMMdd", end "yyyyMMdd", room filter, ZtAndClause,
// ZtWhereClause, database name): the journal's rows of the range, start and
// end included, one per document, into the connection's dzday.
void fillJournal(Db& db, const remote::Value::List& args);

} // namespace tv::appserver

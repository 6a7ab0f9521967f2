#pragma once
// Running client SQL: through the connection's dialect, into a data packet
// (queries) or in one write transaction (statements).

#include "appserver/Store.h"
#include "platform/remote/DataPacket.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::appserver {

// Longest SQL text a request may carry (far below the frame limit: a text's
// syntax tree costs many times its length).
inline constexpr size_t kMaxSqlText = 1u << 20;

// Runs a client query; the packet holds every row of its result (the last
// statement that returns columns, when the text holds several).
std::shared_ptr<const remote::DataPacket> openQuery(Db& db, const std::string& clientSql);
// Runs client statements in one transaction; nothing is kept when one fails.
void execStatements(Db& db, const std::string& clientSql);

// Inside the caller's write transaction (a unit of work): runs client
// statements and returns how many rows they inserted, changed or deleted.
std::int64_t execInTransaction(Db& db, const std::string& clientSql);
// Inside the caller's transaction: whether the client query returns a row.
// Refuses a text that would write.
bool queryHasRow(Db& db, const std::string& clientSql);

// SQLite SQL (already translated) into a packet; `kinds` as Dialect::Result.
std::shared_ptr<const remote::DataPacket> packetFromSql(Db& db, const std::string& sqliteSql,
                                                        const std::vector<char>& kinds = {});
// The same from a prepared statement (stepped from its start).
std::shared_ptr<const remote::DataPacket> packetFromStatement(sqlite3_stmt* st, const std::vector<char>& kinds,
                                                              const std::vector<std::string>& names = {},
                                                              const std::vector<int>& sizes = {});

} // namespace tv::appserver

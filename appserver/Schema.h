#pragma once
// The server's tables: every business table of the account database
// `fw_data_xzl_my` and of the account-server database `up_data`, with the kind
// of each column. The kinds decide the SQLite declaration (and so the affinity)
// and the kind of the column in a data packet.

#include <string>
#include <vector>

namespace tv::appserver {

enum class ColKind : char {
    Text = 'T',      // TEXT, kept exactly as written
    Integer = 'I',   // INTEGER
    Amount = 'A',    // REAL
    Date = 'D',      // TEXT holding "yyyy-mm-dd hh:mm:ss.zzz"
    Flag = 'F',      // INTEGER 0/1
    Blob = 'B',      // BLOB
};

struct ColumnDef {
    std::string name;
    ColKind kind = ColKind::Text;
    std::string defaultSql;   // "" = no default (NULL)
};

struct TableDef {
    std::string database;   // "fw_data_xzl_my" or "up_data"
    std::string name;
    std::vector<ColumnDef> columns;
    std::string key;        // apply key: "id", or "ztname" for cs; "" = none
    bool hasId = false;     // `id INTEGER PRIMARY KEY`
    std::vector<std::vector<std::string>> indexes;

    const ColumnDef* column(const std::string& name) const;   // case-insensitive
};

inline constexpr const char* kDataDb = "fw_data_xzl_my";
inline constexpr const char* kAccountDb = "up_data";
// Work tables each data connection keeps for itself (SQLite's per-connection
// temp database): `dzday`, which the journal and statistics methods fill and
// the same client then reads. The client names it `fw_data_xzl_my..dzday` or
// bare; both reach the connection's own table.
inline constexpr const char* kWorkDb = "temp";

// Declared SQLite types; sqlite3_column_decltype gives them back, which is how a
// result column finds its packet kind.
inline constexpr const char* kDeclDate = "DATE TEXT";
inline constexpr const char* kDeclFlag = "BOOL INTEGER";

const std::vector<TableDef>& businessTables();
const TableDef* findTable(const std::string& database, const std::string& name);   // case-insensitive

// The store's own table beside the business tables: cb_tariff, the tariff
// each bill was made with (the client writes it in the bill's unit), with
// its indexes and the trigger that deletes it with its bill. No business
// table: no provider applies to it and no list names it.
const TableDef& keptTariffTable();
std::vector<std::string> keptTariffStatements(const std::string& collation);

// CREATE TABLE / CREATE INDEX statements (IF NOT EXISTS) for one database,
// schema-qualified with its attached name. `collation` is appended to text
// columns (and so to their indexes) when not empty.
std::vector<std::string> createStatements(const std::string& database, const std::string& collation);
// The column clause of one column ("name TYPE [COLLATE c] [DEFAULT d]"), for ALTER TABLE.
std::string columnSql(const ColumnDef& c, const std::string& collation);

std::string lower(std::string s);
bool iequals(const std::string& a, const std::string& b);

} // namespace tv::appserver

#pragma once
// T-SQL (SQL Server dialect) to SQLite translation for the application-server stand-in.
//
// Usage (one Catalog per store, one Translator over it, shared by every connection):
//
//   sqlite3* db = ...;                        // the store's connection(s)
//   tv::sql::registerFunctions(db);           // on EVERY connection that runs translated SQL
//   tv::sql::Catalog catalog(db);             // reads PRAGMA table_info of main and attached dbs
//   tv::sql::Translator translator(catalog);
//   auto t = translator.translate(text);      // throws tv::sql::Error with SQL Server-like text
//   for (const auto& st : t->statements) {    // usually exactly one
//       prepare st.sql; step; if st.returnsRows, st.columns[i] gives name and packet kind
//   }
//
// Only SELECT, INSERT, UPDATE and DELETE translate; anything else (DDL, ATTACH, PRAGMA,
// variables) is refused with an Error, and only known functions are emitted. Result column
// names equal SQLite's own column names for the emitted SQL (t.* stays t.*), so
// sqlite3_column_name and ResultColumn::name agree.
//
// Schema conventions the Catalog reads from the declared column types (PRAGMA table_info):
//   contains BOOL, FLAG or is BIT      -> Kind::Boolean   (flags stored INTEGER 0/1)
//   contains DATE or TIME              -> Kind::DateTime  (stored as canonical text, see below;
//                                                           "DATETIME TEXT" keeps TEXT affinity)
//   contains MEMO, or NTEXT            -> Kind::Memo
//   contains INT                       -> Kind::Integer
//   contains CHAR, TEXT, CLOB or empty -> Kind::Text
//   REAL, FLOA, DOUB, MONEY, DEC, NUMERIC -> Kind::Real
//   BLOB, BINARY, IMAGE                -> Kind::Bytes
// Dates are stored as "yyyy-mm-dd hh:nn:ss.zzz" (canonicalDateTime below); the translator
// canonicalises every date it writes or compares, so plain text order is date order.
//
// Text comparisons are emitted with COLLATE tvci (case- and width-insensitive, trailing blanks
// ignored, Chinese in pinyin order: as SQL Server's default Chinese collation). For an index on a text column to serve `col = '...'`,
// declare the column (or the index column) with COLLATE tvci.
//
// Thread safety: Catalog and Translator are safe to share between threads; translate() is
// cached (bounded LRU keyed by the exact text) and the cache is dropped when the Catalog is
// reloaded (reload(), or refresh() which notices a changed schema version by itself).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace tv::sql {

// A statement that cannot be translated or run; what() is the text the client shows.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Data packet column kinds (appserver/PROTOCOL.md); the enum value is the packet byte.
enum class Kind : char {
    Integer = 'I',
    Real = 'F',
    Boolean = 'B',
    Text = 'S',
    Memo = 'M',
    DateTime = 'D',
    Bytes = 'X',
};

struct ResultColumn {
    std::string name; // as SQL Server names it: the alias, else the column name; "" for an unnamed expression
    Kind kind = Kind::Text;
    int size = 0;     // display width hint (char(n) results); 0 when unknown
};

struct Statement {
    std::string sql;                   // one SQLite statement, no trailing ';'
    bool returnsRows = false;          // a SELECT
    std::vector<ResultColumn> columns; // one per result column when returnsRows, in order
};

struct Translation {
    std::vector<Statement> statements; // in text order; at least one
};

struct ColumnInfo {
    std::string name;
    Kind kind = Kind::Text;
    std::string declType;
    bool notNull = false;
    bool hasDefault = false;
};

struct TableInfo {
    std::string database; // schema name as SQLite knows it ("main", "fw_data_xzl_my", "up_data", ...)
    std::string name;
    std::vector<ColumnInfo> columns; // in table order
    const ColumnInfo* column(std::string_view name) const; // case-insensitive; nullptr if none
};

// The live schema: every table of the main and attached databases.
class Catalog {
public:
    struct Snapshot;

    Catalog();
    explicit Catalog(sqlite3* db);
    ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    // Re-reads the schema (call after creating or altering tables); drops cached translations.
    void reload(sqlite3* db);
    // Reloads only when a database's schema changed since the last load (PRAGMA schema_version,
    // a few microseconds); true when it reloaded.
    bool refresh(sqlite3* db);
    std::uint64_t generation() const;

    // A table by database prefix as the client writes it ("" = search main, then attached
    // databases in attach order; "fw_data_xzl_my" also names the main database when nothing is
    // attached under that name, i.e. when the main file is called so). nullptr if none.
    // A table of the connection's temp database (a work table every connection of the store
    // keeps for itself, such as dzday) is found first, under any existing database name.
    std::shared_ptr<const TableInfo> find(std::string_view database, std::string_view table) const;

    std::shared_ptr<const Snapshot> snapshot() const;

    static Kind kindOfDeclType(std::string_view declType);

private:
    struct State;
    std::unique_ptr<State> state_;
};

class Translator {
public:
    explicit Translator(const Catalog& catalog, std::size_t cacheCapacity = 2048);
    ~Translator();
    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;

    // Translates one T-SQL text (one or more statements). Throws Error.
    std::shared_ptr<const Translation> translate(std::string_view tsql) const;

    void clearCache() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Registers the functions (tv_*) and the collation tvci the translated SQL uses.
// Call once per connection, before running translated SQL. Throws Error.
void registerFunctions(sqlite3* db);

// Identifies the order tvci sorts in (it follows the ICU collator). Indexes on tvci columns are
// built in that order: when the stored value differs, run "REINDEX tvci" before using the store.
std::string collationVersion();

// A date/time text as SQL Server reads it into datetime, in canonical form
// "yyyy-mm-dd hh:nn:ss.zzz": "2016-3-5", "2016/03/05 8:05", "20160305", "2016-03-05T08:05:00.123";
// "" (or blanks) gives "1900-01-01 00:00:00.000". nullopt when SQL Server would refuse it.
std::optional<std::string> canonicalDateTime(std::string_view text);

// A text as a quoted SQL string literal ('it''s').
std::string quoteLiteral(std::string_view text);

} // namespace tv::sql

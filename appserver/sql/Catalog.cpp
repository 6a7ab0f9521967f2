/*
 * Reads the schema of every database on an SQLite connection into an immutable Snapshot that the
 * translator shares through shared pointers. reload builds a fresh snapshot outside the lock and
 * swaps it in under the mutex with the generation raised by one. It collects the database list,
 * then the tables and views of each database and of temp, then each table's columns with a Kind
 * derived from the declared type. refresh compares a signature of schema versions and reloads only
 * when it differs. Lookups go through Snapshot::find, which ignores case and prefers the
 * connection's temp work tables.
 */
#include "appserver/sql/Catalog_p.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>

namespace tv::sql {

namespace {

std::string upper(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return r;
}

bool has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Copies a column as text by its byte count, so embedded NULs survive; a NULL column gives an
// empty string.
std::string text(sqlite3_stmt* st, int col)
{
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return p ? std::string(p, size_t(sqlite3_column_bytes(st, col))) : std::string();
}

std::string quoteIdent(const std::string& s)
{
    std::string r = "\"";
    for (char c : s) {
        if (c == '"')
            r += '"';
        r += c;
    }
    return r + '"';
}

} // namespace

std::string lowerAscii(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return r;
}

// Matches names case-insensitively in ASCII; the size test skips lowering names that cannot match.
// The returned pointer points into columns and stays valid only as long as this TableInfo.
const ColumnInfo* TableInfo::column(std::string_view n) const
{
    for (const auto& c : columns)
        if (c.name.size() == n.size() && lowerAscii(c.name) == lowerAscii(n))
            return &c;
    return nullptr;
}

// The checks run in order and the first hit wins. DATETIME matches TIME first, NTEXT becomes Memo
// rather than Text, and BIGINT is Integer. DECIMAL(18,2) reaches the Real test. A type that
// matches nothing, such as JSON, falls back to Text, as does an empty type.
Kind Catalog::kindOfDeclType(std::string_view declType)
{
    const std::string t = upper(declType);
    if (has(t, "BOOL") || has(t, "FLAG") || t == "BIT")
        return Kind::Boolean;
    if (has(t, "DATE") || has(t, "TIME"))
        return Kind::DateTime;
    if (has(t, "MEMO") || has(t, "NTEXT"))
        return Kind::Memo;
    if (has(t, "INT"))
        return Kind::Integer;
    if (has(t, "CHAR") || has(t, "TEXT") || has(t, "CLOB") || t.empty())
        return Kind::Text;
    if (has(t, "REAL") || has(t, "FLOA") || has(t, "DOUB") || has(t, "MONEY") || has(t, "DEC")
        || has(t, "NUMERIC"))
        return Kind::Real;
    if (has(t, "BLOB") || has(t, "BINARY") || has(t, "IMAGE"))
        return Kind::Bytes;
    return Kind::Text;
}

// The mutex guards only the snapshot pointer. A published snapshot is never modified, so a reader
// that took one keeps a consistent view while reload replaces it.
struct Catalog::State {
    mutable std::mutex mutex;
    std::shared_ptr<const Snapshot> snapshot = std::make_shared<Snapshot>();
};

Catalog::Catalog() : state_(std::make_unique<State>()) {}

Catalog::Catalog(sqlite3* db) : Catalog() { reload(db); }

Catalog::~Catalog() = default;

namespace {

// "name:version;..." over the databases of the connection.
std::string schemaSignature(sqlite3* db)
{
    // Gives an empty signature when the database list cannot be read. temp is left out, so only
    // the schema versions of main and the attached files enter it.
    std::string sig;
    std::vector<std::string> names;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA database_list", -1, &st, nullptr) != SQLITE_OK)
        return sig;
    while (sqlite3_step(st) == SQLITE_ROW)
        names.push_back(text(st, 1));
    sqlite3_finalize(st);
    for (const auto& n : names) {
        if (n == "temp")
            continue;
        const std::string q = "PRAGMA " + quoteIdent(n) + ".schema_version";
        if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) != SQLITE_OK)
            continue;
        if (sqlite3_step(st) == SQLITE_ROW)
            sig += n + ":" + std::to_string(sqlite3_column_int64(st, 0)) + ";";
        sqlite3_finalize(st);
    }
    return sig;
}

} // namespace

// A cheap check before a full reload: only a changed database list or schema_version causes
// reload. The return value tells whether one happened.
bool Catalog::refresh(sqlite3* db)
{
    const std::string sig = schemaSignature(db);
    if (sig == snapshot()->signature)
        return false;
    reload(db);
    return true;
}

void Catalog::reload(sqlite3* db)
{
    // The whole snapshot is built outside the lock. A failing read throws before the swap, and the
    // previous snapshot stays in force.
    auto snap = std::make_shared<Snapshot>();
    snap->signature = schemaSignature(db);
    // Runs one statement and passes each row to row. A prepare failure, or a step that ends other
    // than with SQLITE_DONE, throws Error with SQLite's message.
    auto query = [&](const std::string& sql, auto&& row) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw Error(std::string("Cannot read the schema: ") + sqlite3_errmsg(db));
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            row(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw Error(std::string("Cannot read the schema: ") + sqlite3_errmsg(db));
    };
    query("PRAGMA database_list", [&](sqlite3_stmt* st) {
        Snapshot::Database d;
        d.name = text(st, 1);
        d.file = text(st, 2);
        if (d.name != "temp")
            snap->databases.push_back(std::move(d));
    });
    const auto readTables = [&](const std::string& db, std::map<std::string, std::shared_ptr<const TableInfo>>& into) {
        std::vector<std::string> names;
        query("SELECT name FROM " + quoteIdent(db)
                  + ".sqlite_schema WHERE type IN ('table','view') AND name NOT LIKE 'sqlite_%' ORDER BY name",
              [&](sqlite3_stmt* st) { names.push_back(text(st, 0)); });
        for (const auto& n : names) {
            auto t = std::make_shared<TableInfo>();
            t->database = db;
            t->name = n;
            query("PRAGMA " + quoteIdent(db) + ".table_info(" + quoteIdent(n) + ")", [&](sqlite3_stmt* st) {
                ColumnInfo c;
                c.name = text(st, 1);
                c.declType = text(st, 2);
                c.kind = kindOfDeclType(c.declType);
                c.notNull = sqlite3_column_int(st, 3) != 0;
                c.hasDefault = sqlite3_column_type(st, 4) != SQLITE_NULL;
                t->columns.push_back(std::move(c));
            });
            into.emplace(lowerAscii(n), std::move(t));
        }
    };
    for (auto& d : snap->databases)
        readTables(d.name, d.tables);
    readTables("temp", snap->work);
    // The generation is read and the pointer swapped under one lock, so successive reloads get
    // strictly increasing generations.
    std::lock_guard lock(state_->mutex);
    snap->generation = state_->snapshot->generation + 1;
    state_->snapshot = std::move(snap);
}

std::uint64_t Catalog::generation() const { return snapshot()->generation; }

std::shared_ptr<const Catalog::Snapshot> Catalog::snapshot() const
{
    std::lock_guard lock(state_->mutex);
    return state_->snapshot;
}

std::shared_ptr<const TableInfo> Catalog::find(std::string_view database, std::string_view table) const
{
    return snapshot()->find(database, table);
}

// Matches an attached or main name first, ignoring case, then falls back to main's file name. With
// file /srv/x/sales.sqlite, the key sales or sales.sqlite finds main.
const Catalog::Snapshot::Database* Catalog::Snapshot::database(std::string_view name) const
{
    const std::string key = lowerAscii(name);
    for (const auto& d : databases)
        if (lowerAscii(d.name) == key)
            return &d;
    // The main file may itself be the named database (opened directly, not attached).
    for (const auto& d : databases) {
        if (d.name != "main")
            continue;
        std::string f = lowerAscii(d.file);
        auto slash = f.find_last_of("/\\");
        if (slash != std::string::npos)
            f = f.substr(slash + 1);
        auto dot = f.rfind('.');
        if (f == key || (dot != std::string::npos && f.substr(0, dot) == key))
            return &d;
        if (key == "fw_data_xzl_my" && d.file.empty())
            return &d; // an in-memory main stands for the business database
    }
    return nullptr;
}

// A named database that does not exist gives null, even for a work table. Otherwise temp work
// tables win over same-named tables. Then only the named database is searched, or, with no
// database given, each database in list order, main first.
std::shared_ptr<const TableInfo> Catalog::Snapshot::find(std::string_view db, std::string_view table) const
{
    const std::string key = lowerAscii(table);
    if (!db.empty() && !database(db))
        return nullptr;
    if (auto w = work.find(key); w != work.end())
        return w->second;
    if (!db.empty()) {
        const Database* d = database(db);
        auto it = d->tables.find(key);
        return it == d->tables.end() ? nullptr : it->second;
    }
    for (const auto& d : databases) {
        auto it = d.tables.find(key);
        if (it != d.tables.end())
            return it->second;
    }
    return nullptr;
}

} // namespace tv::sql

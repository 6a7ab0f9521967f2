/*
 * Runs client SQL by passing it through the connection's dialect, which returns one or more SQLite
 * texts, and then either builds a data packet or executes the statements. run executes a lone
 * read-only statement directly and everything else inside db.writeTransaction, while
 * execInTransaction and queryHasRow run inside a transaction the caller already holds.
 * packetFromStatement takes each column's kind from its declared type, else from the kind the
 * translator gives, else from the first row. When a later value does not fit its column, it widens
 * that column and steps the statement again from its start. Every entry point holds a
 * Db::ClientSql guard while statements run.
 */
#include "appserver/Query.h"

#include "appserver/Dialect.h"
#include "appserver/Schema.h"
#include "appserver/sql/Translator.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace tv::appserver {

using remote::ColumnKind;
using remote::DataPacketWriter;

// --- dates ----------------------------------------------------------------------

namespace {

// Already "yyyy-mm-dd hh:mm:ss.zzz"? (the shape every stored date has)
bool looksCanonical(const char* p, int n)
{
    // Only an exact 23-byte text can match, so a shorter or longer text is refused before any byte
    // is read.
    if (n != 23)
        return false;
    static const char shape[] = "dddd-dd-dd dd:dd:dd.ddd";
    for (int i = 0; i < 23; ++i) {
        if (shape[i] == 'd') {
            if (p[i] < '0' || p[i] > '9')
                return false;
        } else if (p[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

// --- packets ----------------------------------------------------------------------

namespace {

// Exact matches for the two declarations this server writes come first, then substring tests in
// order, so a type naming both INT and CHAR becomes 'I'. A null declaration (an expression column)
// or an unmatched one such as NUMERIC gives 0, leaving the kind to the caller's fallbacks.
char kindFromDecl(const char* d)
{
    if (!d)
        return 0;
    if (strcasecmp(d, kDeclDate) == 0)
        return 'D';
    if (strcasecmp(d, kDeclFlag) == 0)
        return 'B';
    std::string u = d;
    for (char& c : u)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (u.find("INT") != std::string::npos)
        return 'I';
    if (u.find("CHAR") != std::string::npos || u.find("CLOB") != std::string::npos || u.find("TEXT") != std::string::npos)
        return 'S';
    if (u.find("BLOB") != std::string::npos)
        return 'X';
    if (u.find("REAL") != std::string::npos || u.find("FLOA") != std::string::npos || u.find("DOUB") != std::string::npos)
        return 'F';
    return 0;
}

// Used only for columns with no kind from declaration or translator; text and NULL both give 'S'.
char kindFromValue(int type)
{
    switch (type) {
    case SQLITE_INTEGER: return 'I';
    case SQLITE_FLOAT: return 'F';
    case SQLITE_BLOB: return 'X';
    default: return 'S';
    }
}

// The kind a column must take to hold this value (the same kind when it fits).
char fitting(char kind, sqlite3_stmt* st, int c, int type)
{
    // For example, a 'B' column meeting the integer 2 must become 'S', and an 'I' column meeting
    // 2.5 only needs 'F'.
    switch (kind) {
    case 'I':
        return type == SQLITE_INTEGER ? 'I' : type == SQLITE_FLOAT ? 'F' : 'S';
    case 'F':
        return type == SQLITE_INTEGER || type == SQLITE_FLOAT ? 'F' : 'S';
    case 'B':
        if (type == SQLITE_INTEGER) {
            const auto v = sqlite3_column_int64(st, c);
            if (v == 0 || v == 1)
                return 'B';
        }
        return 'S';
    case 'D':
        if (type == SQLITE_TEXT) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            const int n = sqlite3_column_bytes(st, c);
            if (looksCanonical(p, n) || sql::canonicalDateTime(std::string_view(p, size_t(n))))
                return 'D';
        }
        return 'S';
    case 'X':
        return type == SQLITE_BLOB || type == SQLITE_TEXT ? 'X' : 'S';
    default:
        return kind;   // S, M hold anything
    }
}

// Writes the value when it fits its column's kind (what `fitting` would keep),
// reading it from the statement once; false (nothing written) when it does not.
bool writeFitting(DataPacketWriter& w, char kind, sqlite3_stmt* st, int c, int type)
{
    // Must accept exactly the cases where fitting returns the same kind, since a false return is
    // what triggers widening.
    switch (kind) {
    case 'I':
        if (type != SQLITE_INTEGER)
            return false;
        w.addInt(sqlite3_column_int64(st, c));
        return true;
    case 'F':
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
            return false;
        w.addReal(sqlite3_column_double(st, c));
        return true;
    case 'B': {
        if (type != SQLITE_INTEGER)
            return false;
        const auto v = sqlite3_column_int64(st, c);
        if (v != 0 && v != 1)
            return false;
        w.addBool(v != 0);
        return true;
    }
    case 'D': {
        if (type != SQLITE_TEXT)
            return false;
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        const int n = sqlite3_column_bytes(st, c);
        if (looksCanonical(p, n)) {
            w.addUtf8(QByteArrayView(p, n));
            return true;
        }
        const auto canon = sql::canonicalDateTime(std::string_view(p, size_t(n)));
        if (!canon)
            return false;
        w.addUtf8(QByteArrayView(canon->data(), qsizetype(canon->size())));
        return true;
    }
    case 'X':
        if (type != SQLITE_BLOB && type != SQLITE_TEXT)
            return false;
        break;
    default:
        break;
    }
    // Blob bytes and text bytes are written as they are; an integer or real in an S or M column
    // reaches here through sqlite3_column_text's conversion.
    if (type == SQLITE_BLOB) {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, c));
        w.addUtf8(QByteArrayView(p, sqlite3_column_bytes(st, c)));
    } else {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        w.addUtf8(QByteArrayView(p, sqlite3_column_bytes(st, c)));
    }
    return true;
}

[[noreturn]] void stepFailed(sqlite3_stmt* st)
{
    // The message comes from the statement's own connection, so it describes the failed step.
    throw ServerError(sqlite3_errmsg(sqlite3_db_handle(st)));
}

} // namespace

std::shared_ptr<const remote::DataPacket> packetFromStatement(sqlite3_stmt* st, const std::vector<char>& given,
                                                              const std::vector<std::string>& names,
                                                              const std::vector<int>& sizes)
{
    const int n = sqlite3_column_count(st);
    // The priority is: declared type first, then the caller's kind for that position, then the
    // first row's value.
    std::vector<char> kinds(size_t(n), 0);
    for (int c = 0; c < n; ++c) {
        kinds[size_t(c)] = kindFromDecl(sqlite3_column_decltype(st, c));
        if (!kinds[size_t(c)] && size_t(c) < given.size())
            kinds[size_t(c)] = given[size_t(c)];
    }
    // Remembers which columns had no kind before pass 0, because later passes must keep their
    // widened kinds rather than retype them from the first row.
    std::vector<bool> fromFirstRow(size_t(n), false);
    for (int c = 0; c < n; ++c)
        fromFirstRow[size_t(c)] = kinds[size_t(c)] == 0;

    // Kinds are fixed before the first row is written; a value that does not
    // fit its column widens the column (integer to real, else to text) and the
    // statement runs once more.
    for (int pass = 0; pass < 4; ++pass) {
        // Each pass rereads every row from the start; a widened pass's writer is simply dropped.
        sqlite3_reset(st);
        DataPacketWriter w;
        int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            stepFailed(st);
        if (pass == 0)
            for (int c = 0; c < n; ++c)
                if (fromFirstRow[size_t(c)])
                    kinds[size_t(c)] = rc == SQLITE_ROW ? kindFromValue(sqlite3_column_type(st, c)) : 'S';
        for (int c = 0; c < n; ++c) {
            // The translator's name where it gives one (SQL Server names an
            // unnamed expression ""; SQLite would use its text).
            const QString name = size_t(n) == names.size() ? QString::fromStdString(names[size_t(c)])
                                                           : QString::fromUtf8(sqlite3_column_name(st, c));
            // Names and sizes are used only when their count equals the column count; a negative
            // size is sent as 0.
            const int size = size_t(n) == sizes.size() ? sizes[size_t(c)] : 0;
            w.addColumn(name, ColumnKind(kinds[size_t(c)]), quint32(std::max(size, 0)));
        }

        bool widened = false;
        // Once a pass has widened a column, the remaining rows are still stepped but not written,
        // so further misfits in this pass widen their columns too instead of each costing another
        // run. For example, an 'I' column reading 5, then 2.5, then "x" goes to 'F' and then to
        // 'S' within one pass.
        while (rc == SQLITE_ROW) {
            if (!widened)
                w.beginRow();
            for (int c = 0; c < n; ++c) {
                const int type = sqlite3_column_type(st, c);
                if (type == SQLITE_NULL) {
                    if (!widened)
                        w.addNull();
                    continue;
                }
                char& k = kinds[size_t(c)];
                if (!widened && writeFitting(w, k, st, c, type))
                    continue;
                const char f = fitting(k, st, c, type);
                if (f != k) {
                    // The only partial widening is from integer to real; every other misfit goes
                    // straight to text.
                    k = (k == 'I' && f == 'F') ? 'F' : 'S';
                    widened = true;
                }
            }
            if (!widened)
                w.endRow();
            rc = sqlite3_step(st);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                stepFailed(st);
        }
        if (!widened) {
            // On success the statement is left reset at its start for its owner.
            sqlite3_reset(st);
            return w.finish();
        }
    }
    // Reached only after four passes have each widened a column.
    throw ServerError("cannot type the result's columns");
}

namespace {

struct Finalizer {
    sqlite3_stmt* s = nullptr;
    // Finalizes on every exit, including a thrown error; a statement that was never prepared
    // leaves s null.
    ~Finalizer() { sqlite3_finalize(s); }
};

// Semicolons count as blanks, so "select 1;; " stops after one statement instead of preparing
// empty remainders.
bool onlyBlanks(const char* p, const char* end)
{
    for (; p < end; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';')
            return false;
    return true;
}

// Every statement of one translated text in turn; the packet of the last one
// with columns.
void runText(Db& db, const Dialect::Statement& text, bool wantPacket, std::shared_ptr<const remote::DataPacket>& packet)
{
    const char* p = text.sql.c_str();
    const char* end = p + text.sql.size();
    // Prepares one statement at a time and advances p to its tail; a piece holding only a comment
    // prepares to a null statement and is skipped.
    while (p < end && !onlyBlanks(p, end)) {
        Finalizer st;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db.handle(), p, int(end - p), &st.s, &tail) != SQLITE_OK)
            throw ServerError(sqlite3_errmsg(db.handle()));
        p = tail;
        if (!st.s)
            continue;
        // Each statement with columns replaces packet, so the last such statement wins. Statements
        // without columns, or when no packet is wanted, are stepped to the end and their rows are
        // discarded.
        if (wantPacket && sqlite3_column_count(st.s) > 0) {
            packet = packetFromStatement(st.s, text.kinds, text.names, text.sizes);
        } else {
            int rc;
            while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE)
                stepFailed(st.s);
        }
    }
}

std::shared_ptr<const remote::DataPacket> run(Db& db, const std::vector<Dialect::Statement>& texts, bool wantPacket)
{
    Db::ClientSql guard(db);
    std::shared_ptr<const remote::DataPacket> packet;
    // One read-only statement runs outside a write transaction.
    if (texts.size() == 1) {
        const auto& t = texts.front();
        Finalizer st;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db.handle(), t.sql.c_str(), int(t.sql.size()), &st.s, &tail) != SQLITE_OK)
            throw ServerError(sqlite3_errmsg(db.handle()));
        // The fast path needs three things: a single translated text, a first statement that
        // covers the whole text, and a statement that is read-only. Anything else is prepared
        // again inside the write transaction below.
        if (st.s && onlyBlanks(tail, t.sql.c_str() + t.sql.size()) && sqlite3_stmt_readonly(st.s)) {
            if (wantPacket && sqlite3_column_count(st.s) > 0)
                return packetFromStatement(st.s, t.kinds, t.names, t.sizes);
            // A read-only statement without columns yields an empty packet when one is wanted.
            return wantPacket ? remote::DataPacket::empty({}) : nullptr;
        }
    }
    db.writeTransaction([&] {
        for (const auto& t : texts)
            runText(db, t, wantPacket, packet);
    });
    // When no statement returned columns, the caller still gets an empty packet.
    if (!packet && wantPacket)
        packet = remote::DataPacket::empty({});
    return packet;
}

} // namespace

std::shared_ptr<const remote::DataPacket> packetFromSql(Db& db, const std::string& sql, const std::vector<char>& kinds)
{
    // No names or sizes are given, so column names come from SQLite and sizes are 0. Because this
    // goes through run, a single read-only text skips the write transaction.
    Dialect::Statement st;
    st.sql = sql;
    st.kinds = kinds;
    return run(db, {st}, true);
}

namespace {
const std::string& bounded(const std::string& clientSql)
{
    // The check is done before translation. The limit is shown in KB: 1 << 20 shifted right by 10
    // gives 1024.
    if (clientSql.size() > kMaxSqlText)
        throw ServerError("The SQL text is longer than the server accepts (" + std::to_string(kMaxSqlText >> 10) + " KB)");
    return clientSql;
}
} // namespace

std::shared_ptr<const remote::DataPacket> openQuery(Db& db, const std::string& clientSql)
{
    bounded(clientSql);
    return run(db, db.dialect().translate(clientSql), true);
}

void execStatements(Db& db, const std::string& clientSql)
{
    bounded(clientSql);
    run(db, db.dialect().translate(clientSql), false);
}

// Opens no transaction of its own. The count is the difference in the connection's total changes
// taken before and after all texts run.
std::int64_t execInTransaction(Db& db, const std::string& clientSql)
{
    bounded(clientSql);
    const auto texts = db.dialect().translate(clientSql);
    Db::ClientSql guard(db);
    const std::int64_t before = sqlite3_total_changes64(db.handle());
    std::shared_ptr<const remote::DataPacket> unused;
    for (const auto& t : texts)
        runText(db, t, false, unused);
    return sqlite3_total_changes64(db.handle()) - before;
}

// Each statement is stepped only once. The result reflects the last statement that has columns,
// and a text with no such statement gives false.
bool queryHasRow(Db& db, const std::string& clientSql)
{
    bounded(clientSql);
    const auto texts = db.dialect().translate(clientSql);
    Db::ClientSql guard(db);
    bool found = false;
    for (const auto& t : texts) {
        const char* p = t.sql.c_str();
        const char* end = p + t.sql.size();
        while (p < end && !onlyBlanks(p, end)) {
            Finalizer st;
            const char* tail = nullptr;
            if (sqlite3_prepare_v2(db.handle(), p, int(end - p), &st.s, &tail) != SQLITE_OK)
                throw ServerError(sqlite3_errmsg(db.handle()));
            p = tail;
            if (!st.s)
                continue;
            // The check comes before stepping, so a writing statement is refused without running.
            if (!sqlite3_stmt_readonly(st.s))
                throw ServerError("A condition must be a query");
            const int rc = sqlite3_step(st.s);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                stepFailed(st.s);
            if (sqlite3_column_count(st.s) > 0)
                found = rc == SQLITE_ROW;
        }
    }
    return found;
}

} // namespace tv::appserver

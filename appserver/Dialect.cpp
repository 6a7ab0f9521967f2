/*
 * Turns the client's SQL text into SQLite statements behind the Dialect interface, in two ways.
 * The plain dialect only rewrites `..` to `.` outside quotes. The T-SQL dialect hands the text to
 * an sql::Translator and copies each statement's SQL and result-column hints into
 * Dialect::Statement. Each translator and the catalog it reads from are built once per (data
 * directory, module), from the first connection's handle, and kept in a mutex-guarded map that
 * forgetCatalogs empties. registerSqlFunctions gives a connection the translator's functions plus
 * a fallback for the text collation.
 */
#include "appserver/Dialect.h"

#include "appserver/sql/Translator.h"

#include <map>
#include <mutex>

namespace tv::appserver {

namespace {

// Scans once, tracking whether it is inside a '…' or "…" literal, so only dots outside literals
// collapse: `select * from a..t where x='a..b'` becomes `select * from a.t where x='a..b'`. The
// single Statement returned keeps returnsRows true and carries no column hints.
class PlainDialect : public Dialect {
public:
    std::vector<Statement> translate(const std::string& in) override
    {
        Statement st;
        st.sql.reserve(in.size());
        char quote = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            const char c = in[i];
            if (quote) {
                // A doubled quote ('') closes the literal and reopens it on the next character, so
                // text inside an escaped literal is still left as is.
                if (c == quote)
                    quote = 0;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '.' && i + 1 < in.size() && in[i + 1] == '.') {
                st.sql += '.';
                ++i;
                continue;
            }
            st.sql += c;
        }
        return {st};
    }
};

// The translator is built from a reference to the catalog. Declaring the catalog first means it is
// destroyed after the translator.
struct Shared {
    std::unique_ptr<sql::Catalog> catalog;
    std::unique_ptr<sql::Translator> translator;
};

std::mutex sharedMutex;
// Keyed by data directory and module number. Dialects keep their own shared_ptr, so an entry
// removed from here lives on until the last of them goes.
std::map<std::pair<std::string, int>, std::shared_ptr<Shared>> sharedByStore;

class TsqlDialect : public Dialect {
public:
    explicit TsqlDialect(std::shared_ptr<Shared> s) : shared_(std::move(s)) {}

    // Converts sql::Error to ServerError so callers see one error type. Each translated
    // statement's columns become three parallel vectors, one entry per column, with the kind cast
    // to its packet character.
    std::vector<Statement> translate(const std::string& in) override
    {
        std::shared_ptr<const sql::Translation> t;
        try {
            t = shared_->translator->translate(in);
        } catch (const sql::Error& e) {
            throw ServerError(e.what());
        }
        std::vector<Statement> out;
        out.reserve(t->statements.size());
        for (const auto& s : t->statements) {
            Statement st;
            st.sql = s.sql;
            st.returnsRows = s.returnsRows;
            for (const auto& c : s.columns) {
                st.names.push_back(c.name);
                st.kinds.push_back(char(c.kind));
                st.sizes.push_back(c.size);
            }
            out.push_back(std::move(st));
        }
        return out;
    }

private:
    std::shared_ptr<Shared> shared_;
};

// Fallback collation until the translator registers its own: case-insensitive
// (ASCII) and blind to trailing blanks, as the client's SQL expects.
int compareTvci(void*, int n1, const void* p1, int n2, const void* p2)
{
    // Trailing blanks are dropped first and only A–Z are folded, byte by byte. So "Abc  " against
    // "abc" gives 0, and "ab" against "abc" gives 2−3 = −1. Bytes above 127 are compared as they
    // are.
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    while (n1 > 0 && a[n1 - 1] == ' ')
        --n1;
    while (n2 > 0 && b[n2 - 1] == ' ')
        --n2;
    const int n = n1 < n2 ? n1 : n2;
    for (int i = 0; i < n; ++i) {
        int x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return x - y;
    }
    return n1 - n2;
}

// Preparing a statement that names the collation fails when no such collation exists. The
// statement is never stepped, and finalizing a null handle does nothing.
bool hasCollation(sqlite3* db, const char* name)
{
    sqlite3_stmt* st = nullptr;
    const std::string q = std::string("SELECT 'a' = 'A' COLLATE ") + name;
    const int rc = sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr);
    sqlite3_finalize(st);
    return rc == SQLITE_OK;
}

} // namespace

// The translator's functions are registered first. The fallback collation is added only when that
// step did not already provide one under the same name.
void registerSqlFunctions(sqlite3* db)
{
    try {
        sql::registerFunctions(db);
    } catch (const sql::Error& e) {
        throw ServerError(e.what());
    }
    if (!hasCollation(db, kTextCollation))
        sqlite3_create_collation(db, kTextCollation, SQLITE_UTF8, nullptr, &compareTvci);
}

// The lock is held while the catalog is read, so two connections opening at once build one
// catalog, not two.
std::unique_ptr<Dialect> makeTsqlDialect(sqlite3* db, const std::string& dataDir, Module module)
{
    std::shared_ptr<Shared> s;
    {
        std::lock_guard lock(sharedMutex);
        auto& slot = sharedByStore[{dataDir, int(module)}];
        if (!slot) {
            slot = std::make_shared<Shared>();
            try {
                slot->catalog = std::make_unique<sql::Catalog>(db);
            } catch (const sql::Error& e) {
                // Resetting the slot leaves an empty entry, not a half-built Shared. The next call
                // sees !slot and tries again.
                slot.reset();
                throw ServerError(e.what());
            }
            slot->translator = std::make_unique<sql::Translator>(*slot->catalog);
        }
        s = slot;
    }
    return std::make_unique<TsqlDialect>(std::move(s));
}

std::unique_ptr<Dialect> makePlainDialect() { return std::make_unique<PlainDialect>(); }

// Connections opened after this build a fresh catalog. Dialects that already exist go on using the
// one they hold.
void forgetCatalogs()
{
    std::lock_guard lock(sharedMutex);
    sharedByStore.clear();
}

} // namespace tv::appserver

#pragma once
// The seam between the server and the SQL translator: client SQL (SQL Server
// dialect) in, SQLite statements out. One Dialect per connection; the
// translator and its schema catalog behind it are shared per store and module.

#include "appserver/Store.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace tv::appserver {

class Dialect {
public:
    struct Statement {
        std::string sql;   // SQLite text (one or more statements)
        bool returnsRows = true;
        // Per result column, when the translator knows them: the name the
        // client sees and the packet kind ('I','F','B','S','M','D','X'; 0 = unknown).
        std::vector<std::string> names;
        std::vector<char> kinds;
        std::vector<int> sizes;   // display width hints (0 = unknown)
    };
    virtual ~Dialect() = default;
    // Throws ServerError with the text the client shows.
    virtual std::vector<Statement> translate(const std::string& clientSql) = 0;
};

// The SQL Server dialect translator for a connection of `module` on the store in
// `dataDir` (its catalog is read once, from the first such connection).
std::unique_ptr<Dialect> makeTsqlDialect(sqlite3* db, const std::string& dataDir, Module module);
// SQLite text as it comes, with `db..t` written `db.t` (tests, tools).
std::unique_ptr<Dialect> makePlainDialect();
// Drops the shared catalogs (after the schema of a store changed).
void forgetCatalogs();

// Collation of the text columns: what the translator's comparisons use, so
// indexes on text columns serve them.
inline constexpr const char* kTextCollation = "tvci";
// Registers the functions and the collation the schema and the translated SQL
// need; every connection calls it first.
void registerSqlFunctions(sqlite3* db);

} // namespace tv::appserver

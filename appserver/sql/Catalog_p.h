#pragma once
// Internal view of the catalog snapshot used by the translator.
#include "appserver/sql/Translator.h"

#include <map>

namespace tv::sql {

std::string lowerAscii(std::string_view s);

struct Catalog::Snapshot {
    struct Database {
        std::string name;
        std::string file;
        std::map<std::string, std::shared_ptr<const TableInfo>> tables; // key: lower-case name
    };
    std::uint64_t generation = 0;
    std::string signature; // database names and schema versions at load time
    std::vector<Database> databases; // main first, then attach order
    // The connection's temp tables: work tables every connection of the store keeps for
    // itself, found under any database name (as SQLite finds a bare name in temp first).
    std::map<std::string, std::shared_ptr<const TableInfo>> work; // key: lower-case name

    const Database* database(std::string_view name) const;
    std::shared_ptr<const TableInfo> find(std::string_view db, std::string_view table) const;
};

} // namespace tv::sql

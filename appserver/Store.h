#pragma once
// The server's SQLite store: the data dir holds two files, `fw_data_xzl_my`
// (every account's business rows) and `up_data` (accounts, settings, the shared
// blacklist). A connection opens an empty in-memory main database and attaches
// the files under their own names, so `fw_data_xzl_my.t`, `up_data.t` and a bare
// `t` all resolve. Files are in WAL mode with synchronous=FULL: a write is on
// disk before its reply goes out.
//
// One Db per thread; a Db is not shared between threads.

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace tv::appserver {

class Dialect;

// A failed statement or method; what() is the text the client shows.
class ServerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which remote data module a connection serves.
enum class Module { Data, Account };
// What SQL a connection's clients send: the client's SQL Server dialect, or
// SQLite text (tests and tools).
enum class Syntax { Tsql, Plain };

struct Blob {
    std::string bytes;
    bool operator==(const Blob&) const = default;
};
// One SQL value as bound or read.
using Cell = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

class Stmt {
public:
    Stmt(sqlite3* db, const std::string& sql);   // throws ServerError
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int i, const Cell& v);   // 1-based
    Stmt& bind(int i, const std::string& s) { return bind(i, Cell(s)); }
    Stmt& bind(int i, std::int64_t v) { return bind(i, Cell(v)); }
    bool step();   // true = a row; throws ServerError
    void reset();
    std::int64_t integer(int c) const { return sqlite3_column_int64(s_, c); }
    std::string text(int c) const;
    bool isNull(int c) const { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
    Cell cell(int c) const;
    sqlite3_stmt* raw() const { return s_; }

private:
    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
};

class WriterTurns;

class Db {
public:
    // Opens the files of `dataDir` (created with the schema by Store::initialise).
    // The data module sees both files, the account module `up_data` only.
    Db(const std::string& dataDir, Module module, Syntax syntax = Syntax::Tsql);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    sqlite3* handle() const { return db_; }
    Module module() const { return module_; }
    Dialect& dialect();   // made at first use

    // Internal statements (no dialect, no access check).
    void exec(const std::string& sql);

    // While a guard is alive, SQL sent by clients runs: the server's own
    // tables (tv_*) are out of its reach and ATTACH/DETACH/PRAGMA are refused.
    class ClientSql {
    public:
        explicit ClientSql(Db& db) : db_(db) { db_.untrusted_ = true; }
        ~ClientSql() { db_.untrusted_ = false; }

    private:
        Db& db_;
    };

    // Runs `fn` in one write transaction (BEGIN IMMEDIATE ... COMMIT), rolled
    // back when fn throws.
    void writeTransaction(const std::function<void()>& fn);

private:
    static int authorize(void* self, int action, const char* a, const char* b, const char* dbName, const char* trigger);

    sqlite3* db_ = nullptr;
    std::string dataDir_;
    Module module_;
    Syntax syntax_;
    bool untrusted_ = false;
    std::shared_ptr<WriterTurns> turns_;   // the store's writers' queue
    bool inTurn_ = false;                         // this connection holds its turn
    std::unique_ptr<Dialect> dialect_;
};

namespace Store {
// Creates the data dir's files and every table and index when missing (adds
// columns a file from an older build lacks). Safe to run on a live store.
void initialise(const std::string& dataDir);

// Accounts of the account server (up_data).
void createAccount(Db& db, const std::string& phone, const std::string& password);   // or reset its password
// What a new account needs on the data side to log in with every right: its
// parameter row `cs` (the values the client would insert) and the operator
// "system" with an empty password. Rows already there are kept.
void provisionAccount(Db& db, const std::string& phone);
bool checkPassword(Db& db, const std::string& phone, const std::string& password);
bool accountExists(Db& db, const std::string& phone);
void setNotice(Db& db, const std::string& phone, const std::string& notice);   // throws for an unknown phone
std::string notice(Db& db, const std::string& phone);
void setVersion(Db& db, const std::string& version);
std::string version(Db& db);   // "V2016.03" until set

// The next id of a table that takes ids from the server: never handed out
// twice, also across connections and restarts.
std::int64_t nextId(Db& db, const std::string& table);

// The integrity check of both files (with the server's collation and
// functions registered); the problems found, empty when both are sound.
std::vector<std::string> integrityCheck(const std::string& dataDir);
// An online, consistent copy of both files into targetDir (created when
// missing; refused when it already holds them), while clients go on working.
void backup(const std::string& dataDir, const std::string& targetDir);
} // namespace Store

inline constexpr const char* kDefaultVersion = "V2016.03";

} // namespace tv::appserver

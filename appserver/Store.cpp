#include "appserver/Store.h"

#include "appserver/AccountRules.h"
#include "appserver/Dialect.h"
#include "appserver/Schema.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <QScopeGuard>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace tv::appserver {

namespace {

// 30 s: used both for SQLite's busy handler and for how long writeTransaction waits in the
// writers' queue before giving up with "database is locked".
constexpr int kBusyTimeoutMs = 30000;
// Applies to new hashes only: each account row stores its own count, and checkPassword derives
// with the stored one, so rows made under another count still verify.
constexpr int kPasswordIterations = 20000;

std::string filePath(const std::string& dir, const char* name)
{
    return (std::filesystem::path(dir) / name).string();
}

} // namespace

// The writers of one store take turns in the order they came. SQLite's own
// busy handler retries after growing sleeps (up to 100 ms a try): a writer
// that comes back at once after each short unit (a tidy-up's rows, a
// rebuild's houses) took the file again and again while another desk's save
// slept, which waited seconds for its turn. Queued, a save waits for the unit
// in hand only.
class WriterTurns {
public:
    // One queue per store, keyed by the absolute, normalised path, so "data" and "./data/" share
    // one. The map holds weak pointers: once the last Db drops its queue, the next call makes a
    // fresh one.
    static std::shared_ptr<WriterTurns> of(const std::string& dataDir)
    {
        // Function-local statics, guarded by this mutex, since every thread's Db calls here.
        static std::mutex m;
        static std::map<std::string, std::weak_ptr<WriterTurns>> stores;
        const std::string key = std::filesystem::absolute(dataDir).lexically_normal().string();
        std::lock_guard<std::mutex> lock(m);
        std::shared_ptr<WriterTurns> turns = stores[key].lock();
        if (!turns) {
            turns = std::make_shared<WriterTurns>();
            stores[key] = turns;
        }
        return turns;
    }

    // False when the turn did not come within `timeout`.
    bool take(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_);
        // Tickets rise by one per call, so the list keeps arrival order. Example: ticket 3 holds
        // the turn and 4 and 5 wait; give() wakes both, and only 4, at the front, goes on.
        const std::uint64_t me = next_++;
        queue_.push_back(me);
        if (!cv_.wait_for(lock, timeout, [&] { return !busy_ && queue_.front() == me; })) {
            // On timeout the waiter drops its own ticket wherever it stands and wakes the rest,
            // because the ticket behind it may now be at the front.
            queue_.remove(me);
            cv_.notify_all();
            return false;
        }
        // The winner is always the front ticket, so pop_front removes exactly its own.
        queue_.pop_front();
        busy_ = true;
        return true;
    }
    // busy_ is cleared under the lock, but waiters are notified after it is released so they can
    // take it at once.
    void give()
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            busy_ = false;
        }
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    // Tickets still waiting, oldest first; the holder's ticket is already gone.
    std::list<std::uint64_t> queue_;
    std::uint64_t next_ = 0;
    bool busy_ = false;
};

namespace {

// Prefixes `what` to the connection's last SQLite message, or uses a fixed text when there is no
// handle. [[noreturn]] lets callers such as step end without a return.
[[noreturn]] void fail(sqlite3* db, const std::string& what = {})
{
    std::string msg = db ? sqlite3_errmsg(db) : "database error";
    if (!what.empty())
        msg = what + ": " + msg;
    throw ServerError(msg);
}

} // namespace

// --- Stmt ---------------------------------------------------------------------

Stmt::Stmt(sqlite3* db, const std::string& sql) : db_(db)
{
    // Only the first statement of `sql` is compiled; the tail pointer is not kept, so any text
    // after it is ignored.
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &s_, nullptr) != SQLITE_OK)
        fail(db);
}

Stmt::~Stmt() { sqlite3_finalize(s_); }

// SQLITE_TRANSIENT makes SQLite copy text and blobs, so the temporary Cell built by the string
// overload may die once bind returns.
Stmt& Stmt::bind(int i, const Cell& v)
{
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(v))
        rc = sqlite3_bind_null(s_, i);
    else if (auto p = std::get_if<std::int64_t>(&v))
        rc = sqlite3_bind_int64(s_, i, *p);
    else if (auto d = std::get_if<double>(&v))
        rc = sqlite3_bind_double(s_, i, *d);
    else if (auto s = std::get_if<std::string>(&v))
        rc = sqlite3_bind_text(s_, i, s->data(), int(s->size()), SQLITE_TRANSIENT);
    else if (auto b = std::get_if<Blob>(&v))
        rc = sqlite3_bind_blob(s_, i, b->bytes.data(), int(b->bytes.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(db_);
    return *this;
}

// Any result other than ROW or DONE throws, including a busy or constraint failure; one step is
// enough for a statement that only writes.
bool Stmt::step()
{
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(db_);
}

// Clearing the bindings too means a reused statement sees NULL for any parameter not bound again.
void Stmt::reset()
{
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
}

// sqlite3_column_text is called before sqlite3_column_bytes so the byte count is that of the text
// form. Embedded NULs survive. A NULL column reads as "", so only isNull tells NULL from an empty
// string.
std::string Stmt::text(int c) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, c));
    return p ? std::string(p, size_t(sqlite3_column_bytes(s_, c))) : std::string();
}

Cell Stmt::cell(int c) const
{
    // The result follows the value's stored type, not the column's declared type, so one column
    // may give different alternatives from row to row.
    switch (sqlite3_column_type(s_, c)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(s_, c);
    case SQLITE_FLOAT: return sqlite3_column_double(s_, c);
    case SQLITE_TEXT: return text(c);
    case SQLITE_BLOB: {
        // A zero-length blob may come back as a null pointer, hence the "" fallback.
        const auto* p = static_cast<const char*>(sqlite3_column_blob(s_, c));
        return Blob{std::string(p ? p : "", size_t(sqlite3_column_bytes(s_, c)))};
    }
    default: return std::monostate{};
    }
}

// --- Db -----------------------------------------------------------------------

Db::Db(const std::string& dataDir, Module module, Syntax syntax) : dataDir_(dataDir), module_(module), syntax_(syntax)
{
    // The main database lives only in memory. NOMUTEX drops SQLite's own locking, which relies on
    // each Db being used by one thread.
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        // A failed open can still leave a handle that must be closed.
        sqlite3_close(db_);
        throw ServerError("cannot open the database");
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 0);
    try {
        // The functions are registered before any file is attached, so schema objects of the files
        // that call them work from the first statement.
        registerSqlFunctions(db_);
        registerAccountRuleFunctions(db_);
        std::vector<const char*> files;
        if (module == Module::Data)
            files = {kDataDb, kAccountDb};   // attach order: a bare `hmd` is the account's own
        else
            files = {kAccountDb};
        for (const char* name : files) {
            const std::string path = filePath(dataDir, name);
            // A Db never creates a file; Store::initialise does.
            if (!std::filesystem::exists(path))
                throw ServerError("database " + std::string(name) + " does not exist");
            // The file name is spliced in as the schema alias; only the path is a bound parameter.
            Stmt a(db_, std::string("ATTACH DATABASE ? AS ") + name);
            a.bind(1, path);
            a.step();
            exec(std::string("PRAGMA ") + name + ".synchronous=FULL");
            // Every connection keeps its own page cache: small, so many clients
            // reading large lists at once hold about their results and not
            // caches beside them (the files' pages stay in the system's cache).
            exec(std::string("PRAGMA ") + name + ".cache_size=-2048");
            // 16777216 bytes = 16 MiB: the limit to which the file's journal is cut back after
            // use.
            exec(std::string("PRAGMA ") + name + ".journal_size_limit=16777216");
        }
        // Sorting a list of wide rows (houses by bm_id) stays in memory.
        exec("PRAGMA temp_store=MEMORY");
        // The connection's own work tables (dzday).
        if (module == Module::Data)
            for (const auto& sql : createStatements(kWorkDb, kTextCollation))
                exec(sql);
    } catch (...) {
        // A throwing constructor never runs the destructor, so the handle is released here and db_
        // cleared.
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
    // The authorizer is installed last, so the setup statements above never pass through it;
    // `this` comes back to it as `self`.
    sqlite3_set_authorizer(db_, &Db::authorize, this);
}

Db::~Db()
{
    // The dialect was built with this handle, so it is destroyed while the handle is still open.
    dialect_.reset();
    if (db_)
        sqlite3_close(db_);
}

Dialect& Db::dialect()
{
    if (!dialect_)
        dialect_ = syntax_ == Syntax::Plain ? makePlainDialect() : makeTsqlDialect(db_, dataDir_, module_);
    return *dialect_;
}

void Db::exec(const std::string& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "database error";
        sqlite3_free(err);
        throw ServerError(msg);
    }
}

void Db::writeTransaction(const std::function<void()>& fn)
{
    std::shared_ptr<WriterTurns> turns;
    // Queues only when this connection does not already hold the turn, so a call made from inside
    // `fn` on the same Db does not wait on itself.
    if (!inTurn_) {
        if (!turns_)
            turns_ = WriterTurns::of(dataDir_);
        turns = turns_;
        if (!turns->take(std::chrono::milliseconds(kBusyTimeoutMs)))
            throw ServerError("database is locked");
        inTurn_ = true;
    }
    // Declared before BEGIN, the guard gives the turn back only after COMMIT or ROLLBACK has run,
    // so the next writer in line does not find the file still locked. `turns` stays null when this
    // call found the turn already held, and then the guard leaves the turn alone.
    const auto done = qScopeGuard([&] {
        if (turns) {
            inTurn_ = false;
            turns->give();
        }
    });
    // IMMEDIATE takes the write lock at once, so a read followed by a write inside fn cannot fail
    // midway when upgrading to a writer.
    exec("BEGIN IMMEDIATE");
    try {
        fn();
        exec("COMMIT");
    } catch (...) {
        // A failed COMMIT or statement may already have ended the transaction; ROLLBACK runs only
        // while one is still open.
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Outside a ClientSql guard, every action is allowed.
int Db::authorize(void* self, int action, const char* a, const char*, const char*, const char*)
{
    auto* db = static_cast<Db*>(self);
    if (!db->untrusted_)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
        // Refused here, the client's statement fails with an authorization error.
        return SQLITE_DENY;
    case SQLITE_READ:
    case SQLITE_UPDATE:
    case SQLITE_INSERT:
    case SQLITE_DELETE:
    case SQLITE_DROP_TABLE:
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
        // The server's own tables (passwords, ids, settings) are not the client's.
        if (a && (a[0] == 't' || a[0] == 'T') && (a[1] == 'v' || a[1] == 'V') && a[2] == '_')
            return SQLITE_DENY;
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

// --- Store --------------------------------------------------------------------

namespace Store {

void initialise(const std::string& dataDir)
{
    // Each file is first opened by itself to set WAL, which is stored in the file, so later
    // attachments find it; the Db below needs the files to exist.
    std::filesystem::create_directories(dataDir);
    // Create the files first (in WAL mode, which is kept in the file).
    for (const char* name : {kDataDb, kAccountDb}) {
        sqlite3* db = nullptr;
        const std::string path = filePath(dataDir, name);
        // sqlite3_open creates the file when it is missing.
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
            const std::string msg = std::string("cannot open ") + path + ": " + sqlite3_errmsg(db);
            sqlite3_close(db);
            throw ServerError(msg);
        }
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        char* err = nullptr;
        const int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, &err);
        sqlite3_free(err);
        sqlite3_close(db);
        if (rc != SQLITE_OK)
            throw ServerError("cannot set up " + path);
        // The files hold password hashes and every account's data: owner only
        // (SQLite gives its -wal and -shm files the same permissions).
        std::error_code ec;
        // A failure to set permissions is ignored, kept in `ec`.
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace, ec);
    }

    Db db(dataDir, Module::Data, Syntax::Plain);
    const std::string coll = kTextCollation;
    db.writeTransaction([&] {
        for (const char* name : {kDataDb, kAccountDb}) {
            for (const auto& sql : createStatements(name, coll))
                db.exec(sql);
            // Columns added since a file was made.
            for (const auto& t : businessTables()) {
                if (t.database != name)
                    continue;
                // Names are compared in lower case, as SQLite matches column names
                // case-insensitively: "Fw_Id" counts as "fw_id". Only missing columns are added;
                // existing ones keep their definition.
                std::set<std::string> have;
                // Column 1 of table_info is the column name.
                Stmt info(db.handle(), std::string("PRAGMA ") + name + ".table_info(" + t.name + ")");
                while (info.step())
                    have.insert(lower(info.text(1)));
                for (const auto& c : t.columns)
                    if (!have.count(lower(c.name)))
                        db.exec(std::string("ALTER TABLE ") + name + "." + t.name + " ADD COLUMN " + columnSql(c, coll));
            }
        }
        // The account rule's triggers, made anew: a store of an older build
        // gets the rule as this build knows it. Rows stored before keep what
        // they refer to until a save changes the reference.
        {
            // All names are collected before any is dropped, so the drops do not run while the
            // schema query is still reading.
            std::vector<std::string> old;
            Stmt triggers(db.handle(), std::string("SELECT name FROM ") + kDataDb
                                           + ".sqlite_schema WHERE type='trigger' AND name LIKE ?");
            triggers.bind(1, std::string(kAccountRuleTrigger) + "%");
            while (triggers.step())
                old.push_back(triggers.text(0));
            for (const auto& name : old)
                db.exec(std::string("DROP TRIGGER ") + kDataDb + ".\"" + name + "\"");
            for (const auto& sql : accountRuleTriggers())
                db.exec(sql);
        }
        for (const auto& sql : keptTariffStatements(coll))
            db.exec(sql);
        // Stores made before the work table became the connection's own kept an
        // empty shared one; nothing reads it any more.
        db.exec(std::string("DROP TABLE IF EXISTS ") + kDataDb + ".dzday");
        db.exec("CREATE TABLE IF NOT EXISTS up_data.tv_account (phone TEXT PRIMARY KEY, salt BLOB NOT NULL, "
                "hash BLOB NOT NULL, iterations INTEGER NOT NULL, notice TEXT NOT NULL DEFAULT '', created TEXT)");
        db.exec("CREATE TABLE IF NOT EXISTS up_data.tv_setting (name TEXT PRIMARY KEY, value TEXT)");
    });
    // Runs only after the whole schema transaction has committed.
    forgetCatalogs();
}

namespace {
QByteArray derive(const std::string& password, const QByteArray& salt, int iterations)
{
    // PBKDF2-HMAC-SHA256 giving a 32-byte key.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, QByteArray::fromStdString(password), salt,
                                              iterations, 32);
}
} // namespace

void createAccount(Db& db, const std::string& phone, const std::string& password)
{
    if (phone.empty())
        throw ServerError("the phone number is empty");
    QByteArray salt(16, '\0');
    // 16 bytes are filled as four 32-bit words from the system generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    // Derived before the transaction, so the 20000 iterations do not hold the writers' turn.
    const QByteArray hash = derive(password, salt, kPasswordIterations);
    db.writeTransaction([&] {
        Stmt s(db.handle(),
               "INSERT INTO up_data.tv_account(phone, salt, hash, iterations, created) VALUES(?,?,?,?,?) "
               "ON CONFLICT(phone) DO UPDATE SET salt=excluded.salt, hash=excluded.hash, iterations=excluded.iterations");
        s.bind(1, phone)
            .bind(2, Blob{salt.toStdString()})
            .bind(3, Blob{hash.toStdString()})
            .bind(4, std::int64_t(kPasswordIterations))
            .bind(5, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString());
        s.step();
    });
}

void provisionAccount(Db& db, const std::string& phone)
{
    // Drawn first, in nextId's own write transaction.
    const std::int64_t opId = nextId(db, "baseinfo");
    db.writeTransaction([&] {
        // A new account starts with the alarm rates the basic settings offer.
        Stmt cs(db.handle(), "INSERT INTO fw_data_xzl_my.cs(comp, ztname, mrjz, ismoney, rs, mq, ls, ls3, rs3) "
                             "SELECT ?1, ?1, 0, 1, -5, 20, 4, 2, 5 "
                             "WHERE NOT EXISTS (SELECT 1 FROM fw_data_xzl_my.cs WHERE ztname=?1)");
        cs.bind(1, phone);
        cs.step();
        Stmt op(db.handle(),
                "INSERT INTO fw_data_xzl_my.baseinfo(id, flag, code, expand1, expand2, ztname, isby2, isby7, isby21, "
                "isby22, isby23, isby24, isby25, isby26, isby27, isby29, isby31, isby32, expand25) "
                "SELECT ?2, 9, 'system', '', ?1, ?1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 "
                "WHERE NOT EXISTS (SELECT 1 FROM fw_data_xzl_my.baseinfo WHERE flag=9 AND code='system' AND ztname=?1)");
        op.bind(1, phone).bind(2, opId);
        op.step();
    });
}

bool checkPassword(Db& db, const std::string& phone, const std::string& password)
{
    Stmt s(db.handle(), "SELECT salt, hash, iterations FROM up_data.tv_account WHERE phone=?");
    s.bind(1, phone);
    if (!s.step())
        return false;
    // Each row written by createAccount holds blobs here.
    const auto salt = std::get<Blob>(s.cell(0)).bytes;
    const auto hash = std::get<Blob>(s.cell(1)).bytes;
    const QByteArray got = derive(password, QByteArray::fromStdString(salt), int(s.integer(2)));
    // Constant-time compare.
    if (size_t(got.size()) != hash.size())
        return false;
    // Every byte is compared, with no early exit, so the time taken does not depend on where the
    // first difference lies.
    unsigned diff = 0;
    for (size_t i = 0; i < hash.size(); ++i)
        diff |= unsigned(static_cast<unsigned char>(got[qsizetype(i)]) ^ static_cast<unsigned char>(hash[i]));
    return diff == 0;
}

bool accountExists(Db& db, const std::string& phone)
{
    Stmt s(db.handle(), "SELECT 1 FROM up_data.tv_account WHERE phone=?");
    s.bind(1, phone);
    return s.step();
}

void setNotice(Db& db, const std::string& phone, const std::string& text)
{
    db.writeTransaction([&] {
        Stmt s(db.handle(), "UPDATE up_data.tv_account SET notice=? WHERE phone=?");
        s.bind(1, text).bind(2, phone);
        s.step();
        // Zero changed rows means an unknown phone; the throw rolls the transaction back.
        if (sqlite3_changes(db.handle()) == 0)
            throw ServerError("no account " + phone);
    });
}

std::string notice(Db& db, const std::string& phone)
{
    Stmt s(db.handle(), "SELECT notice FROM up_data.tv_account WHERE phone=?");
    s.bind(1, phone);
    // An unknown phone and an empty notice both give "".
    return s.step() ? s.text(0) : std::string();
}

void setVersion(Db& db, const std::string& v)
{
    db.writeTransaction([&] {
        Stmt s(db.handle(), "INSERT INTO up_data.tv_setting(name, value) VALUES('version', ?) "
                            "ON CONFLICT(name) DO UPDATE SET value=excluded.value");
        s.bind(1, v);
        s.step();
    });
}

std::string version(Db& db)
{
    Stmt s(db.handle(), "SELECT value FROM up_data.tv_setting WHERE name='version'");
    // A missing row and a NULL value both give kDefaultVersion.
    return s.step() && !s.isNull(0) ? s.text(0) : std::string(kDefaultVersion);
}

std::int64_t nextId(Db& db, const std::string& tableName)
{
    const TableDef* t = findTable(kDataDb, tableName);
    // Only tables listed in the schema with hasId set take ids here.
    if (!t || !t->hasId)
        throw ServerError("Table " + tableName + " does not take ids from the server");
    std::int64_t id = 0;
    db.writeTransaction([&] {
        // The table's AUTOINCREMENT counter doubles as the id sequence: ids handed
        // out here are never reused, and rows inserted without an id get one
        // above every id already handed out.
        const std::string seq = "fw_data_xzl_my.sqlite_sequence";
        const std::string maxId = "(SELECT coalesce(max(id), 0) FROM fw_data_xzl_my." + t->name + ")";
        Stmt add(db.handle(), "INSERT INTO " + seq + "(name, seq) SELECT ?1, 0 WHERE NOT EXISTS (SELECT 1 FROM " + seq
                                  + " WHERE name=?1)");
        add.bind(1, t->name);
        add.step();
        // The next id is one above both the counter and the table's largest id. Example: seq 45
        // and max(id) 41 give 46; a row inserted with id 50 makes the next 51; a new entry on an
        // empty table (seq 0, max 0) gives 1.
        Stmt bump(db.handle(), "UPDATE " + seq + " SET seq=max(seq, " + maxId + ") + 1 WHERE name=?1");
        bump.bind(1, t->name);
        bump.step();
        Stmt get(db.handle(), "SELECT seq FROM " + seq + " WHERE name=?1");
        get.bind(1, t->name);
        if (!get.step())
            throw ServerError("id sequence missing for " + t->name);
        id = get.integer(0);
    });
    return id;
}

std::vector<std::string> integrityCheck(const std::string& dataDir)
{
    Db db(dataDir, Module::Data, Syntax::Plain);
    std::vector<std::string> problems;
    for (const char* name : {kDataDb, kAccountDb}) {
        // Each file reports "ok" as its only line when sound; any other line is a problem,
        // prefixed with the file's name.
        Stmt s(db.handle(), std::string("PRAGMA ") + name + ".integrity_check");
        while (s.step()) {
            const std::string line = s.text(0);
            if (line != "ok")
                problems.push_back(std::string(name) + ": " + line);
        }
    }
    return problems;
}

void backup(const std::string& dataDir, const std::string& targetDir)
{
    namespace fs = std::filesystem;
    fs::create_directories(targetDir);
    // Refused before anything is written when either file is already there.
    for (const char* name : {kDataDb, kAccountDb})
        if (fs::exists(fs::path(targetDir) / name))
            throw ServerError("the backup folder already holds " + std::string(name));
    Db db(dataDir, Module::Data, Syntax::Plain);
    // Each file is copied as of one moment, while clients go on writing: the
    // copy reads inside one read transaction of its own.
    db.exec("BEGIN");
    try {
        for (const char* name : {kDataDb, kAccountDb})
            db.exec(std::string("SELECT count(*) FROM ") + name + ".sqlite_master");
        for (const char* name : {kDataDb, kAccountDb}) {
            // Each copy is written to a ".part" file and renamed at the end, so a file under its
            // final name is always complete.
            const std::string part = filePath(targetDir, name) + ".part";
            fs::remove(part);
            sqlite3* out = nullptr;
            if (sqlite3_open(part.c_str(), &out) != SQLITE_OK) {
                sqlite3_close(out);
                throw ServerError("cannot create the backup of " + std::string(name));
            }
            sqlite3_backup* b = sqlite3_backup_init(out, "main", db.handle(), name);
            // -1 copies every page in one step, read through this connection's open snapshot.
            int rc = b ? sqlite3_backup_step(b, -1) : SQLITE_ERROR;
            if (b)
                sqlite3_backup_finish(b);
            // Read before the handle is closed, while the message still exists.
            const std::string err = sqlite3_errmsg(out);
            if (rc == SQLITE_DONE)
                rc = sqlite3_exec(out, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            sqlite3_close(out);
            if (rc != SQLITE_OK && rc != SQLITE_DONE) {
                fs::remove(part);
                throw ServerError("the backup of " + std::string(name) + " failed: " + err);
            }
            std::error_code ec;
            fs::permissions(part, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
            fs::rename(part, filePath(targetDir, name));
        }
        db.exec("COMMIT");
    } catch (...) {
        // Ends the read snapshot whatever failed.
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace Store

} // namespace tv::appserver

/*
 * Serves the remote calls of a connection's Db and writes datasets' changes into tables.
 * callMethod picks a handler by method name and by the Db's module; FOnExecData is the one name
 * accepted on both modules. applyChanges writes each change in its own write transaction and
 * reports failures by index. applyUnit runs a whole list of steps (statements, checks, change
 * lists) in one write transaction and stops at the first refusal. Updates and deletes match the
 * row on its key and on every original value the change carries, so a row changed since it was
 * read is refused.
 */
#include "appserver/Methods.h"

#include "appserver/Dialect.h"
#include "appserver/Query.h"
#include "appserver/Schema.h"
#include "appserver/Statistics.h"
#include "appserver/WorkTables.h"
#include "appserver/sql/Translator.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <set>

namespace tv::appserver {

using remote::Value;

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

// A missing argument reads as empty text. Handlers that must have it call needArgs first.
std::string textArg(const Value::List& args, size_t i)
{
    return i < args.size() ? utf8(args[i].toText()) : std::string();
}

void needArgs(const QString& method, const Value::List& args, size_t n)
{
    if (args.size() < n)
        throw ServerError(utf8(method) + " expects " + std::to_string(n) + " arguments");
}

// Trims before parsing, so " 30 " gives 30. "3.5" and "" are refused with the given name in the
// message.
std::int64_t wholeNumber(const std::string& text, const char* what)
{
    const QString t = QString::fromStdString(text).trimmed();
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        throw ServerError(std::string("Invalid ") + what + " '" + text + "'");
    return v;
}

// A date argument written between single quotes ('2016-03-21'): "yyyy-mm-dd".
std::string dateArg(const std::string& text)
{
    // Quotes are stripped only when both ends have one: "'2016-03-21'" becomes 2016-03-21. That is
    // canonicalised, and its first ten characters are kept. Blank text is refused.
    QString t = QString::fromStdString(text).trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\'')))
        t = t.mid(1, t.size() - 2);
    const auto canon = t.isEmpty() ? std::nullopt : sql::canonicalDateTime(t.toStdString());
    if (!canon)
        throw ServerError("Invalid date '" + text + "'");
    return canon->substr(0, 10);
}

std::string collate() { return std::string(" COLLATE ") + kTextCollation; }

// Names for the quick search: the account's people (clients, owners), each once.
std::string nameList(Db& db, const std::optional<std::string>& account, const std::string& select, const char* order)
{
    // The account filter is appended before ORDER BY and its value is bound as ?1, never pasted
    // into the SQL.
    Stmt s(db.handle(), select + (account ? " AND ztname=?1" + collate() : std::string()) + " ORDER BY " + order);
    if (account)
        s.bind(1, *account);
    std::vector<std::string> entries;
    std::set<std::string> seen;
    while (s.step()) {
        if (s.isNull(0))
            continue;
        std::string v = s.text(0);
        // NULL and empty names are skipped. Repeats are caught by exact byte equality, so "Abc"
        // and "abc" both stay. Each name keeps the place of its first row in the given order.
        if (v.empty() || !seen.insert(v).second)
            continue;
        entries.push_back(std::move(v));
    }
    return commaList(entries);
}

} // namespace

// Accepts only an `and ztname='…'` clause, with any case and spacing, and undoes doubled quotes: "
// AND ztname = 'O''Neil' " gives O'Neil. Blank text means no account filter (nullopt). Any other
// text is refused, so callers here only ever bind the extracted value.
std::optional<std::string> parseAccountClause(const std::string& clause)
{
    const QString c = QString::fromStdString(clause);
    if (c.trimmed().isEmpty())
        return std::nullopt;
    static const QRegularExpression re(QStringLiteral(R"(^\s*and\s+ztname\s*=\s*'((?:[^']|'')*)'\s*$)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(c);
    if (!m.hasMatch())
        throw ServerError("Invalid account clause");
    return m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'")).toStdString();
}

// An entry is quoted when it is empty or holds a byte ≤ 32, a comma or a double quote; inner
// double quotes are doubled. Entries {A B, x, ""} give "A B",x,"". Bytes above 127 never force
// quoting.
std::string commaList(const std::vector<std::string>& entries)
{
    std::string out;
    bool first = true;
    for (const auto& e : entries) {
        if (!first)
            out += ',';
        first = false;
        bool quote = e.empty();
        for (unsigned char ch : e)
            if (ch <= 32 || ch == ',' || ch == '"')
                quote = true;
        if (!quote) {
            out += e;
            continue;
        }
        out += '"';
        for (char ch : e) {
            if (ch == '"')
                out += '"';
            out += ch;
        }
        out += '"';
    }
    return out;
}

CallResult callMethod(Db& db, const QString& method, const Value::List& args)
{
    const Module m = db.module();
    CallResult r;
    // Declared to return CallResult only so the last line can be `return unsupported();`. It
    // always throws.
    const auto unsupported = [&]() -> CallResult { throw ServerError("Method " + utf8(method) + " is not supported"); };

    if (method == QLatin1String("FOnExecData")) {
        needArgs(method, args, 1);
        execStatements(db, textArg(args, 0));
        return r;
    }
    if (m == Module::Data) {
        if (method == QLatin1String("FOnOpenData")) {
            needArgs(method, args, 1);
            r.out = Value::map({{QStringLiteral("1"), Value(openQuery(db, textArg(args, 0)))}});
            return r;
        }
        if (method == QLatin1String("FGetMaxid")) {
            needArgs(method, args, 1);
            // The table name is trimmed and lowercased before Store::nextId, and the id goes back
            // as text.
            r.result = QString::number(Store::nextId(db, lower(QString::fromStdString(textArg(args, 0)).trimmed().toStdString())));
            return r;
        }
        if (method == QLatin1String("FGetPyFields")) {
            needArgs(method, args, 1);
            r.result = QString::fromStdString(nameList(db, parseAccountClause(textArg(args, 0)),
                "SELECT name FROM fw_data_xzl_my.baseinfo WHERE flag IN (2, 678)", "flag, id"));
            return r;
        }
        if (method == QLatin1String("FGetPyFields_fh")) {
            needArgs(method, args, 1);
            r.result = QString::fromStdString(nameList(db, parseAccountClause(textArg(args, 0)),
                "SELECT code FROM fw_data_xzl_my.baseinfo WHERE flag=4", "bm_id, id"));
            return r;
        }
        if (method == QLatin1String("FOnConnADO_fw")) {
            needArgs(method, args, 2);
            // Answers "1" only when the first argument names the data database (compared
            // case-insensitively) and the account in the second exists; otherwise "0".
            const bool ok = iequals(QString::fromStdString(textArg(args, 0)).trimmed().toStdString(), kDataDb)
                            && Store::accountExists(db, textArg(args, 1));
            r.result = ok ? QStringLiteral("1") : QStringLiteral("0");
            return r;
        }
        if (method == QLatin1String("FBj_new")) {
            // "0|contracts due|vacant houses": the row counts of the home page's
            // 合同到期 and 空房报警 lists, with their conditions.
            needArgs(method, args, 3);
            // Arguments: account clause, today's date, number of days. A contract (client_into
            // with istrue=1, joined to its house row of the same account by code) counts as due
            // when its end date is at most dueDays after today. Already expired ones count too.
            // Example: today 2016-03-21, enddate 2016-04-10, days 30 gives 20 ≤ 30, so counted.
            const auto account = parseAccountClause(textArg(args, 0));
            const std::string today = dateArg(textArg(args, 1));
            const std::int64_t dueDays = wholeNumber(textArg(args, 2), "number of days");
            // Numbered ?3 because ?1 and ?2 are taken by today's date and the number of days.
            const std::string acct = account ? " AND a.ztname=?3" + collate() : std::string();
            Stmt due(db.handle(),
                     "SELECT count(*) FROM fw_data_xzl_my.client_into a, fw_data_xzl_my.baseinfo b WHERE a.fw_code=b.code"
                         + collate() + " AND a.ztname=b.ztname" + collate()
                         + " AND b.flag=4 AND a.istrue=1 AND julianday(date(a.enddate)) - julianday(?1) <= ?2" + acct);
            due.bind(1, today).bind(2, dueDays);
            if (account)
                due.bind(3, *account);
            // count(*) always yields exactly one row, so step's result is not checked.
            due.step();
            Stmt vacant(db.handle(), "SELECT count(*) FROM fw_data_xzl_my.baseinfo WHERE flag=4 AND expand10=0"
                                         + (account ? " AND ztname=?1" + collate() : std::string()));
            if (account)
                vacant.bind(1, *account);
            vacant.step();
            r.result = QStringLiteral("0|%1|%2").arg(due.integer(0)).arg(vacant.integer(0));
            return r;
        }
        if (method == QLatin1String("FGetMx_my")) {
            fillJournal(db, args);
            return r;
        }
        if (method == QLatin1String("FGetMx1") || method == QLatin1String("FGetMx2")) {
            (method == QLatin1String("FGetMx1") ? fillRentStatistics : fillProfitStatistics)(db, args);
            return r;
        }
    } else {
        if (method == QLatin1String("FOnSQl")) {
            needArgs(method, args, 1);
            r.out = Value::map({{QStringLiteral("1"), Value(openQuery(db, textArg(args, 0)))}});
            return r;
        }
        if (method == QLatin1String("Fuses")) {
            needArgs(method, args, 2);
            // A wrong password gives empty text, not "0".
            r.result = Store::checkPassword(db, textArg(args, 0), textArg(args, 1)) ? QStringLiteral("1") : QString();
            return r;
        }
        if (method == QLatin1String("FOnSj")) {
            r.result = QString::fromStdString(Store::version(db));
            return r;
        }
        if (method == QLatin1String("Fmemo")) {
            needArgs(method, args, 1);
            r.result = QString::fromStdString(Store::notice(db, textArg(args, 0)));
            return r;
        }
    }
    return unsupported();
}

// --- applying ------------------------------------------------------------------

const TableDef* providerTable(Module module, const QString& provider)
{
    // All these providers write to the single baseinfo table, and the account module knows only
    // dsHmd. Names compare case-insensitively. nullptr means the name is not a fixed provider, and
    // callers then try the scratch list.
    static const char* const baseinfoProviders[] = {
        "dsFw", "dsClient", "dsOpr", "dsHx", "dsAdd", "dsWhtype", "dsQtsr_type", "dsAq", "dsKhsj",
        "dsSbpc", "dsWh", "dsYz", "dsYz_fk", "dsGdzc", "dsGdzc_fk", "dsYhhz", "dszh_type"};
    static const std::pair<const char*, const char*> others[] = {
        {"dsClient_into", "client_into"}, {"dsCb", "cb"}, {"dsTf", "tf"}, {"dsBfy", "bfy"},
        {"dsBfy_yz", "bfy_yz"}, {"dsHmd_my", "hmd"}, {"dsCs", "cs"}};
    const std::string p = provider.toStdString();
    if (module == Module::Account)
        return iequals(p, "dsHmd") ? findTable(kAccountDb, "hmd") : nullptr;
    for (const char* name : baseinfoProviders)
        if (iequals(p, name))
            return findTable(kDataDb, "baseinfo");
    for (const auto& [name, table] : others)
        if (iequals(p, name))
            return findTable(kDataDb, table);
    return nullptr;
}

namespace {

// A wire value as written to a column of the given kind.
Cell toCell(const Value& v, const ColumnDef& col)
{
    // NULL stays NULL and booleans become 1/0. A number sent to a Date column is refused. Date
    // text is canonicalised, and blank text becomes NULL. Flag columns take "true"/"false" in any
    // case as 1/0. Any other text is stored unchanged.
    switch (v.type()) {
    case Value::Type::Null: return std::monostate{};
    case Value::Type::Bool: return std::int64_t(v.toBool() ? 1 : 0);
    case Value::Type::Int:
        if (col.kind == ColKind::Date)
            throw ServerError("Invalid date for column " + col.name);
        return std::int64_t(v.toInt());
    case Value::Type::Real:
        if (col.kind == ColKind::Date)
            throw ServerError("Invalid date for column " + col.name);
        return v.toReal();
    case Value::Type::Bytes: {
        const QByteArray b = v.toBytes();
        return Blob{std::string(b.constData(), size_t(b.size()))};
    }
    case Value::Type::Text: {
        const std::string t = utf8(v.toText());
        if (col.kind == ColKind::Date) {
            if (QString::fromStdString(t).trimmed().isEmpty())
                return std::monostate{};
            const auto canon = sql::canonicalDateTime(t);
            if (!canon)
                throw ServerError("Invalid date '" + t + "' for column " + col.name);
            return *canon;
        }
        if (col.kind == ColKind::Flag) {
            const QString q = QString::fromStdString(t).trimmed();
            if (q.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return std::int64_t(1);
            if (q.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return std::int64_t(0);
        }
        return t;
    }
    default:
        throw ServerError("Invalid value for column " + col.name);
    }
}

struct Assignment {
    // Points into the TableDef from findTable or businessTables. value is already converted by
    // toCell.
    const ColumnDef* col;
    Cell value;
};

// The change's columns that belong to the table (others are ignored).
std::vector<Assignment> columnsOf(const TableDef& t, const Value& map)
{
    // Names the table lacks are ignored, and a second entry resolving to an already-set column is
    // skipped. A value that is not a map gives no assignments.
    std::vector<Assignment> out;
    if (!map.isMap())
        return out;
    std::set<std::string> seen;
    for (const auto& [name, v] : map.asMap()) {
        const ColumnDef* c = t.column(name.toStdString());
        if (!c || !seen.insert(c->name).second)
            continue;
        out.push_back({c, toCell(v, *c)});
    }
    return out;
}

std::string qualified(const TableDef& t) { return t.database + "." + t.name; }

void applyOne(Db& db, const TableDef& t, const Value& change)
{
    const QString kind = change[QStringLiteral("change")].toText();
    if (kind == QLatin1String("insert")) {
        const auto values = columnsOf(t, change[QStringLiteral("values")]);
        std::string cols, marks;
        for (const auto& a : values) {
            cols += (cols.empty() ? "" : ", ") + a.col->name;
            marks += marks.empty() ? "?" : ", ?";
        }
        // An insert carrying none of the table's columns is written with DEFAULT VALUES, not an
        // empty column list.
        const std::string sql = values.empty() ? "INSERT INTO " + qualified(t) + " DEFAULT VALUES"
                                               : "INSERT INTO " + qualified(t) + " (" + cols + ") VALUES (" + marks + ")";
        Stmt s(db.handle(), sql);
        int i = 1;
        for (const auto& a : values)
            s.bind(i++, a.value);
        s.step();
        return;
    }
    if (kind != QLatin1String("update") && kind != QLatin1String("delete"))
        throw ServerError("Unknown change '" + utf8(kind) + "'");
    // Updates and deletes need a key column, and the original must carry a non-NULL value for it.
    if (t.key.empty())
        throw ServerError("Table " + t.name + " has no key");

    const auto original = columnsOf(t, change[QStringLiteral("original")]);
    const Assignment* key = nullptr;
    for (const auto& a : original)
        if (a.col->name == t.key)
            key = &a;
    if (!key || std::holds_alternative<std::monostate>(key->value))
        throw ServerError("Record has no " + t.key);

    std::vector<Assignment> values;
    std::string sql;
    if (kind == QLatin1String("update")) {
        values = columnsOf(t, change[QStringLiteral("values")]);
        // With nothing to write, the key is set to itself. The WHERE below still checks the row,
        // so a stale or missing row is still reported.
        if (values.empty())
            values.push_back({key->col, key->value});   // nothing to write: still checks the row
        sql = "UPDATE " + qualified(t) + " SET ";
        bool first = true;
        for (const auto& a : values) {
            sql += (first ? "" : ", ") + a.col->name + "=?";
            first = false;
        }
    } else {
        sql = "DELETE FROM " + qualified(t);
    }
    // The row as it was read: every column the original carries must still
    // hold the same value (IS: NULL matches NULL).
    // Dates also match when the stored text is another spelling of the same moment.
    sql += " WHERE " + t.key + " IS ?";
    // Binding order follows the text built here. For `UPDATE … SET a=?, b=? WHERE id IS ? AND c IS
    // ? AND (d IS ? OR julianday(d)=julianday(?))` the binds are a, b, id, c, d, d. A Date column
    // takes its value twice.
    for (const auto& a : original) {
        if (&a == key)
            continue;
        if (a.col->kind == ColKind::Date)
            sql += " AND (" + a.col->name + " IS ? OR julianday(" + a.col->name + ") = julianday(?))";
        else
            sql += " AND " + a.col->name + " IS ?";
    }
    Stmt s(db.handle(), sql);
    int i = 1;
    for (const auto& a : values)
        s.bind(i++, a.value);
    s.bind(i++, key->value);
    for (const auto& a : original) {
        if (&a == key)
            continue;
        s.bind(i++, a.value);
        if (a.col->kind == ColKind::Date)
            s.bind(i++, a.value);
    }
    s.step();
    // Zero changed rows means the WHERE matched nothing. The key lookup then tells apart a row
    // whose other columns differ ("changed by another user") from one that is gone.
    if (sqlite3_changes(db.handle()) > 0)
        return;
    Stmt exists(db.handle(), "SELECT 1 FROM " + qualified(t) + " WHERE " + t.key + " IS ?");
    exists.bind(1, key->value);
    throw ServerError(exists.step() ? "Record changed by another user" : "Record not found");
}

// Scratch datasets hold rows of whatever query filled them last, and some
// forms apply them (bills through "dsTemp", houses through "dsSq_gg", ...).
bool isScratchProvider(Module module, const QString& provider)
{
    // Scratch providers exist only on the data module, and names compare case-insensitively.
    static const char* const names[] = {"dsPublic", "dsPublic1", "dspublic2", "dsTemp",
                                        "dsTemp1",  "dsbill",    "dsSq_gg",   "dsTyj"};
    if (module != Module::Data)
        return false;
    for (const char* n : names)
        if (iequals(provider.toStdString(), n))
            return true;
    return false;
}

// The table a scratch dataset's change belongs to: of the tables with ids, the
// one holding the most of the change's columns (computed columns such as `cy`
// or `kdr` may share a name with another table's column). A tie is refused,
// and the row must still match every column the chosen table has.
const TableDef& scratchTable(const Value& change)
{
    // Inserts are matched on their new values; updates and deletes on their original ones.
    const Value& cols = change[QStringLiteral("change")].toText() == QLatin1String("insert")
                            ? change[QStringLiteral("values")]
                            : change[QStringLiteral("original")];
    const TableDef* best = nullptr;
    int bestCount = 0;
    bool tie = false;
    for (const auto& t : businessTables()) {
        if (t.database != kDataDb || t.key != "id" || !cols.isMap())
            continue;
        int count = 0;
        for (const auto& [name, v] : cols.asMap())
            if (t.column(name.toStdString()))
                ++count;
        // Example: table A holds 5 of the change's columns and B 3, so A wins. If B also held 5,
        // the tie would refuse the change. A later table with more columns clears an earlier tie,
        // and tables holding none never tie.
        if (count > bestCount) {
            best = &t;
            bestCount = count;
            tie = false;
        } else if (count == bestCount && count > 0) {
            tie = true;
        }
    }
    if (!best || tie)
        throw ServerError("Cannot tell which table the rows belong to");
    return *best;
}

// The fixed table of a provider, or nullptr for a scratch provider; throws for
// an unknown one.
const TableDef* providerTableOrScratch(Db& db, const QString& provider)
{
    const TableDef* t = providerTable(db.module(), provider);
    if (!t && !isScratchProvider(db.module(), provider))
        throw ServerError("Provider " + utf8(provider) + " is not known");
    return t;
}

} // namespace

Value applyChanges(Db& db, const QString& provider, const Value& changes)
{
    // Resolved once. For a scratch provider the table is chosen again for each change.
    const TableDef* t = providerTableOrScratch(db, provider);
    const bool scratch = !t;
    if (!changes.isList())
        throw ServerError("No change list");
    qint64 applied = 0;
    Value::List errors;
    const auto& list = changes.asList();
    // Each change commits or fails alone. A failure, including a malformed entry or an undecidable
    // scratch table, is recorded as {index, reason} and the loop goes on, so earlier changes stay
    // written.
    for (size_t i = 0; i < list.size(); ++i) {
        try {
            if (!list[i].isMap())
                throw ServerError("Malformed change");
            const TableDef& table = scratch ? scratchTable(list[i]) : *t;
            db.writeTransaction([&] { applyOne(db, table, list[i]); });
            ++applied;
        } catch (const std::exception& e) {
            errors.push_back(Value::map({{QStringLiteral("index"), Value(qint64(i))},
                                         {QStringLiteral("reason"), Value(QString::fromUtf8(e.what()))}}));
        }
    }
    return Value::map({{QStringLiteral("applied"), Value(applied)}, {QStringLiteral("errors"), Value(std::move(errors))}});
}

int applyUnit(Db& db, const Value& steps)
{
    if (!steps.isList())
        throw ServerError("No step list");
    const auto& list = steps.asList();
    // Every step runs inside one write transaction, in list order. A check that fails throws
    // UnitRefused with the step's index and its own refusal text, or a default one. The return
    // value is the number of steps.
    db.writeTransaction([&] {
        for (size_t i = 0; i < list.size(); ++i) {
            const Value& step = list[i];
            const QString kind = step[QStringLiteral("kind")].toText();
            const std::string refusal = utf8(step[QStringLiteral("refusal")].toText());
            const auto refuse = [&](const std::string& why) { throw UnitRefused(int(i), why); };
            if (kind == QLatin1String("exec")) {
                const std::int64_t changed = execInTransaction(db, utf8(step[QStringLiteral("sql")].toText()));
                const Value& rows = step[QStringLiteral("rows")];
                // A missing or NULL rows value skips the count check. With rows 1 and no row
                // changed, the default refusal reads "The statement changed 0 rows instead of 1".
                if (!rows.isNull() && changed != rows.toInt())
                    refuse(refusal.empty() ? "The statement changed " + std::to_string(changed) + " rows instead of "
                                                 + std::to_string(rows.toInt())
                                           : refusal);
            } else if (kind == QLatin1String("require")) {
                if (!queryHasRow(db, utf8(step[QStringLiteral("sql")].toText())))
                    refuse(refusal.empty() ? std::string("A condition of the save no longer holds") : refusal);
            } else if (kind == QLatin1String("forbid")) {
                if (queryHasRow(db, utf8(step[QStringLiteral("sql")].toText())))
                    refuse(refusal.empty() ? std::string("A condition of the save no longer holds") : refusal);
            } else if (kind == QLatin1String("apply")) {
                const QString provider = step[QStringLiteral("provider")].toText();
                const TableDef* fixed = providerTableOrScratch(db, provider);
                const Value& changes = step[QStringLiteral("changes")];
                if (!changes.isList())
                    throw ServerError("No change list");
                for (const Value& change : changes.asList()) {
                    if (!change.isMap())
                        throw ServerError("Malformed change");
                    // Unlike applyChanges, one failing change refuses the whole unit. Its
                    // ServerError text becomes the refusal, tied to this step's index.
                    try {
                        applyOne(db, fixed ? *fixed : scratchTable(change), change);
                    } catch (const ServerError& e) {
                        refuse(e.what());
                    }
                }
            } else {
                throw ServerError("Unknown step '" + utf8(kind) + "'");
            }
        }
    });
    return int(list.size());
}

} // namespace tv::appserver

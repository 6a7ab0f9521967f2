#include "appserver/AccountRules.h"

#include "appserver/Schema.h"
#include "appserver/sql/Translator.h"
#include "platform/remote/AccountReferences.h"

#include <sqlite3.h>

#include <stdexcept>

namespace tv::appserver {

namespace {

std::string inList(const std::vector<int>& kinds)
{
    std::string s;
    for (int k : kinds)
        s += (s.empty() ? "" : ",") + std::to_string(k);
    return "(" + s + ")";
}

// The condition under which a new row value refers to a row of another
// account.
std::string crossing(const remote::AccountReference& r, const TableDef& table)
{
    const std::string col = std::string("NEW.") + r.column;
    const ColumnDef* c = table.column(r.column);
    // An account is read as the client reads it (tv::core::RowAccount):
    // trimmed, so a ztname of blanks is no account and "A " is "A".
    const std::string own = "trim(ifnull(NEW.ztname,''))";
    std::string when = own + "<>''";
    if (!r.kinds.empty())
        when += " AND NEW.flag IN " + inList(r.kinds);
    // NULL, "", 0 (and a kind's own marker) refer to nothing.
    when += " AND " + col + " IS NOT NULL AND trim(" + col + ")<>'' AND trim(" + col + ")<>'0'";
    if (r.marker)
        when += " AND trim(" + col + ")<>'" + std::to_string(r.marker) + "'";
    std::string kinds = r.targetKinds.empty() ? std::string() : " AND t.flag IN " + inList(r.targetKinds);
    // Another account's row, not a row of no account (a shared list's).
    const std::string other = " AND trim(ifnull(t.ztname,''))<>'' AND trim(t.ztname)<>" + own;
    if (std::string(r.targetColumn) == "id") {
        const std::string key = c && c->kind == ColKind::Text ? "CAST(trim(" + col + ") AS INTEGER)" : col;
        when += " AND EXISTS (SELECT 1 FROM " + std::string(r.target) + " t WHERE t.id=" + key + kinds + other + ")";
    } else {
        // Named by text: the account has no row of that name (nor a shared
        // one), another account has.
        const std::string named = "SELECT 1 FROM " + std::string(r.target) + " t WHERE t." + r.targetColumn + "=" + col + kinds;
        when += " AND NOT EXISTS (" + named + " AND trim(ifnull(t.ztname,'')) IN (" + own + ",''))";
        when += " AND EXISTS (" + named + other + ")";
    }
    return when;
}

std::string lit(const QString& text) { return sql::quoteLiteral(text.toStdString()); }

// What names the row `row` ("NEW") to the operator, followed by "：", or ''
// when none of its naming columns holds a text: the table's names
// (remote::AccountRowNames), chosen by the row's kind.
std::string rowName(const TableDef& table, const std::string& row)
{
    // The first name that is not empty, the next one after it in brackets:
    // "单号Sfd0000001（房号A#101）：".
    auto names = [&](const std::vector<std::pair<const char*, const char*>>& list) {
        std::vector<std::pair<std::string, std::string>> named;   // caption literal, value
        for (const auto& [caption, column] : list)
            if (table.column(column))
                named.push_back({lit(QString::fromUtf8(caption)), "trim(" + row + "." + column + ")"});
        std::string e = "CASE";
        for (size_t i = 0; i < named.size(); ++i) {
            std::string after = "''";
            if (i + 1 < named.size()) {
                const auto& [c2, v2] = named[i + 1];
                after = "(CASE WHEN ifnull(" + v2 + ",'')<>'' THEN '（'||" + c2 + "||" + v2 + "||'）' ELSE '' END)";
            }
            const auto& [c, v] = named[i];
            e += " WHEN ifnull(" + v + ",'')<>'' THEN " + c + "||" + v + "||" + after + "||'：'";
        }
        return e == "CASE" ? std::string("''") : e + " ELSE '' END";
    };
    std::string byKind = "CASE";
    std::string fallback = "''";
    for (const remote::AccountRowName& n : remote::AccountRowNames()) {
        if (table.name != n.table)
            continue;
        if (n.kinds.empty() || !table.column("flag")) {
            fallback = names(n.names);
            break;
        }
        byKind += " WHEN " + row + ".flag IN " + inList(n.kinds) + " THEN " + names(n.names);
    }
    return byKind == "CASE" ? fallback : "(" + byKind + " ELSE " + fallback + " END)";
}

// The other side of a reference: a row referred to moves to another
// account while rows of another account still refer to it.
std::string stillReferred(const remote::AccountReference& r, const TableDef& referring)
{
    const ColumnDef* c = referring.column(r.column);
    std::string when = "ifnull(NEW.ztname,'')<>'' AND NEW.ztname IS NOT OLD.ztname";
    if (!r.targetKinds.empty())
        when += " AND OLD.flag IN " + inList(r.targetKinds);
    if (r.marker)
        when += " AND OLD.id<>" + std::to_string(r.marker);
    const std::string col = std::string("x.") + r.column;
    std::string match = c && c->kind == ColKind::Text ? "trim(" + col + ")=CAST(OLD.id AS TEXT)" : col + "=OLD.id";
    if (!r.kinds.empty())
        match += " AND x.flag IN " + inList(r.kinds);
    when += " AND EXISTS (SELECT 1 FROM " + std::string(r.table) + " x WHERE " + match
            + " AND ifnull(x.ztname,'')<>'' AND x.ztname<>NEW.ztname)";
    return when;
}

// The refusal as the statement's error: the text is made from the row.
void refuse(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const unsigned char* text = argc > 0 ? sqlite3_value_text(argv[0]) : nullptr;
    sqlite3_result_error(ctx, text ? reinterpret_cast<const char*>(text) : "refused", -1);
}

} // namespace

void registerAccountRuleFunctions(sqlite3* db)
{
    if (sqlite3_create_function_v2(db, kAccountRuleRefusal, 1, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, &refuse, nullptr,
                                   nullptr, nullptr)
        != SQLITE_OK)
        throw std::runtime_error(std::string("Cannot register ") + kAccountRuleRefusal + ": " + sqlite3_errmsg(db));
}

std::vector<std::string> accountRuleTriggers()
{
    std::vector<std::string> out;
    int n = 0;
    for (const remote::AccountReference& r : remote::AccountReferences()) {
        const TableDef* table = findTable(kDataDb, r.table);
        if (!table)
            continue;
        ++n;
        const std::string name = std::string(kDataDb) + "." + kAccountRuleTrigger + r.table + "_" + r.column + "_"
                                 + std::to_string(n);
        const std::string when = crossing(r, *table);
        // "房号A#101：客户属于其他帐套，不能保存！请到…修复。"
        const std::string raise = std::string(" BEGIN SELECT ") + kAccountRuleRefusal + "(" + rowName(*table, "NEW") + "||"
                                  + lit(remote::AccountReferenceRefusal(QString::fromUtf8(r.field))) + "); END";
        std::string changed = std::string(r.column) + ", ztname";
        if (!r.kinds.empty())
            changed += ", flag";
        out.push_back("CREATE TRIGGER " + name + "_i BEFORE INSERT ON " + r.table + " FOR EACH ROW WHEN " + when + raise);
        out.push_back("CREATE TRIGGER " + name + "_u BEFORE UPDATE OF " + changed + " ON " + r.table
                      + " FOR EACH ROW WHEN " + when + raise);
        // The row referred to keeps its account while such rows refer to it.
        const TableDef* target = findTable(kDataDb, r.target);
        if (!target || std::string(r.targetColumn) != "id" || !target->column("ztname"))
            continue;
        out.push_back("CREATE TRIGGER " + std::string(kDataDb) + "." + kAccountRuleTrigger + "back_" + r.target + "_"
                      + std::to_string(n) + " BEFORE UPDATE OF ztname ON " + r.target + " FOR EACH ROW WHEN "
                      + stillReferred(r, *table) + " BEGIN SELECT " + kAccountRuleRefusal + "(" + rowName(*target, "NEW")
                      + "||" + lit(remote::AccountChangeRefusal(QString::fromUtf8(r.field))) + "); END");
    }
    return out;
}

} // namespace tv::appserver

#include "appserver/AccountRules.h"

#include "appserver/Schema.h"
#include "appserver/sql/Translator.h"
#include "platform/remote/AccountReferences.h"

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

} // namespace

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
        const std::string raise = " BEGIN SELECT RAISE(ABORT, "
                                  + sql::quoteLiteral(remote::AccountReferenceRefusal(QString::fromUtf8(r.field)).toStdString())
                                  + "); END";
        std::string changed = std::string(r.column) + ", ztname";
        if (!r.kinds.empty())
            changed += ", flag";
        out.push_back("CREATE TRIGGER " + name + "_i BEFORE INSERT ON " + r.table + " FOR EACH ROW WHEN " + when + raise);
        out.push_back("CREATE TRIGGER " + name + "_u BEFORE UPDATE OF " + changed + " ON " + r.table
                      + " FOR EACH ROW WHEN " + when + raise);
    }
    return out;
}

} // namespace tv::appserver

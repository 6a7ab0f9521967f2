// Typing against the live schema and SQLite text out.
#include "appserver/sql/Emit.h"

#include "appserver/sql/Catalog_p.h"
#include "appserver/sql/Convert.h"
#include "appserver/sql/DateTime.h"
#include "appserver/sql/Parser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace tv::sql {

using namespace ast;

namespace {

// SQL Server's data type precedence, lowest first.
enum class Ty { Null, Bytes, Text, Memo, Bool, Int, Real, Date };

// Precedence is the ordinal of Ty, so the order of the enum is the ranking every implicit
// conversion follows. For example, Real (6) outranks Int (5), so an int mixed with a float is
// typed as a float.
int prec(Ty t) { return int(t); }
// Both Text and Memo count as text here; Bytes does not, even though it ranks below Text.
bool isText(Ty t) { return t == Ty::Text || t == Ty::Memo; }
// Bool counts as numeric. Date does not, although it outranks every numeric type.
bool isNumeric(Ty t) { return t == Ty::Bool || t == Ty::Int || t == Ty::Real; }

// Maps a catalog column kind to its precedence type. A kind not listed in the switch falls through
// to Text.
Ty tyOf(Kind k)
{
    switch (k) {
    case Kind::Integer:
        return Ty::Int;
    case Kind::Real:
        return Ty::Real;
    case Kind::Boolean:
        return Ty::Bool;
    case Kind::Text:
        return Ty::Text;
    case Kind::Memo:
        return Ty::Memo;
    case Kind::DateTime:
        return Ty::Date;
    case Kind::Bytes:
        return Ty::Bytes;
    }
    return Ty::Text;
}

// Maps a result type back to a catalog kind for the reported result columns. A column that only
// ever held NULL literals (Ty::Null) is reported as Integer.
Kind kindOf(Ty t)
{
    switch (t) {
    case Ty::Null:
    case Ty::Int:
        return Kind::Integer;
    case Ty::Bytes:
        return Kind::Bytes;
    case Ty::Text:
        return Kind::Text;
    case Ty::Memo:
        return Kind::Memo;
    case Ty::Bool:
        return Kind::Boolean;
    case Ty::Real:
        return Kind::Real;
    case Ty::Date:
        return Kind::DateTime;
    }
    return Kind::Text;
}

// Gives the SQL Server type name used in error messages. Null, Bytes, Text and Memo all report as
// "varchar".
const char* tyName(Ty t)
{
    switch (t) {
    case Ty::Int:
        return "int";
    case Ty::Real:
        return "float";
    case Ty::Bool:
        return "bit";
    case Ty::Date:
        return "datetime";
    default:
        return "varchar";
    }
}

// Doubles each embedded double quote, so a"b becomes "a""b" and the name cannot close the
// identifier early.
std::string quoteIdent(std::string_view s)
{
    std::string r = "\"";
    for (char c : s) {
        if (c == '"')
            r += '"';
        r += c;
    }
    return r + '"';
}

// The size check short-circuits before both strings are lowered.
bool ieq(std::string_view a, std::string_view b) { return a.size() == b.size() && lowerAscii(a) == lowerAscii(b); }

// Records which literal a Val carries, so conversions and arithmetic can be folded while
// translating. None means a computed expression whose value is only known to SQLite.
enum class Lit { None, Null, Int, Real, Str };

// One emitted SQL fragment with its SQL Server type. The literal payload fields (s, i, d) are
// meaningful only for the Lit kind they belong to.
struct Val {
    std::string sql;
    Ty ty = Ty::Null;
    Lit lit = Lit::None;
    std::string s; // Str: the value
    std::int64_t i = 0;
    double d = 0;
    // Set only for a resolved column reference; the text-against-number rewrites in unify and
    // InList depend on it.
    bool column = false; // a plain column reference
    // A boolean condition (comparison, LIKE, EXISTS, AND/OR...). It may stand only in WHERE, ON,
    // HAVING or a searched CASE WHEN, never as a value or an arithmetic operand.
    bool predicate = false;
    // Declared character length when known, 0 when unknown; it is carried from columns, casts and
    // concatenation into the result columns.
    int size = 0;
};

// ty stays Null; lit Null is what lets convert and the arithmetic tell a literal NULL from a typed
// value.
Val nullVal()
{
    Val v;
    v.sql = "NULL";
    v.lit = Lit::Null;
    return v;
}

// d is filled as well, so callers can read Int and Real literals alike through d, as the bit
// conversion in convert does.
Val intVal(std::int64_t i)
{
    Val v;
    v.sql = std::to_string(i);
    v.ty = Ty::Int;
    v.lit = Lit::Int;
    v.i = i;
    v.d = double(i);
    return v;
}

Val realVal(double d)
{
    if (!std::isfinite(d))
        throw Error("Arithmetic overflow error converting expression to data type float.");
    Val v;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    v.sql = buf;
    if (v.sql.find_first_of(".eEni") == std::string::npos)
        v.sql += ".0";
    v.ty = Ty::Real;
    v.lit = Lit::Real;
    v.d = d;
    return v;
}

// sql holds the quoted literal, while s keeps the raw text for folding. The type may be Text, Memo
// or Date, which differ only in ty.
Val strVal(std::string s, Ty ty = Ty::Text)
{
    Val v;
    v.sql = quoteLiteral(s);
    v.ty = ty;
    v.lit = Lit::Str;
    v.s = std::move(s);
    return v;
}

// A datetime literal is its canonical text typed Date, so later folding can parse s back into a
// DateTime.
Val dateVal(const dt::DateTime& d)
{
    Val v = strVal(dt::canonical(d), Ty::Date);
    return v;
}

// A computed value: lit stays None, so nothing downstream folds it.
Val expr(std::string sql, Ty ty)
{
    Val v;
    v.sql = std::move(sql);
    v.ty = ty;
    return v;
}

// The date and float messages carry no value; only the generic integer/bit message quotes the
// offending text.
[[noreturn]] void conversionFailed(const Val& v, Ty to)
{
    if (to == Ty::Date)
        throw Error("Conversion failed when converting date and/or time from character string.");
    if (to == Ty::Real)
        throw Error("Error converting data type varchar to float.");
    throw Error("Conversion failed when converting the varchar value '" + v.s + "' to data type " + tyName(to) + ".");
}

// Converts v to type `to` as SQL Server converts implicitly (literals at once).
// `compare`: for a comparison (text to number compares as a number, not an integer).
Val convert(const Val& v, Ty to, bool compare = false)
{
    // Nothing to do for the same type, or when the target is Null (an untyped slot such as a
    // skipped insert target).
    if (v.ty == to || to == Ty::Null)
        return v;
    // A NULL keeps its SQL "NULL" and only takes the target type.
    if (v.lit == Lit::Null || v.ty == Ty::Null) {
        Val r = v;
        r.ty = to;
        return r;
    }
    const bool lit = v.lit != Lit::None;
    switch (to) {
    case Ty::Text:
    case Ty::Memo:
        if (isText(v.ty) || v.ty == Ty::Bytes) {
            Val r = v;
            r.ty = to;
            return r;
        }
        // A date literal is formatted with style 0 now. A computed date is formatted at run time
        // by tv_datestr with style 0 and no length.
        if (v.ty == Ty::Date) {
            if (lit) {
                dt::DateTime d;
                std::string out;
                dt::parse(v.s, d);
                dt::format(d, 0, out);
                return strVal(out, to);
            }
            return expr("tv_datestr(" + v.sql + ",0,0,0)", to);
        }
        // Numeric literals fold to text literals: 5 becomes '5', and a real literal goes through
        // conv::numberText.
        if (v.lit == Lit::Int)
            return strVal(std::to_string(v.i), to);
        if (v.lit == Lit::Real)
            return strVal(conv::numberText(v.d), to);
        return expr("tv_str(" + v.sql + ",0,0)", to);
    case Ty::Int:
    case Ty::Bool:
        if (isText(v.ty)) {
            // A text literal folds now and an unreadable one throws. When comparing, text that is
            // not a whole number may still compare as a real: '2.5' = intcol reads 2.5 instead of
            // failing.
            if (v.lit == Lit::Str) {
                if (to == Ty::Bool) {
                    int b;
                    if (!conv::toBit(v.s, b))
                        conversionFailed(v, to);
                    return intVal(b);
                }
                std::int64_t i;
                if (conv::toInt(v.s, i))
                    return intVal(i);
                double d;
                if (compare && conv::toReal(v.s, d))
                    return realVal(d);
                conversionFailed(v, to);
            }
            if (to == Ty::Bool)
                return expr("tv_bit(" + v.sql + ")", to);
            // NUMERIC keeps a fraction of a text column in comparisons; INTEGER is used when the
            // value is stored as an int.
            return expr("CAST(" + v.sql + (compare ? " AS NUMERIC)" : " AS INTEGER)"), to);
        }
        if (v.ty == Ty::Date) {
            if (compare)
                return v; // cannot happen: date has the higher precedence
            // A date becomes an int as its day number rounded to the nearest whole day.
            return expr("CAST(round(tv_daynum(" + v.sql + ")) AS INTEGER)", to);
        }
        // To bit: a numeric literal folds to 1 when non-zero (0.5 gives 1) or to 0; a computed
        // number becomes a <>0 test.
        if (to == Ty::Bool) {
            if (v.lit == Lit::Int || v.lit == Lit::Real)
                return intVal(v.d != 0 ? 1 : 0);
            if (v.ty == Ty::Int || v.ty == Ty::Real)
                return expr("(" + v.sql + "<>0)", to);
            return v;
        }
        // A real literal truncates toward zero through the int64 cast: 2.9 gives 2 and -2.9 gives
        // -2. A computed real uses an SQLite CAST.
        if (v.ty == Ty::Real) {
            if (compare) {
                Val r = v;
                return r;
            }
            if (v.lit == Lit::Real)
                return intVal(std::int64_t(v.d));
            return expr("CAST(" + v.sql + " AS INTEGER)", to);
        }
        {
            Val r = v;
            r.ty = to;
            return r;
        }
    case Ty::Real:
        if (isText(v.ty)) {
            // A text literal must read as a number now; a computed text is CAST, as NUMERIC when
            // comparing.
            if (v.lit == Lit::Str) {
                double d;
                if (!conv::toReal(v.s, d))
                    conversionFailed(v, to);
                return realVal(d);
            }
            return expr("CAST(" + v.sql + (compare ? " AS NUMERIC)" : " AS REAL)"), to);
        }
        // A date read as a number is its day count from 1900-01-01, as computed by tv_daynum.
        if (v.ty == Ty::Date)
            return expr("tv_daynum(" + v.sql + ")", to);
        {
            Val r = v;
            r.ty = to;
            return r;
        }
    case Ty::Date:
        // A text literal must parse or it throws. A numeric literal is days since 1900-01-01 with
        // the fraction as the time of day, so 1.5 gives 1900-01-02 12:00:00.000.
        if (lit) {
            dt::DateTime d;
            if (v.lit == Lit::Str) {
                if (!dt::parse(v.s, d))
                    conversionFailed(v, to);
            } else {
                d = dt::fromNumber(v.d);
            }
            return dateVal(d);
        }
        // Any computed value is turned into a date at run time by tv_date.
        return expr("tv_date(" + v.sql + ")", to);
    case Ty::Bytes:
    case Ty::Null: {
        Val r = v;
        r.ty = to;
        return r;
    }
    }
    return v;
}

// Ties keep the first argument, so two text types of equal rank keep the left one.
Ty higher(Ty a, Ty b) { return prec(a) >= prec(b) ? a : b; }

// The names compared here are lower case, matching how e.op is stored for calls.
bool isAggregateName(std::string_view n) { return n == "count" || n == "sum" || n == "avg" || n == "min" || n == "max"; }

// Only args are searched; a subquery held in e->select is not visited, so an aggregate inside a
// nested SELECT does not count.
bool hasAggregate(const Expr& root)
{
    // A loop, not recursion: operator chains make trees as deep as they are long.
    std::vector<const Expr*> todo{&root};
    while (!todo.empty()) {
        const Expr* e = todo.back();
        todo.pop_back();
        if (e->kind == ExprKind::Function && isAggregateName(e->op))
            return true;
        for (const auto& a : e->args)
            if (a)
                todo.push_back(a.get());
    }
    return false;
}

// A column as one FROM source exposes it. Table columns get size 0, while derived tables pass on
// the sizes of their select list.
struct SourceCol {
    std::string name;
    Ty ty;
    int size = 0;
};

// key is unique within one Scope: core rejects a second source with the same lower-cased key.
struct Source {
    std::string key;   // lower case: alias, or table name
    std::string alias; // quoted, as emitted
    std::vector<SourceCol> cols;
};

// One column of a select's output, keeping its type for unions, ORDER BY collation and insert
// coercion.
struct OutCol {
    std::string name;
    Ty ty;
    int size = 0;
    std::string sql; // the expression as emitted
    int star = -1;         // columns of one `t.*`: emitted once as "t".* (much cheaper for SQLite to prepare)
    std::string starAlias; // the quoted source of that star
};

// One FROM level. parent links a subquery to the enclosing query's sources, and resolve searches
// innermost first.
struct Scope {
    std::vector<Source> sources;
    const Scope* parent = nullptr;
};

// The emitted SELECT text together with its output columns, which callers use to check counts and
// merge types.
struct SelResult {
    std::string sql;
    std::vector<OutCol> cols;
};

// Holds only the catalog snapshot. Each statement builds its own scopes, so one Emitter serves
// every statement of a batch in turn.
class Emitter {
public:
    explicit Emitter(const Catalog::Snapshot& cat) : cat_(cat) {}

    // Only SELECT reports result columns and returnsRows; INSERT, UPDATE and DELETE yield SQL
    // alone.
    Statement statement(const Stmt& st)
    {
        Statement out;
        switch (st.kind) {
        case StmtKind::Select: {
            SelResult r = select(*st.select, nullptr, nullptr, false);
            out.sql = std::move(r.sql);
            out.returnsRows = true;
            for (auto& c : r.cols)
                out.columns.push_back(ResultColumn{c.name, kindOf(c.ty), c.size});
            break;
        }
        case StmtKind::Insert:
            out.sql = insert(st);
            break;
        case StmtKind::Update:
            out.sql = update(st);
            break;
        case StmtKind::Delete:
            out.sql = del(st);
            break;
        }
        return out;
    }

private:
    const Catalog::Snapshot& cat_;

    // A named database is checked first so a missing database gets its own message. The object
    // message shows db..table, the form SQL Server prints.
    std::shared_ptr<const TableInfo> table(const TableRef& r) const
    {
        if (!r.database.empty() && !cat_.database(r.database))
            throw Error("Database '" + r.database + "' does not exist. Make sure that the name is entered correctly.");
        auto t = cat_.find(r.database, r.table);
        if (!t) {
            std::string shown = r.database.empty() ? r.table : r.database + ".." + r.table;
            throw Error("Invalid object name '" + shown + "'.");
        }
        return t;
    }

    // Emits "db"."name", each part quoted on its own.
    static std::string tableSql(const TableInfo& t) { return quoteIdent(t.database) + "." + quoteIdent(t.name); }

    // The key is the lower-cased alias, or the table name when no alias is given, so name lookups
    // ignore case.
    Source sourceOf(const TableInfo& t, const std::string& alias) const
    {
        Source s;
        const std::string& a = alias.empty() ? t.name : alias;
        s.key = lowerAscii(a);
        s.alias = quoteIdent(a);
        for (const auto& c : t.columns)
            s.cols.push_back(SourceCol{c.name, tyOf(c.kind), 0});
        return s;
    }

    // ---- statements ----

    std::string insert(const Stmt& st)
    {
        // Columns named in the statement must exist in the target table; they are taken in the
        // order written.
        auto t = table(st.target);
        std::vector<const ColumnInfo*> cols;
        if (!st.columns.empty()) {
            for (const auto& n : st.columns) {
                const ColumnInfo* c = t->column(n);
                if (!c)
                    throw Error("Invalid column name '" + n + "'.");
                cols.push_back(c);
            }
        } else {
            // Without a column list, every table column is a target, in catalog order.
            for (const auto& c : t->columns)
                cols.push_back(&c);
            // An identity key is not given a value by name-less inserts.
            size_t width = st.select ? st.select->items.size() : (st.rows.empty() ? 0 : st.rows[0].size());
            // For example, a table (id, a, b) given VALUES (1, 2) has width 2 and 3 columns, so id
            // is dropped. This applies only to VALUES rows, never to INSERT ... SELECT, and only
            // when the first column is named id in any case.
            if (width + 1 == cols.size() && !t->columns.empty() && lowerAscii(t->columns[0].name) == "id"
                && !st.select)
                cols.erase(cols.begin());
        }
        std::string sql = "INSERT INTO " + tableSql(*t);
        // The column list is written only when values follow; DEFAULT VALUES takes none.
        if (!cols.empty() && (!st.rows.empty() || st.select)) {
            sql += " (";
            for (size_t i = 0; i < cols.size(); ++i)
                sql += (i ? "," : "") + quoteIdent(cols[i]->name);
            sql += ")";
        }
        if (st.select) {
            // The select's columns are converted one by one to the target column types in core,
            // and a count mismatch is reported with SQL Server's insert message.
            std::vector<Ty> targets;
            for (auto* c : cols)
                targets.push_back(tyOf(c->kind));
            SelResult r = select(*st.select, nullptr, &targets, false);
            if (r.cols.size() != cols.size())
                throw Error("Insert Error: Column name or number of supplied values does not match table definition.");
            return sql + " " + r.sql;
        }
        if (st.rows.empty())
            return sql + " DEFAULT VALUES";
        sql += " VALUES ";
        // VALUES has no FROM, so a column name in a row fails in resolve with "Invalid column
        // name".
        Scope empty;
        for (size_t r = 0; r < st.rows.size(); ++r) {
            const auto& row = st.rows[r];
            // More values than columns gives SQL Server's "fewer columns" message, and fewer
            // values gives the other.
            if (row.size() != cols.size())
                throw Error(row.size() > cols.size()
                                ? "There are fewer columns in the INSERT statement than values specified in the VALUES clause. The number of values in the VALUES clause must match the number of columns specified in the INSERT statement."
                                : "There are more columns in the INSERT statement than values specified in the VALUES clause. The number of values in the VALUES clause must match the number of columns specified in the INSERT statement.");
            sql += r ? ",(" : "(";
            for (size_t i = 0; i < row.size(); ++i) {
                // Each value is converted to its column's type, so a literal folds now: 'abc' into
                // an int column throws before any SQL is run.
                Val v = convert(value(*row[i], empty), tyOf(cols[i]->kind));
                sql += (i ? "," : "") + v.sql;
            }
            sql += ")";
        }
        return sql;
    }

    std::string update(const Stmt& st)
    {
        auto t = table(st.target);
        Scope scope;
        // The target is the only source, so SET values and WHERE may name its columns, through the
        // alias if one is given.
        scope.sources.push_back(sourceOf(*t, st.target.alias));
        std::string sql = "UPDATE " + tableSql(*t) + " AS " + scope.sources[0].alias + " SET ";
        for (size_t i = 0; i < st.sets.size(); ++i) {
            const auto& a = st.sets[i];
            // SET targets are looked up in the table by name only, not through the scope.
            const ColumnInfo* c = t->column(a.column);
            if (!c)
                throw Error("Invalid column name '" + a.column + "'.");
            Val v = convert(value(*a.value, scope), tyOf(c->kind));
            sql += (i ? "," : "") + quoteIdent(c->name) + "=" + v.sql;
        }
        // condition throws unless WHERE is a predicate, so WHERE 1 is refused.
        if (st.where)
            sql += " WHERE " + condition(*st.where, scope);
        return sql;
    }

    std::string del(const Stmt& st)
    {
        auto t = table(st.target);
        Scope scope;
        scope.sources.push_back(sourceOf(*t, st.target.alias));
        std::string sql = "DELETE FROM " + tableSql(*t) + " AS " + scope.sources[0].alias;
        if (st.where)
            sql += " WHERE " + condition(*st.where, scope);
        return sql;
    }

    // ---- select ----

    // `targets`: coerce the result columns to these types (insert ... select, in (select ...)).
    // `scalar`: a scalar subquery (SQL Server refuses more than one row).
    SelResult select(const Select& s, const Scope* parent, const std::vector<Ty>* targets, bool scalar)
    {
        // A single SELECT handles its own ORDER BY and scalar check in core.
        if (!s.next) {
            SelResult r = core(s, parent, targets, scalar, true);
            return r;
        }
        SelResult first;
        std::string sql;
        // In a compound, each member is emitted without ORDER BY. Column names come from the first
        // member, and each column's type rises to the highest precedence over all members.
        for (const Select* m = &s; m; m = m->next.get()) {
            SelResult r = core(*m, parent, targets, false, false);
            if (m == &s) {
                first.cols = r.cols;
            } else if (r.cols.size() != first.cols.size()) {
                throw Error("All queries combined using a UNION, INTERSECT or EXCEPT operator must have an equal number of expressions in their target lists.");
            } else {
                for (size_t i = 0; i < r.cols.size(); ++i)
                    first.cols[i].ty = higher(first.cols[i].ty, r.cols[i].ty);
            }
            // A member with TOP is wrapped, so its LIMIT applies to that member and not to the
            // whole compound.
            bool wrap = m->top != nullptr;
            sql += wrap ? "SELECT * FROM (" + r.sql + ")" : r.sql;
            if (m->next) {
                std::string op = m->compoundOp;
                // The operator is upper-cased as written, so "union all" becomes "UNION ALL".
                std::transform(op.begin(), op.end(), op.begin(), ::toupper);
                sql += " " + op + " ";
            }
        }
        if (!s.orderBy.empty()) {
            sql += " ORDER BY ";
            for (size_t i = 0; i < s.orderBy.size(); ++i) {
                const auto& o = s.orderBy[i];
                // ORDER BY on a compound may only use an output position or a unique output name;
                // -1 (not found) and -2 (ambiguous) both throw. A name in the second column emits
                // "2".
                int pos = outputPosition(*o.expr, first.cols);
                if (pos < 0)
                    throw Error("ORDER BY items must appear in the select list if the statement contains a UNION, INTERSECT or EXCEPT operator.");
                sql += (i ? "," : "") + std::to_string(pos + 1);
                if (isText(first.cols[size_t(pos)].ty))
                    sql += " COLLATE tvci";
                if (o.desc)
                    sql += " DESC";
            }
        }
        first.sql = std::move(sql);
        return first;
    }

    // Position of an ORDER BY item among the output columns: a number, or a bare name.
    static int outputPosition(const Expr& e, const std::vector<OutCol>& cols)
    {
        // A numeric item is a 1-based position. 0, or 5 with three columns, throws SQL Server's
        // out-of-range message; otherwise the 0-based index is returned.
        if (e.kind == ExprKind::Integer) {
            long n = std::strtol(e.text.c_str(), nullptr, 10);
            if (n < 1 || size_t(n) > cols.size())
                throw Error("The ORDER BY position number " + e.text
                            + " is out of range of the number of items in the select list.");
            return int(n - 1);
        }
        // Only a one-part name can match an output column; t.x gives -1, so core resolves it
        // against the sources instead.
        if (e.kind == ExprKind::Column && e.parts.size() == 1) {
            int found = -1;
            for (size_t i = 0; i < cols.size(); ++i) {
                if (ieq(cols[i].name, e.parts[0])) {
                    if (found >= 0)
                        return -2; // ambiguous: resolve against the sources
                    found = int(i);
                }
            }
            return found;
        }
        return -1;
    }

    SelResult core(const Select& s, const Scope* parent, const std::vector<Ty>* targets, bool scalar, bool withOrder)
    {
        // Sources are added left to right, so an ON clause sees only the sources joined so far,
        // plus the outer scopes.
        Scope scope;
        scope.parent = parent;
        std::string from;
        for (size_t i = 0; i < s.from.size(); ++i) {
            const TableRef& r = s.from[i];
            Source src;
            std::string item;
            if (r.derived) {
                // A derived table is emitted against the outer scope, not this one, so it cannot
                // name its FROM siblings. Each of its columns must have a name.
                SelResult d = select(*r.derived, parent, nullptr, false);
                src.key = lowerAscii(r.alias);
                src.alias = quoteIdent(r.alias);
                for (auto& c : d.cols) {
                    if (c.name.empty())
                        throw Error("No column name was specified for column of '" + r.alias + "'.");
                    src.cols.push_back(SourceCol{c.name, c.ty, c.size});
                }
                item = "(" + d.sql + ") AS " + src.alias;
            } else {
                auto t = table(r);
                src = sourceOf(*t, r.alias);
                // NOT INDEXED is added when the reference asks for a scan.
                item = tableSql(*t) + " AS " + src.alias + (r.scan ? " NOT INDEXED" : "");
            }
            // Keys are compared lower-cased, so T and t in one FROM clash.
            for (const auto& other : scope.sources)
                if (other.key == src.key)
                    throw Error("The objects \"" + src.key + "\" in the FROM clause have the same exposed names. Use correlation names to distinguish them.");
            scope.sources.push_back(std::move(src));
            if (i == 0)
                from = item;
            else if (r.join.empty())
                from += ", " + item;
            else {
                // The join word is upper-cased: "left" becomes " LEFT JOIN " and "left outer"
                // becomes " LEFT OUTER JOIN ". A comma-separated item gets no ON.
                std::string j = r.join == "inner" ? " JOIN " : r.join == "cross" ? " CROSS JOIN " : " " + r.join + " JOIN ";
                for (char& ch : j)
                    ch = char(::toupper(static_cast<unsigned char>(ch)));
                from += j + item;
                if (r.on)
                    from += " ON " + condition(*r.on, scope);
            }
        }

        // Select list, with * expanded from the catalog.
        std::vector<OutCol> cols;
        // A plain scalar subquery has its first column wrapped in tv_single. This is not done with
        // DISTINCT, TOP, GROUP BY, HAVING or an aggregate in the list, nor when the first source
        // has no columns to pass as the tie.
        bool wrapSingle = scalar && !s.distinct && !s.top && s.groupBy.empty() && !s.having && !scope.sources.empty()
                          && !scope.sources[0].cols.empty();
        for (const auto& item : s.items)
            if (item.expr->kind != ExprKind::Star && hasAggregate(*item.expr))
                wrapSingle = false;
        // SQLite expands t.* to the same columns in the same order as the catalog does.
        const bool keepStars = !s.distinct && !targets && !wrapSingle;
        // Numbers each source expanded by a star; consecutive columns sharing a number are later
        // emitted once as "alias".*.
        int starGroup = 0;
        for (const auto& item : s.items) {
            if (item.expr->kind == ExprKind::Star) {
                if (s.from.empty())
                    throw Error("Must specify table to select from.");
                bool any = false;
                // The qualifier is the last part before *, lower-cased and compared with source
                // keys. An unqualified * expands every source in FROM order.
                const std::string q = item.expr->parts.empty() ? std::string() : lowerAscii(item.expr->parts.back());
                for (const auto& src : scope.sources) {
                    if (!q.empty() && src.key != q)
                        continue;
                    any = true;
                    for (const auto& c : src.cols)
                        cols.push_back(OutCol{c.name, c.ty, c.size, src.alias + "." + quoteIdent(c.name),
                                              keepStars ? starGroup : -1, src.alias});
                    ++starGroup;
                }
                if (!any)
                    throw Error("The column prefix '" + item.expr->parts.back() + "' does not match with a table name or alias name used in the query.");
                continue;
            }
            // The item is named by its alias, else by the column's last name part; any other
            // expression stays unnamed and gets no AS. A NULL literal is typed Null so unions and
            // inserts can widen it.
            Val v = value(*item.expr, scope);
            if (v.predicate)
                throw Error("Incorrect syntax: a condition cannot stand in the select list.");
            std::string name = item.hasAlias ? item.alias
                               : item.expr->kind == ExprKind::Column ? item.expr->parts.back()
                                                                      : std::string();
            cols.push_back(OutCol{name, v.lit == Lit::Null ? Ty::Null : v.ty, v.size, v.sql});
        }
        if (targets) {
            // A single target means an IN subquery, so more columns is the subquery error. Other
            // count mismatches are left for insert to report. A Null target leaves its column
            // unconverted.
            if (targets->size() != cols.size() && targets->size() == 1)
                throw Error("Only one expression can be specified in the select list when the subquery is not introduced with EXISTS.");
            if (targets->size() == cols.size()) {
                for (size_t i = 0; i < cols.size(); ++i) {
                    if ((*targets)[i] == Ty::Null)
                        continue;
                    Val v = expr(cols[i].sql, cols[i].ty);
                    Val c = convert(v, (*targets)[i]);
                    cols[i].sql = c.sql;
                    cols[i].ty = c.ty;
                }
            }
        }
        // A scalar subquery must yield exactly one column.
        if (scalar && cols.size() != 1)
            throw Error("Only one expression can be specified in the select list when the subquery is not introduced with EXISTS.");

        std::string sql = "SELECT ";
        if (s.distinct)
            sql += "DISTINCT ";
        bool firstItem = true;
        for (size_t i = 0; i < cols.size(); ++i) {
            // A star group is written once, at its first column, and its other columns are
            // skipped.
            if (cols[i].star >= 0) {
                if (i > 0 && cols[i - 1].star == cols[i].star)
                    continue;
                sql += (firstItem ? "" : ",") + cols[i].starAlias + ".*";
                firstItem = false;
                continue;
            }
            std::string e = cols[i].sql;
            if (wrapSingle && i == 0) {
                // The second argument ties the aggregate to this query even when `e` only names
                // columns of the outer one.
                const Source& first = scope.sources[0];
                e = "tv_single(" + e + "," + first.alias + "." + quoteIdent(first.cols[0].name) + ")";
            }
            // Under DISTINCT, text compares case-insensitively, so 'A' and 'a' collapse to one
            // row.
            if (s.distinct && isText(cols[i].ty))
                e += " COLLATE tvci";
            sql += (firstItem ? "" : ",") + e;
            firstItem = false;
            if (!cols[i].name.empty())
                sql += " AS " + quoteIdent(cols[i].name);
        }
        if (!from.empty())
            sql += " FROM " + from;
        if (s.where)
            sql += " WHERE " + condition(*s.where, scope);
        if (!s.groupBy.empty()) {
            sql += " GROUP BY ";
            for (size_t i = 0; i < s.groupBy.size(); ++i) {
                // Text grouping keys use the tvci collation, so groups merge regardless of case.
                Val v = value(*s.groupBy[i], scope);
                sql += (i ? "," : "") + v.sql;
                if (isText(v.ty))
                    sql += " COLLATE tvci";
            }
        }
        if (s.having)
            sql += " HAVING " + condition(*s.having, scope);
        if (withOrder && !s.orderBy.empty()) {
            sql += " ORDER BY ";
            for (size_t i = 0; i < s.orderBy.size(); ++i) {
                const auto& o = s.orderBy[i];
                // An output position or unique output name sorts by position. Anything else,
                // including an ambiguous name, is evaluated against the sources, where a bare
                // literal is refused. ORDER BY 1 never reaches that check, because outputPosition
                // takes every integer.
                int pos = outputPosition(*o.expr, cols);
                Ty ty;
                if (pos >= 0) {
                    sql += (i ? "," : "") + std::to_string(pos + 1);
                    ty = cols[size_t(pos)].ty;
                } else {
                    Val v = value(*o.expr, scope);
                    if (v.lit == Lit::Int || v.lit == Lit::Real || v.lit == Lit::Str)
                        throw Error("A constant expression was encountered in the ORDER BY list, position " + std::to_string(i + 1) + ".");
                    sql += (i ? "," : "") + v.sql;
                    ty = v.ty;
                }
                if (isText(ty))
                    sql += " COLLATE tvci";
                if (o.desc)
                    sql += " DESC";
            }
        }
        if (s.top) {
            // TOP must fold to a non-negative integer literal; TOP (1+1) folds to 2 in combine and
            // becomes LIMIT 2.
            Val v = value(*s.top, scope);
            if (v.lit != Lit::Int || v.i < 0)
                throw Error("The number of rows provided for a TOP or FETCH clauses row count parameter must be an integer.");
            sql += " LIMIT " + std::to_string(v.i);
        }
        return SelResult{sql, cols};
    }

    // ---- expressions ----

    const SourceCol* resolve(const Expr& e, const Scope& scope, std::string& sql) const
    {
        // For a qualified name, the innermost scope holding a source with that key decides; a
        // missing column there throws at once instead of searching outer scopes. The sql
        // out-parameter receives the alias-qualified name.
        const std::string& col = e.parts.back();
        if (e.parts.size() >= 2) {
            const std::string q = lowerAscii(e.parts[e.parts.size() - 2]);
            for (const Scope* sc = &scope; sc; sc = sc->parent) {
                for (const auto& src : sc->sources) {
                    if (src.key != q)
                        continue;
                    for (const auto& c : src.cols) {
                        if (ieq(c.name, col)) {
                            sql = src.alias + "." + quoteIdent(c.name);
                            return &c;
                        }
                    }
                    throw Error("Invalid column name '" + col + "'.");
                }
            }
            std::string whole;
            for (size_t i = 0; i < e.parts.size(); ++i)
                whole += (i ? "." : "") + e.parts[i];
            throw Error("The multi-part identifier \"" + whole + "\" could not be bound.");
        }
        // For an unqualified name, each scope level is searched whole. Two matches at one level
        // are ambiguous, and a match in an inner level hides the outer ones.
        for (const Scope* sc = &scope; sc; sc = sc->parent) {
            const SourceCol* found = nullptr;
            for (const auto& src : sc->sources) {
                for (const auto& c : src.cols) {
                    if (ieq(c.name, col)) {
                        if (found)
                            throw Error("Ambiguous column name '" + col + "'.");
                        found = &c;
                        sql = src.alias + "." + quoteIdent(c.name);
                    }
                }
            }
            if (found)
                return found;
        }
        throw Error("Invalid column name '" + col + "'.");
    }

    std::string condition(const Expr& e, const Scope& scope)
    {
        Val v = value(e, scope);
        // Only a predicate may serve as a condition; a bare column or number throws SQL Server's
        // non-boolean message.
        if (!v.predicate)
            throw Error("An expression of non-boolean type specified in a context where a condition is expected.");
        return v.sql;
    }

    Val pred(std::string sql)
    {
        // Typed Bool but marked as a predicate, so value contexts such as the select list or
        // arithmetic refuse it.
        Val v = expr(std::move(sql), Ty::Bool);
        v.predicate = true;
        return v;
    }

    // Both sides of a comparison converted to their common type; `collate` when text.
    void unify(Val& a, Val& b, bool& textCompare, const std::string& op)
    {
        // Both sides move to the higher type with compare set, and text comparisons get the tvci
        // collation.
        Ty t = higher(a.ty, b.ty);
        textCompare = isText(t);
        if (isNumeric(t) && (isText(a.ty) || isText(b.ty)) && (op == "=" || op == "<>")) {
            // A text column against a whole number: compare as text so the column's index serves.
            Val& txt = isText(a.ty) ? a : b;
            Val& num = isText(a.ty) ? b : a;
            // For example, code = 12 on a text column emits code = '12' with no collation and no
            // conversion of the column. The rewrite applies only for = and <>, a plain column and
            // a non-zero integer literal.
            if (txt.column && num.lit == Lit::Int && num.i != 0) {
                num = strVal(std::to_string(num.i));
                textCompare = false;
                return;
            }
        }
        a = convert(a, t, true);
        b = convert(b, t, true);
    }

    Val value(const Expr& e, const Scope& scope)
    {
        switch (e.kind) {
        case ExprKind::Null:
            return nullVal();
        // An integer too large for int64, such as 9223372036854775808, becomes a real literal
        // instead.
        case ExprKind::Integer: {
            std::int64_t i;
            if (!conv::toInt(e.text, i))
                return realVal(std::strtod(e.text.c_str(), nullptr));
            return intVal(i);
        }
        case ExprKind::Real:
            return realVal(std::strtod(e.text.c_str(), nullptr));
        case ExprKind::String:
            return strVal(e.text);
        case ExprKind::Column: {
            std::string sql;
            const SourceCol* c = resolve(e, scope, sql);
            // Column values keep their source type and size and are flagged as columns for unify
            // and InList.
            Val v = expr(sql, c->ty);
            v.column = true;
            v.size = c->size;
            return v;
        }
        case ExprKind::Star:
            throw Error("Incorrect syntax near '*'.");
        case ExprKind::Unary: {
            Val a = value(*e.args[0], scope);
            // NOT needs a predicate. A text operand of - or ~ is read as a real first.
            if (e.op == "not") {
                if (!a.predicate)
                    throw Error("An expression of non-boolean type specified in a context where a condition is expected.");
                return pred("NOT (" + a.sql + ")");
            }
            if (isText(a.ty))
                a = convert(a, Ty::Real);
            if (e.op == "-") {
                // A negated literal folds: -(5) becomes the literal -5. A negated bit is typed
                // Int.
                if (a.lit == Lit::Int)
                    return intVal(-a.i);
                if (a.lit == Lit::Real)
                    return realVal(-a.d);
                return expr("(-" + a.sql + ")", a.ty == Ty::Bool ? Ty::Int : a.ty);
            }
            return expr("(~" + a.sql + ")", Ty::Int);
        }
        case ExprKind::Binary:
            return binary(e, scope);
        case ExprKind::Like: {
            // Both sides become text. tv_like receives the pattern first, then the value, then the
            // optional escape.
            Val v = convert(value(*e.args[0], scope), Ty::Text);
            Val p = convert(value(*e.args[1], scope), Ty::Text);
            std::string sql = "tv_like(" + p.sql + "," + v.sql;
            if (e.args.size() > 2)
                sql += "," + convert(value(*e.args[2], scope), Ty::Text).sql;
            sql += ")";
            return pred(e.negated ? "NOT " + sql : sql);
        }
        case ExprKind::Between: {
            Val a = value(*e.args[0], scope), lo = value(*e.args[1], scope), hi = value(*e.args[2], scope);
            // All three operands take the highest type among them; only the tested value carries
            // the collation for text.
            Ty t = higher(higher(a.ty, lo.ty), hi.ty);
            a = convert(a, t, true);
            lo = convert(lo, t, true);
            hi = convert(hi, t, true);
            std::string sql = "(" + a.sql + (isText(t) ? " COLLATE tvci" : "") + (e.negated ? " NOT" : "") + " BETWEEN "
                              + lo.sql + " AND " + hi.sql + ")";
            return pred(sql);
        }
        case ExprKind::InList: {
            Val a = value(*e.args[0], scope);
            std::vector<Val> items;
            Ty t = a.ty;
            for (size_t i = 1; i < e.args.size(); ++i) {
                items.push_back(value(*e.args[i], scope));
                t = higher(t, items.back().ty);
            }
            // For a text column against non-zero integer literals only, the list is compared as
            // text: code IN (1,2) emits code IN ('1','2'). In that case NOT is written outside the
            // parentheses.
            bool asText = isText(a.ty) && a.column && isNumeric(t);
            for (const auto& v : items)
                if (v.lit != Lit::Int || v.i == 0)
                    asText = false;
            std::string sql = "(";
            if (asText) {
                sql += a.sql + " IN (";
                for (size_t i = 0; i < items.size(); ++i)
                    sql += (i ? "," : "") + quoteLiteral(std::to_string(items[i].i));
            } else {
                a = convert(a, t, true);
                sql += a.sql + (isText(t) ? " COLLATE tvci" : "") + (e.negated ? " NOT IN (" : " IN (");
                for (size_t i = 0; i < items.size(); ++i)
                    sql += (i ? "," : "") + convert(items[i], t, true).sql;
            }
            sql += "))";
            if (asText && e.negated)
                sql = "NOT " + sql;
            return pred(sql);
        }
        case ExprKind::InSelect: {
            Val a = value(*e.args[0], scope);
            // The subquery is emitted once to learn its column type. If the left side ranks
            // higher, it is emitted again with that type as target. For example, intcol IN (SELECT
            // textcol ...) re-emits textcol converted to an integer.
            SelResult probe = select(*e.select, &scope, nullptr, false);
            if (probe.cols.size() != 1)
                throw Error("Only one expression can be specified in the select list when the subquery is not introduced with EXISTS.");
            Ty t = higher(a.ty, probe.cols[0].ty);
            std::vector<Ty> targets{t};
            SelResult r = t == probe.cols[0].ty ? std::move(probe) : select(*e.select, &scope, &targets, false);
            a = convert(a, t, true);
            return pred("(" + a.sql + (isText(t) ? " COLLATE tvci" : "") + (e.negated ? " NOT IN (" : " IN (") + r.sql + "))");
        }
        case ExprKind::Exists: {
            // EXISTS accepts any number of columns, so no target or scalar check applies.
            SelResult r = select(*e.select, &scope, nullptr, false);
            return pred(std::string(e.negated ? "NOT " : "") + "EXISTS (" + r.sql + ")");
        }
        case ExprKind::IsNull: {
            Val a = value(*e.args[0], scope);
            return pred("(" + a.sql + (e.negated ? " IS NOT NULL)" : " IS NULL)"));
        }
        case ExprKind::Case:
            return caseExpr(e, scope);
        case ExprKind::Function:
            return function(e, scope);
        case ExprKind::Cast:
            return cast(e, scope);
        case ExprKind::Subquery: {
            // The scalar flag makes core insist on one column and wrap it in tv_single where
            // allowed.
            SelResult r = select(*e.select, &scope, nullptr, true);
            Val v = expr("(" + r.sql + ")", r.cols[0].ty);
            v.size = r.cols[0].size;
            return v;
        }
        }
        throw Error("Unsupported expression.");
    }

    // The parser builds a chain of one precedence level (a+b+c, x or y or z) as
    // a left-deep tree as long as the text: walk it with a loop, never by
    // recursion, so any length gets an answer. Long chains are emitted as
    // balanced groups (or an IN list), since SQLite bounds expression depth.
    static int chainClass(const std::string& op)
    {
        // Each class is one precedence level of chains. All comparison operators share class 5, so
        // a chain of them is collected as one too.
        if (op == "or")
            return 1;
        if (op == "and")
            return 2;
        if (op == "+" || op == "-")
            return 3;
        if (op == "*" || op == "/" || op == "%")
            return 4;
        return 5;   // comparisons
    }

    // Up to this many terms are emitted flat; longer AND/OR and arithmetic chains are regrouped by
    // grouped().
    static constexpr size_t kGroup = 32;   // terms per group of a long chain

    // "(t1 sep t2 sep ...)", nested in groups of kGroup terms when longer.
    static std::string grouped(std::vector<std::string> terms, const char* sep)
    {
        // Each pass groups 32 terms. For example, 70 terms become (32 terms), (32 terms), (6
        // terms), and then one outer group of 3. A lone leftover term stays unwrapped.
        while (terms.size() > kGroup) {
            std::vector<std::string> next;
            next.reserve(terms.size() / kGroup + 1);
            for (size_t i = 0; i < terms.size(); i += kGroup) {
                const size_t end = std::min(terms.size(), i + kGroup);
                if (end - i == 1) {
                    next.push_back(std::move(terms[i]));
                    continue;
                }
                std::string g = "(";
                for (size_t j = i; j < end; ++j)
                    g += (j > i ? sep : "") + terms[j];
                next.push_back(g + ")");
            }
            terms = std::move(next);
        }
        std::string out = "(";
        for (size_t j = 0; j < terms.size(); ++j)
            out += (j ? sep : "") + terms[j];
        return out + ")";
    }

    static bool isLiteral(const Expr& e)
    {
        // NULL is not a literal here, so col = NULL never becomes part of an IN list.
        return e.kind == ExprKind::Integer || e.kind == ExprKind::Real || e.kind == ExprKind::String;
    }

    static bool sameColumn(const Expr& a, const Expr& b)
    {
        // Compares part by part, ignoring case, so a and t.a do not count as the same column.
        if (a.parts.size() != b.parts.size())
            return false;
        for (size_t i = 0; i < a.parts.size(); ++i)
            if (!ieq(a.parts[i], b.parts[i]))
                return false;
        return true;
    }

    static std::unique_ptr<Expr> leafCopy(const Expr& e)
    {
        // Copies kind, position, text and name parts only; this is enough for the literal and
        // column leaves it is used on, since args are not copied.
        auto c = std::make_unique<Expr>(e.kind, e.pos);
        c->text = e.text;
        c->parts = e.parts;
        return c;
    }

    // `c = v1 or c = v2 or ...` on one column with literals only: `c in (v1, v2, ...)`.
    std::optional<Val> orAsInList(const std::vector<const Expr*>& terms, const Scope& scope)
    {
        const Expr* column = nullptr;
        auto in = std::make_unique<Expr>(ExprKind::InList, terms.front()->pos);
        // Slot 0 is a placeholder for the column, filled once every term has been checked.
        in->args.emplace_back();
        for (const Expr* t : terms) {
            if (t->kind != ExprKind::Binary || t->op != "=")
                return std::nullopt;
            const Expr* l = t->args[0].get();
            const Expr* r = t->args[1].get();
            // The literal may stand on either side of =.
            if (isLiteral(*l))
                std::swap(l, r);
            if (l->kind != ExprKind::Column || !isLiteral(*r))
                return std::nullopt;
            if (!column)
                column = l;
            else if (!sameColumn(*column, *l))
                return std::nullopt;
            in->args.push_back(leafCopy(*r));
        }
        // Only where `=` and `in` compare alike: numbers with numbers, text with text.
        const Val c = value(*column, scope);
        for (size_t i = 1; i < in->args.size(); ++i) {
            const bool text = in->args[i]->kind == ExprKind::String;
            if (text ? !isText(c.ty) : !isNumeric(c.ty))
                return std::nullopt;
        }
        in->args[0] = leafCopy(*column);
        // The built IN node goes through value's InList case, so it gets the same typing and
        // collation as a written IN.
        return value(*in, scope);
    }

    Val binary(const Expr& e, const Scope& scope)
    {
        const int cls = chainClass(e.op);
        std::vector<const Expr*> spine;   // spine[0] = e, each the left operand of the one before
        const Expr* leftmost = &e;
        // Walks down the left operands while the class stays the same. a+b-c collects spine [-, +]
        // and leftmost a, while in a+b*c the b*c term stays whole.
        while (leftmost->kind == ExprKind::Binary && chainClass(leftmost->op) == cls) {
            spine.push_back(leftmost);
            leftmost = leftmost->args[0].get();
        }
        // Operands in text order.
        std::vector<const Expr*> terms{leftmost};
        for (auto it = spine.rbegin(); it != spine.rend(); ++it)
            terms.push_back((*it)->args[1].get());

        // Long AND/OR chains are never folded pairwise: every term must be a predicate, and an OR
        // chain first tries to become an IN list.
        if ((cls == 1 || cls == 2) && terms.size() > kGroup) {
            if (cls == 1)
                if (auto in = orAsInList(terms, scope))
                    return *in;
            std::vector<std::string> sqls;
            sqls.reserve(terms.size());
            for (const Expr* t : terms) {
                Val v = value(*t, scope);
                if (!v.predicate)
                    throw Error("An expression of non-boolean type specified in a context where a condition is expected, near '" + e.op + "'.");
                sqls.push_back(std::move(v.sql));
            }
            return pred(grouped(std::move(sqls), cls == 1 ? " OR " : " AND "));
        }

        std::vector<Val> vals;
        vals.reserve(terms.size());
        for (const Expr* t : terms)
            vals.push_back(value(*t, scope));
        // Long + - or * chains over one kind of operand are balanced; otherwise they fall through
        // to the pairwise fold.
        if ((cls == 3 || cls == 4) && terms.size() > kGroup)
            if (auto v = balancedArithmetic(spine, vals))
                return *v;
        // Left to right, as SQL Server evaluates.
        Val acc = std::move(vals[0]);
        const Expr* accSrc = leftmost;
        // The k-th value is the right operand of spine[size-k], so with a+b-c, b joins through +
        // and then c through -. accSrc is the node that produced acc, which combine needs to
        // flatten AND/OR.
        for (size_t k = 1; k < vals.size(); ++k) {
            const Expr& node = *spine[spine.size() - k];
            acc = combine(node, std::move(acc), *accSrc, std::move(vals[k]));
            accSrc = &node;
        }
        return acc;
    }

    // A long chain of + and - over numbers, of * over numbers, or of + over
    // texts, as balanced groups; nullopt when the operands mix kinds (the
    // chain then keeps SQL Server's left-to-right conversions).
    std::optional<Val> balancedArithmetic(const std::vector<const Expr*>& spine, const std::vector<Val>& vals)
    {
        // Chains with / or %, or mixing * with + or -, match none of these flags and return
        // nullopt.
        bool plusMinus = true, times = true, plus = true;
        for (const Expr* n : spine) {
            plusMinus = plusMinus && (n->op == "+" || n->op == "-");
            times = times && n->op == "*";
            plus = plus && n->op == "+";
        }
        bool numbers = true, texts = true;
        // The result type starts at Int and rises over the non-bit numeric operands, so a chain of
        // bits types as Int.
        Ty t = Ty::Int, tt = Ty::Text;
        for (const Val& v : vals) {
            if (v.lit == Lit::Null || v.predicate)
                return std::nullopt;
            numbers = numbers && isNumeric(v.ty);
            texts = texts && isText(v.ty);
            if (isNumeric(v.ty) && v.ty != Ty::Bool)
                t = higher(t, v.ty);
            if (isText(v.ty))
                tt = higher(tt, v.ty);
        }
        std::vector<std::string> sqls;
        sqls.reserve(vals.size());
        if (numbers && (plusMinus || times)) {
            for (size_t k = 0; k < vals.size(); ++k) {
                // A term after - is negated, so a-b+c emits (a+(-b)+c).
                const bool minus = k > 0 && spine[spine.size() - k]->op == "-";
                sqls.push_back(minus ? "(-" + vals[k].sql + ")" : vals[k].sql);
            }
            return expr(grouped(std::move(sqls), times ? "*" : "+"), t);
        }
        // A chain of texts joined only by + becomes || concatenation, typed by the highest text
        // type among them.
        if (texts && plus) {
            for (const Val& v : vals)
                sqls.push_back(v.sql);
            return expr(grouped(std::move(sqls), "||"), tt);
        }
        return std::nullopt;
    }

    // One operator applied to operands already emitted (aSrc: the left operand's node).
    Val combine(const Expr& e, Val a, const Expr& aSrc, Val b)
    {
        const std::string& op = e.op;
        if (op == "and" || op == "or") {
            if (!a.predicate || !b.predicate)
                throw Error("An expression of non-boolean type specified in a context where a condition is expected, near '" + op + "'.");
            // Chains of one operator stay flat: SQLite's parser bounds the nesting of parentheses.
            const std::string kw = op == "and" ? " AND " : " OR ";
            // If the operand was built by this same operator, its outer parentheses, which pred
            // always adds here, are stripped. So (a AND b) AND c emits (a AND b AND c).
            auto flat = [&](const Val& v, const Expr& src) {
                if (src.kind == ExprKind::Binary && src.op == op && v.sql.size() >= 2)
                    return v.sql.substr(1, v.sql.size() - 2);
                return v.sql;
            };
            return pred("(" + flat(a, aSrc) + kw + flat(b, *e.args[1]) + ")");
        }
        // A condition cannot be an operand of a comparison or of arithmetic.
        if (a.predicate || b.predicate)
            throw Error("Incorrect syntax near '" + op + "'.");
        if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
            bool text = false;
            unify(a, b, text, op);
            return pred("(" + a.sql + op + b.sql + (text ? " COLLATE tvci)" : ")"));
        }
        // Arithmetic.
        const Ty ta = a.lit == Lit::Null ? Ty::Null : a.ty, tb = b.lit == Lit::Null ? Ty::Null : b.ty;
        if (ta == Ty::Null || tb == Ty::Null) {
            Ty t = ta == Ty::Null ? tb : ta;
            return expr("NULL", t == Ty::Bool ? Ty::Int : t);
        }
        // Text plus text concatenates; two literals fold, so 'a'+'b' gives 'ab'. A size is known
        // only when both sides have one.
        if (op == "+" && isText(ta) && isText(tb)) {
            if (a.lit == Lit::Str && b.lit == Lit::Str)
                return strVal(a.s + b.s);
            Val v = expr("(" + a.sql + "||" + b.sql + ")", higher(ta, tb));
            v.size = a.size && b.size ? a.size + b.size : 0;
            return v;
        }
        if ((op == "+" || op == "-") && (ta == Ty::Date || tb == Ty::Date)) {
            // datetime +/- number of days (a text operand is read as a datetime first).
            if (op == "-" && ta != Ty::Date)
                a = convert(a, Ty::Date); // x - datetime: x is read as a datetime first
            // d is the date side and n the amount. For x - date, x was already read as a date, so
            // d is always Date here.
            Val d = op == "-" || ta == Ty::Date ? a : b;
            Val n = op == "-" || ta == Ty::Date ? b : a;
            if (isText(n.ty))
                n = convert(n, Ty::Date);
            // A text amount read as a date is added or subtracted by day number, with the
            // difference counted from day 0.
            if (n.ty == Ty::Date) {
                if (op == "+")
                    return expr("tv_adddays(" + d.sql + ",tv_daynum(" + n.sql + "))", Ty::Date);
                return expr("tv_adddays('1900-01-01 00:00:00.000',tv_daynum(" + d.sql + ")-tv_daynum(" + n.sql + "))", Ty::Date);
            }
            // A literal date and a literal amount fold. For example, '2020-01-01' + 1.5 adds 1.5 *
            // 86400000 = 129600000 ms, giving 2020-01-02 12:00:00.000.
            if (d.lit == Lit::Str && (n.lit == Lit::Int || n.lit == Lit::Real)) {
                dt::DateTime x;
                dt::parse(d.s, x);
                double days = n.lit == Lit::Int ? double(n.i) : n.d;
                if (op == "-")
                    days = -days;
                std::int64_t ms = dt::toMs(x) + std::int64_t(days * 86400000.0);
                return dateVal(dt::fromMs(ms));
            }
            std::string amount = n.sql;
            // An integer literal is negated in the text as -5; any other amount becomes -( ... ).
            if (op == "-")
                amount = n.lit == Lit::Int ? std::to_string(-n.i) : "-(" + n.sql + ")";
            return expr("tv_adddays(" + d.sql + "," + amount + ")", Ty::Date);
        }
        // Numbers: text operands are read as numbers.
        Ty t = higher(ta, tb);
        // Bit and text never type an arithmetic result; both fall back to Int.
        if (t == Ty::Bool || isText(t))
            t = Ty::Int;
        if (isText(ta) || isText(tb)) {
            // The text operand converts to the other's type; text with text only for '+' (handled above).
            Ty other = isText(ta) ? tb : ta;
            if (isText(other))
                throw Error("Operand data type varchar is invalid for " + std::string(op == "-" ? "subtract" : op == "*" ? "multiply" : op == "/" ? "divide" : "modulo") + " operator.");
            t = other == Ty::Bool ? Ty::Int : other;
            Val& txt = isText(ta) ? a : b;
            std::int64_t whole;
            // '1' + intcol keeps Int. '1.5' + intcol, or a text column + intcol, reads the text as
            // real and the result is Real.
            if (t == Ty::Int && txt.lit == Lit::Str && conv::toInt(txt.s, whole)) {
                txt = intVal(whole); // '1' + an int stays an int
            } else {
                // A text column may hold decimals: read it as a number, not truncated to an int.
                txt = convert(txt, t == Ty::Int ? Ty::Real : t, true);
                if (t == Ty::Int)
                    t = Ty::Real;
            }
        }
        // Only int-by-int literals fold. A literal zero divisor throws now, and / truncates toward
        // zero, so 7/2 gives 3 and -7/2 gives -3. Real literals are left for SQLite.
        if ((a.lit == Lit::Int || a.lit == Lit::Real) && (b.lit == Lit::Int || b.lit == Lit::Real)) {
            if (a.lit == Lit::Int && b.lit == Lit::Int) {
                if ((op == "/" || op == "%") && b.i == 0)
                    throw Error("Divide by zero error encountered.");
                std::int64_t r = op == "+" ? a.i + b.i : op == "-" ? a.i - b.i : op == "*" ? a.i * b.i : op == "/" ? a.i / b.i : a.i % b.i;
                return intVal(r);
            }
        }
        Val v = expr("(" + a.sql + op + b.sql + ")", t);
        return v;
    }

    Val caseExpr(const Expr& e, const Scope& scope)
    {
        // The args are laid out as [operand] WHEN/THEN pairs [ELSE], as hasOperand and hasElse
        // describe.
        size_t i = 0;
        Val operand;
        std::vector<Val> whens, thens;
        if (e.hasOperand)
            operand = value(*e.args[i++], scope);
        const size_t end = e.args.size() - (e.hasElse ? 1 : 0);
        for (; i + 1 < end; i += 2) {
            whens.push_back(value(*e.args[i], scope));
            thens.push_back(value(*e.args[i + 1], scope));
        }
        Val other = e.hasElse ? value(*e.args.back(), scope) : nullVal();
        // The result type is the highest among the non-NULL THEN and ELSE values. With all of them
        // NULL, it stays Null.
        Ty rt = other.lit == Lit::Null ? Ty::Null : other.ty;
        for (const auto& t : thens)
            if (t.lit != Lit::Null)
                rt = higher(rt, t.ty);
        std::string sql = "CASE";
        if (e.hasOperand) {
            // Simple CASE: the operand and every WHEN move to their common type, with the
            // collation on the operand for text.
            Ty ct = operand.ty;
            for (const auto& w : whens)
                ct = higher(ct, w.ty);
            operand = convert(operand, ct, true);
            sql += " " + operand.sql + (isText(ct) ? " COLLATE tvci" : "");
            for (auto& w : whens)
                w = convert(w, ct, true);
        } else {
            // Searched CASE: each WHEN must be a predicate.
            for (const auto& w : whens)
                if (!w.predicate)
                    throw Error("An expression of non-boolean type specified in a context where a condition is expected, near 'then'.");
        }
        // The result size is the largest size among the converted THEN values.
        int size = 0;
        for (size_t k = 0; k < whens.size(); ++k) {
            Val t = convert(thens[k], rt);
            size = std::max(size, t.size);
            sql += " WHEN " + whens[k].sql + " THEN " + t.sql;
        }
        if (e.hasElse)
            sql += " ELSE " + convert(other, rt).sql;
        sql += " END";
        Val v = expr(sql, rt);
        v.size = size;
        return v;
    }

    static int partCode(const std::string& name)
    {
        // The dt::Part ordinal is what the tv_ date functions receive. An unknown name throws the
        // datediff message for every date function.
        auto p = dt::partByName(name);
        if (!p)
            throw Error("'" + name + "' is not a recognized datediff option.");
        return int(*p);
    }

    void arity(const Expr& e, size_t lo, size_t hi) const
    {
        // The message names only the lower bound. * is accepted as an argument only by count.
        if (e.args.size() < lo || e.args.size() > hi)
            throw Error("The " + e.text + " function requires " + std::to_string(lo) + " argument(s).");
        for (const auto& a : e.args)
            if (a->kind == ExprKind::Star && e.op != "count")
                throw Error("Incorrect syntax near '*'.");
    }

    Val function(const Expr& e, const Scope& scope)
    {
        const std::string& n = e.op;
        // Each call of arg evaluates and emits the argument again.
        auto arg = [&](size_t i) { return value(*e.args[i], scope); };
        if (n == "count") {
            arity(e, 1, 1);
            if (e.args[0]->kind == ExprKind::Star)
                return expr("count(*)", Ty::Int);
            Val a = arg(0);
            return expr(std::string("count(") + (e.distinct ? "DISTINCT " : "") + a.sql + ")", Ty::Int);
        }
        if (n == "sum" || n == "avg" || n == "min" || n == "max") {
            arity(e, 1, 1);
            Val a = arg(0);
            std::string d = e.distinct ? "DISTINCT " : "";
            // min and max keep the argument's type and size, and compare text case-insensitively.
            if (n == "min" || n == "max") {
                Val v = expr(n + "(" + d + a.sql + (isText(a.ty) ? " COLLATE tvci)" : ")"), a.ty);
                v.size = a.size;
                return v;
            }
            if (isText(a.ty))
                a = convert(a, Ty::Real);
            if (a.ty == Ty::Date)
                throw Error("Operand data type datetime is invalid for " + n + " operator.");
            if (n == "sum") {
                // sum of bit or int is Int; avg of integers is cast back to an integer, so avg of
                // 1 and 2 gives CAST(1.5 AS INTEGER), which is 1.
                Ty t = a.ty == Ty::Real ? Ty::Real : Ty::Int;
                return expr("sum(" + d + a.sql + ")", t);
            }
            if (a.ty == Ty::Real)
                return expr("avg(" + d + a.sql + ")", Ty::Real);
            return expr("CAST(avg(" + d + a.sql + ") AS INTEGER)", Ty::Int);
        }
        if (n == "isnull") {
            arity(e, 2, 2);
            Val a = arg(0), b = arg(1);
            // The type comes from the first argument unless it is a NULL literal, and the second
            // argument is converted to it.
            Ty t = a.lit == Lit::Null ? b.ty : a.ty;
            b = convert(b, t);
            Val v = expr("ifnull(" + a.sql + "," + b.sql + ")", t);
            v.size = a.size;
            return v;
        }
        if (n == "coalesce") {
            if (e.args.size() < 2)
                throw Error("The coalesce function requires 2 argument(s).");
            std::vector<Val> vs;
            // The type is the highest among the non-NULL arguments; every argument is converted to
            // it.
            Ty t = Ty::Null;
            for (size_t i = 0; i < e.args.size(); ++i) {
                vs.push_back(arg(i));
                if (vs.back().lit != Lit::Null)
                    t = higher(t, vs.back().ty);
            }
            std::string sql = "coalesce(";
            for (size_t i = 0; i < vs.size(); ++i)
                sql += (i ? "," : "") + convert(vs[i], t).sql;
            return expr(sql + ")", t);
        }
        if (n == "nullif") {
            arity(e, 2, 2);
            Val a = arg(0), b = arg(1);
            Ty t = higher(a.ty, b.ty);
            // The comparison uses the common type, but the result is the first argument
            // unconverted, with its own type.
            Val ca = convert(a, t, true), cb = convert(b, t, true);
            return expr("(CASE WHEN " + ca.sql + "=" + cb.sql + (isText(t) ? " COLLATE tvci" : "") + " THEN NULL ELSE " + a.sql + " END)", a.ty);
        }
        if (n == "datediff") {
            arity(e, 2, 2);
            // e.part holds the datepart name; both date arguments are read as datetimes, literals
            // folding now.
            int code = partCode(e.part);
            Val a = convert(arg(0), Ty::Date), b = convert(arg(1), Ty::Date);
            return expr("tv_datediff(" + std::to_string(code) + "," + a.sql + "," + b.sql + ")", Ty::Int);
        }
        if (n == "dateadd") {
            arity(e, 2, 2);
            int code = partCode(e.part);
            Val k = arg(0), d = convert(arg(1), Ty::Date);
            // A text amount is read as an integer.
            if (isText(k.ty))
                k = convert(k, Ty::Int);
            return expr("tv_dateadd(" + std::to_string(code) + "," + k.sql + "," + d.sql + ")", Ty::Date);
        }
        if (n == "datepart") {
            arity(e, 1, 1);
            int code = partCode(e.part);
            Val d = convert(arg(0), Ty::Date);
            return expr("tv_datepart(" + std::to_string(code) + "," + d.sql + ")", Ty::Int);
        }
        if (n == "year" || n == "month" || n == "day") {
            arity(e, 1, 1);
            // year, month and day are datepart with a fixed part.
            int code = int(n == "year" ? dt::Part::Year : n == "month" ? dt::Part::Month : dt::Part::Day);
            Val d = convert(arg(0), Ty::Date);
            return expr("tv_datepart(" + std::to_string(code) + "," + d.sql + ")", Ty::Int);
        }
        if (n == "getdate" || n == "current_timestamp" || n == "sysdatetime") {
            arity(e, 0, 0);
            return expr("tv_now()", Ty::Date);
        }
        if (n == "len") {
            arity(e, 1, 1);
            Val a = convert(arg(0), Ty::Text);
            // Trailing spaces are not counted: 'ab  ' gives 2.
            return expr("length(rtrim(" + a.sql + ",' '))", Ty::Int);
        }
        if (n == "ltrim" || n == "rtrim") {
            arity(e, 1, 1);
            Val a = convert(arg(0), Ty::Text);
            // Only spaces are trimmed, matching SQL Server.
            return expr(n + "(" + a.sql + ",' ')", Ty::Text);
        }
        if (n == "upper" || n == "lower") {
            arity(e, 1, 1);
            Val a = convert(arg(0), Ty::Text);
            return expr(n + "(" + a.sql + ")", Ty::Text);
        }
        if (n == "substring") {
            arity(e, 3, 3);
            Val a = convert(arg(0), Ty::Text), s = convert(arg(1), Ty::Int), l = convert(arg(2), Ty::Int);
            return expr("tv_substring(" + a.sql + "," + s.sql + "," + l.sql + ")", Ty::Text);
        }
        if (n == "left" || n == "right") {
            arity(e, 2, 2);
            Val a = convert(arg(0), Ty::Text), l = convert(arg(1), Ty::Int);
            return expr("tv_" + n + "(" + a.sql + "," + l.sql + ")", Ty::Text);
        }
        if (n == "charindex") {
            arity(e, 2, 3);
            Val a = convert(arg(0), Ty::Text), b = convert(arg(1), Ty::Text);
            std::string sql = "tv_charindex(" + a.sql + "," + b.sql;
            if (e.args.size() == 3)
                sql += "," + convert(arg(2), Ty::Int).sql;
            return expr(sql + ")", Ty::Int);
        }
        if (n == "replace") {
            arity(e, 3, 3);
            Val a = convert(arg(0), Ty::Text), b = convert(arg(1), Ty::Text), c = convert(arg(2), Ty::Text);
            return expr("tv_replace(" + a.sql + "," + b.sql + "," + c.sql + ")", Ty::Text);
        }
        if (n == "abs") {
            arity(e, 1, 1);
            Val a = arg(0);
            if (isText(a.ty))
                a = convert(a, Ty::Real);
            return expr("abs(" + a.sql + ")", a.ty == Ty::Bool ? Ty::Int : a.ty);
        }
        if (n == "round" || n == "floor" || n == "ceiling") {
            // round takes 2 or 3 arguments, floor and ceiling one. The result is Real only for a
            // real input.
            arity(e, n == "round" ? 2 : 1, n == "round" ? 3 : 1);
            Val a = arg(0);
            if (isText(a.ty))
                a = convert(a, Ty::Real);
            Ty t = a.ty == Ty::Real ? Ty::Real : Ty::Int;
            std::string sql = "tv_" + n + "(" + a.sql;
            for (size_t i = 1; i < e.args.size(); ++i)
                sql += "," + convert(arg(i), Ty::Int).sql;
            return expr(sql + ")", t);
        }
        if (n == "isnumeric") {
            arity(e, 1, 1);
            Val a = arg(0);
            return expr("tv_isnumeric(" + a.sql + ")", Ty::Int);
        }
        throw Error("'" + e.text + "' is not a recognized built-in function name.");
    }

    Val cast(const Expr& e, const Scope& scope)
    {
        Val a = value(*e.args[0], scope);
        // The convert style must be a literal number.
        if (e.styleExpr)
            throw Error("Unsupported SQL: the style of convert must be a number.");
        const TypeName& t = e.type;
        const std::string& n = t.name;
        // A negative style means none was given, and it is treated as 0.
        const int style = e.style < 0 ? 0 : e.style;
        if (n == "char" || n == "nchar" || n == "varchar" || n == "nvarchar" || n == "text" || n == "ntext") {
            const bool fixed = n == "char" || n == "nchar";
            const bool memo = n == "text" || n == "ntext";
            // Without a length, char and varchar default to 30; text and ntext carry no length
            // (0).
            const int len = memo ? 0 : t.length < 0 ? 30 : t.length;
            Ty to = memo ? Ty::Memo : Ty::Text;
            if (a.lit == Lit::Null)
                return expr("NULL", to);
            Val r;
            if (a.ty == Ty::Date) {
                std::string out;
                dt::DateTime d;
                // A parsable date literal is formatted now. Otherwise the style is checked by
                // formatting a default DateTime, so a bad style throws before any SQL runs.
                if (a.lit == Lit::Str && dt::parse(a.s, d)) {
                    if (!dt::format(d, style, out))
                        throw Error(std::to_string(style) + " is not a valid style number when converting from datetime to a character string.");
                    r = strVal(conv::fitLength(out, len, fixed), to);
                } else {
                    if (!dt::format(dt::DateTime{}, style, out))
                        throw Error(std::to_string(style) + " is not a valid style number when converting from datetime to a character string.");
                    r = expr("tv_datestr(" + a.sql + "," + std::to_string(style) + "," + std::to_string(len) + ","
                                 + (fixed ? "1" : "0") + ")",
                             to);
                }
            } else if (a.lit == Lit::Str) {
                r = strVal(conv::fitLength(a.s, len, fixed), to);
            } else if (a.lit == Lit::Int) {
                r = strVal(conv::fitLength(std::to_string(a.i), len, fixed), to);
            } else if (a.lit == Lit::Real) {
                r = strVal(conv::fitLength(conv::numberText(a.d), len, fixed), to);
            } else if (isText(a.ty) && len == 0) {
                r = expr(a.sql, to);
            } else {
                r = expr("tv_str(" + a.sql + "," + std::to_string(len) + "," + (fixed ? "1" : "0") + ")", to);
            }
            r.size = len;
            return r;
        }
        if (n == "datetime" || n == "smalldatetime" || n == "date" || n == "datetime2") {
            Val r = convert(a, Ty::Date);
            // For date, the time is dropped: a literal zeroes its time fields, and a computed
            // value keeps its first 10 characters, yyyy-mm-dd, added to by 0 days.
            if (n == "date") {
                if (r.lit == Lit::Str) {
                    dt::DateTime d;
                    dt::parse(r.s, d);
                    d.hour = d.minute = d.second = d.msec = 0;
                    return dateVal(d);
                }
                return expr("tv_dateadd(" + std::to_string(int(dt::Part::Day)) + ",0,substr(" + r.sql + ",1,10))", Ty::Date);
            }
            return r;
        }
        if (n == "int" || n == "bigint" || n == "smallint" || n == "tinyint")
            return convert(a, Ty::Int);
        if (n == "bit")
            return convert(a, Ty::Bool);
        if (n == "float" || n == "real")
            return convert(a, Ty::Real);
        if (n == "decimal" || n == "numeric" || n == "money" || n == "smallmoney") {
            // Money has 4 decimals, and decimal without a scale has 0. A literal rounds now: 1.5
            // with scale 0 gives round(15)/10 → 2, returned as Int.
            int scale = n == "money" || n == "smallmoney" ? 4 : (t.scale < 0 ? 0 : t.scale);
            Val r = convert(a, Ty::Real);
            if (r.lit == Lit::Real || r.lit == Lit::Int) {
                double d = r.lit == Lit::Int ? double(r.i) : r.d;
                double f = std::pow(10.0, scale);
                d = std::round(d * f) / f;
                return scale == 0 ? intVal(std::int64_t(d)) : realVal(d);
            }
            if (scale == 0)
                return expr("CAST(tv_round(" + r.sql + ",0) AS INTEGER)", Ty::Int);
            return expr("tv_round(" + r.sql + "," + std::to_string(scale) + ")", Ty::Real);
        }
        throw Error("Type " + n + " is not a defined system type.");
    }
};

} // namespace

Translation translateText(const Catalog::Snapshot& catalog, std::string_view tsql)
{
    Translation t;
    // The whole batch is parsed before any emission, so a syntax error anywhere stops it.
    // Statements are then emitted in order, and any Error aborts the whole translation.
    std::vector<Stmt> stmts = parse(tsql);
    Emitter em(catalog);
    for (const auto& st : stmts)
        t.statements.push_back(em.statement(st));
    return t;
}

} // namespace tv::sql

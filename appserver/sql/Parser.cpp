/*
 * Turns T-SQL text into a list of statement trees in two passes. tokenize first splits the whole
 * text into tokens and ends the list with an End token. Parser then walks that vector with the
 * cursor p_ by recursive descent: script, statement, select, and an expression ladder that binds
 * from loosest to tightest as or, and, not, predicates, additive, multiplicative, unary and
 * primary. The Nest guards share one depth_ counter to bound the recursion. Every problem throws
 * Error with a message in SQL Server's wording, and parse is the one entry point.
 */
#include "appserver/sql/Parser.h"

#include "appserver/sql/Catalog_p.h"
#include "appserver/sql/Translator.h"

#include <cstring>

namespace tv::sql {

using namespace ast;

namespace {

// '@' and '#' can start a name, so variables and temp-table names lex as one Ident. Any byte from
// 0x80 up also counts, so UTF-8 names stay whole.
bool identStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '@' || c == '#' || c >= 0x80; }
// Digits and '$' may continue a name but not start it.
bool identChar(unsigned char c) { return identStart(c) || (c >= '0' && c <= '9') || c == '$'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::vector<Token> tokenize(std::string_view s)
{
    // Every token's pos is a byte offset into s, used by unsupported() to quote the text.
    // Whitespace and comments produce no token, and the list always ends with an End token at pos
    // n.
    std::vector<Token> out;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        // A line comment runs to the newline, which the next pass skips. A comment at the very end
        // simply ends the loop.
        if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            size_t e = s.find("*/", i + 2);
            if (e == std::string_view::npos)
                throw Error("Missing end comment mark '*/'.");
            i = e + 2;
            continue;
        }
        Token t;
        t.pos = i;
        // Skipping the N leaves pos on the N, so error positions still point at the literal's
        // start.
        if ((c == 'N' || c == 'n') && i + 1 < n && s[i + 1] == '\'')
            ++i; // N'...' is an ordinary string here: everything is Unicode
        if (s[i] == '\'') {
            t.type = Token::String;
            size_t j = i + 1;
            for (;;) {
                if (j >= n)
                    throw Error("Unclosed quotation mark after the character string '" + std::string(s.substr(i + 1)) + "'.");
                // A doubled quote stands for one quote: 'it''s' gives the text it's. text holds
                // the unescaped content.
                if (s[j] == '\'') {
                    if (j + 1 < n && s[j + 1] == '\'') {
                        t.text += '\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                t.text += s[j++];
            }
            i = j + 1;
        } else if (c == '[' || c == '"') {
            const char close = c == '[' ? ']' : '"';
            t.type = Token::QuotedIdent;
            size_t j = i + 1;
            for (;;) {
                if (j >= n)
                    throw Error("Unclosed quotation mark after the character string '" + std::string(s.substr(i + 1)) + "'.");
                if (s[j] == close) {
                    if (j + 1 < n && s[j + 1] == close) {
                        t.text += close;
                        j += 2;
                        continue;
                    }
                    break;
                }
                t.text += s[j++];
            }
            i = j + 1;
        } else if (digit(char(c)) || (c == '.' && i + 1 < n && digit(s[i + 1]))) {
            t.type = Token::Number;
            size_t j = i;
            while (j < n && digit(s[j]))
                ++j;
            if (j < n && s[j] == '.') {
                ++j;
                while (j < n && digit(s[j]))
                    ++j;
            }
            if (j < n && (s[j] == 'e' || s[j] == 'E')) {
                size_t k = j + 1;
                if (k < n && (s[k] == '+' || s[k] == '-'))
                    ++k;
                if (k < n && digit(s[k])) {
                    j = k;
                    while (j < n && digit(s[j]))
                        ++j;
                }
            }
            t.text = std::string(s.substr(i, j - i));
            i = j;
        } else if (identStart(c)) {
            // The text keeps its case. Keywords are matched later, case-insensitively, by isKw.
            t.type = Token::Ident;
            size_t j = i;
            while (j < n && identChar(static_cast<unsigned char>(s[j])))
                ++j;
            t.text = std::string(s.substr(i, j - i));
            i = j;
        } else {
            t.type = Token::Op;
            // Two-character operators are tried first, so "<=" is not split into "<" and "=". "||"
            // lexes here but additive() rejects it.
            static const char* const two[] = {"<>", "!=", "<=", ">=", "!<", "!>", "||"};
            bool done = false;
            for (const char* op : two) {
                if (i + 1 < n && s[i] == op[0] && s[i + 1] == op[1]) {
                    t.text = op;
                    i += 2;
                    done = true;
                    break;
                }
            }
            if (!done) {
                // Any other byte cannot start a token and stops tokenizing at once.
                if (!std::strchr("+-*/%=<>(),.;~&|^", char(c)))
                    throw Error("Incorrect syntax near '" + std::string(1, char(c)) + "'.");
                t.text = std::string(1, char(c));
                ++i;
            }
        }
        out.push_back(std::move(t));
    }
    Token end;
    end.type = Token::End;
    end.pos = n;
    out.push_back(end);
    return out;
}

namespace {

// identifier(), alias() and primary() refuse these words as bare names, though a bracketed or
// double-quoted one is accepted. Words not listed, such as index, default, max or cast, remain
// usable as plain names.
const char* const kReserved[] = {
    "select", "from",   "where", "group",  "order",     "by",     "having", "union",  "all",    "and",   "or",
    "not",    "on",     "join",  "inner",  "left",      "right",  "full",   "outer",  "cross",  "as",    "into",
    "values", "set",    "top",   "distinct", "case",    "when",   "then",   "else",   "end",    "is",    "null",
    "in",     "like",   "between", "exists", "insert",  "update", "delete", "asc",    "desc",   "with",  "escape",
    "except", "intersect", "option", "for", "go", "create", "drop", "alter", "truncate", "exec", "execute", "declare",
    "begin", "commit", "rollback", "if", "while", "return", "use", "grant", "collate",
};

class Parser {
public:
    // The whole text is tokenized up front, so an unclosed string or an unknown character throws
    // before any parsing starts.
    explicit Parser(std::string_view sql) : sql_(sql), toks_(tokenize(sql)) {}

    // Statements may be separated by semicolons, or follow each other directly when the next one
    // begins with select, insert, update or delete. Anything else between them is a syntax error,
    // and a text holding only semicolons or comments throws.
    std::vector<Stmt> script()
    {
        std::vector<Stmt> out;
        for (;;) {
            while (isOp(";"))
                ++p_;
            if (cur().type == Token::End)
                break;
            out.push_back(statement());
            if (cur().type != Token::End && !isOp(";") && !startsStatement())
                syntax();
        }
        if (out.empty())
            throw Error("The SQL text is empty.");
        return out;
    }

private:
    std::string_view sql_;
    std::vector<Token> toks_;
    // Cursor into toks_. peek clamps to the End token, so lookahead past the end reads End.
    size_t p_ = 0;
    // Current count of live Nest guards, shared by every recursive path.
    int depth_ = 0;

    // Bounds the recursion, so a hostile text cannot exhaust the stack.
    struct Nest {
        // Depth rises on entry and falls when the guarded call returns or unwinds, and the 101st
        // level throws. selectStatement, expr, notExpr and unary each count, so one level of
        // parentheses can use several units of the limit.
        explicit Nest(Parser& p) : p_(p)
        {
            if (++p_.depth_ > 100)
                throw Error("Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries.");
        }
        ~Nest() { --p_.depth_; }
        Parser& p_;
    };

    const Token& cur() const { return toks_[p_]; }
    const Token& peek(size_t k = 1) const { return toks_[std::min(p_ + k, toks_.size() - 1)]; }

    // b must already be lower case. Only a is folded, and only A–Z.
    static bool ieq(std::string_view a, const char* b)
    {
        size_t n = std::strlen(b);
        if (a.size() != n)
            return false;
        for (size_t i = 0; i < n; ++i) {
            char x = a[i];
            if (x >= 'A' && x <= 'Z')
                x = char(x - 'A' + 'a');
            if (x != b[i])
                return false;
        }
        return true;
    }
    // Only Ident tokens match, so a bracketed [select] is never taken for a keyword.
    bool isKw(const char* kw, size_t k = 0) const
    {
        const Token& t = peek(k);
        return t.type == Token::Ident && ieq(t.text, kw);
    }
    // Only Op tokens match, so a string literal ';' is not a separator.
    bool isOp(const char* op, size_t k = 0) const
    {
        const Token& t = peek(k);
        return t.type == Token::Op && t.text == op;
    }
    bool acceptKw(const char* kw)
    {
        if (!isKw(kw))
            return false;
        ++p_;
        return true;
    }
    bool acceptOp(const char* op)
    {
        if (!isOp(op))
            return false;
        ++p_;
        return true;
    }
    void expectKw(const char* kw)
    {
        if (!acceptKw(kw))
            syntax();
    }
    void expectOp(const char* op)
    {
        if (!acceptOp(op))
            syntax();
    }
    static bool reserved(std::string_view w)
    {
        for (const char* r : kReserved)
            if (ieq(w, r))
                return true;
        return false;
    }
    // Lets script accept a new statement with no semicolon before it.
    bool startsStatement() const
    {
        return isKw("select") || isKw("insert") || isKw("update") || isKw("delete");
    }

    [[noreturn]] void syntax() const
    {
        const Token& t = cur();
        if (t.type == Token::End) {
            // At End it quotes the last consumed token, so "select 1 +" reports '+'.
            std::string last = p_ > 0 ? tokenText(toks_[p_ - 1]) : std::string();
            throw Error("Incorrect syntax near '" + last + "'.");
        }
        throw Error("Incorrect syntax near '" + tokenText(t) + "'.");
    }
    [[noreturn]] void unsupported(size_t pos) const
    {
        // Quotes up to 40 bytes of raw source from pos. substr stops at the end of the text.
        std::string near(sql_.substr(pos, 40));
        throw Error("Unsupported SQL near '" + near + "'.");
    }
    static std::string tokenText(const Token& t)
    {
        if (t.type == Token::String)
            return t.text;
        return t.text;
    }

    std::string identifier()
    {
        const Token& t = cur();
        // Accepts a quoted identifier of any spelling, or a plain one that is not reserved. The
        // text is returned as written.
        if (t.type == Token::QuotedIdent || (t.type == Token::Ident && !reserved(t.text))) {
            ++p_;
            return t.text;
        }
        syntax();
    }

    // ---- statements ----

    Stmt statement()
    {
        // Dispatch on the first token. A select may also open with '(', and INTO after INSERT is
        // optional.
        Stmt st;
        st.pos = cur().pos;
        if (isKw("select") || isOp("(")) {
            st.kind = StmtKind::Select;
            st.select = selectStatement();
        } else if (acceptKw("insert")) {
            st.kind = StmtKind::Insert;
            acceptKw("into");
            st.target = tableName();
            // A '(' after the target is a column list unless the next token is select, as in
            // INSERT t (SELECT ...). Columns may be qualified, and only their last part is kept.
            if (isOp("(") && !(isKw("select", 1))) {
                ++p_;
                do
                    st.columns.push_back(lastPart(nameParts()));
                while (acceptOp(","));
                expectOp(")");
            }
            // Each VALUES row is a parenthesised list of expressions. The rows are not checked
            // against each other or against the column list here.
            if (acceptKw("values")) {
                do {
                    expectOp("(");
                    std::vector<ExprPtr> row;
                    do
                        row.push_back(expr());
                    while (acceptOp(","));
                    expectOp(")");
                    st.rows.push_back(std::move(row));
                } while (acceptOp(","));
            } else if (isKw("select") || isOp("(")) {
                st.select = selectStatement();
            } else if (isKw("default") && isKw("values", 1)) {
                p_ += 2;
            } else {
                syntax();
            }
        } else if (acceptKw("update")) {
            st.kind = StmtKind::Update;
            // UPDATE TOP and UPDATE ... FROM are refused as unsupported, and DELETE below refuses
            // TOP and a second FROM the same way.
            if (isKw("top"))
                unsupported(cur().pos);
            st.target = tableName();
            tableHints(st.target);
            expectKw("set");
            do {
                Assignment a;
                a.pos = cur().pos;
                // SET targets may be qualified, and only the column's last part is kept.
                a.column = lastPart(nameParts());
                expectOp("=");
                a.value = expr();
                st.sets.push_back(std::move(a));
            } while (acceptOp(","));
            if (isKw("from"))
                unsupported(cur().pos);
            if (acceptKw("where"))
                st.where = expr();
        } else if (acceptKw("delete")) {
            st.kind = StmtKind::Delete;
            if (isKw("top"))
                unsupported(cur().pos);
            acceptKw("from");
            st.target = tableName();
            tableHints(st.target);
            if (isKw("from"))
                unsupported(cur().pos);
            if (acceptKw("where"))
                st.where = expr();
        } else if (cur().type == Token::Ident) {
            // Any other leading word, such as exec or declare, is reported as unsupported rather
            // than as a syntax error.
            unsupported(cur().pos);
        } else {
            syntax();
        }
        return st;
    }

    static std::string lastPart(const std::vector<std::string>& parts) { return parts.back(); }

    // a, a.b, a..b, a.b.c ; an empty part stands for a skipped schema.
    std::vector<std::string> nameParts()
    {
        // Example: a..b gives [a, "", b]. The second dot is read as an empty part, then consumed
        // on the next pass before b.
        std::vector<std::string> parts;
        parts.push_back(identifier());
        while (isOp(".")) {
            ++p_;
            if (isOp(".")) {
                parts.emplace_back();
                continue;
            }
            if (isOp("*")) {
                // Stepping back leaves ".*" for primary to read as a qualified star.
                --p_;
                break;
            }
            parts.push_back(identifier());
        }
        return parts;
    }

    TableRef tableName()
    {
        TableRef r;
        r.pos = cur().pos;
        auto parts = nameParts();
        r.table = parts.back();
        // With three or four parts the database is the third part from the end: db..t and
        // srv.db.s.t both give db. With two parts the first is the database unless it is dbo: x.t
        // gives x, and dbo.t gives none.
        if (parts.size() >= 3)
            r.database = parts[parts.size() - 3];
        else if (parts.size() == 2 && !ieq(parts[0], "dbo"))
            r.database = parts[0];
        // More than four parts, or an empty table part (as in db..*), is rejected.
        if (parts.size() > 4 || r.table.empty())
            syntax();
        return r;
    }

    // `with (...)` after a table: index(0) reads the table itself, row after
    // row, rather than through an index; other hints change nothing here.
    void tableHints(TableRef& r)
    {
        // Hint tokens other than index(0) are skipped one at a time up to ')'. Reaching End there
        // makes expectOp throw. index(0) counts only as exactly the tokens index ( 0 ).
        if (isKw("with") && isOp("(", 1)) {
            p_ += 2;
            while (!isOp(")") && cur().type != Token::End) {
                if (isKw("index") && isOp("(", 1) && peek(2).type == Token::Number && peek(2).text == "0" && isOp(")", 3)) {
                    r.scan = true;
                    p_ += 4;
                    continue;
                }
                ++p_;
            }
            expectOp(")");
        }
    }

    void alias(std::string& out)
    {
        // After AS the alias may be a string literal or an identifier.
        if (acceptKw("as")) {
            if (cur().type == Token::String) {
                out = cur().text;
                ++p_;
            } else {
                out = identifier();
            }
            return;
        }
        // Without AS only a quoted or non-reserved identifier is taken, so a following from or
        // where is never swallowed as an alias. out is left as it is when there is no alias.
        if (cur().type == Token::QuotedIdent || (cur().type == Token::Ident && !reserved(cur().text))) {
            out = cur().text;
            ++p_;
        }
    }

    // ---- select ----

    SelectPtr selectStatement()
    {
        // A compound is a chain: each term stores the operator that joins it to the next term
        // through next, in source order and with no grouping by operator. The single trailing
        // ORDER BY is attached to the first term and applies to the whole chain.
        Nest n(*this);
        SelectPtr first = selectTerm();
        Select* last = first.get();
        for (;;) {
            std::string op;
            if (isKw("union")) {
                ++p_;
                op = acceptKw("all") ? "union all" : "union";
            } else if (acceptKw("except")) {
                op = "except";
            } else if (acceptKw("intersect")) {
                op = "intersect";
            } else {
                break;
            }
            last->compoundOp = op;
            last->next = selectTerm();
            last = last->next.get();
        }
        if (isKw("order") && isKw("by", 1)) {
            p_ += 2;
            do {
                OrderItem o;
                o.expr = expr();
                if (acceptKw("desc"))
                    o.desc = true;
                else
                    acceptKw("asc");
                first->orderBy.push_back(std::move(o));
            } while (acceptOp(","));
        }
        return first;
    }

    SelectPtr selectTerm()
    {
        // A parenthesised term recurses, so its own ORDER BY stays inside that term.
        if (acceptOp("(")) {
            SelectPtr s = selectStatement();
            expectOp(")");
            return s;
        }
        return selectCore();
    }

    SelectPtr selectCore()
    {
        auto s = std::make_unique<Select>();
        s->pos = cur().pos;
        expectKw("select");
        if (acceptKw("distinct"))
            s->distinct = true;
        else
            acceptKw("all");
        // TOP takes a parenthesised expression or a bare numeric literal, which becomes an Integer
        // node keeping the literal's text. PERCENT and WITH TIES are refused as unsupported.
        if (isKw("top")) {
            ++p_;
            if (acceptOp("(")) {
                s->top = expr();
                expectOp(")");
            } else if (cur().type == Token::Number) {
                auto e = std::make_unique<Expr>(ExprKind::Integer, cur().pos);
                e->text = cur().text;
                ++p_;
                s->top = std::move(e);
            } else {
                syntax();
            }
            if (isKw("percent") || isKw("with"))
                unsupported(cur().pos);
        }
        do {
            SelectItem item;
            if (isOp("*")) {
                item.expr = std::make_unique<Expr>(ExprKind::Star, cur().pos);
                ++p_;
            } else {
                item.expr = expr();
                // T-SQL's `alias = expression` form.
                Expr& e = *item.expr;
                // The alias = expression form applies only when the left side is a string or a
                // one-part name. "total = a + b" gives the alias total over a + b, while "t.x = 1"
                // stays a comparison.
                if (e.kind == ExprKind::Binary && e.op == "="
                    && (e.args[0]->kind == ExprKind::String
                        || (e.args[0]->kind == ExprKind::Column && e.args[0]->parts.size() == 1))) {
                    item.alias = e.args[0]->kind == ExprKind::String ? e.args[0]->text : e.args[0]->parts[0];
                    ExprPtr value = std::move(e.args[1]);
                    item.expr = std::move(value);
                    item.hasAlias = true;
                } else {
                    alias(item.alias);
                    item.hasAlias = !item.alias.empty();
                }
            }
            s->items.push_back(std::move(item));
        } while (acceptOp(","));
        // SELECT ... INTO is refused as unsupported.
        if (isKw("into"))
            unsupported(cur().pos);
        if (acceptKw("from")) {
            // Comma-separated sources get an empty join. Explicit joins store the kind in lower
            // case (inner, left, right, full or cross), and every kind except cross must have ON.
            s->from.push_back(tableSource());
            for (;;) {
                if (acceptOp(",")) {
                    s->from.push_back(tableSource());
                    continue;
                }
                std::string join;
                if (isKw("join")) {
                    join = "inner";
                } else if (isKw("inner") && isKw("join", 1)) {
                    join = "inner";
                    ++p_;
                } else if ((isKw("left") || isKw("right") || isKw("full")) && (isKw("join", 1) || isKw("outer", 1))) {
                    // For left, right and full the keyword is consumed, then an optional OUTER,
                    // and JOIN is required below.
                    join = cur().text;
                    for (char& ch : join)
                        if (ch >= 'A' && ch <= 'Z')
                            ch = char(ch - 'A' + 'a');
                    ++p_;
                    acceptKw("outer");
                } else if (isKw("cross") && isKw("join", 1)) {
                    join = "cross";
                    ++p_;
                } else {
                    break;
                }
                expectKw("join");
                TableRef r = tableSource();
                r.join = join;
                if (join != "cross") {
                    expectKw("on");
                    r.on = expr();
                }
                s->from.push_back(std::move(r));
            }
        }
        if (acceptKw("where"))
            s->where = expr();
        // GROUP BY needs both words, then a comma list of expressions.
        if (isKw("group") && isKw("by", 1)) {
            p_ += 2;
            do
                s->groupBy.push_back(expr());
            while (acceptOp(","));
        }
        if (acceptKw("having"))
            s->having = expr();
        return s;
    }

    TableRef tableSource()
    {
        // A derived table must have an alias, otherwise it is a syntax error.
        if (isOp("(")) {
            TableRef r;
            r.pos = cur().pos;
            ++p_;
            r.derived = selectStatement();
            expectOp(")");
            alias(r.alias);
            if (r.alias.empty())
                syntax();
            return r;
        }
        // For a named table the alias comes before any WITH hints.
        TableRef r = tableName();
        alias(r.alias);
        tableHints(r);
        return r;
    }

    // ---- expressions ----

    ExprPtr expr()
    {
        // Every full expression, including those inside parentheses and argument lists, passes
        // this guard.
        Nest n(*this);
        return orExpr();
    }

    ExprPtr binary(std::string op, ExprPtr a, ExprPtr b, size_t pos)
    {
        auto e = std::make_unique<Expr>(ExprKind::Binary, pos);
        e->op = std::move(op);
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return e;
    }

    ExprPtr orExpr()
    {
        // Left-associative: a or b or c gives (a or b) or c. AND binds tighter through andExpr.
        ExprPtr l = andExpr();
        while (isKw("or")) {
            size_t pos = cur().pos;
            ++p_;
            l = binary("or", std::move(l), andExpr(), pos);
        }
        return l;
    }

    ExprPtr andExpr()
    {
        ExprPtr l = notExpr();
        while (isKw("and")) {
            size_t pos = cur().pos;
            ++p_;
            l = binary("and", std::move(l), notExpr(), pos);
        }
        return l;
    }

    ExprPtr notExpr()
    {
        Nest n(*this);
        // NOT recurses into itself, so NOT NOT x nests, and each level is counted by the guard.
        if (isKw("not")) {
            auto e = std::make_unique<Expr>(ExprKind::Unary, cur().pos);
            ++p_;
            e->op = "not";
            e->args.push_back(notExpr());
            return e;
        }
        return predicate();
    }

    ExprPtr predicate()
    {
        // EXISTS must be followed by a parenthesised select.
        if (isKw("exists")) {
            auto e = std::make_unique<Expr>(ExprKind::Exists, cur().pos);
            ++p_;
            expectOp("(");
            e->select = selectStatement();
            expectOp(")");
            return e;
        }
        ExprPtr l = additive();
        // Postfix predicates apply left to right to what has been built so far: a = b = c gives (a
        // = b) = c, and a LIKE b IS NULL tests the LIKE result.
        for (;;) {
            size_t pos = cur().pos;
            static const char* const cmp[] = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
            const char* found = nullptr;
            // Whole operators are single tokens, so at most one candidate matches.
            for (const char* c : cmp)
                if (isOp(c))
                    found = c;
            if (found) {
                ++p_;
                std::string op = found;
                // Equivalent forms are normalized: != becomes <>, !< becomes >=, and !> becomes
                // <=.
                if (op == "!=")
                    op = "<>";
                else if (op == "!<")
                    op = ">=";
                else if (op == "!>")
                    op = "<=";
                // Comparisons against ALL, ANY or SOME subqueries are refused as unsupported.
                if (isKw("all") || isKw("any") || isKw("some"))
                    unsupported(cur().pos);
                l = binary(op, std::move(l), additive(), pos);
                continue;
            }
            bool neg = false;
            // NOT is taken here only before LIKE, BETWEEN or IN, which sets negated on that node.
            if (isKw("not") && (isKw("like", 1) || isKw("between", 1) || isKw("in", 1))) {
                neg = true;
                ++p_;
            }
            if (acceptKw("like")) {
                auto e = std::make_unique<Expr>(ExprKind::Like, pos);
                e->negated = neg;
                e->args.push_back(std::move(l));
                e->args.push_back(additive());
                // An optional ESCAPE adds a third argument.
                if (acceptKw("escape"))
                    e->args.push_back(additive());
                l = std::move(e);
                continue;
            }
            if (acceptKw("between")) {
                auto e = std::make_unique<Expr>(ExprKind::Between, pos);
                e->negated = neg;
                e->args.push_back(std::move(l));
                // Both bounds are parsed by additive(), so in x BETWEEN 1 AND 2 AND y = 3 the
                // first AND belongs to BETWEEN and the second is logical.
                e->args.push_back(additive());
                expectKw("and");
                e->args.push_back(additive());
                l = std::move(e);
                continue;
            }
            if (acceptKw("in")) {
                expectOp("(");
                // IN (select ...) gives InSelect with the subquery in select. Otherwise it is
                // InList, with args[0] the tested value and the remaining args the list.
                if (isKw("select")) {
                    auto e = std::make_unique<Expr>(ExprKind::InSelect, pos);
                    e->negated = neg;
                    e->args.push_back(std::move(l));
                    e->select = selectStatement();
                    expectOp(")");
                    l = std::move(e);
                } else {
                    auto e = std::make_unique<Expr>(ExprKind::InList, pos);
                    e->negated = neg;
                    e->args.push_back(std::move(l));
                    do
                        e->args.push_back(expr());
                    while (acceptOp(","));
                    expectOp(")");
                    l = std::move(e);
                }
                continue;
            }
            if (neg)
                syntax();
            // IS [NOT] NULL is the only form accepted after IS.
            if (isKw("is")) {
                auto e = std::make_unique<Expr>(ExprKind::IsNull, pos);
                ++p_;
                e->negated = acceptKw("not");
                expectKw("null");
                e->args.push_back(std::move(l));
                l = std::move(e);
                continue;
            }
            return l;
        }
    }

    ExprPtr additive()
    {
        ExprPtr l = multiplicative();
        for (;;) {
            size_t pos = cur().pos;
            if (isOp("+") || isOp("-")) {
                std::string op = cur().text;
                ++p_;
                l = binary(op, std::move(l), multiplicative(), pos);
            } else if (isOp("||") || isOp("&") || isOp("|") || isOp("^")) {
                syntax();
            } else {
                return l;
            }
        }
    }

    ExprPtr multiplicative()
    {
        ExprPtr l = unary();
        for (;;) {
            size_t pos = cur().pos;
            if (isOp("*") || isOp("/") || isOp("%")) {
                std::string op = cur().text;
                ++p_;
                l = binary(op, std::move(l), unary(), pos);
            } else {
                return l;
            }
        }
    }

    ExprPtr unary()
    {
        Nest n(*this);
        if (isOp("-") || isOp("+") || isOp("~")) {
            size_t pos = cur().pos;
            std::string op = cur().text;
            ++p_;
            ExprPtr a = unary();
            // A minus before a number literal is folded into its text, so -5 becomes the Integer
            // "-5". A literal already starting with '-' is wrapped instead, so -(-5) keeps a Unary
            // node. Unary plus is dropped, and ~ stays a Unary node.
            if (op == "-" && (a->kind == ExprKind::Integer || a->kind == ExprKind::Real) && a->text[0] != '-') {
                a->text = "-" + a->text;
                a->pos = pos;
                return a;
            }
            if (op == "+")
                return a;
            auto e = std::make_unique<Expr>(ExprKind::Unary, pos);
            e->op = op;
            e->args.push_back(std::move(a));
            return e;
        }
        return primary();
    }

    static int smallNumber(const std::string& s)
    {
        // At most 9 digits, so std::stoi cannot overflow.
        if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos)
            throw Error("Incorrect syntax near '" + s + "'.");
        return std::stoi(s);
    }

    TypeName typeName()
    {
        TypeName t;
        // The type name is lower-cased. (max) sets length 0, and (p, s) sets both length and
        // scale.
        t.name = identifier();
        for (char& ch : t.name)
            if (ch >= 'A' && ch <= 'Z')
                ch = char(ch - 'A' + 'a');
        if (acceptOp("(")) {
            if (acceptKw("max")) {
                t.length = 0;
            } else if (cur().type == Token::Number) {
                t.length = smallNumber(cur().text);
                ++p_;
                if (acceptOp(",")) {
                    if (cur().type != Token::Number)
                        syntax();
                    t.scale = smallNumber(cur().text);
                    ++p_;
                }
            } else {
                syntax();
            }
            expectOp(")");
        }
        return t;
    }

    std::string datePart()
    {
        const Token& t = cur();
        // The part name may be a bare word, a bracketed name or a string, and is lower-cased.
        if (t.type == Token::Ident || t.type == Token::QuotedIdent || t.type == Token::String) {
            ++p_;
            std::string s = t.text;
            for (char& ch : s)
                if (ch >= 'A' && ch <= 'Z')
                    ch = char(ch - 'A' + 'a');
            return s;
        }
        syntax();
    }

    ExprPtr primary()
    {
        const Token& t = cur();
        const size_t pos = t.pos;
        switch (t.type) {
        case Token::Number: {
            // Any '.', 'e' or 'E' makes the literal Real. An integer longer than 18 digits also
            // becomes Real, since 19 digits may not fit in an int64.
            bool real = t.text.find_first_of(".eE") != std::string::npos;
            auto e = std::make_unique<Expr>(real ? ExprKind::Real : ExprKind::Integer, pos);
            e->text = t.text;
            if (!real && t.text.size() > 18)
                e->kind = ExprKind::Real;
            ++p_;
            return e;
        }
        case Token::String: {
            auto e = std::make_unique<Expr>(ExprKind::String, pos);
            e->text = t.text;
            ++p_;
            return e;
        }
        case Token::Op:
            // '(' opens either a scalar subquery or a parenthesised expression. Any other operator
            // here is a syntax error.
            if (t.text == "(") {
                ++p_;
                if (isKw("select")) {
                    auto e = std::make_unique<Expr>(ExprKind::Subquery, pos);
                    e->select = selectStatement();
                    expectOp(")");
                    return e;
                }
                ExprPtr e = expr();
                expectOp(")");
                return e;
            }
            syntax();
        case Token::End:
            syntax();
        case Token::Ident:
        case Token::QuotedIdent:
            break;
        }
        if (t.type == Token::Ident) {
            if (ieq(t.text, "null")) {
                ++p_;
                return std::make_unique<Expr>(ExprKind::Null, pos);
            }
            if (ieq(t.text, "case"))
                return caseExpr();
            // cast is special only when '(' follows, so a column named cast still parses as a
            // column.
            if (ieq(t.text, "cast") && isOp("(", 1)) {
                p_ += 2;
                auto e = std::make_unique<Expr>(ExprKind::Cast, pos);
                e->args.push_back(expr());
                expectKw("as");
                e->type = typeName();
                expectOp(")");
                return e;
            }
            if (ieq(t.text, "convert") && isOp("(", 1)) {
                p_ += 2;
                auto e = std::make_unique<Expr>(ExprKind::Cast, pos);
                e->type = typeName();
                expectOp(",");
                e->args.push_back(expr());
                if (acceptOp(",")) {
                    ExprPtr st = expr();
                    // A non-negative integer literal of up to 9 digits becomes style. Any other
                    // integer literal is an error, and any non-literal expression is kept as
                    // styleExpr.
                    if (st->kind == ExprKind::Integer && st->text.size() <= 9 && st->text[0] != '-')
                        e->style = std::stoi(st->text);
                    else if (st->kind == ExprKind::Integer)
                        throw Error(st->text + " is not a valid style number.");
                    else
                        e->styleExpr = std::move(st);
                }
                expectOp(")");
                return e;
            }
            // Reserved words cannot be used as column or function names.
            if (reserved(t.text))
                syntax();
        }
        // Column reference or function call.
        if (t.type == Token::Ident && isOp("(", 1)) {
            // text keeps the function name as written, and op holds the lower-cased name used for
            // matching.
            auto e = std::make_unique<Expr>(ExprKind::Function, pos);
            e->text = t.text;
            std::string name = t.text;
            for (char& ch : name)
                if (ch >= 'A' && ch <= 'Z')
                    ch = char(ch - 'A' + 'a');
            e->op = name;
            p_ += 2;
            // For these date functions the first argument is a part word, not an expression:
            // datediff(day, a, b) gives part day and args [a, b].
            if (name == "datediff" || name == "dateadd" || name == "datepart" || name == "datename") {
                e->part = datePart();
                if (!isOp(")"))
                    expectOp(",");
            }
            if (!isOp(")")) {
                // DISTINCT or ALL may lead the argument list, as in count(distinct x), and * is
                // accepted at any argument position.
                if (acceptKw("distinct"))
                    e->distinct = true;
                else
                    acceptKw("all");
                do {
                    if (isOp("*")) {
                        e->args.push_back(std::make_unique<Expr>(ExprKind::Star, cur().pos));
                        ++p_;
                    } else {
                        e->args.push_back(expr());
                    }
                } while (acceptOp(","));
            }
            expectOp(")");
            return e;
        }
        auto e = std::make_unique<Expr>(ExprKind::Column, pos);
        e->parts = nameParts();
        // A name followed by .* is a qualified star such as t.*.
        if (isOp(".") && isOp("*", 1)) {
            p_ += 2;
            e->kind = ExprKind::Star;
        }
        return e;
    }

    ExprPtr caseExpr()
    {
        // args are laid out as [operand?], then WHEN/THEN pairs, then [else], with hasOperand and
        // hasElse telling how to read them. CASE x WHEN 1 THEN 'a' ELSE 'b' END gives args [x, 1,
        // 'a', 'b'].
        auto e = std::make_unique<Expr>(ExprKind::Case, cur().pos);
        ++p_;
        if (!isKw("when")) {
            e->hasOperand = true;
            e->args.push_back(expr());
        }
        if (!isKw("when"))
            syntax();
        while (acceptKw("when")) {
            e->args.push_back(expr());
            expectKw("then");
            e->args.push_back(expr());
        }
        if (acceptKw("else")) {
            e->hasElse = true;
            e->args.push_back(expr());
        }
        expectKw("end");
        return e;
    }
};

} // namespace

// Each call builds a fresh Parser, so no state carries over between texts.
std::vector<Stmt> parse(std::string_view sql) { return Parser(sql).script(); }

} // namespace tv::sql

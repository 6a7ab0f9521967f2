#pragma once
// Syntax tree of the T-SQL subset the client sends.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tv::sql::ast {

struct Select;
using SelectPtr = std::unique_ptr<Select>;

// A type named in cast/convert: char(8), varchar(max), decimal(18,2), datetime ...
struct TypeName {
    std::string name; // lower case
    int length = -1;  // -1 = not given, 0 = max
    int scale = -1;
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

enum class ExprKind {
    Null,
    Integer,  // text = digits
    Real,     // text = as written
    String,   // text = value
    Column,   // parts = [db.., table, column] (last = column)
    Star,     // parts = qualifier (may be empty); only in select lists and count(*)
    Unary,    // op: "-", "+", "not", "~"; args[0]
    Binary,   // op: + - * / % = <> < > <= >= and or
    Like,     // args: value, pattern [, escape]; negated
    Between,  // args: value, low, high; negated
    InList,   // args[0] in (args[1..]); negated
    InSelect, // args[0] in (select); negated
    Exists,   // select; negated
    IsNull,   // args[0] is [not] null; negated
    Case,     // args: [operand] then pairs when/then, then [else]; hasOperand, hasElse
    Function, // name (lower case), args; distinct; for date functions `part` is the datepart word
    Cast,     // args[0]; type; style (convert's third argument) or -1
    Subquery, // select (scalar)
};

struct Expr {
    ExprKind kind;
    size_t pos = 0; // byte offset in the text, for messages
    std::string text;
    std::string op;
    std::vector<std::string> parts;
    std::vector<ExprPtr> args;
    SelectPtr select;
    bool negated = false;
    bool hasOperand = false;
    bool hasElse = false;
    bool distinct = false;
    std::string part; // datepart of datediff/dateadd/datepart
    TypeName type;
    int style = -1;
    ExprPtr styleExpr; // a non-literal style

    explicit Expr(ExprKind k, size_t p = 0) : kind(k), pos(p) {}
    Expr(Expr&&) = default;
    Expr& operator=(Expr&&) = default;
    // A chain of thousands of operators is a tree as deep as it is long: freed
    // with a loop, so no text can exhaust the stack.
    ~Expr()
    {
        std::vector<ExprPtr> pending;
        for (auto& a : args)
            if (a)
                pending.push_back(std::move(a));
        while (!pending.empty()) {
            ExprPtr x = std::move(pending.back());
            pending.pop_back();
            for (auto& a : x->args)
                if (a)
                    pending.push_back(std::move(a));
        }
    }
};

struct SelectItem {
    ExprPtr expr;      // Star for * and t.*
    std::string alias; // "" when none
    bool hasAlias = false;
};

struct TableRef {
    // A named table: database ("" when not given), table; or a derived table.
    std::string database;
    std::string table;
    SelectPtr derived;
    std::string alias;
    bool scan = false;   // with (index(0)): no index
    // Join to the previous source: "" (first source or comma), "inner", "left", "right", "full", "cross".
    std::string join;
    ExprPtr on;
    size_t pos = 0;
};

struct OrderItem {
    ExprPtr expr;
    bool desc = false;
};

struct Select {
    bool distinct = false;
    ExprPtr top; // top N
    std::vector<SelectItem> items;
    std::vector<TableRef> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    // Compound: this select followed by `op` next.
    std::string compoundOp; // "union", "union all", "except", "intersect"
    SelectPtr next;
    std::vector<OrderItem> orderBy; // only on the first select of a compound (applies to all)
    size_t pos = 0;
};

struct Assignment {
    std::string column;
    ExprPtr value;
    size_t pos = 0;
};

enum class StmtKind { Select, Insert, Update, Delete };

struct Stmt {
    StmtKind kind = StmtKind::Select;
    SelectPtr select;                    // Select; Insert ... select
    TableRef target;                     // Insert, Update, Delete
    std::vector<std::string> columns;    // Insert column list
    std::vector<std::vector<ExprPtr>> rows; // Insert values
    std::vector<Assignment> sets;        // Update
    ExprPtr where;                       // Update, Delete
    size_t pos = 0;
};

} // namespace tv::sql::ast

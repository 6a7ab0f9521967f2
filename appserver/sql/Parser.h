#pragma once
// Tokenizer and recursive-descent parser for the client's T-SQL.
#include "appserver/sql/Ast.h"

#include <string_view>
#include <vector>

namespace tv::sql {

struct Token {
    enum Type { Ident, QuotedIdent, String, Number, Op, End };
    Type type = End;
    std::string text; // identifier or string value (unquoted), number or operator as written
    size_t pos = 0;
};

// Throws Error ("Incorrect syntax near ...", "Unclosed quotation mark ...").
std::vector<Token> tokenize(std::string_view sql);

// One or more statements, separated by ';' or simply following each other.
std::vector<ast::Stmt> parse(std::string_view sql);

} // namespace tv::sql

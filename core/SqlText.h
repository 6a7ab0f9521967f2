#pragma once
// The one way a value enters an SQL text the client builds.
#include <QString>
#include <stdexcept>

// A text value as an SQL literal: between single quotes, each quote doubled.
QString SqlText(const QString& value);

// Raised when a text that must be a number is not one.
class SqlNumberError : public std::runtime_error {
public:
    explicit SqlNumberError(const QString& text);
    QString text;
};

// Whole numbers and decimals checked before they are put into SQL bare.
bool IsSqlInteger(const QString& text);
bool IsSqlDecimal(const QString& text);
QString SqlInteger(const QString& text); // throws SqlNumberError
QString SqlInteger(qint64 value);
QString SqlDecimal(const QString& text); // throws SqlNumberError

// A LIKE pattern that finds the text anywhere: '%text%' quoted, with the
// text's own %, _ and [ matched as plain characters.
QString SqlLikeContains(const QString& text);

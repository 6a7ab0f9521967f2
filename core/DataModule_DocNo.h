#pragma once
// Document numbers: a three-letter prefix per kind of document and seven
// digits, counted per account from the last number stored on the server.
#include <QString>
#include <stdexcept>

// Raised when the last number of a kind carries the kind's prefix but no
// number after it (typed by hand); the operator has to correct that row.
class DocumentNumberError : public std::runtime_error {
public:
    explicit DocumentNumberError(const QString& text);
    QString text() const { return QString::fromUtf8(what()); }
};

// The prefix of a kind ("Rzd" for 4 ...), "" for a kind that has none.
QString DocumentPrefix(int kind);

// The number that follows last in the series of prefix: prefix + "0000001"
// when last is empty or belongs to another series, else the digits after the
// prefix plus one, at least seven digits.
QString NextNumberAfter(const QString& prefix, const QString& last);

// The account's next number of the kind, in number. A kind without a prefix
// leaves number as it was. A failing query raises.
void NextDocumentNumber(int kind, QString& number);

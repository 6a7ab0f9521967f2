#pragma once
// Memo text with [expressions]: parsing, checking against the bound fields,
// evaluating and formatting values (syntax in FORMAT.md).

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace tv::report {

struct Segment {
    enum class Kind { Literal, Field, Object, Sum, Count, Page, TotalPages, LineNo, Date, Time };
    Kind kind = Kind::Literal;
    QString text;     // Literal: the text; Field/Sum: field name; Object: object name
    QString format;   // after '|'
    int column = -1;  // Field/Sum: resolved column of the row source
    bool optional = false;  // Field/Sum written [?name]: prints empty when the data has no such field
};

// What an expression can see while a band is being placed.
struct EvalContext {
    std::function<QVariant(int column)> field;      // current row's cell
    std::function<QString(const QString&)> object;  // another object's text
    std::function<double(int column)> sum;          // running sum of a column
    int count = 0;                                  // rows printed so far
    int page = 1;
    int lineNo = 0;                                 // number of the current row, 1-based
};

// Placeholder written for [TOTALPAGES] and replaced once the page count is known.
QString totalPagesMarker();

// Splits memo text into segments. `[[` stands for a literal '['. Returns false
// with a message on an unclosed bracket.
bool parseSegments(const QString& text, std::vector<Segment>& out, QString* error);

// Resolves names: a bare name is a field of `fields` when there is one, else an
// object in `objects`, else a named value of `value` (put in as text, shown as
// it is). An optional field the data lacks prints empty. Returns false naming
// the first unknown name.
bool resolveSegments(std::vector<Segment>& segs, const QStringList& fields,
                     const std::function<bool(const QString&)>& isObject, QString* error,
                     const std::function<std::optional<QString>(const QString&)>& value = {});

QString evaluate(const std::vector<Segment>& segs, const EvalContext& ctx);

// Value to text: numbers by a pattern such as "0", "0.00", "#,##0.00";
// dates and times by Delphi-style patterns ("yyyy-mm-dd", "yyyy年m月d日 hh:nn").
// Without a pattern numbers show as they are and dates as "yyyy-mm-dd" (with
// the time when it is not midnight).
QString formatValue(const QVariant& v, const QString& format);

} // namespace tv::report

#pragma once
// Reading and writing the columns of a dataset's current row by name, as the
// tenancy steps do: a column the dataset lacks reads as 0, empty or an invalid
// date, so one step serves rows loaded by different queries.
//
//   using namespace tv::tenancy::row;
//   put(c, "fwzj", num(c, "myzj"));
#include <QDate>
#include <QString>
#include <optional>

namespace tv::data {
class ClientDataSet;
}
namespace tv::core {
class UnitOfWork;
}

namespace tv::tenancy::row {

using tv::data::ClientDataSet;

QString text(ClientDataSet& c, const char* name);
// The same without blanks at either end.
QString trimmed(ClientDataSet& c, const char* name);
// The column's text as a number: null, not a number or missing read 0.
double num(ClientDataSet& c, const char* name);
// The column as the dataset converts it (AsFloat); missing reads 0.
double real(ClientDataSet& c, const char* name);
// The same, but a text that is no number reads 0 instead of raising.
double realOrZero(ClientDataSet& c, const char* name);
int whole(ClientDataSet& c, const char* name);
bool flag(ClientDataSet& c, const char* name);
QDate date(ClientDataSet& c, const char* name);

// The column must exist; an invalid date writes null.
void put(ClientDataSet& c, const QString& name, double v);
void put(ClientDataSet& c, const QString& name, int v);
void put(ClientDataSet& c, const QString& name, bool v);
void put(ClientDataSet& c, const QString& name, const QString& v);
void put(ClientDataSet& c, const QString& name, const QDate& v);
void put(ClientDataSet& c, const char* name, double v);
void put(ClientDataSet& c, const char* name, int v);
void put(ClientDataSet& c, const char* name, bool v);
void put(ClientDataSet& c, const char* name, const QString& v);
void put(ClientDataSet& c, const char* name, const QDate& v);
// A bare literal would be taken as a bool: say QStringLiteral.
void put(ClientDataSet& c, const char* name, const char* v) = delete;
void put(ClientDataSet& c, const QString& name, const char* v) = delete;

// A browsing row is put into edit state.
void ensureEditing(ClientDataSet& c);

// A typed amount ("" counts 0, no group separators), or nothing.
std::optional<double> typedNumber(const QString& t);

// Posts the row, sends it with the unit's statements and commits; a refused
// unit leaves the row in edit state as typed, to be corrected and saved again.
void postAndCommit(tv::core::UnitOfWork& uow, ClientDataSet& c);

} // namespace tv::tenancy::row

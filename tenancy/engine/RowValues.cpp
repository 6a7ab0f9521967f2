/*
 * Name-based access to the current row of a ClientDataSet for the tenancy steps. The readers look
 * a column up with FindField and fall back to a zero value when it is absent. Every put goes
 * through FieldByName, and the char* overloads only convert the name. ensureEditing, typedNumber
 * and postAndCommit cover the edit, parse and save steps around them.
 */
#include "tenancy/engine/RowValues.h"

#include "core/EditCycle.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"

#include <QLocale>
#include <cmath>

namespace tv::tenancy::row {

QString text(ClientDataSet& c, const char* name)
{
    // A missing column gives an empty string, which the callers treat like an empty value.
    auto* f = c.FindField(QLatin1String(name));
    return f ? f->AsString() : QString();
}

QString trimmed(ClientDataSet& c, const char* name)
{
    return text(c, name).trimmed();
}

double num(ClientDataSet& c, const char* name)
{
    auto* f = c.FindField(QLatin1String(name));
    if (!f || f->IsNull())
        return 0;
    bool ok = false;
    // The stored text is parsed, not the field's own conversion, so text such as "abc" reads 0
    // instead of raising.
    const double v = f->AsString().trimmed().toDouble(&ok);
    return ok ? v : 0;
}

double real(ClientDataSet& c, const char* name)
{
    auto* f = c.FindField(QLatin1String(name));
    return f ? f->AsFloat() : 0.0;
}

double realOrZero(ClientDataSet& c, const char* name)
{
    try {
        return real(c, name);
    } catch (...) {
        return 0;
    }
}

int whole(ClientDataSet& c, const char* name)
{
    auto* f = c.FindField(QLatin1String(name));
    return f ? int(f->AsInteger()) : 0;
}

bool flag(ClientDataSet& c, const char* name)
{
    auto* f = c.FindField(QLatin1String(name));
    return f && f->AsBoolean();
}

QDate date(ClientDataSet& c, const char* name)
{
    auto* f = c.FindField(QLatin1String(name));
    return f ? f->AsDateTime().date() : QDate();
}

void put(ClientDataSet& c, const QString& name, double v) { c.FieldByName(name).setAsFloat(v); }
void put(ClientDataSet& c, const QString& name, int v) { c.FieldByName(name).setAsInteger(v); }
void put(ClientDataSet& c, const QString& name, bool v) { c.FieldByName(name).setAsBoolean(v); }
void put(ClientDataSet& c, const QString& name, const QString& v) { c.FieldByName(name).setAsString(v); }
void put(ClientDataSet& c, const QString& name, const QDate& v)
{
    // An invalid QDate becomes a null QDateTime, so the column is stored as null.
    c.FieldByName(name).setAsDateTime(v.isValid() ? v.startOfDay() : QDateTime());
}
void put(ClientDataSet& c, const char* name, double v) { put(c, QString(QLatin1String(name)), v); }
void put(ClientDataSet& c, const char* name, int v) { put(c, QString(QLatin1String(name)), v); }
void put(ClientDataSet& c, const char* name, bool v) { put(c, QString(QLatin1String(name)), v); }
void put(ClientDataSet& c, const char* name, const QString& v) { put(c, QString(QLatin1String(name)), v); }
void put(ClientDataSet& c, const char* name, const QDate& v) { put(c, QString(QLatin1String(name)), v); }

void ensureEditing(ClientDataSet& c)
{
    // A row already in insert or edit state is left as it is.
    if (c.State() == tv::data::DataSetState::Browse)
        c.Edit();
}

std::optional<double> typedNumber(const QString& t)
{
    // A blank input is replaced by "0" so that it parses to 0 instead of failing.
    const QString s = t.trimmed().isEmpty() ? QStringLiteral("0") : t.trimmed();
    QLocale c = QLocale::c();
    // The C locale fixes '.' as the decimal point; "1,000" is refused rather than read as 1000.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(s, &ok);
    // Text such as "inf" or "nan" can parse but is not finite, so it is refused as well.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

void postAndCommit(tv::core::UnitOfWork& uow, ClientDataSet& c)
{
    // Refused: the row stays in edit as typed; its change waits in no log.
    SendEditedRow(c, [&] {
        // The row's change is sent with the unit's statements before the commit, so both land
        // together.
        uow.apply(c);
        uow.commit();
    });
}

} // namespace tv::tenancy::row

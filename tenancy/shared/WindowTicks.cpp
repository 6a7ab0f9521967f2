#include "tenancy/shared/WindowTicks.h"

#include "core/AccountContext.h"
#include "core/SqlText.h"
#include "platform/data/ClientDataSet.h"

#include <QStringList>

using tv::data::ClientDataSet;
using tv::data::Value;

namespace {

bool markOn(const Value& v)
{
    if (v.isNull())
        return false;
    if (v.isBool())
        return v.toBool();
    if (v.isText())
        return v.toText().trimmed() == QLatin1String("1") || v.toText().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return v.toReal() != 0;
}

} // namespace

void WindowTicks::show(ClientDataSet& list) const
{
    if (!list.Active())
        return;
    const int mark = list.FieldIndex(field_);
    const int id = list.FieldIndex(QStringLiteral("id"));
    if (mark < 0 || id < 0)
        return;
    const bool flag = list.Columns()[size_t(mark)].kind == tv::data::ColumnKind::Boolean;
    for (int r = 0; r < list.RecordCount(); ++r) {
        const bool mine = ticked_.contains(list.cellValue(r, id).toInt());
        if (markOn(list.cellValue(r, mark)) != mine)
            list.setShownValue(r, mark, flag ? Value(mine) : Value(qint64(mine ? 1 : 0)));
    }
}

void WindowTicks::setAccount(ClientDataSet& list, const QString& account, bool on)
{
    if (on) {
        const int id = list.FieldIndex(QStringLiteral("id"));
        for (int r = 0; list.Active() && id >= 0 && r < list.RecordCount(); ++r) {
            const QString rowAccount = tv::core::RowAccount(list, r);
            if (account.isEmpty() || rowAccount.compare(account, Qt::CaseInsensitive) == 0)
                ticked_.insert(list.cellValue(r, id).toInt(), rowAccount);
        }
    } else {
        for (auto it = ticked_.begin(); it != ticked_.end();)
            if (account.isEmpty() || it.value().compare(account, Qt::CaseInsensitive) == 0)
                it = ticked_.erase(it);
            else
                ++it;
    }
    show(list);
}

QList<qint64> WindowTicks::chosen(ClientDataSet& list)
{
    QList<qint64> ids;
    if (!list.Active())
        return ids;
    const int mark = list.FieldIndex(field_);
    const int id = list.FieldIndex(QStringLiteral("id"));
    if (mark < 0 || id < 0)
        return ids;
    for (int r = 0; r < list.RecordCount(); ++r) {
        const qint64 key = list.cellValue(r, id).toInt();
        if (markOn(list.cellValue(r, mark))) {
            ids << key;
            ticked_.insert(key, tv::core::RowAccount(list, r));
        } else {
            ticked_.remove(key);
        }
    }
    return ids;
}

QString WindowTicks::IdClause(const QList<qint64>& ids, const QString& alias)
{
    if (ids.isEmpty())
        return QStringLiteral(" and 1=0");
    QStringList keys;
    keys.reserve(ids.size());
    for (qint64 id : ids)
        keys << SqlInteger(QString::number(id));
    return QStringLiteral(" and ") + alias + QStringLiteral("id in (") + keys.join(QLatin1Char(',')) + QLatin1Char(')');
}

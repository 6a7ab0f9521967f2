/*
 * Looks up which account a stored row belongs to, and builds the account filter for a building
 * pick. Both rely on the session's account clauses from Session.
 */
#include "core/RowAccounts.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/SqlText.h"

#include <QRegularExpression>

QString AccountOfRow(const QString& table, const QString& id)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // Anything other than an identifier-shaped table name, or an id that IsSqlInteger rejects,
    // returns "" before any SQL is built from them. ZtAndClause limits the lookup to the session's
    // own account unless the session works at the head office.
    if (!IsSqlInteger(id.trimmed()) || !name.match(table).hasMatch())
        return {};
    tv::data::ClientDataSet row;
    OpenSql(QStringLiteral("select ztname from fw_data_xzl_my..") + table + QStringLiteral(" where id=")
                + SqlInteger(id.trimmed()) + ZtAndClause,
            &row);
    row.First();
    return row.IsEmpty() ? QString() : row.Fields(0).AsString().trimmed();
}

QString AccountOfRow(const QString& table, qint64 id)
{
    return AccountOfRow(table, QString::number(id));
}

QString BuildingAccountClause(const QString& account, const QString& alias)
{
    // With a blank account and no session clause (working at the head office), the filter keeps
    // only ownerless rows. With alias "a" it reads " and rtrim(isnull(a.ztname,''))=''".
    if (!account.trimmed().isEmpty() || !ZtAndClause.isEmpty())
        return RowAccountClause(account, alias);
    const QString column = alias.isEmpty() ? QStringLiteral("ztname") : alias + QStringLiteral(".ztname");
    return QStringLiteral(" and rtrim(isnull(") + column + QStringLiteral(",''))=''");
}

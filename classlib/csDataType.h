#pragma once
// Data-type part: SQL on a local query (the grid-layout file bd_fields.mdb, an
// SQLite file opened through Qt Sql).
//  OpenAdoSql(sql, query)  runs a query; on success the query stands on its first row
//      (query.isValid() is false for an empty result). On failure the SQL text is
//      written to the error log and EClassLibError(sql + CR LF) is raised.
//  ExecAdoSql(sql, query)  runs a statement; true when it completed, false (nothing
//      shown or logged) when it failed.
//  openLocalDatabase(connection, path)  opens an existing SQLite file; a missing file
//      is never created (false, with the reason in error).
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

class TclassDataType {
public:
    void OpenAdoSql(const QString& sql, QSqlQuery& query);
    bool ExecAdoSql(const QString& sql, QSqlQuery& query);
};

namespace tv::classlib {
bool openLocalDatabase(const QString& connectionName, const QString& path, QSqlDatabase* out = nullptr,
                       QString* error = nullptr);
}

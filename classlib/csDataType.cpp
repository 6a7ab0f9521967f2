/*
 * Runs SQL on a caller's QSqlQuery and opens local SQLite files through Qt Sql. OpenAdoSql sends a
 * failed query to the file part's error log, which raises. ExecAdoSql reports failure only by
 * returning false. openLocalDatabase reuses or registers a named connection and opens an existing
 * file for reading and writing.
 */
#include "classlib/csDataType.h"
#include "classlib/csFileBase.h"

#include <QFileInfo>
#include <QSqlError>
#include <QUrl>
#include <QtDebug>

void TclassDataType::OpenAdoSql(const QString& sql, QSqlQuery& query)
{
    // Ends any earlier result held by the reused query before the new SQL runs.
    query.finish();
    if (!query.exec(sql)) {
        // The database's own reason goes to the debug output; the log holds the SQL text.
        qWarning() << "local SQL failed:" << query.lastError().text();
        // WriteErrorLog always raises, so the positioning below runs only after a successful exec.
        GetFileBase()->WriteErrorLog(sql);
    }
    if (query.isSelect())
        query.first();
}

bool TclassDataType::ExecAdoSql(const QString& sql, QSqlQuery& query)
{
    query.finish();
    try {
        const bool ok = query.exec(sql);
        query.finish();
        return ok;
    } catch (...) {
        return false;
    }
}

namespace tv::classlib {

bool openLocalDatabase(const QString& connectionName, const QString& path, QSqlDatabase* out, QString* error)
{
    const QFileInfo fi(path);
    if (!fi.isFile()) {
        if (error)
            *error = QStringLiteral("%1 does not exist").arg(path);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::contains(connectionName) ? QSqlDatabase::database(connectionName, false)
                                                             : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    // Closed first so that the new options and file name take effect on the open below.
    db.close();
    // mode=rw: SQLite opens the file but never creates it.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    db.setDatabaseName(QUrl::fromLocalFile(fi.absoluteFilePath()).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw"));
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    if (out)
        *out = db;
    return true;
}

} // namespace tv::classlib

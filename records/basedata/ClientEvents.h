#pragma once
// Client events (baseinfo flag 10) and the daily mark that a shop did not
// open (an event titled "未开门" dated that day): the queries of the mall
// view, marking and unmarking a house, and the count per house of a period.
#include <QDate>
#include <QString>

namespace tv::records {

inline const char* kNotOpenedTitle = "未开门";

// The buildings of the account, for the tree.
QString BuildingsSql(const QString& accountClause);
// The houses of one building in display order.
QString BuildingHousesSql(const QString& buildingNumber, const QString& accountClause);
// The house's not-opened mark of the day (only marks: the house's other
// events of the day do not count).
QString MarkOfDaySql(const QString& roomCode, const QDate& day, const QString& accountClause);
// A house by its full room code.
QString HouseByCodeSql(const QString& roomCode, const QString& accountClause);

// The house a mark is written for.
struct MarkHouse {
    qint64 id = 0;
    QString code;
    QString label;      // the house's expand30
    QString tenantName; // the current tenancy's zkhname, "" when not let
};
QString MarkInsertSql(qint64 newId, const MarkHouse& house, const QString& operatorCode, const QDate& day,
                      const QString& account);
// Removes the house's mark of the day; its client events stay.
QString MarkDeleteSql(const QString& roomCode, const QDate& day, const QString& accountClause);
// Marks per house of a period, most often marked first.
QString NotOpenedCountSql(const QDate& start, const QDate& end, const QString& roomFilter,
                          const QString& accountClause);

} // namespace tv::records

/*
 * Builds the SQL text of the mall view's queries over baseinfo; every function returns a finished
 * statement and runs nothing. Values go through SqlText or SqlInteger, but the account clause is
 * appended as given, so the caller passes it ready to use. A mark is a flag-10 row whose code is
 * kNotOpenedTitle, whose expand1 holds the room code and whose expand9 holds the day.
 * MarkInsertSql writes that shape, and MarkOfDaySql, MarkDeleteSql and NotOpenedCountSql find
 * marks by the same three columns.
 */
#include "records/basedata/ClientEvents.h"

#include "core/SqlText.h"

namespace tv::records {

namespace {
// Quoted yyyyMMdd text, the same form SQL Server's convert style 112 gives, so a row matches by
// day whatever time of day expand9 holds; 2024-03-05 becomes 20240305.
QString ymd(const QDate& d)
{
    return SqlText(d.toString(QStringLiteral("yyyyMMdd")));
}
} // namespace

QString BuildingsSql(const QString& clause)
{
    return QStringLiteral("select id,flag,expand4,ztname from baseinfo where flag=16") + clause;
}

QString BuildingHousesSql(const QString& buildingNumber, const QString& clause)
{
    return QStringLiteral("select expand23,expand10,zjyxq,id,code,tp,zdb,expand6,ztname from baseinfo where flag=4 and "
                          "expand7=")
           + SqlText(buildingNumber) + clause + QStringLiteral(" order by bm_id");
}

QString MarkOfDaySql(const QString& roomCode, const QDate& day, const QString& clause)
{
    return QStringLiteral("select id from baseinfo where flag=10 and code=") + SqlText(QString::fromUtf8(kNotOpenedTitle))
           + QStringLiteral(" and convert(char(8),expand9,112)=") + ymd(day) + QStringLiteral(" and expand1=")
           + SqlText(roomCode) + clause;
}

QString HouseByCodeSql(const QString& roomCode, const QString& clause)
{
    return QStringLiteral("select id,code,expand30 from baseinfo where flag=4 and code=") + SqlText(roomCode) + clause;
}

QString MarkInsertSql(qint64 newId, const MarkHouse& house, const QString& operatorCode, const QDate& day,
                      const QString& account)
{
    const QString c = QStringLiteral(",");
    // The values follow the column list. The house's id goes to bm_id and its code to expand1,
    // where the day and delete queries look it up. The day is written as yyyy-MM-dd text.
    return QStringLiteral("insert into baseinfo(id,flag,bm_id,expand1,expand30,expand2,code,zdb,expand9,ztname) values(")
           + SqlInteger(newId) + QStringLiteral(",10,") + SqlInteger(house.id) + c + SqlText(house.code) + c
           + SqlText(house.label) + c + SqlText(house.tenantName) + c + SqlText(QString::fromUtf8(kNotOpenedTitle))
           + c + SqlText(operatorCode) + c + SqlText(day.toString(QStringLiteral("yyyy-MM-dd"))) + c
           + SqlText(account) + QStringLiteral(")");
}

QString MarkDeleteSql(const QString& roomCode, const QDate& day, const QString& clause)
{
    return QStringLiteral("delete baseinfo where flag=10 and code=") + SqlText(QString::fromUtf8(kNotOpenedTitle))
           + QStringLiteral(" and convert(char(8),expand9,112)=") + ymd(day) + QStringLiteral(" and expand1=")
           + SqlText(roomCode) + clause;
}

// Both bounds are inclusive, and fixed-width yyyymmdd text orders like the dates, so the range
// test works on strings. isnull keeps rows without a room code within reach of the like filter.
// Grouping also on expand2, the tenant name written at marking, splits a house's count when its
// tenant changed within the period.
QString NotOpenedCountSql(const QDate& start, const QDate& end, const QString& roomFilter, const QString& clause)
{
    // Per account and house: room codes repeat from one account to the next.
    return QStringLiteral("select ztname,expand1,expand2,count(id) as sl from fw_data_xzl_my..baseinfo where flag=10 "
                          "and code=")
           + SqlText(QString::fromUtf8(kNotOpenedTitle)) + QStringLiteral(" and convert(char(8), expand9, 112) >= ")
           + ymd(start) + QStringLiteral(" and convert(char(8), expand9, 112) <= ") + ymd(end)
           + QStringLiteral(" and isnull(expand1,'') like ") + SqlLikeContains(roomFilter) + clause
           + QStringLiteral(" group by ztname,expand1,expand2 order by count(id) desc,ztname");
}

} // namespace tv::records

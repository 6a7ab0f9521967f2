#pragma once
// The comprehensive tenancy query's SQL and the layout of its building link bar.
#include <QPoint>
#include <QString>
#include <vector>

namespace tv::records {

// The building numbers with their accounts (the head office reads every
// account's, and two accounts may each have a building "A").
QString BuildingNumbersSql();
// Current tenancies: room code and client name contain the filters.
QString TenancyQuerySql(const QString& roomCode, const QString& clientName);
QString TenancyAllSql();
// "全部楼栋" gives every current tenancy; another building those whose glc is
// it, in account (the clicked link's at the head office; empty: the session's).
QString TenancyBuildingSql(const QString& building, const QString& account = {});
inline const QString AllBuildingsLink = QStringLiteral("全部楼栋");
// The panels of one tenancy: its house, its client, its bills (newest first).
QString TenancyHouseSql(qint64 houseId);
QString TenancyClientSql(qint64 clientId);
QString TenancyBillsSql(qint64 houseId);

// Positions of links of the given widths in a bar `barWidth` wide: left 17,
// 17 between links, a link ending beyond barWidth - 30 starts a new row at
// left 17; rows at 3, 20, 39 and then every 19 pixels further down.
std::vector<QPoint> LayoutBuildingLinks(const std::vector<int>& widths, int barWidth);

} // namespace tv::records

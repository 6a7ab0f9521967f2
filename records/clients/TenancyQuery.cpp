/*
 * Builds the SQL of the comprehensive tenancy query and places its building links. Every statement
 * reads current rows (istrue=1) and, except a single building's, appends ZtAndClause to keep to
 * the account. The layout function is plain arithmetic on link widths and touches no widget.
 */
#include "records/clients/TenancyQuery.h"

#include "core/RowAccounts.h"
#include "core/Session.h"
#include "core/SqlText.h"

namespace tv::records {

namespace {
// The current tenancies of client_into; every tenancy list starts from it.
const QString kCurrent = QStringLiteral("select * from fw_data_xzl_my..client_into where istrue=1");
}

QString BuildingNumbersSql()
{
    return QStringLiteral("select flag,expand4,ztname from baseinfo where flag=16") + ZtAndClause
           + QStringLiteral(" order by ztname,expand4");
}

QString TenancyQuerySql(const QString& roomCode, const QString& clientName)
{
    // isnull turns a missing room code or name into '', so rows without one still match an empty
    // filter.
    return kCurrent + ZtAndClause + QStringLiteral(" and isnull(fw_code,'') like ") + SqlLikeContains(roomCode)
           + QStringLiteral(" and isnull(zkhname,'') like ") + SqlLikeContains(clientName)
           + QStringLiteral("  order by fw_code");
}

QString TenancyAllSql()
{
    return kCurrent + QStringLiteral(" ") + ZtAndClause + QStringLiteral("order by fw_code");
}

QString TenancyBuildingSql(const QString& building, const QString& account)
{
    if (building == AllBuildingsLink)
        return kCurrent + ZtAndClause + QStringLiteral(" order by fw_code");
    // A single building is limited by BuildingAccountClause for the given account rather than by
    // ZtAndClause.
    return kCurrent + QStringLiteral(" and glc=") + SqlText(building) + BuildingAccountClause(account)
           + QStringLiteral(" order by fw_code");
}

QString TenancyHouseSql(qint64 houseId)
{
    return QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=4 and id=") + SqlInteger(houseId)
           + ZtAndClause;
}

QString TenancyClientSql(qint64 clientId)
{
    return QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=2 and id=") + SqlInteger(clientId)
           + ZtAndClause;
}

QString TenancyBillsSql(qint64 houseId)
{
    return QStringLiteral("select * from fw_data_xzl_my..cb where istrue=1 and fw_id=") + SqlInteger(houseId)
           + ZtAndClause + QStringLiteral(" order by cb_update desc");
}

std::vector<QPoint> LayoutBuildingLinks(const std::vector<int>& widths, int barWidth)
{
    std::vector<QPoint> positions;
    int left = 17;
    int row = 0;
    auto top = [](int r) { return r == 0 ? 3 : r == 1 ? 20 : 39 + 19 * (r - 2); };
    for (int w : widths) {
        // left > 17 keeps a row's first link on that row even when it alone is wider than the bar.
        // With a bar 200 wide, widths 60 and 80 give (17,3), then 94 + 80 = 174 > 170, so the
        // second link goes to (17,20).
        if (left > 17 && left + w > barWidth - 30) {
            ++row;
            left = 17;
        }
        positions.emplace_back(left, top(row));
        left += w + 17;
    }
    return positions;
}

} // namespace tv::records

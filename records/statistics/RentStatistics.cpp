/*
 * Builds the reads of the dzday work table for the rent and profit statistics windows, plus the
 * month text and the printed title. Every read is held to the session's accounts, or to a building
 * and its account. The profit reads share one summing select and one grouping, whether they cover
 * every building or a single one.
 */
#include "records/statistics/RentStatistics.h"

#include "core/RowAccounts.h"
#include "core/Session.h"
#include "core/SqlText.h"

namespace tv::records {

namespace {
const QString kAll = QStringLiteral("全部楼栋");

QString profitSelect()
{
    // Wraps a column in isnull(...,0), so a missing amount adds 0 instead of making the sum
    // unknown.
    auto n = [](const char* c) { return QStringLiteral("isnull(%1,0)").arg(QLatin1String(c)); };
    // ylsr is ysje less the four deposits, and yjhj is the deposits' sum. For example, ysje 1000,
    // yj1 200 and the rest null give ylsr 800 and yjhj 200.
    QString s = QStringLiteral("select ztname,fw_code,khname,sum(") + n("ysje") + QLatin1Char('-') + n("yj1")
                + QLatin1Char('-') + n("yj2") + QLatin1Char('-') + n("yj3") + QLatin1Char('-') + n("yj4")
                + QStringLiteral(") as ylsr,sum(") + n("yj1") + QLatin1Char('+') + n("yj2") + QLatin1Char('+')
                + n("yj3") + QLatin1Char('+') + n("yj4") + QStringLiteral(") as yjhj");
    // Each remaining amount is summed under its own column name, so the grid's field names match
    // the table's.
    for (const char* c : {"yjf", "zj", "lsf", "df", "dsf", "qtf", "field1", "field2", "field3", "field4", "field5",
                          "field6", "wyj"})
        s += QStringLiteral(",sum(") + n(c) + QStringLiteral(") as ") + QLatin1String(c);
    return s + QStringLiteral(" from fw_data_xzl_my..dzday");
}

// Room codes and names repeat from one account to the next: at the head
// office each account's house is its own line.
const QString kProfitGroup = QStringLiteral(" group by ztname,fw_code,khname order by ztname,fw_code");
} // namespace

QString StatMonth(const QString& year, const QString& month)
{
    // For example, month "3" becomes "03" after the year, while "12" is appended as it is.
    return year + (month.size() == 1 ? QStringLiteral("0") + month : month);
}

QString RentStatListSql()
{
    return QStringLiteral("select * from fw_data_xzl_my..dzday") + ZtWhereClause + QStringLiteral(" order by ztname,fw_id");
}

QString ProfitStatListSql()
{
    return profitSelect() + ZtWhereClause + kProfitGroup;
}

QString RentStatBuildingSql(const QString& label, const QString& account)
{
    // Every row of the session's accounts, ordered by account, then month, then room.
    if (label == kAll)
        return QStringLiteral("select * from dzday") + ZtWhereClause + QStringLiteral(" order by ztname,thismonth,fw_code");
    // A building label is matched on glc within the building's account.
    return QStringLiteral("select * from dzday where glc=") + SqlText(label) + BuildingAccountClause(account)
           + QStringLiteral(" order by ztname,thismonth,fw_code");
}

QString ProfitStatBuildingSql(const QString& label, const QString& account)
{
    if (label == kAll)
        return ProfitStatListSql();
    return profitSelect() + QStringLiteral(" where glc=") + SqlText(label) + BuildingAccountClause(account) + kProfitGroup;
}

QString StatTitle(const QString& prefix, const QString& year, const QString& month)
{
    return prefix + QStringLiteral("统计表") + year + QStringLiteral("年") + month + QStringLiteral("月");
}

} // namespace tv::records

#include "records/statistics/IntegrityIndex.h"

#include "core/Session.h"
#include "core/SqlText.h"

namespace tv::records {

namespace {
const QString kPaidBills = QStringLiteral(" from cb where istrue=1 and isover=1");
// One row per house and client: bills of a house booked under two building
// labels (the house moved) are one score, not two partial ones.
const QString kHouseGroup = QStringLiteral(" group by fw_id,fw_code,lxr,ztname");
const QString kLateDays = IntegrityLateDaysSql();
} // namespace

QString IntegrityRuleText()
{
    return QStringLiteral("说明：诚信指数起始100分，从应收日期（收租开始日期的前一天）算起，迟交一天扣一分，"
                          "提前交不加分，最低0分。90分及以上为诚信，60-89分为正常，60分以下为不诚信。");
}

QString CurrentTenanciesSql()
{
    return QStringLiteral("select id,fw_code,isnull(rzzf,0) as rzzf,ztname from client_into where istrue=1") + ZtAndClause
           + QStringLiteral(" order by bm_id");
}

QString RefreshLateDaysSql(const QString& roomCode, const QString& account)
{
    // An early payment is stored as 0 at once: an analysis stopped after this
    // house leaves no negative late days behind for the other windows.
    const QString days = QStringLiteral("isnull(DATEDIFF(d,cb_update-1,cldate),0)");
    return QStringLiteral("update cb set qfday1=case when ") + days + QStringLiteral("<0 then 0 else ") + days
           + QStringLiteral(" end where istrue=1 and isover=1 and fw_code=") + SqlText(roomCode) + RowAccountClause(account);
}

QStringList RebuildIntegrityTableSql()
{
    const QString score = IntegrityScoreSql(kLateDays);
    return {
        QStringLiteral("update cb set qfday1=0 where istrue=1 and isover=1 and qfday1<0") + ZtAndClause,
        QStringLiteral("delete cx_zs") + ZtWhereClause,
        QStringLiteral("insert into cx_zs(glc,fw_id,fw_code,lxr,tqts,cxzs,cxdj,ztname) select max(glc),fw_id,fw_code,lxr,")
            + kLateDays + QLatin1Char(',') + score + QLatin1Char(',') + IntegrityGradeSql(score)
            + QStringLiteral(",ztname") + kPaidBills
            // Current tenants of the bill's own account: names repeat from one
            // account to the next, and the head office scores them all.
            + QStringLiteral(" and lxr in (select zkhname from client_into where istrue=1 and ztname=cb.ztname") + ZtAndClause
            + QStringLiteral(")") + ZtAndClause + kHouseGroup,
    };
}

QString IntegrityTableSql()
{
    return QStringLiteral("select * from cx_zs") + ZtWhereClause + QStringLiteral(" order by fw_code");
}

QString IntegrityDetailSql(const QString& roomFilter, const QString& clientFilter)
{
    return QStringLiteral("select cb_update-1 as ysrq,cldate,dj_h,glc,fw_id,fw_code,lxr,qfday1 as qfday,"
                          "('收'+convert(char(8), cb_update, 112)+'至'+convert(char(8), cb_thisdate, 112)+'租金') "
                          "as memo1 from cb where istrue=1 and isover=1 and isnull(fw_code,'') like ")
           + SqlLikeContains(roomFilter) + QStringLiteral(" and isnull(lxr,'') like ") + SqlLikeContains(clientFilter)
           + ZtAndClause + QStringLiteral(" order by cldate");
}

} // namespace tv::records

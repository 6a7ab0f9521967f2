#include "core/IntegrityRule.h"

#include "core/Session.h"

namespace tv::core {

QString IntegrityLateDaysSql()
{
    return QStringLiteral("sum(case when isnull(qfday1,0)>0 then qfday1 else 0 end)");
}

QString IntegrityScoreSql(const QString& lateDays)
{
    const QString raw = QStringLiteral("100-(") + lateDays + QStringLiteral(")");
    return QStringLiteral("(case when ") + raw + QStringLiteral("<0 then 0 else ") + raw + QStringLiteral(" end)");
}

QString IntegrityGradeSql(const QString& score)
{
    return QStringLiteral("(case when ") + score + QStringLiteral(">=90 then '诚信' when ") + score
           + QStringLiteral(">=60 then '正常' else '不诚信' end)");
}

QString IntegrityScoresSql(const QString& houseCondition)
{
    const QString score = IntegrityScoreSql(IntegrityLateDaysSql());
    // Only the house's current tenant: a former tenant's bills on the same
    // house, or another account's house with the same code, never lend a score.
    // One row per house and client: bills of a house booked under two
    // building labels (the house moved) are one score, not two partial ones.
    // The tenant's account is compared as an expression (c.ztname+''), so each
    // bill finds its room's tenancies by the room code's index instead of
    // walking every current tenancy of the account.
    return QStringLiteral("select max(glc) as glc,fw_id,fw_code,lxr,ztname,") + score + QStringLiteral(" as cxzs,")
           + IntegrityGradeSql(score) + QStringLiteral(" as cxdj from cb where istrue=1 and isover=1") + ZtAndClause
           + houseCondition
           + QStringLiteral(" and lxr in (select c.zkhname from client_into c where c.istrue=1 "
                            "and c.fw_code=cb.fw_code and c.ztname+''=cb.ztname)")
           + QStringLiteral(" group by fw_id,fw_code,lxr,ztname");
}

} // namespace tv::core

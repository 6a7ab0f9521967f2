#include "core/IntegrityRule.h"

namespace tv::core {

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

} // namespace tv::core

#pragma once
// 租户诚信指数, the one rule: a tenant starts at 100 and loses a point per day
// late over his paid bills, never below 0; 90 and up is 诚信, 60 to 89 正常,
// below 60 不诚信. Every list that scores tenants (the home page, the
// integrity analysis, the receivable table) builds its SQL from these.
#include <QString>

namespace tv::core {

// The score for a sum of late days (an SQL expression).
QString IntegrityScoreSql(const QString& lateDays);
// The grade for a score (an SQL expression).
QString IntegrityGradeSql(const QString& score);

} // namespace tv::core

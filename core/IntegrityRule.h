#pragma once
// 租户诚信指数, the one rule: a tenant starts at 100 and loses a point per day
// late over his paid bills, never below 0; 90 and up is 诚信, 60 to 89 正常,
// below 60 不诚信. A bill paid early counts no day, as the full analysis
// stores it. Every place that scores tenants (check-out, the home page, the
// integrity analysis, the receivable table) builds its SQL from these.
#include <QString>

namespace tv::core {

// The sum of late days over the selected bills of cb (an SQL aggregate): each
// paid bill's qfday1, a negative or missing value counted as 0.
QString IntegrityLateDaysSql();
// The score for a sum of late days (an SQL expression).
QString IntegrityScoreSql(const QString& lateDays);
// The grade for a score (an SQL expression).
QString IntegrityGradeSql(const QString& score);

// Scores and grades of the current tenants of a set of houses, computed from
// their paid bills and never stored: glc, fw_id, fw_code, lxr, ztname, cxzs,
// cxdj. `houseCondition` is an " and ..." condition on cb (empty: every house
// of the account).
QString IntegrityScoresSql(const QString& houseCondition);

} // namespace tv::core

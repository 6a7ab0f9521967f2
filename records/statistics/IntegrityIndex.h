#pragma once
// 租户诚信指数: how punctually each tenant paid rent. Every paid bill adds its
// late days (cb.qfday1); the score is 100 less their sum and never below 0,
// graded 诚信 (90 and up), 正常 (60 to 89) or 不诚信 (below 60). The rule is
// written once, as the SQL below, and every window that scores tenants uses it.
#include "core/IntegrityRule.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tv::records {

// The score for a sum of late days (an SQL expression), and the grade for a
// score: the rule itself lives in the core, which the home page uses too.
using tv::core::IntegrityGradeSql;
using tv::core::IntegrityLateDaysSql;
using tv::core::IntegrityScoreSql;

// The text under the analysis grid: what the rule does.
QString IntegrityRuleText();

// --- the full analysis (开始分析)
// The account's current tenancies, in house-list order: id, fw_code, rzzf, ztname.
QString CurrentTenanciesSql();
// Refreshes the late days of the paid bills of the rooms, in the tenancies'
// account (empty: the session's). One statement for many rooms: a statement
// per room made the analysis a round trip per house.
QString RefreshLateDaysSql(const QStringList& roomCodes, const QString& account = QString());
inline constexpr qsizetype kLateDaysRoomsPerStatement = 200;
QString RefreshLateDaysSql(const QString& roomCode, const QString& account = QString());
// The houses the account's bills belong to, in id order (fw_id), and the
// accounts with current tenants (ztname): what the rebuild below is cut by.
QString IntegrityHousesSql();
QString IntegrityAccountsSql();
// After the refresh: early payments count 0, and the account's cx_zs rows are
// replaced by one row per house and client name of a current tenant of the
// bill's account. Each text is one unit (one batch) for a run of
// `housesPerUnit` of `houseIds`: a house's row is replaced within one unit, so
// the table never lacks a house, and a unit writes for tens of milliseconds, so
// another desk's save never waits long. Together the units cover every bill,
// whatever its house.
// The houses of `leftOut` (account -> house ids) get no row from that
// account's bills.
QStringList RebuildIntegrityTableSql(QList<qint64> houseIds, QStringList accounts, qsizetype housesPerUnit = 500,
                                     const QHash<QString, QList<qint64>>& leftOut = {});
// The paid bills of the session's accounts whose house is another account's
// (stored so before the store held every row to its account): a score row
// of such a bill would refer across accounts, so its house is left out of
// the bill's account's scores. Columns: dj_h, fw_code, fw_id, ztname.
QString IntegrityLeftOutBillsSql();
// The units above for the session's houses and accounts, read from the
// server, the bills above left out; `leftOut` gets a line for each such bill
// (at the head office after its account).
QStringList IntegrityRebuildUnits(qsizetype housesPerUnit = 500, QStringList* leftOut = nullptr);
// The account's cx_zs rows, as the analysis grid shows them.
QString IntegrityTableSql();

// --- scores for display (the receivable table's arrears and contract tabs)
// Computed from the late days as the analysis last left them, for the current
// tenant of each house in the set; cx_zs is left as the analysis made it.
// houseCondition: " and fw_code in (...)", applied to the bills.
// Columns: glc, fw_id, fw_code, lxr, ztname, cxzs, cxdj. The home page
// reads the same, so it lives in the core.
using tv::core::IntegrityScoresSql;

// --- the detail window: the paid bills behind a score, by room and client filter.
QString IntegrityDetailSql(const QString& roomFilter, const QString& clientFilter);

} // namespace tv::records

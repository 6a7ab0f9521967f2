#pragma once
// 数据整理 and the repairs of 系统错误智能识别: the account's links between
// houses, tenancies, clients, bills, check-outs and fee slips re-derived.
//
// Each phase is planned first: the rows it would change are read and only
// those that differ get a statement, keyed by the row's id and carrying the
// account clause. The plan is shown to the operator, and a confirmed plan is
// sent as one unit of work (all or nothing); its size is the number of rows
// the phase changed.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tv::records {

struct TidyChange {
    QString what;   // a line for the operator: room or name, and the new value
    QString sql;
};

struct TidyPlan {
    QString title;
    std::vector<TidyChange> changes;
};

// The account clause every statement carries: the session's, or for the head
// office (which sees every account) the clause of the account it names.
QString TidyAccountClause(const QString& headOfficeAccount = QString());

// The six phases of 数据整理, in order. A planner may report its progress
// (rows read so far, rows in all).
using TidyProgress = std::function<void(int done, int total)>;
TidyPlan PlanRentedFlags(const QString& clause, const TidyProgress& progress = {});
TidyPlan PlanTenantNames(const QString& clause, const TidyProgress& progress = {});
TidyPlan PlanHouseCodes(const QString& clause, const TidyProgress& progress = {});
TidyPlan PlanClients(const QString& clause, const TidyProgress& progress = {});
TidyPlan PlanContracts(const QString& clause, const TidyProgress& progress = {});
TidyPlan PlanBuildings(const QString& clause, const TidyProgress& progress = {});
using TidyPlanner = TidyPlan (*)(const QString&, const TidyProgress&);
const std::vector<TidyPlanner>& TidyPhases();

// The settlement days of the current tenancies from their houses' paid-until
// days (系统错误智能识别's scan): a day up to the 28th becomes the settlement
// day, a later one 0 (month end).
TidyPlan PlanSettlementDays(const QString& clause, const TidyProgress& progress = {});

// The question shown before a plan is applied (its size and its first lines).
QString TidyQuestion(const TidyPlan& plan, int step = 0);

// Sends the plan as one unit; returns the rows changed. Throws
// tv::core::UnitOfWorkError (nothing changed) when the server refuses it.
int ApplyTidyPlan(const TidyPlan& plan);

} // namespace tv::records

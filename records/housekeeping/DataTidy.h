#pragma once
// 数据整理 and the repairs of 系统错误智能识别: the account's links between
// houses, tenancies, clients, bills, check-outs and fee slips re-derived.
//
// Each phase is planned first: the rows it would change are read and only
// those that differ get a statement, keyed by the row's id, carrying the
// account clause and guarded by what the plan read (the row's values and
// the rows they were derived from). The plan is shown to the operator; a
// confirmed plan changes each row only where it still holds what the plan
// read: a row another desk changed meanwhile (a check-out between the
// question and the answer) is skipped and counted in the phase's report.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tv::records {

struct TidyChange {
    QString what;   // a line for the operator: room or name, and the new value
    QString sql;
    QStringList first;   // sent before sql in its unit, all or nothing with it
};

struct TidyPlan {
    QString title;
    std::vector<TidyChange> changes;
    QStringList notes;   // what the phase leaves to the operator, for its report
};

// What applying a plan did.
struct TidyResult {
    int applied = 0;
    int skipped = 0;   // rows changed since the plan read them
};

// The account the tidy-up and the scan work in: the session's, or for the
// head office (which sees every account) the account it names ("" when it
// names none). Every statement carries RowAccountClause of it.
QString TidyAccount(const QString& headOfficeAccount = QString());
// Whether an account the head office names holds any row (a mistyped name
// would run over nothing); NoSuchAccountText says so to the operator.
bool AccountHoldsRows(const QString& account);
QString NoSuchAccountText(const QString& account);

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
// day, a later one 0 (month end). A house paid until the placeholder
// 2000-01-01 (not paid yet) is left alone.
TidyPlan PlanSettlementDays(const QString& clause, const TidyProgress& progress = {});

// Rows of the account that refer to another account's row (stored before
// the store held every row to its own account; the pairs are
// tv::remote::AccountReferences): each is repaired to the row of the same
// name (a house's room code, a client's or owner's name, a list entry's
// code) when the account holds exactly one such row of its own, guarded by
// the reference and that row's name as read; else it is listed in the plan's
// notes for the operator to choose again in the row's 编辑 (the account holds
// none or several). Lines name the row (房号/单号), the field and the other
// account. `account` is the account the scan works in.
TidyPlan PlanAccountReferences(const QString& account, const TidyProgress& progress = {});

// The question shown before a plan is applied (its size and its first lines).
QString TidyQuestion(const TidyPlan& plan, int step = 0);

// Applies the plan row by row, each change guarded; returns the rows changed
// and skipped. A failure (not a guard) throws tv::core::UnitOfWorkError; the
// rows changed before it stay changed. Reports its progress over the plan's
// rows: none done at the start, then every few rows and the last.
TidyResult ApplyTidyPlan(const TidyPlan& plan, const TidyProgress& progress = {});

// The phase's lines in a report: "title：n条", the rows skipped, the notes.
QString TidyReport(const TidyPlan& plan, const TidyResult& result, const QString& countWord = QString());

} // namespace tv::records

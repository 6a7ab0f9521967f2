#pragma once
// By-hand changes of house and tenant data, without widgets: the SQL of the
// forced change, the display order, the tenant correction, the increase list
// and the rent-free months, the rules of the increase steps and of the
// rent-free months, and the saves that write more than one thing (one unit).
//
// Typed texts reach SQL quoted (SqlText), search texts as LIKE patterns that
// match themselves (SqlLikeContains), ids as checked whole numbers. Every
// statement ends with the account clause, before any order.
#include "tenancy/engine/RentIncreases.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

namespace tv::data {
class ClientDataSet;
}

namespace tv::tenancy {

// --- 房屋信息强行变更 -------------------------------------------------------------
QString ForcedChangeTenanciesSql();   // the current tenancies of the grid's lookup
QString ForcedChangeSearchSql(const QString& codeText, const QString& internalCodeText);
QString ForcedChangeAllSql();
// id, jzlx of the house's current tenancy, by house id within the house's
// account (the head office sees every account's houses).
QString TenancyPeriodSql(const QString& houseId, const QString& houseAccount);
// The refusal of a save whose period could not be read.
QString PeriodNotReadMessage();
// Writes the period into the house's current tenancy (none for a vacant house;
// an empty period is never written) and applies the house row, as one unit;
// throws UnitOfWorkError, leaving the house row's change pending.
void SaveForcedChange(tv::data::ClientDataSet& houses, const QString& period);

// --- 房屋信息显示的顺序调整 -------------------------------------------------------
// A building label ("全部楼栋" = every house) of account (the clicked label's
// at the head office, whose labels name it; empty: the session's).
QString OrderBuildingSql(const QString& label, const QString& account = {});
QString OrderHousesSql();                         // the grid when it is first filled
// 清除全部顺序序号 covers the accounts ClearOrderAccounts gives: at a desk
// its account; at the head office every account the list holds rows of
// (each as its desk clears it), whatever account the form works in for a
// while (the row being typed in), and its own houses when the list is
// empty. Every house of the accounts gets 9999.
QStringList ClearOrderAccounts(const tv::data::ClientDataSet& list);
QString ClearOrderSql(const QStringList& accounts);
QString ClearOrderQuestion();

// --- 修改租户资料 ----------------------------------------------------------------
// From a valid ID number: native place (when the region is known), birth date
// "yyyy-mm-dd" and sex into the client row being edited; an invalid number
// changes nothing. false when nothing was filled.
bool FillClientFromIdNumber(tv::data::ClientDataSet& client);
// The client's phone and ID number into the current tenancy, and the client
// row applied, as one unit; throws UnitOfWorkError (the row stays posted).
void SaveTenantCorrection(tv::data::ClientDataSet& client);

// --- rent-increase steps ---------------------------------------------------------
// One year after a date as the class library counts it (29 February gives 28 February).
QDate OneYearAfter(const QDate& date);
struct StepProposal {
    QDate date;
    double rent = 0;
};
// What ticking step k (1..6) proposes: step 1 one year after today at the
// house's rent; step k > 1 one year after step k-1's date at its rent. An
// earlier step without a date hands the proposal down from the last earlier
// step that has one (today and the house's rent when none has).
StepProposal ProposeStep(int k, const RentSteps& steps, const QDate& today);
// The message refusing the steps, or "" when they may be kept: a ticked step
// must lie at least one year after the last ticked earlier step ("递增日期二必须
// 大于递增日期一 : 1年以上"); an unticked step is not compared with.
QString IncreaseStepsRefusal(const RentSteps& steps);
// The increase list of the rented houses.
QString IncreaseListSearchSql(const QString& codeText, const QString& internalCodeText);
QString IncreaseListAllSql();

// --- rent-free months --------------------------------------------------------------
// A real month "yyyymm" (month 01..12, a year from 1900 on).
bool IsRentFreeMonth(const QString& text);
// "免租月份一请输入6位数字！" for the first month (1..5) that is neither empty
// nor a real month; "" when every month may be kept.
QString RentFreeMonthsRefusal(const std::array<QString, 5>& months);
QString RentFreeAllSql();                          // the rented houses
// A building label (vacant houses too) of account, as OrderBuildingSql.
QString RentFreeBuildingSql(const QString& label, const QString& account = {});

// 一 .. 六 for 1..6.
QString ChineseNumeral(int n);

} // namespace tv::tenancy

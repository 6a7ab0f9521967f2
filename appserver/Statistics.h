#pragma once
// The monthly statistics' fills of the connection's work table dzday (the
// helpers in WorkTables.h): FGetMx1 for 收租统计报表, FGetMx2 for 盈收统计报表.
// Arguments of both: the month "yyyymm", ZtAndClause, ZtWhereClause and the
// database name; nothing is returned.

#include "appserver/Store.h"
#include "platform/remote/Wire.h"

namespace tv::appserver {

// One row per check-in, rent collection, check-out and mid-term fee whose
// movement falls in the month: czy holds the period the money covers
// ("yyyy-mm-dd至yyyy-mm-dd", a single day for check-outs and mid-term fees),
// with the water and electricity readings, unit prices and usages, the bank's
// name in yhname and the house's list order in fw_id (the window's sort key).
void fillRentStatistics(Db& db, const remote::Value::List& args);

// The journal's rows (every kind of money movement) of the month.
void fillProfitStatistics(Db& db, const remote::Value::List& args);

} // namespace tv::appserver

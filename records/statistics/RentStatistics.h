#pragma once
// 收租统计报表 and 盈收统计报表: the month asked of the server, the reads of
// its work table dzday (the profit window sums per house and client), the
// building filter and the printed title.
#include <QString>

namespace tv::records {

// "yyyymm" from the spin edits' texts: a one-character month gets a "0".
QString StatMonth(const QString& year, const QString& month);

// The rent statistics: the month's movements, by house order.
QString RentStatListSql();
// The profit statistics: per house and client, the takings less the four
// deposits and the deposits' sum; a missing amount counts 0.
QString ProfitStatListSql();

// A building label of either window: "全部楼栋" or a building number. The
// rent window reads the work table's rows, the profit window the same sums as
// its list, limited to the building. dzday is not refilled.
// account: the building's at the head office (building numbers repeat across accounts).
QString RentStatBuildingSql(const QString& label, const QString& account = {});
QString ProfitStatBuildingSql(const QString& label, const QString& account = {});

// The printed title: the building (or nothing) followed by "统计表", the year,
// "年", the month and "月".
QString StatTitle(const QString& prefix, const QString& year, const QString& month);

} // namespace tv::records

#pragma once
// 房租应收已收表: the SQL of the six tabs (counts and lists), the first tab's
// building filter and the tab captions. Each tab has one condition, used by
// its count and its list alike, and every join on a room code stays within one
// account.
#include <QDate>
#include <QString>

namespace tv::records {

enum class ReceivableTab { Due, Received, Arrears, NotCharged, Vacant, ContractsEnding };

struct ReceivableContext {
    QDate today;
    int graceDays = 0;  // N: houses count as due N days after their paid-until date
    QString dueDays;    // ContractDueDays, checked as a whole number
};

// The grace days of the account's SettleAdvanceDays: its magnitude when it is
// below 0, else (also for a text that is no number) 0.
int GraceDays(const QString& settleAdvanceDays);
// Today from the clock and the account's parameters; throws SqlNumberError
// when ContractDueDays is no whole number.
ReceivableContext CurrentReceivableContext();

QString ReceivableCountSql(ReceivableTab tab, const ReceivableContext& c);
QString ReceivableListSql(ReceivableTab tab, const ReceivableContext& c);
// The first tab's list limited to one building; "全部楼栋" is the whole list.
// account: the clicked label's (the head office's labels name it: two
// accounts may each have a building "A"); empty: the session's.
QString ReceivableDueByBuildingSql(const ReceivableContext& c, const QString& building, const QString& account = {});
// The houses whose tenants' integrity scores the tab shows (arrears and
// contracts), as a condition on the bills' fw_code; empty for the others.
QString ReceivableScoreHouses(ReceivableTab tab, const ReceivableContext& c);
// "3月应收房租(5)", " 当前欠费(2)", ...: the month without a leading zero.
QString ReceivableTabCaption(ReceivableTab tab, const QDate& today, int count);

} // namespace tv::records

/*
 * Builds the SQL text for the six tabs of the rent receivable table, their captions, and the house
 * sets whose integrity scores two of the tabs show. parts() splits each tab's query into a select,
 * a count, a shared body (the from and where clauses) and an order. ReceivableCountSql joins the
 * count to the body, and ReceivableListSql joins the select, the body and the order, so a tab's
 * count and its list always test the same condition. ReceivableContext carries today, the grace
 * days and the contract due days; CurrentReceivableContext fills it from the clock and the
 * account's parameters. The building filter of the first tab adds its clauses after the body and
 * before the order.
 */
#include "records/statistics/RentReceivable.h"

#include "core/RowAccounts.h"
#include "core/DataModule_Sql.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "platform/system/Clock.h"

namespace tv::records {

namespace {

// A tab's query in four pieces: the count and the list each put their own head on the same body.
struct Parts {
    QString select; // the list's columns
    QString count;  // "select count(...)"
    QString body;   // from and where: the tab's one condition
    QString order;
};

// A date becomes quoted yyyy-MM-dd text; month gives the six digits that convert(char(6),...,112)
// yields, and day gives the eight that convert(char(8),...,112) yields.
QString quotedDate(const QDate& d) { return SqlText(d.toString(QStringLiteral("yyyy-MM-dd"))); }
QString month(const QDate& d) { return d.toString(QStringLiteral("yyyyMM")); }
QString day(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

// "a.code not in (select fw_code from <from> where <rows> and <account>=a.ztname)"
// asked as two lookups: the house's own code among the rows, and a row without
// a code (which leaves "not in" unknown, so no house of the account passes).
// The result is the same, but each house is found by the code's index instead
// of walking the month's rows of the whole account. The row's own account
// (a.ztname, itself held to the session's account) keeps each to its account;
// where no index starts with the account and the month, the account is
// compared as an expression so the code's index is the one used.
QString notAmong(const QString& from, const QString& rows, const char* account)
{
    // The from and where shared by both lookups; the rows' account column must equal the outer
    // house's account.
    const QString where = QStringLiteral(" from ") + from + QStringLiteral(" where ") + rows + QStringLiteral(" and ")
                          + QLatin1String(account) + QStringLiteral("=a.ztname");
    // The first lookup finds the house's own code among the rows. The second fails for every house
    // as soon as any matching row has a null code, which is how "not in" behaves when its list
    // holds a null.
    return QStringLiteral(" and a.code not in (select fw_code") + where
           + QStringLiteral(" and fw_code=a.code) and not exists (select fw_code") + where
           + QStringLiteral(" and fw_code is null)");
}

// The house's due date: its paid-until date plus the grace days.
QString dueDate(const ReceivableContext& c)
{
    // For example, 0 grace days gives a.zjyxq, and 3 gives a.zjyxq+3, which adds three days to the
    // date on the server.
    return c.graceDays > 0 ? QStringLiteral("a.zjyxq+") + QString::number(c.graceDays) : QStringLiteral("a.zjyxq");
}

Parts parts(ReceivableTab tab, const ReceivableContext& c)
{
    const QString T = quotedDate(c.today);
    const QString M = SqlText(month(c.today));
    const QString due = dueDate(c);
    // Used only by the Received tab, as the lower bound of the month's range; the upper bound is
    // the first of the next month.
    const QDate firstOfMonth(c.today.year(), c.today.month(), 1);
    switch (tab) {
    case ReceivableTab::Due: {
        // Days from today to the due date: 0 or more means not yet overdue. The same expression
        // also orders the list, soonest due first.
        const QString daysLeft = QStringLiteral("DateDiff(day,") + T + QLatin1Char(',') + due + QLatin1Char(')');
        QString body = QStringLiteral(" from baseinfo a,client_into b where a.code=b.fw_code and a.flag=4 and "
                                      "b.istrue=1 and a.expand10=1 and a.ztname=b.ztname+''");
        // With grace days, the month of zjyxq is not tested. A house drops out if it has a paid
        // bill last updated this month, or a non-charged tenancy whose zjyxq_zx falls in this
        // month. Without grace days, zjyxq must fall in this month and no paid bill may have this
        // month as thismonth.
        if (c.graceDays > 0)
            body += notAmong(QStringLiteral("cb"), QStringLiteral("isover=1 and convert(char(6),cb_update,112)=") + M,
                             "ztname+''")
                    + ZtAliasClause + QStringLiteral(" and ") + daysLeft + QStringLiteral(">=0")
                    + notAmong(QStringLiteral("fw_data_xzl_my..client_into"),
                               QStringLiteral("istrue=1 and jfdate=0 and convert(char(6), zjyxq_zx, 112)=") + M,
                               "ztname+''");
        else
            body += QStringLiteral(" and convert(char(6),a.zjyxq,112)=") + M
                    + notAmong(QStringLiteral("cb"), QStringLiteral("isover=1 and thismonth=") + M, "ztname")
                    + ZtAliasClause + QStringLiteral(" and ") + daysLeft + QStringLiteral(">=0");
        // ts is the paid-until month and ts1 the days left.
        return {QStringLiteral("select convert(char(6), a.zjyxq, 112) as ts,a.expand30,a.code,a.bm_id,a.ztname,"
                               "a.zjyxq,")
                    + daysLeft
                    + QStringLiteral(" as ts1,b.fw_code,b.zkhname,b.jzlx,b.lxdh,b.jfdate,b.startdate,a.tp,a.myzj as zj"),
                QStringLiteral("select count(a.id)"), body, QStringLiteral(" order by ") + daysLeft};
    }
    // Paid bills (isover=1) of rented houses in the same account, listed by update time and then
    // by room.
    case ReceivableTab::Received:
        return {QStringLiteral("select a.thismonth as ts,a.glc,a.fw_code,a.lxr,a.ztname,a.jfdate,a.cb_update,a.zjyxq,"
                               "a.ysje,a.oprman_sf,a.cldate"),
                QStringLiteral("select count(a.id)"),
                // The month as a range of the period's start: the account's
                // index on it finds the month's bills, where the month's text
                // made of each date walked every bill of the account.
                QStringLiteral(" from fw_data_xzl_my..cb a,baseinfo b where a.isover=1 and a.fw_code=b.code and "
                               "a.ztname=b.ztname and b.flag=4 and b.expand10=1 and a.cb_update>=")
                    + quotedDate(firstOfMonth) + QStringLiteral(" and a.cb_update<")
                    + quotedDate(firstOfMonth.addMonths(1)) + ZtAliasClause,
                QStringLiteral(" order by a.cb_update,a.fw_code")};
    // ts counts the days from the paid-until date to today's date at midnight. The where keeps
    // houses whose due date, as yyyymmdd text, sorts before today's, that is, due strictly before
    // today. There is no order clause.
    case ReceivableTab::Arrears:
        return {QStringLiteral("select a.*,b.zkhname,b.lxdh,DATEDIFF(day,a.zjyxq,cast(convert(char(10),") + T
                    + QStringLiteral(",126) as datetime)) as ts"),
                QStringLiteral("select count(*)"),
                QStringLiteral(" from fw_data_xzl_my..baseinfo a,client_into b where a.code=b.fw_code and "
                               "a.ztname=b.ztname+'' and a.flag=4 and a.expand10=1 and b.istrue=1 and convert(char(8),")
                    + due + QStringLiteral(",112)<") + SqlText(day(c.today)) + ZtAliasClause,
                QString()};
    // Current tenancies with jfdate=0 whose zjyxq_zx falls in this month.
    case ReceivableTab::NotCharged:
        return {QStringLiteral("select *"), QStringLiteral("select count(*)"),
                QStringLiteral(" from fw_data_xzl_my..client_into where istrue=1 and jfdate=0 and "
                               "convert(char(6), zjyxq_zx, 112)=")
                    + M + ZtAndClause,
                QString()};
    // Only the count comes from here: the select is empty, and ReceivableListSql builds this tab's
    // list another way.
    case ReceivableTab::Vacant:
        return {QString(), QStringLiteral("select count(*)"),
                QStringLiteral(" from fw_data_xzl_my..baseinfo where flag=4 and expand10=0") + ZtAndClause, QString()};
    // cy is the number of days from today to the contract's end, and yj is the four deposits
    // summed with a missing one counted as 0. Contracts already past their end give a negative cy
    // and still pass the <= test. dueDays is pasted in as text; CurrentReceivableContext checks
    // that it is a whole number.
    case ReceivableTab::ContractsEnding:
        return {QStringLiteral("select *,DateDiff(day, ") + T
                    + QStringLiteral(",a.enddate) as cy,(isnull(a.yj1,0)+isnull(a.yj2,0)+isnull(a.yj3,0)+"
                                     "isnull(a.yj4,0)) as yj,b.zjyxq as zjyxq_fw,b.tp"),
                QStringLiteral("select count(*)"),
                QStringLiteral(" from fw_data_xzl_my..client_into a,baseinfo b where a.fw_code=b.code and "
                               "a.ztname=b.ztname and b.flag=4 and a.istrue=1 and DateDiff(day,")
                    + T + QStringLiteral(",a.enddate)<=") + c.dueDays + ZtAliasClause,
                QStringLiteral(" order by DateDiff(\"day\", ") + T + QStringLiteral(",a.enddate)")};
    }
    // Reached only by a value outside the enum; every piece is then empty.
    return {};
}

} // namespace

// Examples: "-3" gives 3, " -2 " gives 2 after trimming, "5" gives 0, and "abc" gives 0.
int GraceDays(const QString& settleAdvanceDays)
{
    bool ok = false;
    const int v = settleAdvanceDays.trimmed().toInt(&ok);
    return ok && v < 0 ? -v : 0;
}

ReceivableContext CurrentReceivableContext()
{
    return {tv::system::Clock::now().date(), GraceDays(SettleAdvanceDays), SqlInteger(ContractDueDays)};
}

QString ReceivableCountSql(ReceivableTab tab, const ReceivableContext& c)
{
    const Parts p = parts(tab, c);
    return p.count + p.body;
}

QString ReceivableListSql(ReceivableTab tab, const ReceivableContext& c)
{
    // The Vacant tab's parts hold no select, so its list is a prebuilt statement.
    if (tab == ReceivableTab::Vacant)
        return BuildSql(69);
    const Parts p = parts(tab, c);
    return p.select + p.body + p.order;
}

QString ReceivableDueByBuildingSql(const ReceivableContext& c, const QString& building, const QString& account)
{
    const Parts p = parts(ReceivableTab::Due, c);
    // The label that means all buildings returns the unfiltered list.
    if (building == QStringLiteral("全部楼栋"))
        return p.select + p.body + p.order;
    // The building number is matched on expand7, and the account clause for alias a stops a
    // building of the same name in another account from matching.
    return p.select + p.body + QStringLiteral(" and a.expand7=") + SqlText(building)
           + BuildingAccountClause(account, QStringLiteral("a")) + p.order;
}

QString ReceivableScoreHouses(ReceivableTab tab, const ReceivableContext& c)
{
    const QString T = quotedDate(c.today);
    // Rented houses whose paid-until date lies before today's date.
    if (tab == ReceivableTab::Arrears)
        return QStringLiteral(" and fw_code in (select code from baseinfo where flag=4 and expand10=1 and "
                              "DATEDIFF(day, zjyxq, cast(convert(char(10), ")
               + T + QStringLiteral(", 126) as datetime))>0") + ZtAndClause + QStringLiteral(")");
    // Current tenancies whose contract ends within dueDays of today, including those already
    // ended.
    if (tab == ReceivableTab::ContractsEnding)
        return QStringLiteral(" and fw_code in (select fw_code from client_into where istrue=1 and DateDiff(day, ") + T
               + QStringLiteral(" , enddate) <= ") + c.dueDays + ZtAndClause + QStringLiteral(")");
    // The other tabs show no scores, so no house condition is returned.
    return {};
}

// The Arrears, Vacant and ContractsEnding captions carry no month.
QString ReceivableTabCaption(ReceivableTab tab, const QDate& today, int count)
{
    const QString m = QString::number(today.month());
    const QString n = QStringLiteral("(") + QString::number(count) + QStringLiteral(")");
    switch (tab) {
    case ReceivableTab::Due: return m + QStringLiteral("月应收房租") + n;
    case ReceivableTab::Received: return m + QStringLiteral("月已收房租") + n;
    case ReceivableTab::Arrears: return QStringLiteral(" 当前欠费") + n;
    case ReceivableTab::NotCharged: return m + QStringLiteral("月不收房租") + n;
    case ReceivableTab::Vacant: return QStringLiteral("目前闲置") + n;
    case ReceivableTab::ContractsEnding: return QStringLiteral("合同到期") + n;
    }
    return {};
}

} // namespace tv::records

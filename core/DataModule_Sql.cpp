/*
 * Builds the shared catalogue's SQL texts without running them: BuildSql switches on Kind and
 * fills Sql, with the value overload wrapping it. A text that takes a row id runs the trimmed Arg
 * through SqlInteger and appends an account filter, ZtAndClause for unaliased tables or
 * ZtAliasClause for aliased ones. Kinds 41 and 69 also compare against today's date, quoted
 * through SqlText.
 */
#include "core/DataModule_Sql.h"

#include "core/Session.h"
#include "core/SqlText.h"
#include "platform/system/Clock.h"

void BuildSql(int Kind, const QString& Arg, const QString& Arg2, QString& Sql)
{
    const QString QuotedToday = SqlText(tv::system::Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
    // The lambda runs only in cases that call it, so kinds 41, 69 and unknown ones never check
    // Arg; " 17 " is trimmed to "17" first.
    auto id = [&Arg]() { return SqlInteger(Arg.trimmed()); };

    switch (Kind) {
    case 4:
        Sql = QStringLiteral("select * from fw_data_xzl_my..tf where id=") + id() + ZtAndClause;
        return;
    case 7:
        // ZtAliasClause filters only alias a, so the closing ztname equality keeps the joined
        // baseinfo row in the same account.
        Sql = QStringLiteral("select a.*,b.expand13,b.expand14,b.myzj,b.bszj as base_bszj,b.bl2,b.bl3,b.z1,b.z2,b.z3,"
                             "b.z4,b.zd2,b.zd3,b.zjyxq as yxq,b.bm_id as bm from client_into a,baseinfo b "
                             "where a.fw_id=b.id and a.istrue=1 and a.fw_id = ")
              + id() + ZtAliasClause + QStringLiteral(" and a.ztname=b.ztname");
        return;
    case 12:
        Sql = QStringLiteral("update fw_data_xzl_my..client_into set istrue=0 where fw_id = ") + id() + ZtAndClause;
        return;
    case 13:
        Sql = QStringLiteral("select * from fw_data_xzl_my..cb where isover = 0 and fw_id =") + id() + ZtAndClause;
        return;
    case 19:
        // The address row is the building (flag 16) whose number the house carries;
        // other rows with the same expand4 (a client's phone) must not join.
        Sql = QStringLiteral("select a.*,b.expand2,b.expand4,b.name,b.expand3 as jgdz,c.myzj as zj,c.mj as mj,"
                             "c.expand20 as fwmemo,d.code as addr,c.expand13 as f1,c.expand14 as f2,c.field1 as f3,"
                             "c.field2 as f4,c.field3 as f5,c.field4 as f6,c.field5 as f7,c.field6 as f8,c.sbsl1,"
                             "c.sbsl2,c.sbsl3,c.sbsl4,c.sbsl5,c.sbsl6,c.sbsl7,c.sbsl8,c.sbsl9,c.sbsl10,c.sbsl11,"
                             "c.sbsl12,c.sbsl13,c.sbsl14,c.sbsl15,c.sbsl16,c.sbsl17,c.sbsl18,c.sbsl19,c.sbsl20 "
                             "from fw_data_xzl_my..client_into a,fw_data_xzl_my..baseinfo b,"
                             "fw_data_xzl_my..baseinfo c,fw_data_xzl_my..baseinfo d "
                             "where c.expand7=d.expand4 and d.flag=16 and a.ztname=d.ztname and c.flag=4 "
                             "and a.fw_id=c.id and b.flag=2 and a.kh_id=b.id and a.istrue=1 and a.fw_id = ")
              + id() + ZtAliasClause + QStringLiteral(" and a.ztname=b.ztname and a.ztname=c.ztname");
        return;
    case 41: {
        // The day limit comes from ContractDueDays, not Arg. With "30", a contract ending in 10
        // days (cy = 10) and one ended 5 days ago (cy = -5) both qualify, listed soonest first.
        const QString days = SqlInteger(ContractDueDays.trimmed());
        Sql = QStringLiteral("select *,DateDiff(day, ") + QuotedToday
              + QStringLiteral(" , enddate) as cy,(isnull(yj1,0)+isnull(yj2,0)+isnull(yj3,0)+isnull(yj4,0)) as yj")
              + QStringLiteral(" from ") + QStringLiteral("fw_data_xzl_my")
              + QStringLiteral("..client_into where istrue=1 and DateDiff(day, ") + QuotedToday
              + QStringLiteral(" , enddate) <= ") + days + ZtAndClause + QStringLiteral(" order by DateDiff(")
              + QStringLiteral("\"day\"") + QStringLiteral(", ") + QuotedToday + QStringLiteral(" , enddate)");
        return;
    }
    case 42:
        Sql = QStringLiteral("select a.jzlx,a.isdsf,a.isswf,a.isls,a.kh_id,a.fwzj,a.jfdate,a.jznum,a.rzds,a.rzqt,b.* "
                             "from fw_data_xzl_my..client_into a,fw_data_xzl_my..baseinfo b where a.fw_id=b.id "
                             "and b.flag=4 and a.istrue=1 and isnull(a.kh_id,0)<>0 and a.fw_id = ")
              + id() + ZtAliasClause;
        return;
    case 43:
        Sql = QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=2 and id=") + id() + ZtAndClause;
        return;
    case 69:
        // Converting today to char(10) with style 126 and back gives midnight, so xzts is the
        // number of whole days from expand9 to today.
        Sql = QStringLiteral("select *,DATEDIFF(day, expand9, cast(convert(char(10), ") + QuotedToday
              + QStringLiteral(", 126) as datetime)) as xzts from ") + QStringLiteral("fw_data_xzl_my")
              + QStringLiteral("..baseinfo where flag=4 and expand10=0") + ZtAndClause
              + QStringLiteral(" order by bm_id");
        return;
    default:
        // An unknown kind leaves Sql empty, the "" callers are told to expect.
        Sql.clear();
        return;
    }
}

// This is a value-returning form for callers that only pass Kind; the text is the same as the
// out-parameter overload's.
QString BuildSql(int Kind, const QString& Arg, const QString& Arg2)
{
    QString sql;
    BuildSql(Kind, Arg, Arg2, sql);
    return sql;
}

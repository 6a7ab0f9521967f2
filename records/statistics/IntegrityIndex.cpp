#include "records/statistics/IntegrityIndex.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "core/SqlText.h"
#include "platform/remote/AccountReferences.h"

#include <algorithm>

namespace tv::records {

namespace {
const QString kPaidBills = QStringLiteral(" from cb where istrue=1 and isover=1");
// One row per house and client: bills of a house booked under two building
// labels (the house moved) are one score, not two partial ones. Each
// statement scores one account's bills, so the account is no part of the
// key: every comparison of the grouping's sort is one text fewer.
const QString kHouseGroup = QStringLiteral(" group by fw_id,fw_code,lxr");
const QString kLateDays = IntegrityLateDaysSql();
} // namespace

QString IntegrityRuleText()
{
    return QStringLiteral("说明：诚信指数起始100分，从应收日期（收租开始日期的前一天）算起，迟交一天扣一分，"
                          "提前交不加分，最低0分。90分及以上为诚信，60-89分为正常，60分以下为不诚信。");
}

QString CurrentTenanciesSql()
{
    return QStringLiteral("select id,fw_code,isnull(rzzf,0) as rzzf,ztname from client_into where istrue=1") + ZtAndClause
           + QStringLiteral(" order by bm_id");
}

QString RefreshLateDaysSql(const QStringList& roomCodes, const QString& account)
{
    // An early payment is stored as 0 at once: an analysis stopped after these
    // houses leaves no negative late days behind for the other windows.
    const QString days = QStringLiteral("isnull(DATEDIFF(d,cb_update-1,cldate),0)");
    QStringList rooms;
    for (const QString& code : roomCodes)
        rooms << SqlText(code);
    // The account is compared as an expression (ztname+''): the room code's
    // index finds the houses' bills, where the account's would walk them all.
    const QString own = !account.trimmed().isEmpty() ? account : ZtAndClause.isEmpty() ? QString() : ZtName;
    // Only the bills whose late days change are written: a second analysis,
    // or one after a month's new bills, rewrites a few rows, not every paid bill.
    // The stored days differ from the new ones (the days, 0 when early) when
    // they are missing or negative, or differ from the days unless both are
    // early (0 stored, the days 0 or less); a bill that agrees is told by one
    // count of its days.
    const QString changed = QStringLiteral(" and (qfday1 is null or qfday1<0 or (qfday1<>") + days
                            + QStringLiteral(" and (qfday1<>0 or ") + days + QStringLiteral(">0)))");
    return QStringLiteral("update cb set qfday1=case when ") + days + QStringLiteral("<0 then 0 else ") + days
           + QStringLiteral(" end where istrue=1 and isover=1 and fw_code in (") + rooms.join(QLatin1Char(','))
           + QLatin1Char(')') + (own.isEmpty() ? QString() : QStringLiteral(" and ztname+''=") + SqlText(own)) + changed;
}

QString RefreshLateDaysSql(const QString& roomCode, const QString& account)
{
    return RefreshLateDaysSql(QStringList{roomCode}, account);
}

QString IntegrityHousesSql()
{
    // The houses of every bill, paid or not: the units below are runs of
    // ids, which any of them bound alike, and the account's index of houses
    // gives them without a bill read.
    return QStringLiteral("select fw_id from cb where 1=1") + ZtAndClause + QStringLiteral(" group by fw_id order by fw_id");
}

QString IntegrityAccountsSql()
{
    return QStringLiteral("select distinct ztname from client_into where istrue=1") + ZtAndClause;
}

QStringList RebuildIntegrityTableSql(QList<qint64> houseIds, QStringList accounts, qsizetype housesPerUnit,
                                     const QHash<QString, QList<qint64>>& leftOut)
{
    std::sort(houseIds.begin(), houseIds.end());
    accounts.removeDuplicates();
    const QString score = IntegrityScoreSql(kLateDays);
    const auto unit = [&](const QString& houses) {
        QStringList sql{
            QStringLiteral("update cb set qfday1=0 where istrue=1 and isover=1 and qfday1<0") + ZtAndClause + houses,
            QStringLiteral("delete cx_zs where 1=1") + ZtAndClause + houses,
        };
        // Current tenants of the bill's own account: names repeat from one
        // account to the next, and the head office scores them all. Each
        // account's names are read once (a list named by the bill's account
        // would be read again for every bill); its rows are the account's.
        for (const QString& account : accounts) {
            const QString own = QStringLiteral(" and ztname=") + SqlText(account);
            QString left;
            if (const auto it = leftOut.constFind(account); it != leftOut.constEnd() && !it->isEmpty()) {
                QStringList ids;
                for (qint64 id : *it)
                    ids << SqlInteger(id);
                left = QStringLiteral(" and fw_id not in (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
            }
            sql << QStringLiteral("insert into cx_zs(glc,fw_id,fw_code,lxr,tqts,cxzs,cxdj,ztname) select max(glc),fw_id,"
                                  "fw_code,lxr,")
                       + kLateDays + QLatin1Char(',') + score + QLatin1Char(',') + IntegrityGradeSql(score)
                       + QLatin1Char(',') + SqlText(account) + kPaidBills
                       + QStringLiteral(" and lxr in (select zkhname from client_into where istrue=1") + own
                       + QStringLiteral(")") + own + ZtAndClause + houses + left + kHouseGroup;
        }
        return sql.join(QStringLiteral(";\n"));
    };
    // Units of consecutive house ids that together cover every id (and the
    // bills without a house): another desk's save waits for one unit only.
    // The bills without a house are a unit of their own: "fw_id is null or
    // fw_id<=..." would keep the house index out and walk the account's bills.
    QStringList units;
    QString after;
    const qsizetype step = std::max<qsizetype>(housesPerUnit, 1);
    for (qsizetype i = step - 1; i < houseIds.size() - 1; i += step) {
        const QString upTo = QStringLiteral(" fw_id<=") + SqlInteger(houseIds[i]);
        if (after.isEmpty())
            units << unit(QStringLiteral(" and fw_id is null"));
        units << unit(after.isEmpty() ? QStringLiteral(" and") + upTo
                                      : QStringLiteral(" and fw_id>") + after + QStringLiteral(" and") + upTo);
        after = SqlInteger(houseIds[i]);
    }
    units << unit(after.isEmpty() ? QString() : QStringLiteral(" and fw_id>") + after);
    return units;
}

QString IntegrityLeftOutBillsSql()
{
    return QStringLiteral("select c.dj_h,c.fw_code,c.fw_id,c.ztname from cb c where c.istrue=1 and c.isover=1 and ")
           + tv::remote::AccountCrossingSql(QStringLiteral("cx_zs"), QStringLiteral("fw_id"), QStringLiteral("c.fw_id"),
                                            QStringLiteral("c.ztname"))
           + (ZtAndClause.isEmpty() ? QString() : QStringLiteral(" and c.ztname=") + SqlText(ZtName))
           + QStringLiteral(" order by c.ztname,c.fw_code,c.dj_h");
}

QStringList IntegrityRebuildUnits(qsizetype housesPerUnit, QStringList* leftOutLines)
{
    tv::data::ClientDataSet read;
    QHash<QString, QList<qint64>> leftOut;
    OpenSql(IntegrityLeftOutBillsSql(), &read);
    for (read.First(); !read.Eof(); read.Next()) {
        const QString account = read.FieldByName(QStringLiteral("ztname")).AsString();
        const qint64 house = read.FieldByName(QStringLiteral("fw_id")).AsInteger();
        if (!leftOut[account].contains(house))
            leftOut[account] << house;
        if (leftOutLines)
            *leftOutLines << (ZtAndClause.isEmpty() ? QStringLiteral("帐套") + account.trimmed() + QLatin1Char(' ') : QString())
                                 + QStringLiteral("单号") + read.FieldByName(QStringLiteral("dj_h")).AsString().trimmed()
                                 + QStringLiteral("（房号") + read.FieldByName(QStringLiteral("fw_code")).AsString().trimmed()
                                 + QStringLiteral("）：房号属于其他帐套，该房屋未计入诚信指数。")
                                 + tv::remote::AccountReferenceRepairHint();
    }
    OpenSql(IntegrityHousesSql(), &read);
    QList<qint64> houses;
    for (read.First(); !read.Eof(); read.Next())
        houses << read.FieldByName(QStringLiteral("fw_id")).AsInteger();
    OpenSql(IntegrityAccountsSql(), &read);
    QStringList accounts;
    for (read.First(); !read.Eof(); read.Next())
        accounts << read.FieldByName(QStringLiteral("ztname")).AsString();
    return RebuildIntegrityTableSql(houses, accounts, housesPerUnit, leftOut);
}

QString IntegrityTableSql()
{
    return QStringLiteral("select * from cx_zs") + ZtWhereClause + QStringLiteral(" order by fw_code");
}

QString IntegrityDetailSql(const QString& roomFilter, const QString& clientFilter)
{
    return QStringLiteral("select cb_update-1 as ysrq,cldate,dj_h,glc,fw_id,fw_code,lxr,qfday1 as qfday,"
                          "('收'+convert(char(8), cb_update, 112)+'至'+convert(char(8), cb_thisdate, 112)+'租金') "
                          "as memo1 from cb where istrue=1 and isover=1 and isnull(fw_code,'') like ")
           + SqlLikeContains(roomFilter) + QStringLiteral(" and isnull(lxr,'') like ") + SqlLikeContains(clientFilter)
           + ZtAndClause + QStringLiteral(" order by cldate");
}

} // namespace tv::records

/*
 * Builds the SQL for the client lists and look-ups over baseinfo rows of flag 2, and works on
 * client rows directly. Every list query starts from kClients and ends with ZtAndClause and an
 * ordering. The editor's lists and the ID-number look-up add istrue=1, while the history lists do
 * not, so former clients show there. ReadIdNumber turns a number into IdNumberFacts through
 * ParseIdNumber and FillIdRegion. HasCurrentTenancy and FindClientByIdNo open their queries
 * through OpenSql into a ClientDataSet.
 */
#include "records/clients/ClientRecords.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/ascidnum.h"
#include "platform/data/ClientDataSet.h"
#include "platform/system/Clock.h"

namespace tv::records {

namespace {
const QString kClients = QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=2");

// "(isnull(expand2,'') like … or isnull(qy,'') like … or isnull(snss,'') like …)"
QString idNumberCondition(const QString& idNo)
{
    // One LIKE pattern is tested against expand2, qy and snss; isnull makes a null column compare
    // as an empty string instead of giving an unknown result.
    const QString p = SqlLikeContains(idNo);
    return QStringLiteral("(isnull(expand2,'') like ") + p + QStringLiteral(" or isnull(qy,'') like ") + p
           + QStringLiteral(" or isnull(snss,'') like ") + p + QStringLiteral(")");
}

QString tenancyOfClient(const QString& clientId, const QString& roomCode, const QString& name, const QString& account)
{
    // A blank client id becomes 0 before SqlInteger, so the clause always holds a number, e.g. ""
    // gives kh_id=0.
    QString c = QStringLiteral(" where istrue=1 and (kh_id=") + SqlInteger(clientId.trimmed().isEmpty() ? QStringLiteral("0") : clientId.trimmed());
    // A tenancy naming the client's id is the client's whichever account it
    // is in (ids are unique across accounts); room code and name only mean
    // the client inside its own account.
    if (!roomCode.trimmed().isEmpty())
        c += QStringLiteral(" or (fw_code=") + SqlText(roomCode.trimmed()) + QStringLiteral(" and zkhname=") + SqlText(name)
             + RowAccountClause(account) + QLatin1Char(')');
    // This parenthesis closes the group opened before kh_id, so istrue=1 applies to both
    // alternatives, the id match and the room-and-name match.
    return c + QLatin1Char(')');
}
} // namespace

QString CurrentTenancyOfClientSql(const QString& clientId, const QString& roomCode, const QString& name,
                                  const QString& account)
{
    return QStringLiteral("select id from fw_data_xzl_my..client_into") + tenancyOfClient(clientId, roomCode, name, account);
}

bool HasCurrentTenancy(const QString& clientId, const QString& roomCode, const QString& name, const QString& account)
{
    tv::data::ClientDataSet found;
    // Only whether any row came back matters; the ids in the local set are never read.
    OpenSql(CurrentTenancyOfClientSql(clientId, roomCode, name, account), &found);
    return !found.IsEmpty();
}

QString ClientAllSql()
{
    return kClients + QStringLiteral(" and istrue=1") + ZtAndClause + QStringLiteral(" order by zdb");
}

QString ClientQuerySql(const QString& name, const QString& idNo)
{
    return kClients + QStringLiteral(" and istrue=1 and isnull(name,'') like ") + SqlLikeContains(name)
           + QStringLiteral(" and ") + idNumberCondition(idNo) + ZtAndClause + QStringLiteral(" order by zdb");
}

QString HistoryAllSql()
{
    return kClients + ZtAndClause + QStringLiteral(" order by id desc");
}

QString HistoryQuerySql(const QString& name, const QString& phone, const QString& idNo)
{
    return kClients + QStringLiteral(" and isnull(name,'') like ") + SqlLikeContains(name)
           + QStringLiteral(" and isnull(expand4,'') like ") + SqlLikeContains(phone) + QStringLiteral(" and ")
           + idNumberCondition(idNo) + ZtAndClause + QStringLiteral(" order by id desc");
}

bool ReadIdNumber(const QString& idNo, IdNumberFacts& facts)
{
    const QString number = idNo.trimmed();
    if (number.isEmpty())
        return false;
    TIDNumInfo info;
    if (!ParseIdNumber(number, info))
        return false;
    IdNumberFacts read;
    // When FillIdRegion fails the region stays empty, but birth and sex from the same number are
    // still returned.
    if (FillIdRegion(info))
        read.region = info.RegionName;
    read.birth = info.BirthDate.toString(QStringLiteral("yyyy-MM-dd"));
    // Sex codes other than 1 and 2 leave sex empty.
    if (info.Sex == 1)
        read.sex = QStringLiteral("男");
    else if (info.Sex == 2)
        read.sex = QStringLiteral("女");
    // facts is assigned only here, from a fresh struct, so the caller's earlier values are all
    // replaced, an empty region included.
    facts = read;
    return true;
}

void InitNewClient(tv::data::ClientDataSet* clients, const QString& idText)
{
    auto field = [clients](const char* name) -> tv::data::Field& {
        return clients->FieldByName(QString::fromLatin1(name));
    };
    field("code").setAsString(idText);
    field("expand7").setAsString(CompanyName);
    field("expand8").setAsInteger(1);
    // expand15 takes today's date from the shared Clock at midnight, not the current time of day.
    field("expand15").setAsDateTime(QDateTime(tv::system::Clock::today(), QTime(0, 0)));
    field("ztname").setAsString(ZtName);
    // Every client list shows only current clients; a new one is current.
    field("istrue").setAsInteger(1);
}

QString ClientsByIdNoSql(const QString& idNo)
{
    // Unlike ClientQuerySql, this compares expand2 exactly and ignores the co-occupant columns qy
    // and snss.
    return kClients + QStringLiteral(" and istrue=1 and expand2=") + SqlText(idNo.trimmed()) + ZtAndClause
           + QStringLiteral(" order by id desc");
}

bool FindClientByIdNo(const QString& idNo, tv::data::ClientDataSet* into)
{
    if (idNo.trimmed().isEmpty())
        return false;
    OpenSql(ClientsByIdNoSql(idNo), into);
    // First() puts the cursor on the newest match, since the query orders by id descending.
    into->First();
    return !into->IsEmpty();
}

} // namespace tv::records

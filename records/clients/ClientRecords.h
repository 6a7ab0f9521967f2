#pragma once
// The client records (baseinfo rows of flag 2) behind the client editor, the
// rental history and the ID-card window: the SQL of their lists, what an ID
// number tells about its holder, a new client's first values and the look-up
// of a client already registered with an ID number.
#include <QString>

namespace tv::data {
class ClientDataSet;
}

namespace tv::records {

// --- client editor (current clients)
QString ClientAllSql();
// Name contains `name`, and the client's or a co-occupant's ID number contains `idNo`.
QString ClientQuerySql(const QString& name, const QString& idNo);

// --- rental history (current and former clients)
QString HistoryAllSql();
QString HistoryQuerySql(const QString& name, const QString& phone, const QString& idNo);

// What a valid resident ID number tells: sex "男"/"女", birth "yyyy-mm-dd" and
// the region name ("" when the region is unknown).
struct IdNumberFacts {
    QString sex;
    QString birth;
    QString region;
};
// false (facts untouched) for an empty or invalid number.
bool ReadIdNumber(const QString& idNo, IdNumberFacts& facts);

// The values every new client starts with, on the row being inserted: code =
// its id, expand7 = CompanyName, expand8 = 1, expand15 = today, ztname, istrue = 1.
void InitNewClient(tv::data::ClientDataSet* clients, const QString& idText);

// A client that a current tenancy of the account still names (by kh_id, or by
// room code and name for a tenancy made without one) cannot be deleted: the
// tenancy would point nowhere. A former tenant can. The query gives such a
// tenancy's id: checked before asking, and as a forbid step of the delete.
// account is the client's (room codes repeat from one account to the next;
// empty: the session's).
QString CurrentTenancyOfClientSql(const QString& clientId, const QString& roomCode, const QString& name,
                                  const QString& account = QString());
bool HasCurrentTenancy(const QString& clientId, const QString& roomCode, const QString& name,
                       const QString& account = QString());

// The account's current clients registered with this ID number, newest first.
QString ClientsByIdNoSql(const QString& idNo);
// Those loaded into `into`; false when there is none (or the number is empty).
bool FindClientByIdNo(const QString& idNo, tv::data::ClientDataSet* into);

} // namespace tv::records

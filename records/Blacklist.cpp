/*
 * Builds the SQL text for the two blacklists and writes one person to the shared list. The
 * own-list queries are plain strings for the caller to run. The shared-list statements are
 * composed from SqlText-quoted entry fields, with flag 2 written as a literal.
 * WriteSharedBlacklist first checks the ID number, then makes sure the account-server socket is
 * connected. Only then does it run the update and the conditional insert together in one unit of
 * work on that socket.
 */
#include "records/Blacklist.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "core/ascidnum.h"
#include "platform/data/ClientDataSet.h"

namespace tv::records {

QString OwnBlacklistAllSql()
{
    return QStringLiteral("select * from fw_data_xzl_my..hmd") + ZtWhereClause;
}

QString OwnBlacklistQuerySql(const QString& name, const QString& idNo)
{
    // isnull turns a null name or number into empty text, so such rows are still compared by the
    // like instead of being dropped.
    return QStringLiteral("select * from fw_data_xzl_my..hmd where isnull(name,'') like ") + SqlLikeContains(name)
           + ZtAndClause + QStringLiteral(" and isnull(sfzh,'') like ") + SqlLikeContains(idNo);
}

QString SharedLookupSql(const QString& sfzh)
{
    return QStringLiteral("select id from up_data..hmd where sfzh=") + SqlText(sfzh);
}

QString SharedInsertSql(const SharedBlacklistEntry& e, const QString& account)
{
    const QString c = QStringLiteral(",");
    return QStringLiteral("insert into up_data..hmd(name,sfzh,xb,jg,csrq,memo,ztname,flag) values(") + SqlText(e.name)
           + c + SqlText(e.sfzh) + c + SqlText(e.xb) + c + SqlText(e.jg) + c + SqlText(e.csrq) + c + SqlText(e.memo)
           + c + SqlText(account) + QStringLiteral(",2)");
}

QString SharedUpdateSql(const SharedBlacklistEntry& e, const QString& account)
{
    // For account A01 and memo 欠租, the text "、帐号：A01增加备注欠租" is added after the row's existing
    // memo.
    return QStringLiteral("update up_data..hmd set flag=2,memo=memo+")
           + SqlText(QStringLiteral("、帐号：") + account + QStringLiteral("增加备注") + e.memo)
           + QStringLiteral(" where sfzh=") + SqlText(e.sfzh);
}

QString SharedInsertIfNewSql(const SharedBlacklistEntry& e, const QString& account)
{
    const QString c = QStringLiteral(",");
    // The select has no from clause, so it yields exactly one row of the given values, or none
    // when the lookup finds the number; the insert then writes one row or nothing.
    return QStringLiteral("insert into up_data..hmd(name,sfzh,xb,jg,csrq,memo,ztname,flag) select ") + SqlText(e.name) + c
           + SqlText(e.sfzh) + c + SqlText(e.xb) + c + SqlText(e.jg) + c + SqlText(e.csrq) + c + SqlText(e.memo) + c
           + SqlText(account) + QStringLiteral(",2 where not exists(") + SharedLookupSql(e.sfzh) + QStringLiteral(")");
}

bool ReachAccountServer()
{
    try {
        ConnectAccountServer(ServerPortNumber());
    } catch (const std::exception&) {
        // Left for the next save.
    }
    // The result is read from the socket after the attempt, not from whether the attempt threw.
    return DM->Socket->Connected();
}

SharedWrite WriteSharedBlacklist(const SharedBlacklistEntry& entry, const QString& account)
{
    // The number is checked before any connection is tried, so an invalid number never reaches the
    // account server.
    if (!IsSharedBlacklistNumber(entry.sfzh))
        return SharedWrite::NotValid;
    if (!ReachAccountServer())
        return SharedWrite::Unreachable;
    // One step on the account server: the row of the number is updated when
    // there is one and inserted when there is none, in one transaction, so two
    // desks reporting one new person leave one row with both reasons.
    tv::core::UnitOfWork uow(DM->Socket);
    // The update must run before the insert: run after it, it would also append the reason to the
    // row just inserted, doubling the memo of a new person.
    uow.exec(SharedUpdateSql(entry, account));
    uow.exec(SharedInsertIfNewSql(entry, account));
    uow.commit();
    return SharedWrite::Written;
}

} // namespace tv::records

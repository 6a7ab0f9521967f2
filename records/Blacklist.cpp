#include "records/Blacklist.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/ascidnum.h"
#include "platform/data/ClientDataSet.h"

namespace tv::records {

QString OwnBlacklistAllSql()
{
    return QStringLiteral("select * from fw_data_xzl_my..hmd") + ZtWhereClause;
}

QString OwnBlacklistQuerySql(const QString& name, const QString& idNo)
{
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
    return QStringLiteral("update up_data..hmd set flag=2,memo=memo+")
           + SqlText(QStringLiteral("、帐号：") + account + QStringLiteral("增加备注") + e.memo)
           + QStringLiteral(" where sfzh=") + SqlText(e.sfzh);
}

SharedWrite WriteSharedBlacklist(const SharedBlacklistEntry& entry, const QString& account)
{
    if (!IsSharedBlacklistNumber(entry.sfzh))
        return SharedWrite::NotValid;
    try {
        ConnectAccountServer(ServerPortNumber());
    } catch (const std::exception&) {
        // Left for the next save.
    }
    if (!DM->Socket->Connected())
        return SharedWrite::Unreachable;
    tv::remote::Value packet;
    QString sql = SharedLookupSql(entry.sfzh);
    DM->Socket->call(QStringLiteral("FOnSQl"), {tv::remote::textRef(sql), tv::remote::varRef(packet)});
    DM->cdsHmd_lm->setData(packet);
    const bool known = !DM->cdsHmd_lm->IsEmpty();
    QString statement = known ? SharedUpdateSql(entry, account) : SharedInsertSql(entry, account);
    DM->Socket->call(QStringLiteral("FOnExecData"), {tv::remote::textRef(statement)});
    return known ? SharedWrite::Updated : SharedWrite::Inserted;
}

} // namespace tv::records

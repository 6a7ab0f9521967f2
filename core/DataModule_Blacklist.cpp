/*
 * Checks and writes the blacklist shared by all accounts, table up_data..hmd, over the
 * account-server connection DM->Socket. CheckCloudBlacklist connects if needed, queries by ID
 * number, loads the reply into the shared dataset DM->cdsHmd_lm and turns the first row's flag
 * into a verdict. WriteSharedBlacklist checks the number, reaches the server, then runs the update
 * and the conditional insert built here as one unit of work.
 */
#include "core/DataModule_Blacklist.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "core/ascidnum.h"

bool CheckCloudBlacklist(const QString& idNo, QString& verdict)
{
    verdict.clear();
    // The connection is attempted even for short numbers, which are not looked up afterwards.
    if (!DM->Socket->Connected()) {
        // The port setting matters only for a new connection; a bad one
        // raises before any attempt.
        const int port = ServerPortNumber();
        try {
            ConnectAccountServer(port);
        } catch (const std::exception&) {
            // Tried again at the next call.
        }
    }
    // Short numbers return true with an empty verdict, like a person not on the list.
    if (idNo.size() <= 15)
        return true;
    if (!DM->Socket->Connected()) {
        verdict = QStringLiteral("连接不上黑名单服务器，该身份证号未能进行黑名单核查！");
        return false;
    }
    try {
        QString sql = QStringLiteral("select id,name,sfzh,ztname,memo,flag from up_data..hmd where sfzh=") + SqlText(idNo);
        tv::remote::Value packet;
        // The call fills packet through the variable reference; packet is then loaded into the
        // dataset.
        DM->Socket->call(QStringLiteral("FOnSQl"), {tv::remote::textRef(sql), tv::remote::varRef(packet)});
        tv::data::ClientDataSet* hmd = DM->cdsHmd_lm;
        // Each check replaces whatever cdsHmd_lm held before.
        hmd->setData(packet);
        if (hmd->RecordCount() == 0)
            return true;
        // Only the first matching row decides the verdict.
        hmd->First();
        auto text = [hmd](const char* column) { return hmd->FieldByName(QString::fromLatin1(column)).AsString(); };
        switch (hmd->FieldByName(QStringLiteral("flag")).AsInteger()) {
        case 0:
            verdict = QStringLiteral("诚信");
            break;
        case 1:
            verdict = QStringLiteral("正常");
            break;
        case 2:
            verdict = text("ztname") + QStringLiteral("把姓名：") + text("name") + QStringLiteral(",身份证号：")
                      + text("sfzh") + QStringLiteral("的客户列为黑名单,原因是：") + text("memo");
            break;
        // Any other flag leaves the verdict empty and still returns true.
        default:
            break;
        }
        return true;
    } catch (const std::exception& e) {
        verdict = QStringLiteral("黑名单查询失败，该身份证号未能进行黑名单核查：") + QString::fromUtf8(e.what());
        return false;
    }
}

bool IsSharedBlacklistNumber(const QString& sfzh)
{
    TIDNumInfo info;
    return ParseIdNumber(sfzh, info) && info.IdKind == 1;
}

QString SharedLookupSql(const QString& sfzh)
{
    return QStringLiteral("select id from up_data..hmd where sfzh=") + SqlText(sfzh);
}

QString SharedUpdateSql(const SharedBlacklistEntry& e, const QString& account)
{
    // With appendedMemo empty, account "A01" and memo "late", the appended text is the separator,
    // "A01", the label and "late", in that order.
    const QString appended = e.appendedMemo.isEmpty()
                                 ? QStringLiteral("、帐号：") + account + QStringLiteral("增加备注") + e.memo
                                 : e.appendedMemo;
    // The update concatenates onto the existing memo and changes no row when the number is not yet
    // listed.
    return QStringLiteral("update up_data..hmd set flag=") + SqlInteger(qint64(e.flag)) + QStringLiteral(",memo=memo+")
           + SqlText(appended) + QStringLiteral(" where sfzh=") + SqlText(e.sfzh);
}

QString SharedInsertIfNewSql(const SharedBlacklistEntry& e, const QString& account)
{
    const QString c = QStringLiteral(",");
    QString columns = QStringLiteral("name,sfzh,");
    QString values = SqlText(e.name) + c + SqlText(e.sfzh) + c;
    if (e.details) {
        columns += QStringLiteral("xb,jg,csrq,");
        values += SqlText(e.xb) + c + SqlText(e.jg) + c + SqlText(e.csrq) + c;
    }
    // Without details the columns are name,sfzh,memo,ztname,flag. The not-exists guard skips the
    // insert when the preceding update already found the row.
    return QStringLiteral("insert into up_data..hmd(") + columns + QStringLiteral("memo,ztname,flag) select ") + values
           + SqlText(e.memo) + c + SqlText(account) + c + SqlInteger(qint64(e.flag)) + QStringLiteral(" where not exists(")
           + SharedLookupSql(e.sfzh) + QStringLiteral(")");
}

bool ReachAccountServer()
{
    try {
        // A std::exception from reading the port or from connecting is swallowed here, so only the
        // connection state decides.
        ConnectAccountServer(ServerPortNumber());
    } catch (const std::exception&) {
        // Left for the next save.
    }
    return DM->Socket->Connected();
}

SharedWrite WriteSharedBlacklist(const SharedBlacklistEntry& entry, const QString& account)
{
    if (!IsSharedBlacklistNumber(entry.sfzh))
        return SharedWrite::NotValid;
    if (!ReachAccountServer())
        return SharedWrite::Unreachable;
    // Update first, then insert where none: in one transaction, so whichever
    // desk comes second appends to the row the first one wrote.
    tv::core::UnitOfWork uow(DM->Socket);
    uow.exec(SharedUpdateSql(entry, account));
    uow.exec(SharedInsertIfNewSql(entry, account));
    // An exec that raises skips commit, so neither statement is committed.
    uow.commit();
    return SharedWrite::Written;
}

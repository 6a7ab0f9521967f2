#include "core/DataModule_Blacklist.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/ascidnum.h"

bool CheckCloudBlacklist(const QString& idNo, QString& verdict)
{
    verdict.clear();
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
    if (idNo.size() <= 15)
        return true;
    if (!DM->Socket->Connected()) {
        verdict = QStringLiteral("连接不上黑名单服务器，该身份证号未能进行黑名单核查！");
        return false;
    }
    try {
        QString sql = QStringLiteral("select id,name,sfzh,ztname,memo,flag from up_data..hmd where sfzh=") + SqlText(idNo);
        tv::remote::Value packet;
        DM->Socket->call(QStringLiteral("FOnSQl"), {tv::remote::textRef(sql), tv::remote::varRef(packet)});
        tv::data::ClientDataSet* hmd = DM->cdsHmd_lm;
        hmd->setData(packet);
        if (hmd->RecordCount() == 0)
            return true;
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

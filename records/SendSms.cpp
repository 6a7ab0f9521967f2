/*
 * Reads the SMS gateway's address from the workstation's fields.ini and posts one message to it as
 * a form. ReadSmsGatewaySettings falls back to the struct's defaults for any missing or unusable
 * value. SendSms checks the host and builds the URL, posts the body from SmsRequestBody with the
 * configured timeout, and writes into Reply either the gateway's decoded answer or the failure
 * text. The short SendSms overload reads the settings again on every call, and SmsAccepted judges
 * a Reply by its first three characters.
 */
#include "records/SendSms.h"

#include "core/Session.h"

#include "classlib/csAllClass.h"
#include "platform/http/FormPost.h"
#include "platform/text/Gbk.h"

#include <QUrl>

SmsGatewaySettings ReadSmsGatewaySettings(const QString& programDir)
{
    TclassFileBase* files = GetAllClass()->FilePart.get();
    const QString ini = programDir + QStringLiteral("fields.ini");
    const QString section = QStringLiteral("Ffield");
    SmsGatewaySettings s;
    s.host = files->ReadIniString(ini, section, QStringLiteral("dx_host")).trimmed();
    bool ok = false;
    // One ok flag serves both numbers; toInt sets it anew on each call. A port of "8080" is taken,
    // while "0", "70000" or "abc" leave 80.
    const int port = files->ReadIniString(ini, section, QStringLiteral("dx_port")).trimmed().toInt(&ok);
    if (ok && port > 0 && port < 65536)
        s.port = port;
    const int seconds = files->ReadIniString(ini, section, QStringLiteral("dx_timeout")).trimmed().toInt(&ok);
    // A timeout of "5" becomes 5000 ms; zero, a negative number or text keeps the 20000 default.
    if (ok && seconds > 0)
        s.timeoutMs = seconds * 1000;
    return s;
}

QByteArray SmsRequestBody(const QString& CorpID, const QString& LoginName, const QString& Password,
                          const QString& MsgFormat, const QString& Mobs, const QString& MmsTitle,
                          const QString& Msg, const QString& MTLevel, const QString& SubNumber,
                          const QString& LinkID)
{
    return tv::http::FormBody({{QStringLiteral("CorpID"), CorpID},
                               {QStringLiteral("LoginName"), LoginName},
                               {QStringLiteral("Password"), Password},
                               {QStringLiteral("MD5str"), QString()},
                               {QStringLiteral("MsgFormat"), MsgFormat},
                               {QStringLiteral("Mobs"), Mobs},
                               {QStringLiteral("MmsTitle"), MmsTitle},
                               {QStringLiteral("Msg"), Msg},
                               {QStringLiteral("MTLevel"), MTLevel},
                               {QStringLiteral("SubNumber"), SubNumber},
                               {QStringLiteral("LinkID"), LinkID}});
}

void SendSms(const SmsGatewaySettings& gateway, const QString& CorpID, const QString& LoginName,
             const QString& Password, const QString& MsgFormat, const QString& Mobs, const QString& MmsTitle,
             const QString& Msg, const QString& MTLevel, const QString& SubNumber, const QString& LinkID,
             QString& Reply)
{
    // Cleared first so that every path leaves only this call's answer or error in Reply, never
    // text from an earlier call.
    Reply.clear();
    // A missing host is reported before any URL is built, so the operator is told which ini key to
    // set.
    if (gateway.host.isEmpty()) {
        Reply = QStringLiteral("短信网关地址未设置（fields.ini：dx_host）");
        return;
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(gateway.host);
    url.setPort(gateway.port);
    url.setPath(QStringLiteral("/sms/putMt/"));
    // A host that QUrl cannot accept ends the call here with a message naming that host, and
    // nothing is posted.
    if (!url.isValid()) {
        Reply = QStringLiteral("短信网关地址不正确：") + gateway.host;
        return;
    }
    const QByteArray body =
        SmsRequestBody(CorpID, LoginName, Password, MsgFormat, Mobs, MmsTitle, Msg, MTLevel, SubNumber, LinkID);
    const tv::http::PostResult r = tv::http::PostForm(url, body, gateway.timeoutMs);
    // On success the raw body is turned from GBK into text; on failure the post's own error text
    // is handed back in its place.
    Reply = r.ok ? tv::text::fromGbk(r.body) : r.error;
}

void SendSms(const QString& CorpID, const QString& LoginName, const QString& Password, const QString& MsgFormat,
             const QString& Mobs, const QString& MmsTitle, const QString& Msg, const QString& MTLevel,
             const QString& SubNumber, const QString& LinkID, QString& Reply)
{
    // The settings are read from fields.ini on each send, so a change to the file applies to the
    // next message without a restart.
    SendSms(ReadSmsGatewaySettings(ProgramDir), CorpID, LoginName, Password, MsgFormat, Mobs, MmsTitle, Msg,
            MTLevel, SubNumber, LinkID, Reply);
}

bool SmsAccepted(const QString& reply)
{
    // A reply such as "100..." is accepted; a shorter reply like "10", or any other prefix, counts
    // as refused.
    return reply.left(3) == QLatin1String("100");
}

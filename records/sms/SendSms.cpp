/*
 * Reads the SMS gateway's settings from fields.ini, builds the form body of one message, posts it
 * and turns the outcome into text. PostSms is the core: SmsGatewayUrl checks the settings first,
 * then SmsRequestBody and PostForm make the request. The answer is decoded and tested with
 * SmsAccepted. Failures are sorted into no answer in time, an HTTP status, or no connection, and
 * each names the address tried. Both SendSms overloads keep only the reply text; the shorter one
 * reads the settings again from ProgramDir on every call.
 */
#include "records/sms/SendSms.h"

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
    // Trimmed and lowered, so " HTTPS " matches. Any other word is kept here and refused later by
    // SmsGatewayUrl.
    s.scheme = files->ReadIniString(ini, section, QStringLiteral("dx_scheme")).trimmed().toLower();
    if (s.scheme.isEmpty())
        s.scheme = QStringLiteral("http");
    s.host = files->ReadIniString(ini, section, QStringLiteral("dx_host")).trimmed();
    bool ok = false;
    const int port = files->ReadIniString(ini, section, QStringLiteral("dx_port")).trimmed().toInt(&ok);
    // An unreadable port, or one outside 1..65535, keeps the default 80, except with https, where
    // it becomes 443. For example, dx_port=0 with https gives 443.
    if (ok && port > 0 && port < 65536)
        s.port = port;
    else if (s.scheme == QLatin1String("https"))
        s.port = 443;
    const int seconds = files->ReadIniString(ini, section, QStringLiteral("dx_timeout")).trimmed().toInt(&ok);
    // Given in seconds, so 30 gives 30000 ms. Zero, a negative value or an unreadable value keeps
    // the 20000 default.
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

QUrl SmsGatewayUrl(const SmsGatewaySettings& gateway, QString& problem)
{
    problem.clear();
    // An empty scheme is also taken as http here, so settings built by hand work without
    // ReadSmsGatewaySettings.
    const QString scheme = gateway.scheme.isEmpty() ? QStringLiteral("http") : gateway.scheme;
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        problem = QStringLiteral("短信网关协议不正确（fields.ini：dx_scheme 只能是 http 或 https）：") + gateway.scheme;
        return {};
    }
    if (gateway.host.isEmpty()) {
        problem = QStringLiteral("短信网关地址未设置（fields.ini：dx_host）");
        return {};
    }
    QUrl url;
    url.setScheme(scheme);
    url.setHost(gateway.host);
    url.setPort(gateway.port > 0 ? gateway.port : (scheme == QLatin1String("https") ? 443 : 80));
    url.setPath(QStringLiteral("/sms/putMt/"));
    // A host that QUrl rejects leaves the URL invalid or its host empty, and this is reported as a
    // bad dx_host.
    if (!url.isValid() || url.host().isEmpty()) {
        problem = QStringLiteral("短信网关地址不正确（fields.ini：dx_host）：") + gateway.host;
        return {};
    }
    return url;
}

SmsOutcome PostSms(const SmsGatewaySettings& gateway, const QString& CorpID, const QString& LoginName,
                   const QString& Password, const QString& MsgFormat, const QString& Mobs, const QString& MmsTitle,
                   const QString& Msg, const QString& MTLevel, const QString& SubNumber, const QString& LinkID)
{
    SmsOutcome out;
    QString problem;
    const QUrl url = SmsGatewayUrl(gateway, problem);
    if (!problem.isEmpty()) {
        // The settings problem goes into both fields, so SendSms callers, who see only the reply,
        // also learn why.
        out.reply = out.reason = problem;
        return out;
    }
    const QByteArray body =
        SmsRequestBody(CorpID, LoginName, Password, MsgFormat, Mobs, MmsTitle, Msg, MTLevel, SubNumber, LinkID);
    const tv::http::PostResult r = tv::http::PostForm(url, body, gateway.timeoutMs);
    const QString where = url.scheme() + QStringLiteral("://") + url.host() + QLatin1Char(':') + QString::number(url.port());
    if (r.ok) {
        out.reply = tv::text::fromGbk(r.body);
        // The answer is decoded from GBK before the "100" check.
        out.accepted = SmsAccepted(out.reply);
        if (!out.accepted)
            out.reason = QStringLiteral("短信网关应答：") + out.reply.trimmed();
        return out;
    }
    out.reply = r.error;
    // The timeout is shown in seconds and may be fractional; 20000 ms shows as 20. A non-zero
    // status means the server answered with an HTTP error. Status 0 without a timeout means no
    // connection was made.
    if (r.timedOut)
        out.reason = QStringLiteral("短信网关%1秒内没有应答（%2，fields.ini：dx_timeout）")
                         .arg(gateway.timeoutMs / 1000.0)
                         .arg(where);
    else if (r.status != 0)
        out.reason = QStringLiteral("短信网关返回 ") + r.error + QStringLiteral("（") + where + QStringLiteral("）");
    else
        out.reason = QStringLiteral("无法连接短信网关（") + where + QStringLiteral("）：") + r.error;
    return out;
}

void SendSms(const SmsGatewaySettings& gateway, const QString& CorpID, const QString& LoginName,
             const QString& Password, const QString& MsgFormat, const QString& Mobs, const QString& MmsTitle,
             const QString& Msg, const QString& MTLevel, const QString& SubNumber, const QString& LinkID,
             QString& Reply)
{
    // The accepted flag and the reason are dropped, so callers test SmsAccepted on Reply
    // themselves.
    Reply = PostSms(gateway, CorpID, LoginName, Password, MsgFormat, Mobs, MmsTitle, Msg, MTLevel, SubNumber, LinkID)
                .reply;
}

void SendSms(const QString& CorpID, const QString& LoginName, const QString& Password, const QString& MsgFormat,
             const QString& Mobs, const QString& MmsTitle, const QString& Msg, const QString& MTLevel,
             const QString& SubNumber, const QString& LinkID, QString& Reply)
{
    // fields.ini is read again on every call, so each message uses the settings current at that
    // moment.
    SendSms(ReadSmsGatewaySettings(ProgramDir), CorpID, LoginName, Password, MsgFormat, Mobs, MmsTitle, Msg,
            MTLevel, SubNumber, LinkID, Reply);
}

bool SmsAccepted(const QString& reply)
{
    // Only the first three characters count: "1000" and "100:ok" are accepted too, while " 100"
    // with a leading space is not.
    return reply.left(3) == QLatin1String("100");
}

#pragma once
// The SMS gateway client: one message posted to the gateway of the office's
// SMS provider, the gateway's answer handed back as text. No state is kept
// between calls.
//
// The gateway's address is a workstation setting in fields.ini, section
// Ffield: dx_scheme ("http", the default, or "https", so the gateway password
// does not travel in clear), dx_host (host name or address), dx_port (default
// 80, or 443 with https) and dx_timeout (seconds to wait for an answer,
// default 20).
#include <QByteArray>
#include <QString>
#include <QUrl>

struct SmsGatewaySettings {
    QString host;
    int port = 80;                            // 0 or less: the scheme's own (80, 443)
    int timeoutMs = 20000;
    QString scheme = QStringLiteral("http");  // dx_scheme in lower case; "" is read as http
};

// The address messages are posted to, or an invalid URL with `problem` set
// (no host, a scheme other than http and https, a host that is no host name).
QUrl SmsGatewayUrl(const SmsGatewaySettings& gateway, QString& problem);

// One message's outcome: accepted (the gateway's answer begins with "100"),
// the answer or the error as SendSms hands it back, and for a failure the
// reason to show the operator (the setting that is missing, no answer in
// time, the HTTP status, the gateway's own answer).
struct SmsOutcome {
    bool accepted = false;
    QString reply;
    QString reason;
};
SmsOutcome PostSms(const SmsGatewaySettings& gateway, const QString& CorpID, const QString& LoginName,
                   const QString& Password, const QString& MsgFormat, const QString& Mobs, const QString& MmsTitle,
                   const QString& Msg, const QString& MTLevel, const QString& SubNumber, const QString& LinkID);

// The gateway settings of the workstation whose program folder this is.
SmsGatewaySettings ReadSmsGatewaySettings(const QString& programDir);

// The form body of one message, fields in the gateway's order (MD5str empty),
// every value in GBK and percent-encoded.
QByteArray SmsRequestBody(const QString& CorpID, const QString& LoginName, const QString& Password,
                          const QString& MsgFormat, const QString& Mobs, const QString& MmsTitle,
                          const QString& Msg, const QString& MTLevel, const QString& SubNumber,
                          const QString& LinkID);

// Posts one message to "/sms/putMt/" on the gateway. Reply receives the
// gateway's answer, or the reason the post failed (no gateway set, refused
// connection, no answer in time, an HTTP error status).
void SendSms(const SmsGatewaySettings& gateway, const QString& CorpID, const QString& LoginName,
             const QString& Password, const QString& MsgFormat, const QString& Mobs, const QString& MmsTitle,
             const QString& Msg, const QString& MTLevel, const QString& SubNumber, const QString& LinkID,
             QString& Reply);
// The same with the gateway settings of the running program's folder.
void SendSms(const QString& CorpID, const QString& LoginName, const QString& Password, const QString& MsgFormat,
             const QString& Mobs, const QString& MmsTitle, const QString& Msg, const QString& MTLevel,
             const QString& SubNumber, const QString& LinkID, QString& Reply);

// The gateway took the message: its answer begins with "100".
bool SmsAccepted(const QString& reply);

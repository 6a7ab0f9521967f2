#pragma once
// The SMS gateway client: one message posted to the gateway of the office's
// SMS provider, the gateway's answer handed back as text. No state is kept
// between calls.
//
// The gateway's address is a workstation setting in fields.ini, section
// Ffield: dx_host (host name or address), dx_port (default 80) and
// dx_timeout (seconds to wait for an answer, default 20).
#include <QByteArray>
#include <QString>

struct SmsGatewaySettings {
    QString host;
    int port = 80;
    int timeoutMs = 20000;
};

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

#pragma once
// An SMS gateway for tests: takes form posts on "/sms/putMt/", records every
// body byte for byte with its fields decoded (GBK), and answers from a script:
// a reply per mobile number, else the default ("100" unless told otherwise).
// It can answer late, never answer, or be closed (an unreachable gateway).
//
//   tvsim::SmsGateway gw;                  // listening on 127.0.0.1
//   gw.replyFor("13900000002", "500");    // that number is refused
//   ... client posts to gw.host():gw.port() ...
//   gw.messages()[0].field("Msg")          // "你好 ..." as the client meant it
#include "tests/sim/HttpServer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

namespace tvsim {

struct SmsPost {
    QByteArray body;                            // as received
    QByteArray contentType;
    QByteArray method;
    QByteArray path;
    QList<QPair<QString, QString>> fields;      // decoded, in the order sent
    QString field(const QString& name) const;   // first of that name, "" when absent
};

class SmsGateway {
public:
    SmsGateway();   // starts listening on a free loopback port
    ~SmsGateway();

    QString host() const { return server_.host(); }
    quint16 port() const { return server_.port(); }
    HttpServer& server() { return server_; }

    void setDefaultReply(const QByteArray& reply);
    void replyFor(const QString& mobile, const QByteArray& reply);
    void setStatus(int status);          // HTTP status of every answer (200 by default)
    void setDelayMs(int ms);             // answer this late
    void setSilent(bool on);             // take the request, never answer
    void close() { server_.close(); }    // nobody listens any more
    // Called on the server's thread with every message before it is answered
    // (to change the world while the client waits for its answer).
    void setOnMessage(std::function<void(const SmsPost&)> f);

    QList<SmsPost> messages() const;
    bool waitForMessages(int n, int timeoutMs = 5000) const { return server_.waitForRequests(n, timeoutMs); }

    // Percent-decoding of one form value (also '+' as a space), GBK bytes to text.
    static QString decodeValue(const QByteArray& encoded);

private:
    struct Script {
        QMutex mutex;
        QByteArray defaultReply = "100";
        QHash<QString, QByteArray> perMobile;
        int status = 200;
        int delayMs = 0;
        bool silent = false;
        std::function<void(const SmsPost&)> onMessage;
    };
    std::shared_ptr<Script> script_;
    HttpServer server_;
};

} // namespace tvsim

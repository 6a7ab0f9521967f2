#pragma once
// Posting an HTML form over HTTP, as the SMS gateway takes its messages.
//
//   QByteArray body = tv::http::FormBody({{"CorpID", corp}, {"Msg", text}});
//   tv::http::PostResult r = tv::http::PostForm(QUrl("http://host:80/sms/putMt/"), body, 20000);
//   if (r.ok) reply = tv::http::fromGbk(r.body); else reply = r.error;
//
// Values are sent in the Chinese code page (GBK) and percent-encoded: every
// byte outside A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hex), so a value
// holding '&', '=', '+' or '%' arrives as typed.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace tv::http {

// Percent-encodes bytes: the unreserved characters stay, everything else is %XX.
QByteArray PercentEncode(const QByteArray& bytes);
// A text as a form value: its GBK bytes, percent-encoded.
QByteArray FormValue(const QString& text);
// "name=value&name=value" in the order given; names are plain ASCII and kept.
QByteArray FormBody(const QList<QPair<QString, QString>>& fields);

struct PostResult {
    bool ok = false;    // a reply with a success status came back
    int status = 0;     // HTTP status, 0 when none arrived
    QByteArray body;    // the reply's body (also for an error status)
    QString error;      // why it failed, empty when ok
    bool timedOut = false; // no answer within the time given
};

// Posts body as application/x-www-form-urlencoded and waits for the reply,
// at most timeoutMs in all (connecting, sending and the answer). Redirects are
// followed; no proxy is used. While it waits, timers and paints run, operator
// input does not. Never throws for network faults: they come back in error.
PostResult PostForm(const QUrl& url, const QByteArray& body, int timeoutMs);

} // namespace tv::http

#include "platform/http/FormPost.h"

#include "platform/text/Gbk.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace tv::http {

namespace {

bool unreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_' || c == '~';
}

} // namespace

QByteArray PercentEncode(const QByteArray& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (unreserved(c)) {
            out += c;
            continue;
        }
        const auto b = static_cast<unsigned char>(c);
        out += '%';
        out += hex[b >> 4];
        out += hex[b & 0x0F];
    }
    return out;
}

QByteArray FormValue(const QString& text)
{
    return PercentEncode(tv::text::toGbk(text));
}

QByteArray FormBody(const QList<QPair<QString, QString>>& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += name.toLatin1() + '=' + FormValue(value);
    }
    return body;
}

PostResult PostForm(const QUrl& url, const QByteArray& body, int timeoutMs)
{
    PostResult result;
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    nam.setCookieJar(new QNetworkCookieJar(&nam)); // cookies live for this post only
    nam.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // One post per connection: nothing is left open between messages.
    request.setRawHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("close"));

    QNetworkReply* reply = nam.post(request, body);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(qMax(1, timeoutMs));
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!reply->isFinished()) {
        reply->abort();
        result.timedOut = true;
        result.error = QStringLiteral("No answer from %1 within %2 ms").arg(url.authority()).arg(timeoutMs);
        delete reply;
        return result;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.status = status.isValid() ? status.toInt() : 0;
    result.body = reply->readAll();
    if (result.status >= 200 && result.status < 300 && reply->error() == QNetworkReply::NoError) {
        result.ok = true;
    } else if (result.status != 0) {
        const QByteArray reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        result.error = QStringLiteral("HTTP/1.1 %1 %2").arg(result.status).arg(QString::fromLatin1(reason)).trimmed();
    } else {
        result.error = reply->errorString();
    }
    delete reply;
    return result;
}

} // namespace tv::http

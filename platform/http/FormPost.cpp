/*
 * Builds URL-encoded form bodies from GBK text and posts them synchronously. PercentEncode escapes
 * bytes, FormValue converts a text to GBK before escaping it, and FormBody joins the name=value
 * pairs. PostForm then sends a finished body with its own short-lived network manager and waits in
 * a local event loop bounded by a timer. It turns the outcome into a PostResult whose error text
 * is meant for the operator.
 */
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

// This is the RFC 3986 unreserved set, so a space is sent as %20, not '+'.
bool unreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_' || c == '~';
}

// What the operator reads for an HTTP status the server answered with.
QString statusText(int status)
{
    switch (status) {
    case 400: return QStringLiteral("请求无效");
    case 401: return QStringLiteral("未授权");
    case 403: return QStringLiteral("拒绝访问");
    case 404: return QStringLiteral("地址不存在");
    case 405: return QStringLiteral("不接受该请求方式");
    case 408: return QStringLiteral("请求超时");
    case 500: return QStringLiteral("服务器内部错误");
    case 502: return QStringLiteral("网关错误");
    case 503: return QStringLiteral("服务暂不可用");
    case 504: return QStringLiteral("网关超时");
    default: return {};
    }
}

// What the operator reads for a post that got no answer.
QString networkErrorText(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("连接被拒绝");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("对方没有应答就关闭了连接");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("找不到该主机");
    case QNetworkReply::TimeoutError: return QStringLiteral("连接超时");
    case QNetworkReply::OperationCanceledError: return QStringLiteral("连接已取消");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("安全连接（SSL）建立失败");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return QStringLiteral("网络暂时不可用");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError: return QStringLiteral("地址转向无效");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure: return QStringLiteral("通信协议错误");
    default: return QStringLiteral("网络错误（代码%1）").arg(int(error));
    }
}

} // namespace

QByteArray PercentEncode(const QByteArray& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    // Three output bytes per input byte is the most any input needs.
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (unreserved(c)) {
            out += c;
            continue;
        }
        // Each byte is split into two upper-case hex digits, so '&' (0x26) becomes "%26".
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
        // Names go in as Latin-1 bytes without escaping, so they must not hold '&' or '='.
        // {{"a","x y"},{"b","&"}} yields "a=x%20y&b=%26", and an empty list yields an empty body.
        body += name.toLatin1() + '=' + FormValue(value);
    }
    return body;
}

PostResult PostForm(const QUrl& url, const QByteArray& body, int timeoutMs)
{
    PostResult result;
    // A fresh manager is made for each post; the cookie jar is its child and is deleted with it.
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    nam.setCookieJar(new QNetworkCookieJar(&nam)); // cookies live for this post only
    // Redirects are followed, except those that go from HTTPS to HTTP.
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
    // A timeoutMs of zero or below still arms a 1 ms deadline.
    deadline.start(qMax(1, timeoutMs));
    // The loop ends on whichever comes first, the reply finishing or the deadline, and operator
    // input is held back while it runs.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // A reply still unfinished here means the deadline fired: the request is aborted and no status
    // or body is reported.
    if (!reply->isFinished()) {
        reply->abort();
        result.timedOut = true;
        result.error = QStringLiteral("%1在%2毫秒内没有应答").arg(url.authority()).arg(timeoutMs);
        delete reply;
        return result;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status attribute means no HTTP answer arrived, which is recorded as 0.
    result.status = status.isValid() ? status.toInt() : 0;
    result.body = reply->readAll();
    // Success needs both a 2xx status and no reply error.
    if (result.status >= 200 && result.status < 300 && reply->error() == QNetworkReply::NoError) {
        result.ok = true;
    } else if (result.status != 0) {
        const QString meaning = statusText(result.status);
        // 404 gives "HTTP/1.1 404" followed by its meaning in full-width parentheses, while a
        // status with no entry in statusText, such as 418, gives just "HTTP/1.1 418".
        result.error = QStringLiteral("HTTP/1.1 %1").arg(result.status)
                       + (meaning.isEmpty() ? QString() : QStringLiteral("（") + meaning + QStringLiteral("）"));
    } else {
        // Only status 0 reaches here, so the error describes the network fault; a code without its
        // own text shows its number.
        result.error = networkErrorText(reply->error());
    }
    delete reply;
    return result;
}

} // namespace tv::http

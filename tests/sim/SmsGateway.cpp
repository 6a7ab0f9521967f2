/*
 * Provides a fake SMS gateway route for tests on an HttpServer. The route lambda runs on the
 * server's thread and reads the reply script through a shared pointer, under its mutex. Test-side
 * setters write the same script under that mutex. Recorded messages are rebuilt from the server's
 * request log on demand, not kept here.
 */
#include "tests/sim/SmsGateway.h"

#include "platform/text/Gbk.h"

#include <QMutexLocker>

namespace tvsim {

namespace {

QList<QPair<QString, QString>> decodeFields(const QByteArray& body)
{
    QList<QPair<QString, QString>> out;
    // An empty body gives no fields. A part without '=' gives its name with an empty value.
    if (body.isEmpty())
        return out;
    for (const QByteArray& part : body.split('&')) {
        const int eq = part.indexOf('=');
        const QByteArray name = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        out.append({SmsGateway::decodeValue(name), SmsGateway::decodeValue(value)});
    }
    return out;
}

} // namespace

QString SmsPost::field(const QString& name) const
{
    for (const auto& f : fields)
        if (f.first == name)
            return f.second;
    return {};
}

QString SmsGateway::decodeValue(const QByteArray& encoded)
{
    // '+' is replaced before percent-decoding, so a literal plus sent as %2B stays a plus.
    QByteArray plus = encoded;
    plus.replace('+', ' ');
    return tv::text::fromGbk(QByteArray::fromPercentEncoding(plus));
}

SmsGateway::SmsGateway() : script_(std::make_shared<Script>())
{
    server_.route("*", "/sms/putMt/", [script = script_](const HttpRequest& req) {
        std::function<void(const SmsPost&)> onMessage;
        {
            QMutexLocker l(&script->mutex);
            // The callback is copied under the lock and called without it, so it can call the
            // setters (which take the same non-recursive mutex) without deadlocking.
            onMessage = script->onMessage;
        }
        if (onMessage) {
            // contentType stays empty in this copy. Only messages() fills it.
            SmsPost p;
            p.body = req.body;
            p.method = req.method;
            p.path = req.path;
            p.fields = decodeFields(req.body);
            onMessage(p);
        }
        // The reply is looked up after the callback runs, so a callback that changes the script
        // affects this same answer.
        QMutexLocker l(&script->mutex);
        QString mobile;
        // If Mobs appears more than once, the last value decides the reply.
        for (const auto& f : decodeFields(req.body))
            if (f.first == QLatin1String("Mobs"))
                mobile = f.second;
        HttpReply r = HttpReply::text(script->status, script->perMobile.value(mobile, script->defaultReply));
        // Silent means an answer held back for an hour.
        r.replyDelayMs = script->silent ? 3600 * 1000 : script->delayMs;
        return r;
    });
    server_.listen();
}

SmsGateway::~SmsGateway() = default;

void SmsGateway::setDefaultReply(const QByteArray& reply)
{
    QMutexLocker l(&script_->mutex);
    script_->defaultReply = reply;
}

void SmsGateway::replyFor(const QString& mobile, const QByteArray& reply)
{
    QMutexLocker l(&script_->mutex);
    script_->perMobile.insert(mobile, reply);
}

void SmsGateway::setStatus(int status)
{
    QMutexLocker l(&script_->mutex);
    script_->status = status;
}

void SmsGateway::setDelayMs(int ms)
{
    QMutexLocker l(&script_->mutex);
    script_->delayMs = ms;
}

void SmsGateway::setOnMessage(std::function<void(const SmsPost&)> f)
{
    QMutexLocker l(&script_->mutex);
    script_->onMessage = std::move(f);
}

void SmsGateway::setSilent(bool on)
{
    QMutexLocker l(&script_->mutex);
    script_->silent = on;
}

QList<SmsPost> SmsGateway::messages() const
{
    QList<SmsPost> out;
    // Posts to other paths on the same server are left out.
    for (const HttpRequest& req : server_.requests()) {
        if (req.path != "/sms/putMt/")
            continue;
        SmsPost p;
        p.body = req.body;
        p.contentType = req.header("Content-Type");
        p.method = req.method;
        p.path = req.path;
        p.fields = decodeFields(req.body);
        out.append(p);
    }
    return out;
}

} // namespace tvsim

/*
 * Runs a scripted HTTP server whose Worker, a QTcpServer, lives on a dedicated thread. Public
 * methods either run code on that thread through blocking queued invocations, or lock the worker's
 * mutex to share routes, the fallback, the request log and the connection counter with the test
 * thread. Incoming bytes collect in a per-connection buffer; serveNext parses one complete
 * request, logs it and picks a handler. send then applies the delay, drop, truncation or chunking,
 * and finish either closes the connection or goes on to the next pipelined request. A
 * per-connection sending flag keeps a second request from being answered while a delayed or
 * chunked reply is still in progress.
 */
#include "tests/sim/HttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace tvsim {

namespace {

// An unlisted code gets the word "Status", so the status line stays well formed unless
// reply.reason is set.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

bool sameName(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Takes the first match in a linear scan. A missing header also yields an empty value, so
// hasHeader is needed to tell the two apart.
QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (sameName(h.first, name))
            return h.second;
    return {};
}

bool HttpRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (sameName(h.first, name))
            return true;
    return false;
}

QList<QByteArray> HttpRequest::headLines() const
{
    // Without a blank line the whole raw buffer is split. Lines are split on LF and a trailing CR
    // is removed, so bare-LF lines come out too.
    const int end = raw.indexOf("\r\n\r\n");
    QList<QByteArray> lines = (end < 0 ? raw : raw.left(end)).split('\n');
    for (auto& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

HttpReply HttpReply::text(int status, const QByteArray& body)
{
    HttpReply r;
    r.status = status;
    r.body = body;
    r.header("Content-Type", "text/plain; charset=utf-8");
    return r;
}

HttpReply HttpServer::fileReply(const HttpRequest& req, const QByteArray& content, bool rangeSupport)
{
    HttpReply r;
    r.header("Content-Type", "application/octet-stream");
    const QByteArray range = req.header("Range").trimmed();
    if (rangeSupport)
        r.header("Accept-Ranges", "bytes");
    // A HEAD reply keeps the full body so that the automatic Content-Length states the full size;
    // send drops the body for HEAD.
    if (!rangeSupport || range.isEmpty() || req.method == "HEAD") {
        r.body = content;
        return r;
    }
    // Only the open-ended and closed single ranges "bytes=a-" / "bytes=a-b".
    qint64 first = -1, last = content.size() - 1;
    // For 1000 bytes, "bytes=100-199" gives first 100 and last 199, "bytes=900-" gives last 999,
    // and "bytes=100-5000" clamps last to 999. A suffix form such as "bytes=-500" fails the number
    // parse, and a list such as "bytes=0-1,5-6" splits into three parts; both end as 416.
    if (range.toLower().startsWith("bytes=")) {
        const QList<QByteArray> ab = range.mid(6).split('-');
        bool ok = false;
        if (ab.size() == 2)
            first = ab[0].trimmed().toLongLong(&ok);
        if (!ok)
            first = -1;
        if (ok && !ab[1].trimmed().isEmpty())
            last = qMin(last, ab[1].trimmed().toLongLong(&ok));
        if (!ok)
            first = -1;
    }
    // Empty content always lands here, because last is -1. The 416 has no body.
    if (first < 0 || first >= content.size() || last < first) {
        r.status = 416;
        r.header("Content-Range", "bytes */" + QByteArray::number(content.size()));
        return r;
    }
    r.status = 206;
    r.header("Content-Range", "bytes " + QByteArray::number(first) + "-" + QByteArray::number(last) + "/"
                                  + QByteArray::number(content.size()));
    // The range is inclusive: 100-199 yields 100 bytes.
    r.body = content.mid(first, last - first + 1);
    return r;
}

// Lives on the server thread.
class HttpServer::Worker : public QTcpServer {
    Q_OBJECT
public:
    struct Route {
        QByteArray method, path;
        HttpHandler handler;
    };

    // Guards routes, fallback, log and connections, which the test thread reads and writes. conns_
    // is touched only on the worker thread and is not locked.
    mutable QMutex mutex;
    QList<Route> routes;
    HttpHandler fallback;
    QList<HttpRequest> log;
    int connections = 0;

    // Signals to the worker are disconnected first, so the disconnected handler cannot remove
    // entries from conns_ while the loop walks it.
    void shutdown()
    {
        QTcpServer::close();
        for (auto it = conns_.begin(); it != conns_.end(); ++it) {
            it.key()->disconnect(this);
            it.key()->abort();
            delete it.key();
        }
        conns_.clear();
    }

protected:
    // Runs on the worker thread. The socket is parented to the worker, so it lives on that thread.
    void incomingConnection(qintptr fd) override
    {
        auto* s = new QTcpSocket(this);
        if (!s->setSocketDescriptor(fd)) {
            delete s;
            return;
        }
        {
            QMutexLocker l(&mutex);
            // Connection numbers start at 1 after each clearLog.
            conns_[s].number = ++connections;
        }
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onRead(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            // Once the entry is removed, pending timers see that the socket is gone and stop.
            conns_.remove(s);
            s->deleteLater();
        });
    }

private:
    // buf holds received bytes that have not been served yet. While sending is true, serveNext
    // leaves the buffer alone.
    struct Conn {
        QByteArray buf;
        int number = 0;
        bool sending = false;
    };
    QHash<QTcpSocket*, Conn> conns_;

    void onRead(QTcpSocket* s)
    {
        if (!conns_.contains(s))
            return;
        conns_[s].buf += s->readAll();
        serveNext(s);
    }

    // Takes one complete request off the connection's buffer and answers it.
    void serveNext(QTcpSocket* s)
    {
        if (!conns_.contains(s))
            return;
        Conn& c = conns_[s];
        if (c.sending)
            return;
        // Parsing waits for a complete head; a partial head stays buffered until more bytes
        // arrive.
        const int headEnd = c.buf.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        HttpRequest req;
        req.connection = c.number;
        QList<QByteArray> lines = c.buf.left(headEnd).split('\n');
        for (auto& l : lines)
            if (l.endsWith('\r'))
                l.chop(1);
        // Missing parts of the request line come out empty through value().
        const QList<QByteArray> first = lines.value(0).split(' ');
        req.method = first.value(0);
        req.target = first.value(1);
        req.version = first.value(2);
        const int q = req.target.indexOf('?');
        req.path = q < 0 ? req.target : req.target.left(q);
        req.query = q < 0 ? QByteArray() : req.target.mid(q + 1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            // Lines with no colon, or with nothing before it, are ignored.
            if (colon > 0)
                req.headers.append({lines[i].left(colon), lines[i].mid(colon + 1).trimmed()});
        }
        bool okLen = false;
        const qint64 bodyLen = req.header("Content-Length").toLongLong(&okLen);
        // With the head ending at 100 and Content-Length 20, total = 100 + 4 + 20 = 124. A
        // missing, invalid or non-positive length means no body.
        const qint64 total = headEnd + 4 + (okLen && bodyLen > 0 ? bodyLen : 0);
        if (c.buf.size() < total)
            return;
        req.raw = c.buf.left(total);
        req.body = c.buf.mid(headEnd + 4, total - headEnd - 4);
        // Leftover bytes start the next pipelined request.
        c.buf.remove(0, total);

        // The handler is copied under the lock and called after it is released, so a handler may
        // itself call route, requests or other methods that lock the non-recursive mutex.
        HttpHandler handler;
        {
            QMutexLocker l(&mutex);
            // The request is logged before the handler runs, so waitForRequests can return before
            // the reply is written.
            log.append(req);
            // The first match in insertion order wins. The path must match exactly; the query is
            // not part of it.
            for (const Route& r : routes)
                if ((r.method == "*" || r.method == req.method) && r.path == req.path) {
                    handler = r.handler;
                    break;
                }
            if (!handler)
                handler = fallback;
        }
        const HttpReply reply = handler ? handler(req) : HttpReply::text(404, "not found\n");
        send(s, req, reply);
    }

    void send(QTcpSocket* s, const HttpRequest& req, const HttpReply& reply)
    {
        // The copy has its delay cleared, so the delayed call goes on to write the reply. The
        // QPointer and contains checks cover a socket that closed during the wait.
        if (reply.replyDelayMs > 0) {
            conns_[s].sending = true;
            HttpReply now = reply;
            now.replyDelayMs = 0;
            QTimer::singleShot(reply.replyDelayMs, this, [this, p = QPointer<QTcpSocket>(s), req, now] {
                if (!p || !conns_.contains(p.data()))
                    return;
                conns_[p.data()].sending = false;
                send(p.data(), req, now);
            });
            return;
        }
        if (reply.dropWithoutReply) {
            s->disconnectFromHost();
            return;
        }
        // A raw head replaces the status line and all headers, and no Content-Length is added.
        QByteArray head = reply.rawHead;
        if (head.isEmpty()) {
            head = "HTTP/1.1 " + QByteArray::number(reply.status) + " "
                   + (reply.reason.isEmpty() ? reasonPhrase(reply.status) : reply.reason) + "\r\n";
            bool hasLen = false;
            for (const auto& h : reply.headers) {
                head += h.first + ": " + h.second + "\r\n";
                hasLen = hasLen || sameName(h.first, "Content-Length");
            }
            // The length is that of the full body even when less is sent. For example, a 1000-byte
            // body with sendBodyBytes 300 announces 1000, sends 300 and then closes by default.
            if (reply.autoContentLength && !hasLen)
                head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
            head += "\r\n";
        }
        QByteArray body = req.method == "HEAD" ? QByteArray() : reply.body;
        bool cut = false;
        if (reply.sendBodyBytes >= 0 && reply.sendBodyBytes < body.size()) {
            body.truncate(reply.sendBodyBytes);
            cut = true;
        }
        bool closeAfter = false;
        switch (reply.after) {
        case HttpReply::After::Close: closeAfter = true; break;
        case HttpReply::After::KeepOpen: closeAfter = false; break;
        case HttpReply::After::Default:
            // A cut body always ends in a close; otherwise the connection stays open unless the
            // client sent Connection: close.
            closeAfter = cut || sameName(req.header("Connection"), "close");
            break;
        }
        s->write(head);
        // The head always goes out in one write; only the body is split.
        if (reply.chunkSize <= 0) {
            s->write(body);
            finish(s, closeAfter);
            return;
        }
        conns_[s].sending = true;
        sendChunks(QPointer<QTcpSocket>(s), body, 0, reply.chunkSize, reply.chunkDelayMs, closeAfter);
    }

    // Each step writes one piece and schedules the next after delayMs. A 10-byte body with size 4
    // goes out as 4, 4 and 2 bytes, and finish runs one delay after the last piece.
    void sendChunks(QPointer<QTcpSocket> s, QByteArray body, qint64 from, int size, int delayMs, bool closeAfter)
    {
        if (!s || !conns_.contains(s.data()))
            return;
        if (from >= body.size()) {
            conns_[s.data()].sending = false;
            finish(s.data(), closeAfter);
            return;
        }
        s->write(body.mid(from, size));
        s->flush();
        QTimer::singleShot(delayMs, this, [this, s, body, from, size, delayMs, closeAfter] {
            sendChunks(s, body, from + size, size, delayMs, closeAfter);
        });
    }

    void finish(QTcpSocket* s, bool closeAfter)
    {
        if (closeAfter) {
            s->disconnectFromHost();
            return;
        }
        // Pipelined requests waiting behind this one.
        QTimer::singleShot(0, this, [this, p = QPointer<QTcpSocket>(s)] {
            if (p)
                serveNext(p.data());
        });
    }
};

class HttpServer::Thread : public QThread {};

// The worker is moved before the thread starts, so its events are handled only on the server
// thread.
HttpServer::HttpServer() : worker_(std::make_unique<Worker>()), thread_(std::make_unique<Thread>())
{
    worker_->moveToThread(thread_.get());
    thread_->start();
}

HttpServer::~HttpServer()
{
    QThread* home = QThread::currentThread();
    // moveToThread has to be called from the worker's current thread, so the worker moves itself
    // back there. After the thread stops, it is destroyed on the destroying thread.
    QMetaObject::invokeMethod(
        worker_.get(),
        [this, home] {
            worker_->shutdown();
            worker_->moveToThread(home);
        },
        Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

bool HttpServer::listen(quint16 port)
{
    bool ok = false;
    // The call blocks until the lambda has run, so capturing locals by reference holds. A blocking
    // queued call from the server thread itself, such as inside a handler, would deadlock.
    QMetaObject::invokeMethod(
        worker_.get(), [&] { ok = worker_->listen(QHostAddress::LocalHost, port); },
        Qt::BlockingQueuedConnection);
    return ok;
}

quint16 HttpServer::port() const
{
    quint16 p = 0;
    QMetaObject::invokeMethod(
        worker_.get(), [&] { p = worker_->serverPort(); }, Qt::BlockingQueuedConnection);
    return p;
}

void HttpServer::close()
{
    QMetaObject::invokeMethod(worker_.get(), [this] { worker_->shutdown(); }, Qt::BlockingQueuedConnection);
}

void HttpServer::route(const QByteArray& method, const QByteArray& path, HttpHandler handler)
{
    QMutexLocker l(&worker_->mutex);
    worker_->routes.append({method, path, std::move(handler)});
}

void HttpServer::setFallback(HttpHandler handler)
{
    QMutexLocker l(&worker_->mutex);
    worker_->fallback = std::move(handler);
}

QList<HttpRequest> HttpServer::requests() const
{
    QMutexLocker l(&worker_->mutex);
    return worker_->log;
}

int HttpServer::connectionCount() const
{
    QMutexLocker l(&worker_->mutex);
    return worker_->connections;
}

void HttpServer::clearLog()
{
    QMutexLocker l(&worker_->mutex);
    worker_->log.clear();
    // Open connections keep their numbers; only new connections count from 1 again.
    worker_->connections = 0;
}

bool HttpServer::waitForRequests(int n, int timeoutMs) const
{
    // The log is checked before the deadline, so a timeout of 0 still checks once.
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        {
            QMutexLocker l(&worker_->mutex);
            if (worker_->log.size() >= n)
                return true;
        }
        if (deadline.hasExpired())
            return false;
        // Events on the calling thread are processed between checks, so code under test that runs
        // there can make progress.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

} // namespace tvsim

#include "HttpServer.moc"

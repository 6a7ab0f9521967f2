#pragma once
// A small scripted HTTP/1.1 server for tests: the update server, the SMS gateway.
//
// It runs in a thread of its own, so code under test may use blocking sockets
// on the test's thread. Replies come from handlers routed by method and path;
// every request is logged byte for byte. Replies can be cut short, sent in
// small delayed pieces, or the connection dropped, to script network faults.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

namespace tvsim {

struct HttpRequest {
    QByteArray raw;      // every byte received for this request (head and body)
    QByteArray method;   // "GET"
    QByteArray target;   // "/client_yc.rar?x=1" as sent
    QByteArray path;     // target without the query
    QByteArray query;    // after '?', undecoded
    QByteArray version;  // "HTTP/1.1"
    QList<QPair<QByteArray, QByteArray>> headers; // as sent, in order
    QByteArray body;
    int connection = 0;  // 1-based number of the connection it came on

    // Value of the first header of that name (letter case ignored), trimmed.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // The request head as lines without their CRLF (request line first).
    QList<QByteArray> headLines() const;
};

struct HttpReply {
    enum class After { Default, Close, KeepOpen };

    int status = 200;
    QByteArray reason;                            // empty: the usual phrase
    QList<QPair<QByteArray, QByteArray>> headers; // sent as given
    QByteArray body;
    bool autoContentLength = true;   // adds Content-Length unless a header names it
    QByteArray rawHead;              // when set, sent verbatim instead of status line and headers
    qint64 sendBodyBytes = -1;       // send only the first N bytes of the body (short body)
    int chunkSize = 0;               // > 0: the body in pieces of this size ...
    int chunkDelayMs = 0;            // ... with this pause between them
    int replyDelayMs = 0;            // a slow server: wait this long before answering
    bool dropWithoutReply = false;   // close the connection without answering
    After after = After::Default;    // Default: close when the body was cut or the request asked to

    HttpReply& header(const QByteArray& name, const QByteArray& value)
    {
        headers.append({name, value});
        return *this;
    }
    static HttpReply text(int status, const QByteArray& body);
};

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

class HttpServer {
public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on 127.0.0.1 (port 0: any free port). False when it cannot.
    bool listen(quint16 port = 0);
    quint16 port() const;
    QString host() const { return QStringLiteral("127.0.0.1"); }
    // Stops listening and closes every open connection.
    void close();

    // Handlers run on the server's thread: capture by value or guard shared data.
    // method "*" matches any method; routes are tried in the order added.
    void route(const QByteArray& method, const QByteArray& path, HttpHandler handler);
    // Used when no route matches (default: 404).
    void setFallback(HttpHandler handler);

    QList<HttpRequest> requests() const;
    int connectionCount() const;
    void clearLog();
    // Waits (processing events) until at least n requests arrived.
    bool waitForRequests(int n, int timeoutMs = 5000) const;

    // A reply serving a file as a static server would: HEAD with its length,
    // GET in full, or, when rangeSupport is on, a "Range: bytes=a-" request as
    // a 206 with Content-Range. An unsatisfiable range gets a 416.
    static HttpReply fileReply(const HttpRequest& req, const QByteArray& content, bool rangeSupport);

    class Worker;

private:
    std::unique_ptr<Worker> worker_;
    class Thread;
    std::unique_ptr<Thread> thread_;
};

} // namespace tvsim

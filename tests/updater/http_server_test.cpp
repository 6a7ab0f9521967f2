// The test HTTP server itself, as other simulators' users (the SMS gateway) rely on it.
#include "tests/sim/HttpServer.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

using tvsim::HttpReply;
using tvsim::HttpRequest;
using tvsim::HttpServer;

namespace {

// Sends raw bytes and reads until the peer closes or timeoutMs of silence.
QByteArray exchange(quint16 port, const QByteArray& bytes, int quietMs = 300)
{
    // A failed connect returns a marker text rather than empty bytes, so an expected empty reply
    // cannot pass by accident.
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(3000))
        return "no connection";
    s.write(bytes);
    QByteArray out;
    while (s.waitForReadyRead(quietMs))
        out += s.readAll();
    // Bytes that arrived as the last wait ended, such as those just before the close, are picked
    // up here.
    return out + s.readAll();
}

} // namespace

TEST(HttpServerSim, RoutesRequestsAndLogsThemWithTheirBodies)
{
    HttpServer server;
    ASSERT_TRUE(server.listen());
    server.route("POST", "/sms", [](const HttpRequest& r) { return HttpReply::text(200, "got " + r.body); });

    // Two requests are pipelined on one connection. The POST body is taken by Content-Length 5,
    // and the GET closes the connection.
    const QByteArray reply = exchange(server.port(), "POST /sms?u=a%20b HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"
                                                     "GET /other HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200 OK\r\n")) << reply.constData();
    // The reply body "got hello" is 9 bytes.
    EXPECT_TRUE(reply.contains("Content-Length: 9\r\n\r\ngot hello"));
    EXPECT_TRUE(reply.contains("HTTP/1.1 404 Not Found\r\n")) << "unrouted path, same connection";

    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].path, "/sms");
    EXPECT_EQ(reqs[0].query, "u=a%20b");
    EXPECT_EQ(reqs[0].body, "hello");
    EXPECT_EQ(reqs[0].header("content-length"), "5");
    // Connections are numbered from 1, so both requests share connection 1.
    EXPECT_EQ(reqs[1].connection, 1);
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST(HttpServerSim, ServesRangesAndCutsBodiesOnRequest)
{
    HttpServer server;
    ASSERT_TRUE(server.listen());
    server.route("GET", "/f", [](const HttpRequest& r) { return HttpServer::fileReply(r, "0123456789", true); });
    server.route("GET", "/cut", [](const HttpRequest&) {
        HttpReply x = HttpReply::text(200, "0123456789");
        x.sendBodyBytes = 4;
        return x;
    });

    const QByteArray ranged = exchange(server.port(), "GET /f HTTP/1.1\r\nRange: bytes=6-\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(ranged.startsWith("HTTP/1.1 206 Partial Content\r\n")) << ranged.constData();
    // Range 6- of a 10-byte file gives bytes 6-9 of 10 and the body 6789.
    EXPECT_TRUE(ranged.contains("Content-Range: bytes 6-9/10\r\n"));
    EXPECT_TRUE(ranged.endsWith("\r\n\r\n6789"));

    // Routes can be added while the server already listens.
    server.route("GET", "/slow", [](const HttpRequest&) {
        HttpReply x = HttpReply::text(503, "busy");
        x.replyDelayMs = 400;
        return x;
    });
    // A 150 ms quiet window ends before the 400 ms delay, so nothing has come yet. The second call
    // waits long enough and asks for the close.
    EXPECT_EQ(exchange(server.port(), "GET /slow HTTP/1.1\r\n\r\n", 150), QByteArray()) << "nothing before the delay";
    EXPECT_TRUE(exchange(server.port(), "GET /slow HTTP/1.1\r\nConnection: close\r\n\r\n", 3000).endsWith("busy"));

    const QByteArray cut = exchange(server.port(), "GET /cut HTTP/1.1\r\n\r\n", 3000);
    // Content-Length still announces 10 bytes, while only 4 are sent.
    EXPECT_TRUE(cut.contains("Content-Length: 10\r\n"));
    EXPECT_TRUE(cut.endsWith("\r\n\r\n0123")) << "short body, then the connection is closed";
}

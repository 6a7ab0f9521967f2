// Form posts: the encoding of values and the post against the HTTP simulator.
#include "platform/http/FormPost.h"

#include "tests/sim/HttpServer.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

using tv::http::FormBody;
using tv::http::FormValue;
using tv::http::PercentEncode;
using tv::http::PostForm;

// Only letters, digits and -._~ stay as they are. Every other byte, NUL, control bytes and bytes
// from 0x80 up alike, becomes % plus two uppercase hex digits, and empty input gives empty output.
TEST(PercentEncoding, KeepsOnlyUnreservedBytes)
{
    struct Case {
        QByteArray in, out;
    } cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {" ", "%20"},
        {"&=+?/:;@#'", "%26%3D%2B%3F%2F%3A%3B%40%23%27"},
        {"%\"<>[\\]^`{|}", "%25%22%3C%3E%5B%5C%5D%5E%60%7B%7C%7D"},
        {QByteArray("\x00\x1f\x7f\x80\xff", 5), "%00%1F%7F%80%FF"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentEncode(c.in), c.out) << c.in.toHex().constData();
}

TEST(PercentEncoding, FormValuesAreGbkBytes)
{
    // The value is turned into GBK bytes first, so each Chinese character gives two %XX pairs and
    // the space gives %20.
    EXPECT_EQ(FormValue(QStringLiteral("你好 租金")), QByteArray("%C4%E3%BA%C3%20%D7%E2%BD%F0"));
    // Values are encoded, so & and = inside "x&y=1" cannot split the pair. A null QString gives an
    // empty value, "b=".
    EXPECT_EQ(FormBody({{QStringLiteral("a"), QStringLiteral("x&y=1")}, {QStringLiteral("b"), QString()}}),
              QByteArray("a=x%26y%3D1&b="));
}

// Each test gets its own simulator listening on a free port. url() builds a loopback address on
// that port, and requests() returns what the server received.
class Post : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }
    QUrl url(const char* path = "/form/") const
    {
        // The first arg fills %1 with the port and the second fills %2 with the path.
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.port()).arg(QLatin1String(path)));
    }
    tvsim::HttpServer server;
};

TEST_F(Post, SendsTheFormAndReturnsTheBody)
{
    server.route("POST", "/form/", [](const tvsim::HttpRequest&) { return tvsim::HttpReply::text(200, "100ok"); });
    // The body goes out unchanged with the form content type, and 5000 is the timeout in
    // milliseconds.
    const auto r = PostForm(url(), "a=1&b=%20", 5000);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, QByteArray("100ok"));
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1);
    EXPECT_EQ(reqs[0].method, QByteArray("POST"));
    EXPECT_EQ(reqs[0].path, QByteArray("/form/"));
    EXPECT_EQ(reqs[0].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_EQ(reqs[0].body, QByteArray("a=1&b=%20"));
}

TEST_F(Post, FollowsARedirect)
{
    server.route("POST", "/old/", [](const tvsim::HttpRequest&) {
        tvsim::HttpReply r;
        // A 307 keeps the method and body. /form/ echoes the body back, which shows the POST was
        // sent again.
        r.status = 307;
        r.header("Location", "/form/");
        return r;
    });
    server.route("POST", "/form/", [](const tvsim::HttpRequest& req) { return tvsim::HttpReply::text(200, req.body); });
    const auto r = PostForm(url("/old/"), "x=1", 5000);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.body, QByteArray("x=1"));
}

TEST_F(Post, ErrorStatusesAndDroppedConnectionsFail)
{
    server.route("POST", "/form/", [](const tvsim::HttpRequest&) { return tvsim::HttpReply::text(500, "busy"); });
    server.route("POST", "/drop/", [](const tvsim::HttpRequest&) {
        tvsim::HttpReply r;
        r.dropWithoutReply = true;
        return r;
    });
    // A 500 reply sets ok to false but keeps the status and builds the error from the status line.
    // A dropped connection has its own error text.
    const auto r = PostForm(url(), "x=1", 5000);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.error, QStringLiteral("HTTP/1.1 500（服务器内部错误）"));
    const auto d = PostForm(url("/drop/"), "x=1", 5000);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.error, QStringLiteral("对方没有应答就关闭了连接"));
}

TEST_F(Post, AnUnreachableOrSilentServerFailsWithinTheTimeout)
{
    // Listening and then closing frees a port with no listener, so connecting to it is refused,
    // and a status of 0 means no HTTP reply came.
    QTcpServer probe; // a port nobody listens on
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    const auto refused = PostForm(QUrl(QStringLiteral("http://127.0.0.1:%1/form/").arg(closed)), "x=1", 5000);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(refused.error, QStringLiteral("连接被拒绝"));

    server.route("POST", "/form/", [](const tvsim::HttpRequest&) {
        tvsim::HttpReply r = tvsim::HttpReply::text(200, "100");
        // The reply waits 60 seconds against a 300 ms timeout. PostForm must return well within
        // 3000 ms, and the request still reached the server once.
        r.replyDelayMs = 60000;
        return r;
    });
    QElapsedTimer t;
    t.start();
    const auto silent = PostForm(url(), "x=1", 300);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_FALSE(silent.ok);
    EXPECT_TRUE(silent.error.endsWith(QStringLiteral("300毫秒内没有应答"))) << silent.error.toStdString();
    EXPECT_EQ(server.requests().size(), 1);
}

} // namespace

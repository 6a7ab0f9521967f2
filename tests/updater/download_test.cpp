// The HTTP exchange of the updater against a scripted local server.
#include "tests/support/TempDir.h"
#include "tests/updater/UpdaterTestUtil.h"
#include "updater/Download.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <algorithm>

using tv::updater::Downloader;
using tvsim::HttpReply;
using tvsim::HttpRequest;
using tvsim::HttpServer;

namespace {

// A file that cannot be opened reads as empty, so a failure that leaves no file matches
// content.left(0).
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Rebuilds a raw request head: each line ends in CRLF, and a blank line closes the head.
QByteArray joined(const QList<QByteArray>& lines)
{
    QByteArray out;
    for (const auto& l : lines)
        out += l + "\r\n";
    return out + "\r\n";
}

// Each test gets a listening server, a temporary tmp_client.exe as target and a 5 s timeout,
// unless the test sets its own.
class DownloadTest : public ::testing::Test {
protected:
    HttpServer server;
    tvtest::TempDir dir;
    QString local;
    QByteArray content = updtest::clientBytes(10000);
    Downloader d;

    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        local = dir.file("tmp_client.exe");
        d.timeoutMs = 5000;
    }
    QByteArray hostText() const { return "127.0.0.1:" + QByteArray::number(server.port()); }
    QString url() const { return "http://" + QString::fromLatin1(hostText()) + "/client_yc.rar"; }
};

} // namespace

// The cases expect surrounding spaces and an upper-case scheme to be ignored and a missing scheme
// to be accepted. The port stays in the host, and the path loses its leading slash. A URL without
// a path yields the host as its path.
TEST(UrlParts, HostAndPath)
{
    struct Case {
        const char* url;
        const char* host;
        const char* path;
    } cases[] = {
        {"http://upd.example/client_yc.rar", "upd.example", "client_yc.rar"},
        {"  HTTP://upd.example/client_yc.rar ", "upd.example", "client_yc.rar"},
        {"upd.example/client_yc.rar", "upd.example", "client_yc.rar"},
        {"http://upd.example:8080/a/b", "upd.example:8080", "a/b"},
        {"http://upd.example", "upd.example", "upd.example"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tv::updater::GetUrlHost(c.url), QString(c.host)) << c.url;
        EXPECT_EQ(tv::updater::GetUrlPath(c.url), QString(c.path)) << c.url;
    }
}

TEST_F(DownloadTest, FullDownloadSendsTheExactRequestsOnTwoConnections)
{
    // The server keeps the connection open after the body: the download must
    // end on the length, not on a timeout.
    updtest::serveClient(server, content, 4096, 5);
    // 10000 bytes sent in 4096-byte chunks arrive as at least three blocks (4096, 4096, 1808),
    // hence at least three progress calls, rising to 100.
    QList<int> progress;
    d.hooks.progress = [&](int p) { progress << p; };
    // The timeout is above the 15 s limit checked below, so finishing in time shows that the body
    // ended on its length.
    d.timeoutMs = 20000;
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(d.DownloadFile(url(), local)) << d.error().toStdString();
    EXPECT_LT(t.elapsed(), 15000);

    EXPECT_EQ(readAll(local), content);
    EXPECT_EQ(d.totalLength, 10000);
    EXPECT_EQ(d.remainingLength, 10000);
    EXPECT_TRUE(d.rangeFlag);
    ASSERT_GE(progress.size(), 3); // at most 4096 bytes a block
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.last(), 100);

    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_EQ(reqs[0].raw, joined(updtest::expectedHead(hostText())));
    EXPECT_EQ(reqs[1].raw, joined(updtest::expectedGet(hostText(), 0)));
    // The HEAD and the GET must come on separate connections, which the server numbers from 1.
    EXPECT_EQ(reqs[0].connection, 1);
    EXPECT_EQ(reqs[1].connection, 2);
}

TEST_F(DownloadTest, ResumesFromTheSizeOnDisk)
{
    updtest::serveClient(server, content);
    // 6000 bytes already on disk make the GET ask for bytes=6000-, and only the rest is appended.
    dir.write("tmp_client.exe", content.left(6000));
    ASSERT_TRUE(d.DownloadFile(url(), local)) << d.error().toStdString();
    EXPECT_EQ(readAll(local), content);
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_EQ(reqs[1].raw, joined(updtest::expectedGet(hostText(), 6000)));
}

TEST_F(DownloadTest, HeaderNamesIgnoreLetterCase)
{
    const QByteArray c = content;
    server.route("*", "/client_yc.rar", [c](const HttpRequest& r) {
        HttpReply reply;
        reply.body = c;
        // The HEAD gives only the length. The GET answers 206 with a range from 0, and each header
        // name is in a different letter case.
        reply.rawHead = r.method == "HEAD"
                            ? QByteArray("HTTP/1.1 200 OK\r\ncontent-length: 10000\r\n\r\n")
                            : QByteArray("HTTP/1.1 206 Partial Content\r\nCONTENT-RANGE: bytes 0-9999/10000\r\n"
                                         "CONTENT-LENGTH: 10000\r\n\r\n");
        return reply;
    });
    ASSERT_TRUE(d.DownloadFile(url(), local)) << d.error().toStdString();
    EXPECT_EQ(readAll(local), content);
}

namespace {

// One kind of server misbehaviour. bytesLeftOnDisk is how much of the content the file must hold
// afterwards. requests is 1 when the updater must give up after the HEAD and 2 when it goes on to
// the GET.
struct FailCase {
    const char* name;
    // Answer of the server to the HEAD and the GET.
    std::function<HttpReply(const HttpRequest&, const QByteArray&)> reply;
    qint64 bytesLeftOnDisk;   // what the failed download leaves in the file
    int requests;             // requests the server saw
};

HttpReply ranged(const HttpRequest& r, const QByteArray& c)
{
    return HttpServer::fileReply(r, c, true);
}

// The HEAD gets the normal ranged reply; only the GET reply is altered by getPart.
HttpReply headThen(const HttpRequest& r, const QByteArray& c, const std::function<HttpReply(HttpReply)>& getPart)
{
    HttpReply reply = ranged(r, c);
    return r.method == "HEAD" ? reply : getPart(reply);
}

// NoRangeSupport and ErrorPageWithRangeOnGet fail at the GET. A 404, a HEAD without
// Content-Length, one with no blank after the colon, or a non-numeric length each stop after the
// HEAD. The short-body cases keep the 6000 bytes received, whether the server closes the
// connection or keeps it open.
const FailCase kFailures[] = {
    {"NoRangeSupport", [](const HttpRequest& r, const QByteArray& c) { return HttpServer::fileReply(r, c, false); }, 0, 2},
    {"NotFound",
     [](const HttpRequest&, const QByteArray&) {
         HttpReply x = HttpReply::text(404, "<html>not found</html>");
         x.header("Content-Range", "bytes 0-21/22");
         return x;
     },
     0, 1},
    {"ErrorPageWithRangeOnGet",
     [](const HttpRequest& r, const QByteArray& c) {
         return headThen(r, c, [](HttpReply x) {
             x.status = 500;
             return x;
         });
     },
     0, 2},
    {"HeadWithoutLength",
     [](const HttpRequest& r, const QByteArray& c) {
         HttpReply x = ranged(r, c);
         if (r.method == "HEAD")
             x.autoContentLength = false;
         return x;
     },
     0, 1},
    {"LengthWithoutBlank",
     [](const HttpRequest& r, const QByteArray& c) {
         HttpReply x = ranged(r, c);
         if (r.method == "HEAD")
             x.rawHead = "HTTP/1.1 200 OK\r\nContent-Length:10000\r\n\r\n";
         return x;
     },
     0, 1},
    {"LengthNotANumber",
     [](const HttpRequest& r, const QByteArray& c) {
         HttpReply x = ranged(r, c);
         if (r.method == "HEAD")
             x.rawHead = "HTTP/1.1 200 OK\r\nContent-Length: 10k\r\n\r\n";
         return x;
     },
     0, 1},
    {"GetLengthMismatch",
     [](const HttpRequest& r, const QByteArray& c) {
         return headThen(r, c, [](HttpReply x) {
             x.header("Content-Length", "9000");
             return x;
         });
     },
     0, 2},
    {"RangeStartsElsewhere",
     [](const HttpRequest& r, const QByteArray& c) {
         return headThen(r, c, [c](HttpReply x) {
             // Clearing the headers drops the ones fileReply set, so only the range starting at
             // 100 and the length below are sent.
             x.headers.clear();
             x.header("Content-Range", "bytes 100-9999/10000");
             x.body = c.mid(100);
             x.header("Content-Length", "10000");
             return x;
         });
     },
     0, 2},
    {"ShortBodyThenClose",
     [](const HttpRequest& r, const QByteArray& c) {
         return headThen(r, c, [](HttpReply x) {
             x.sendBodyBytes = 6000;
             return x;
         });
     },
     6000, 2},
    {"ShortBodyKeptOpen",
     [](const HttpRequest& r, const QByteArray& c) {
         return headThen(r, c, [](HttpReply x) {
             x.sendBodyBytes = 6000;
             // With the connection left open, only the download's timeout can end the wait for the
             // missing 4000 bytes.
             x.after = HttpReply::After::KeepOpen;
             return x;
         });
     },
     6000, 2},
    {"DroppedOnGet",
     [](const HttpRequest& r, const QByteArray& c) {
         return headThen(r, c, [](HttpReply x) {
             x.dropWithoutReply = true;
             return x;
         });
     },
     0, 2},
};

// Lets gtest print a case by its name.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class DownloadFailure : public DownloadTest, public ::testing::WithParamInterface<FailCase> {};

} // namespace

TEST_P(DownloadFailure, ReportsFailureAndWritesNoMoreThanReceived)
{
    const FailCase& fc = GetParam();
    const QByteArray c = content;
    auto reply = fc.reply;
    server.route("*", "/client_yc.rar", [c, reply](const HttpRequest& r) { return reply(r, c); });
    // Kept short so that the kept-open case fails quickly.
    d.timeoutMs = 500;
    EXPECT_FALSE(d.DownloadFile(url(), local));
    EXPECT_FALSE(d.error().isEmpty());
    EXPECT_EQ(readAll(local), content.left(fc.bytesLeftOnDisk));
    EXPECT_EQ(server.requests().size(), fc.requests);
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Faults, DownloadFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, ServerDownFailsWithoutWaitingForTheTimeout)
{
    const QString u = url();
    // The URL is built while the server still listens. With nothing listening, the refused
    // connection must end the call well before the 30 s timeout.
    server.close();
    d.timeoutMs = 30000;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(d.DownloadFile(u, local));
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_TRUE(d.error().contains("cannot connect")) << d.error().toStdString();
}

TEST_F(DownloadTest, CancelStopsTheBody)
{
    // 1000-byte chunks 20 ms apart give several blocks. Cancelling from the second progress call
    // must stop the body short of the 10000 bytes.
    updtest::serveClient(server, content, 1000, 20);
    int blocks = 0;
    d.hooks.progress = [&](int) { ++blocks; };
    d.hooks.cancelled = [&] { return blocks >= 2; };
    EXPECT_FALSE(d.DownloadFile(url(), local));
    EXPECT_TRUE(d.wasCancelled());
    EXPECT_LT(QFile(local).size(), content.size());
}

// The SMS gateway client against the gateway simulator.
#include "records/sms/SendSms.h"

#include "tests/sim/SmsGateway.h"
#include "tests/support/TempDir.h"

#include <QElapsedTimer>
#include <QSslSocket>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh simulator, since gtest builds the fixture anew per test; settings()
// points the client at it with a 5000 ms timeout.
class SmsGatewayClient : public ::testing::Test {
protected:
    SmsGatewaySettings settings() const { return {gateway.host(), gateway.port(), 5000}; }
    QString send(const SmsGatewaySettings& s, const QString& msg, const QString& mobile = QStringLiteral("13900000001"))
    {
        // The reply starts as "stale" so a test can tell whether SendSms wrote it; no case expects
        // "stale" back, not even the empty gateway reply.
        QString reply = QStringLiteral("stale");
        // The password "p&w=+%d" holds each character that form encoding must escape: &, =, + and
        // %.
        SendSms(s, QStringLiteral("C01"), QStringLiteral("张三"), QStringLiteral("p&w=+%d"), QStringLiteral("1"), mobile,
                QString(), msg, QString(), QString(), QString(), reply);
        return reply;
    }
    tvsim::SmsGateway gateway;
};

TEST_F(SmsGatewayClient, PostsEveryFieldInOrderGbkAndFormEncoded)
{
    EXPECT_EQ(send(settings(), QStringLiteral("你好 租金&水=电+1")), QStringLiteral("100"));
    const auto posts = gateway.messages();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].method, QByteArray("POST"));
    EXPECT_EQ(posts[0].path, QByteArray("/sms/putMt/"));
    EXPECT_EQ(posts[0].contentType, QByteArray("application/x-www-form-urlencoded"));
    // The fields go in a fixed order, and empty ones are still sent as "Name=". Chinese text is
    // sent as GBK bytes, percent-encoded, and a space becomes %20 rather than +.
    EXPECT_EQ(posts[0].body,
              QByteArray("CorpID=C01&LoginName=%D5%C5%C8%FD&Password=p%26w%3D%2B%25d&MD5str=&MsgFormat=1"
                         "&Mobs=13900000001&MmsTitle=&Msg=%C4%E3%BA%C3%20%D7%E2%BD%F0%26%CB%AE%3D%B5%E7%2B1"
                         "&MTLevel=&SubNumber=&LinkID="));
    // What the gateway reads back is what was typed.
    EXPECT_EQ(posts[0].field(QStringLiteral("Password")), QStringLiteral("p&w=+%d"));
    EXPECT_EQ(posts[0].field(QStringLiteral("Msg")), QStringLiteral("你好 租金&水=电+1"));
}

TEST_F(SmsGatewayClient, OnlyARepliesStartingWith100AreAccepted)
{
    struct Case {
        QByteArray reply;
        bool accepted;
    } cases[] = {{"100xyz", true}, {"1001", true}, {"100", true}, {"101", false}, {"", false}, {" 100", false}, {"10", false}};
    for (const auto& c : cases) {
        gateway.setDefaultReply(c.reply);
        const QString reply = send(settings(), QStringLiteral("x"));
        // The gateway's body comes back verbatim, without trimming.
        EXPECT_EQ(reply, QString::fromLatin1(c.reply));
        EXPECT_EQ(SmsAccepted(reply), c.accepted) << c.reply.constData();
    }
}

TEST_F(SmsGatewayClient, FailuresComeBackAsTheReplyText)
{
    gateway.setStatus(500);
    const QString status = send(settings(), QStringLiteral("x"));
    // On a non-2xx status the reply is the status line with a Chinese reason, not the body, so it
    // can never start with 100.
    EXPECT_EQ(status, QStringLiteral("HTTP/1.1 500（服务器内部错误）"));
    EXPECT_FALSE(SmsAccepted(status));

    // An empty host fails before any connection, and the text names the fields.ini key to set.
    EXPECT_EQ(send({QString(), 80, 5000}, QStringLiteral("x")), QStringLiteral("短信网关地址未设置（fields.ini：dx_host）"));

    // Listening and then closing gives a localhost port that nothing serves, so the connect is
    // refused. Only "non-empty and not accepted" is checked, because the refusal wording comes
    // from the platform.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    const QString refused = send({gateway.host(), closed, 5000}, QStringLiteral("x"));
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_FALSE(SmsAccepted(refused));
}

TEST_F(SmsGatewayClient, ASilentGatewayFailsWithinTheTimeout)
{
    gateway.setSilent(true);
    QElapsedTimer t;
    t.start();
    // The timeout is 400 ms; the 3000 ms bound leaves slack for a slow machine while still failing
    // if the client waits indefinitely.
    const QString reply = send({gateway.host(), gateway.port(), 400}, QStringLiteral("x"));
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_FALSE(SmsAccepted(reply));
    EXPECT_FALSE(reply.isEmpty());
    // The request did reach the gateway once, so the failure comes from the missing reply and the
    // post is not retried.
    EXPECT_EQ(gateway.messages().size(), 1);
}

TEST_F(SmsGatewayClient, AFailureCarriesTheReasonToShow)
{
    // PostSms returns an SmsOutcome: accepted, the raw reply, and a reason that is empty on
    // success and otherwise a text to show the operator.
    auto post = [this](const SmsGatewaySettings& s) {
        return PostSms(s, QStringLiteral("C01"), QStringLiteral("a"), QStringLiteral("p"), QStringLiteral("1"),
                       QStringLiteral("13900000001"), QString(), QStringLiteral("x"), QString(), QString(), QString());
    };
    const SmsOutcome ok = post(settings());
    EXPECT_TRUE(ok.accepted);
    EXPECT_TRUE(ok.reason.isEmpty());

    gateway.setDefaultReply("103 wrong password");
    const SmsOutcome answered = post(settings());
    EXPECT_FALSE(answered.accepted);
    EXPECT_EQ(answered.reply, QStringLiteral("103 wrong password"));
    // A gateway answer that is not accepted is shown after a prefix, so the operator sees the
    // gateway's own words.
    EXPECT_EQ(answered.reason, QStringLiteral("短信网关应答：103 wrong password"));

    gateway.setStatus(404);
    const SmsOutcome status = post(settings());
    EXPECT_FALSE(status.accepted);
    // Only the start is fixed, because the text after the status code is not pinned here.
    EXPECT_TRUE(status.reason.startsWith(QStringLiteral("短信网关返回 HTTP/1.1 404"))) << status.reason.toStdString();

    const SmsOutcome unset = post({QString(), 80, 5000});
    EXPECT_FALSE(unset.accepted);
    EXPECT_EQ(unset.reason, QStringLiteral("短信网关地址未设置（fields.ini：dx_host）"));

    // The status is reset to 200 so that only the silence fails this case. The 400 ms timeout
    // appears as 0.4 seconds in the reason, which also names dx_timeout.
    gateway.setStatus(200);
    gateway.setSilent(true);
    const SmsOutcome silent = post({gateway.host(), gateway.port(), 400});
    EXPECT_FALSE(silent.accepted);
    EXPECT_TRUE(silent.reason.startsWith(QStringLiteral("短信网关0.4秒内没有应答"))) << silent.reason.toStdString();
    EXPECT_TRUE(silent.reason.contains(QStringLiteral("dx_timeout")));
}

TEST(SmsGatewayScheme, HttpUnlessHttpsIsSet)
{
    tvtest::TempDir dir;
    // The folder is joined directly to the file name, so it needs its trailing slash.
    const QString folder = dir.path() + QLatin1Char('/');
    // Without dx_scheme the URL uses http and port 80; https defaults to 443. The scheme is
    // trimmed and case-insensitive, so " HTTPS " counts as https. Any other scheme gives an
    // invalid URL and a problem naming dx_scheme.
    const struct {
        const char* ini;
        const char* url;   // "" = refused
    } cases[] = {
        {"dx_host=sms.example.cn\n", "http://sms.example.cn:80/sms/putMt/"},
        {"dx_scheme=http\ndx_host=sms.example.cn\ndx_port=8080\n", "http://sms.example.cn:8080/sms/putMt/"},
        {"dx_scheme= HTTPS \ndx_host=sms.example.cn\n", "https://sms.example.cn:443/sms/putMt/"},
        {"dx_scheme=https\ndx_host=sms.example.cn\ndx_port=8443\n", "https://sms.example.cn:8443/sms/putMt/"},
        {"dx_scheme=ftp\ndx_host=sms.example.cn\n", ""},
    };
    for (const auto& c : cases) {
        dir.write(QStringLiteral("fields.ini"), QByteArray("[Ffield]\n") + c.ini);
        QString problem;
        const QUrl url = SmsGatewayUrl(ReadSmsGatewaySettings(folder), problem);
        if (*c.url) {
            EXPECT_EQ(url.toString(), QString::fromLatin1(c.url)) << c.ini;
            EXPECT_TRUE(problem.isEmpty()) << c.ini;
        } else {
            EXPECT_FALSE(url.isValid()) << c.ini;
            EXPECT_TRUE(problem.contains(QStringLiteral("dx_scheme"))) << problem.toStdString();
        }
    }
}

TEST_F(SmsGatewayClient, WithHttpsNothingReachesThePlainGatewayInClear)
{
    // The simulator speaks plain HTTP only: a post over TLS never arrives there
    // as a readable form, so the password is not sent in clear.
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "Qt has no TLS backend here";
    SmsGatewaySettings s = settings();
    // A one-second timeout keeps the failed TLS exchange with the plain-HTTP simulator short.
    s.timeoutMs = 1000;
    s.scheme = QStringLiteral("https");
    const SmsOutcome out = PostSms(s, QStringLiteral("C01"), QStringLiteral("a"), QStringLiteral("secret"),
                                   QStringLiteral("1"), QStringLiteral("13900000001"), QString(), QStringLiteral("x"),
                                   QString(), QString(), QString());
    EXPECT_FALSE(out.accepted);
    // The reason shows the https URL that was tried, so the operator can see the scheme in use.
    EXPECT_TRUE(out.reason.contains(QStringLiteral("https://") + gateway.host())) << out.reason.toStdString();
    // Whatever bytes the TLS attempt left at the simulator, none of them contain the password in
    // readable form.
    for (const auto& m : gateway.messages())
        EXPECT_FALSE(m.body.contains("secret"));
}

// Host is trimmed, and dx_timeout is in seconds, multiplied by 1000. A port that is not a number
// falls back to 80, and a timeout of 0 falls back to 20000 ms.
TEST(SmsGatewaySettingsFile, ReadsHostPortAndTimeout)
{
    tvtest::TempDir dir;
    dir.write(QStringLiteral("fields.ini"),
              QByteArray("[Ffield]\ndx_host= sms.example.cn \ndx_port=8080\ndx_timeout=5\n"));
    const auto s = ReadSmsGatewaySettings(dir.path() + QLatin1Char('/'));
    EXPECT_EQ(s.host, QStringLiteral("sms.example.cn"));
    EXPECT_EQ(s.port, 8080);
    EXPECT_EQ(s.timeoutMs, 5000);
    dir.write(QStringLiteral("fields.ini"), QByteArray("[Ffield]\ndx_host=h\ndx_port=x\ndx_timeout=0\n"));
    const auto d = ReadSmsGatewaySettings(dir.path() + QLatin1Char('/'));
    EXPECT_EQ(d.port, 80);
    EXPECT_EQ(d.timeoutMs, 20000);
}

} // namespace

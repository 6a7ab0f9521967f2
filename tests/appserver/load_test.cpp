// tenvoro-appserver under hostile and heavy load: long operator chains, peers
// that never finish a frame, the descriptor limit, statements whose client left,
// guessed passwords, connections without credentials, online backups.
#include "platform/remote/DataPacket.h"
#include "platform/remote/SocketConnection.h"
#include "platform/remote/Wire.h"
#include "tests/support/AppServerFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <atomic>
#include <memory>
#include <thread>

using tv::remote::RemoteError;
using tv::remote::SocketConnection;
using tv::remote::Value;

namespace {

std::unique_ptr<SocketConnection> connectTo(const tvtest::AppServerFixture& s, const char* name, int timeoutMs = 20000,
                                            bool credentials = true)
{
    auto c = std::make_unique<SocketConnection>();
    c->setAddress(s.host());
    c->setPort(s.port());
    c->setServerName(QString::fromUtf8(name));
    if (credentials)
        c->setCredentials(s.phone(), s.password());
    c->setTimeoutMs(timeoutMs);
    c->Open();
    return c;
}

Value open(SocketConnection& c, const QString& sql)
{
    QString text = sql;
    Value packet;
    c.call(QStringLiteral("FOnOpenData"), {tv::remote::textRef(text), tv::remote::varRef(packet)});
    return packet;
}

void exec(SocketConnection& c, const QString& sql)
{
    QString text = sql;
    c.call(QStringLiteral("FOnExecData"), {tv::remote::textRef(text)});
}

QString chain(const QString& term, const QString& op, int n, int first = 0)
{
    QStringList parts;
    parts.reserve(n);
    for (int i = 0; i < n; ++i)
        parts << QString(term).replace(QStringLiteral("#"), QString::number(first + i));
    return parts.join(op);
}

TEST(AppServerLoad, LongOperatorChainsAnswerAndTheServerServesOn)
{
    tvtest::AppServerFixture server;
    auto c = connectTo(server, "zjc1");
    exec(*c, QStringLiteral("insert into baseinfo(id,flag,code,mj,bm_id,ztname) values(1000,4,'ab',2,1,'x')"));
    constexpr int kTerms = 10000;
    struct Case {
        const char* what;
        QString query;       // one row, one column
        QString expected;    // the cell as text
        QString statement;   // the same chain in a statement
    };
    const QString where = QStringLiteral(" from baseinfo where id=1000");
    const Case cases[] = {
        {"+", "select " + chain("bm_id", "+", kTerms) + where, QString::number(kTerms),
         "update baseinfo set myzj=" + chain("bm_id", "+", kTerms) + " where id=1000"},
        {"-", "select " + chain("bm_id", "-", kTerms) + where, QString::number(1 - (kTerms - 1)),
         "update baseinfo set myzj=" + chain("bm_id", "-", kTerms) + " where id=1000"},
        {"*", "select " + chain("mj", "*", 40) + "*" + chain("bm_id", "*", kTerms) + where, "1099511627776",
         "update baseinfo set myzj=" + chain("bm_id", "*", kTerms) + " where id=1000"},
        {"and", "select count(*) from baseinfo where " + chain("bm_id<#+2", " and ", kTerms), "1",
         "update baseinfo set myzj=3 where " + chain("bm_id<#+2", " and ", kTerms)},
        {"or (one column)", "select count(*) from baseinfo where " + chain("bm_id=#", " or ", kTerms), "1",
         "update baseinfo set myzj=3 where " + chain("bm_id=#", " or ", kTerms)},
        {"or (mixed)", "select count(*) from baseinfo where " + chain("bm_id=# or mj=#", " or ", kTerms / 2, 1), "1",
         "update baseinfo set myzj=3 where " + chain("mj=# or bm_id=#", " or ", kTerms / 2, 1)},
        {"text +", "select len(" + chain("code", "+", kTerms) + ")" + where, QString::number(2 * kTerms),
         "update baseinfo set name=" + chain("code", "+", 100) + " where " + chain("code+code='abab'", " and ", kTerms)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        try {
            const Value p = open(*c, k.query);
            ASSERT_TRUE(p.isPacket());
            ASSERT_EQ(p.asPacket()->rowCount(), 1);
            EXPECT_EQ(p.asPacket()->text(0, 0), k.expected);
            exec(*c, k.statement);
        } catch (const RemoteError& e) {
            ADD_FAILURE() << e.what();
        }
        // A second client is served after.
        auto other = connectTo(server, "zjc1");
        EXPECT_GT(other->call(QStringLiteral("FGetMaxid"), {QStringLiteral("tf")}).toText().toLongLong(), 0);
    }
    // A text beyond the server's limit is refused, not run.
    try {
        open(*c, "select " + chain("bm_id", "+", 400000) + where);
        ADD_FAILURE() << "a text above the limit ran";
    } catch (const RemoteError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("longer than the server accepts"))) << e.what();
    }
    EXPECT_TRUE(c->Connected());
}

TEST(AppServerLoad, HalfSentHeadersDoNotLockANewClientOut)
{
    tvtest::AppServerFixture::Options o;
    o.serverArgs = {QStringLiteral("--read-timeout"), QStringLiteral("1")};
    tvtest::AppServerFixture server(o);
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 300; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(server.host(), server.port());
        if (s->waitForConnected(2000)) {
            s->write("TVRP\x01\x00", 6);
            s->waitForBytesWritten(1000);
        }
        idle.push_back(std::move(s));
    }
    QElapsedTimer t;
    t.start();
    std::unique_ptr<SocketConnection> c;
    while (!c && t.elapsed() < 15000) {
        try {
            c = connectTo(server, "zjc1", 3000);
        } catch (const RemoteError&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_TRUE(c) << "locked out";
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_GT(c->call(QStringLiteral("FGetMaxid"), {QStringLiteral("tf")}).toText().toLongLong(), 0);
}

TEST(AppServerLoad, AtTheDescriptorLimitANewClientGetsAnAnswer)
{
    tvtest::AppServerFixture::Options o;
    o.descriptorLimit = 128;   // room for (128 - 64) / 8 = 8 connections
    tvtest::AppServerFixture server(o);
    std::vector<std::unique_ptr<SocketConnection>> clients;
    QString refusal;
    for (int i = 0; i < 12 && refusal.isEmpty(); ++i) {
        QElapsedTimer t;
        t.start();
        try {
            clients.push_back(connectTo(server, "zjc1", 5000));
            exec(*clients.back(), QStringLiteral("update cs set mq=20"));
        } catch (const RemoteError& e) {
            refusal = e.text();
            EXPECT_LT(t.elapsed(), 3000) << "the client was left waiting";
        }
    }
    EXPECT_TRUE(refusal.contains(QStringLiteral("too many connections"))) << refusal.toStdString();
    EXPECT_GE(clients.size(), 4u);
    // Everyone connected is still served, and a freed place is taken again.
    for (auto& c : clients)
        EXPECT_NO_THROW(exec(*c, QStringLiteral("update cs set mq=20")));
    clients.pop_back();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NO_THROW(clients.push_back(connectTo(server, "zjc1", 5000)));
}

TEST(AppServerLoad, ClosingASocketInterruptsItsStatementAndStatementsHaveATimeLimit)
{
    tvtest::AppServerFixture::Options o;
    // A time limit far above the bounds below, so a loaded machine cannot
    // mistake the limit's answer for the interruption.
    o.serverArgs = {QStringLiteral("--statement-timeout"), QStringLiteral("6")};
    tvtest::AppServerFixture server(o);
    auto setup = connectTo(server, "zjc1");
    exec(*setup, "insert into baseinfo(id,flag,ztname) values " + chain("(#,4,'x')", ",", 100, 1001));
    // Holds the write lock for far longer than any client waits.
    const QString heavy = QStringLiteral("update baseinfo set mj=(select count(*) from baseinfo a, baseinfo b, baseinfo c, "
                                         "baseinfo d, baseinfo e) where id=1001");
    {
        auto leaving = connectTo(server, "zjc1");
        leaving->setTimeoutMs(400);   // short only for the statement: opening may be slow on a loaded machine
        EXPECT_THROW(exec(*leaving, heavy), RemoteError);   // times out and closes its socket
    }
    QElapsedTimer t;
    t.start();
    auto writer = connectTo(server, "zjc1", 10000);
    EXPECT_GT(writer->call(QStringLiteral("FGetMaxid"), {QStringLiteral("tf")}).toText().toLongLong(), 0);
    exec(*writer, QStringLiteral("update baseinfo set mj=5 where id=1002"));
    EXPECT_LT(t.elapsed(), 3000);

    // A client that stays gets the time limit's answer.
    t.restart();
    try {
        exec(*writer, heavy);
        ADD_FAILURE() << "ran to the end";
    } catch (const RemoteError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("longer than the server allows"))) << e.what();
    }
    EXPECT_LT(t.elapsed(), 12000);
    EXPECT_TRUE(writer->Connected());
}

TEST(AppServerLoad, RepeatedWrongPasswordsSlowDown)
{
    tvtest::AppServerFixture server;
    auto account = connectTo(server, "zjc");
    QString phone = server.phone();
    auto attempt = [&](const QString& password, qint64* ms) {
        QString pw = password;
        QElapsedTimer t;
        t.start();
        const QString r = account->call(QStringLiteral("Fuses"), {tv::remote::textRef(phone), tv::remote::textRef(pw)}).toText();
        *ms = t.elapsed();
        return r;
    };
    // Bounds only a slowed guess can meet, whatever the load of the machine:
    // after four failures a guess waits a second, after five two seconds.
    qint64 ms = 0;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(attempt(QStringLiteral("wrong"), &ms), QString());
    EXPECT_EQ(attempt(QStringLiteral("wrong"), &ms), QString());
    EXPECT_GE(ms, 900) << "the fifth guess was not slowed down";
    // The right password still opens, after its turn; then the count starts again.
    EXPECT_EQ(attempt(server.password(), &ms), QStringLiteral("1"));
    EXPECT_GE(ms, 1800);
    EXPECT_EQ(attempt(server.password(), &ms), QStringLiteral("1"));
    EXPECT_LT(ms, 1500) << "a right password did not reset the count";
}

TEST(AppServerLoad, TheDataServerWantsTheAccountsCredentials)
{
    tvtest::AppServerFixture server;
    auto refused = [&](const QString& phone, const QString& password) {
        SocketConnection c;
        c.setAddress(server.host());
        c.setPort(server.port());
        c.setServerName(QStringLiteral("zjc1"));
        c.setCredentials(phone, password);
        try {
            c.Open();
        } catch (const RemoteError& e) {
            return e.text();
        }
        return QStringLiteral("<opened>");
    };
    const QString wrong = QStringLiteral("Login failed: wrong phone number or password");
    EXPECT_EQ(refused(QString(), QString()), wrong);
    EXPECT_EQ(refused(server.phone(), QStringLiteral("nope")), wrong);
    EXPECT_EQ(refused(QStringLiteral("13900000000"), server.password()), wrong);

    // Nothing but the refusal: a call after the refused hello gets nothing.
    QTcpSocket raw;
    raw.connectToHost(server.host(), server.port());
    ASSERT_TRUE(raw.waitForConnected(5000));
    auto roundTrip = [&](const Value& req) {
        raw.write(tv::remote::encodeFrame(tv::remote::FrameKind::Request, req));
        QByteArray buf;
        while (buf.size() < tv::remote::kFrameHeaderSize
               || buf.size() < tv::remote::kFrameHeaderSize
                                   + qsizetype(tv::remote::decodeFrameHeader(buf.left(tv::remote::kFrameHeaderSize)).length))
            if (raw.waitForReadyRead(5000))
                buf += raw.readAll();
            else
                return Value();
        return tv::remote::decodePayload(buf.mid(tv::remote::kFrameHeaderSize));
    };
    EXPECT_FALSE(roundTrip(Value::map({{"op", "hello"}, {"id", 1}, {"server", "zjc1"}}))["ok"].toBool());
    const Value r = roundTrip(Value::map({{"op", "call"}, {"id", 2}, {"method", "FOnOpenData"},
                                          {"args", Value::list({"select * from baseinfo", Value()})}}));
    EXPECT_FALSE(r["ok"].toBool());
    EXPECT_FALSE(r["out"].contains(QStringLiteral("1")));

    // Refusals name no protected table, column or path.
    auto c = connectTo(server, "zjc1");
    try {
        open(*c, QStringLiteral("select hash from up_data..tv_account"));
        ADD_FAILURE() << "the password table was read";
    } catch (const RemoteError& e) {
        EXPECT_FALSE(e.text().contains(QStringLiteral("tv_account"))) << e.what();
        EXPECT_FALSE(e.text().contains(QStringLiteral("hash"))) << e.what();
        EXPECT_FALSE(e.text().contains(server.dataDir())) << e.what();
    }
}

TEST(AppServerLoad, BackupTakenDuringWritesOpensAndPassesTheCheck)
{
    tvtest::AppServerFixture server;
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::thread writer([&] {
        try {
            auto c = connectTo(server, "zjc1");
            for (int i = 1; !stop; ++i) {
                exec(*c, QStringLiteral("insert into cb(id,fw_code,ztname) values(%1,'A#%1','x')").arg(i));
                ++written;
            }
        } catch (...) {
        }
    });
    while (written < 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const QString target = server.dataDir() + QStringLiteral("/backup");
    EXPECT_EQ(server.admin({QStringLiteral("backup"), QStringLiteral("--data-dir"), server.dataDir(), QStringLiteral("--to"), target})
                  .trimmed(),
              QStringLiteral("ok"));
    stop = true;
    writer.join();
    EXPECT_EQ(server.admin({QStringLiteral("check"), QStringLiteral("--data-dir"), target}).trimmed(), QStringLiteral("ok"));
    EXPECT_EQ(server.admin({QStringLiteral("check"), QStringLiteral("--data-dir"), server.dataDir()}).trimmed(),
              QStringLiteral("ok"));
    // The copy holds what was written before it: every id from 1 up, none missing.
    const QString rows = server.admin({QStringLiteral("sql"), QStringLiteral("--data-dir"), target, QStringLiteral("--sqlite"),
                                       QStringLiteral("select count(*), coalesce(max(id),0) from fw_data_xzl_my.cb")});
    const QStringList cells = rows.split(QLatin1Char('\n')).value(1).split(QLatin1Char('\t'));
    ASSERT_EQ(cells.size(), 2);
    EXPECT_GE(cells[0].toInt(), 20);
    EXPECT_EQ(cells[0], cells[1]);
    // An existing backup is never overwritten.
    EXPECT_THROW(server.admin({QStringLiteral("backup"), QStringLiteral("--data-dir"), server.dataDir(), QStringLiteral("--to"), target}),
                 std::runtime_error);
}

} // namespace

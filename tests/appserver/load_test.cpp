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

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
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

// Raw connections that send half a frame header and then nothing, each from a
// local address of its own choosing (127.0.0.x).
class SilentPeers {
public:
    ~SilentPeers()
    {
        for (const auto& [fd, got] : sockets_)
            ::close(fd);
    }

    // Opens n connections from `source` that each send 6 of the header's 12 bytes.
    void open(quint16 port, const char* source, int n)
    {
        for (int i = 0; i < n; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ASSERT_GE(fd, 0) << std::strerror(errno);
            sockets_[fd];
            sockaddr_in a{};
            a.sin_family = AF_INET;
            ::inet_pton(AF_INET, source, &a.sin_addr);
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << source << ": " << std::strerror(errno);
            a.sin_port = htons(port);
            ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
            ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
            ASSERT_EQ(::send(fd, "TVRP\x01\x00", 6, MSG_NOSIGNAL), 6);
        }
    }

    // Reads what the server sent until at least `expected` connections were
    // closed by it or ten seconds passed; returns the closed ones' count.
    int closed(int expected)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (closedCount() < expected && std::chrono::steady_clock::now() < until) {
            std::vector<pollfd> fds;
            for (const auto& [fd, got] : sockets_)
                if (!got.closed)
                    fds.push_back({fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 100) <= 0)
                continue;
            for (const pollfd& p : fds) {
                if (!p.revents)
                    continue;
                Got& got = sockets_[p.fd];
                char buf[512];
                const ssize_t n = ::recv(p.fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n > 0)
                    got.bytes.append(buf, n);
                else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    got.closed = true;
            }
        }
        return closedCount();
    }

    // The closed connections that were told "too many connections".
    int told() const
    {
        int n = 0;
        for (const auto& [fd, got] : sockets_)
            if (got.closed && got.bytes.size() > tv::remote::kFrameHeaderSize
                && tv::remote::decodePayload(got.bytes.mid(tv::remote::kFrameHeaderSize))["error"].toText()
                       == QLatin1String("too many connections"))
                ++n;
        return n;
    }

private:
    struct Got {
        QByteArray bytes;
        bool closed = false;
    };
    int closedCount() const
    {
        int n = 0;
        for (const auto& [fd, got] : sockets_)
            n += got.closed ? 1 : 0;
        return n;
    }
    std::map<int, Got> sockets_;
};

// Room for this many more descriptors in the test process (the soft limit
// raised to the hard one when needed).
bool descriptorsFor(rlim_t n)
{
    rlimit rl{};
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0)
        return false;
    if (rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < n + 256) {
        rl.rlim_cur = std::min<rlim_t>(rl.rlim_max, n + 256);
        ::setrlimit(RLIMIT_NOFILE, &rl);
    }
    return rl.rlim_cur == RLIM_INFINITY || rl.rlim_cur >= n + 256;
}

TEST(AppServerLoad, SilentConnectionsNeverKeepAnOperatorOut)
{
    constexpr int kFlood = 300;
    if (!descriptorsFor(2 * kFlood))
        GTEST_SKIP() << "too few file descriptors for " << kFlood << " connections";
    tvtest::AppServerFixture::Options o;
    // The default first-frame timeout (30 s): the silent ones stay unless pushed out.
    o.serverArgs = {QStringLiteral("--max-connections"), QStringLiteral("40"), QStringLiteral("--max-pending-per-peer"),
                    QStringLiteral("8")};
    tvtest::AppServerFixture server(o);
    std::vector<std::unique_ptr<SocketConnection>> loggedIn;
    constexpr int kLoggedIn = 4;
    for (int i = 0; i < kLoggedIn; ++i)
        loggedIn.push_back(connectTo(server, "zjc1"));
    exec(*loggedIn.front(), "insert into baseinfo(id,flag,code,bm_id,ztname) values "
                                + chain("(#,4,'A##',#,'" + server.phone() + "')", ",", 3, 2001));

    // An operator logs in and reads the house list at the first try.
    const auto operatorIsServed = [&] {
        QElapsedTimer t;
        t.start();
        try {
            auto c = connectTo(server, "zjc1", 10000);
            const Value p = open(*c, QStringLiteral("select * from baseinfo where flag=4 order by bm_id"));
            EXPECT_EQ(p.asPacket()->rowCount(), 3);
            loggedIn.push_back(std::move(c));
        } catch (const RemoteError& e) {
            ADD_FAILURE() << "the operator was not served: " << e.what();
        }
        // Far above a loaded machine's time, far below the silent ones' 30 s.
        EXPECT_LT(t.elapsed(), 10000);
    };

    struct Case {
        const char* what;
        int addresses;   // 127.0.0.2 ... : kFlood connections spread over them
        int leftOpen;    // silent connections the server may keep
    };
    const Case cases[] = {
        {"one peer", 1, 8},                     // at most 8 pending from one address
        {"many peers", 60, 40 - kLoggedIn - 1 - 1},   // the places the logged-in clients leave
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SilentPeers silent;
        for (int a = 0; a < k.addresses; ++a) {
            const std::string source = k.addresses == 1 ? "127.0.0.1" : "127.0.0." + std::to_string(2 + a);
            silent.open(server.port(), source.c_str(), kFlood / k.addresses);
            ASSERT_FALSE(HasFatalFailure());
        }
        operatorIsServed();
        EXPECT_GE(silent.closed(kFlood - k.leftOpen), kFlood - k.leftOpen);
        EXPECT_EQ(silent.told(), silent.closed(0)) << "a silent connection was closed without the reason";
        // Every logged-in client is still there and served.
        for (auto& c : loggedIn) {
            EXPECT_TRUE(c->Connected());
            EXPECT_NO_THROW(exec(*c, QStringLiteral("update cs set mq=20")));
        }
    }
}

// An office behind one address starting at once: every machine opens its
// data and its account connection in the same moment, far more than the
// per-peer limit of connections without a hello. None is pushed out.
TEST(AppServerLoad, AMorningBurstFromOneAddressAllLogIn)
{
    constexpr int kClients = 64;
    if (!descriptorsFor(4 * kClients))
        GTEST_SKIP() << "too few file descriptors for " << kClients << " clients";
    tvtest::AppServerFixture server;
    std::atomic<int> waiting{kClients};
    std::mutex mutex;
    QStringList failures;
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&] {
            --waiting;
            while (waiting > 0)
                std::this_thread::yield();
            try {
                auto data = connectTo(server, "zjc1", 60000);
                auto account = connectTo(server, "zjc", 60000, false);
                QString phone = server.phone(), password = server.password();
                if (account->call(QStringLiteral("Fuses"), {tv::remote::textRef(phone), tv::remote::textRef(password)}).toText()
                    != QLatin1String("1"))
                    throw RemoteError(QStringLiteral("Fuses refused"));
                for (int k = 0; k < 5; ++k)
                    if (data->call(QStringLiteral("FGetMaxid"), {QStringLiteral("tf")}).toText().toLongLong() <= 0)
                        throw RemoteError(QStringLiteral("no id"));
            } catch (const std::exception& e) {
                std::lock_guard lock(mutex);
                failures << QString::fromUtf8(e.what());
            }
        });
    for (auto& t : clients)
        t.join();
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " of " << kClients << " failed: "
                                    << failures.join(QStringLiteral("; ")).toStdString();
}

// Making room, the account module's connections that never proved a password
// go after the silent ones; logged-in ones of both modules stay.
TEST(AppServerLoad, AFullServerMakesRoomFromConnectionsThatNeverLoggedIn)
{
    tvtest::AppServerFixture::Options o;
    o.serverArgs = {QStringLiteral("--max-connections"), QStringLiteral("3")};
    tvtest::AppServerFixture server(o);
    auto data = connectTo(server, "zjc1");
    auto account = connectTo(server, "zjc");
    QString phone = server.phone(), password = server.password();
    ASSERT_EQ(account->call(QStringLiteral("Fuses"), {tv::remote::textRef(phone), tv::remote::textRef(password)}).toText(),
              QStringLiteral("1"));
    auto noLogin = connectTo(server, "zjc");
    std::unique_ptr<SocketConnection> newcomer;
    EXPECT_NO_THROW(newcomer = connectTo(server, "zjc1", 10000));
    EXPECT_THROW(noLogin->call(QStringLiteral("FOnSj"), {QString()}), RemoteError);
    // Only logged-in clients left: a newcomer is refused, and told so.
    try {
        connectTo(server, "zjc1", 10000);
        ADD_FAILURE() << "a logged-in client was pushed out";
    } catch (const RemoteError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("too many connections"))) << e.what();
    }
    EXPECT_NO_THROW(exec(*data, QStringLiteral("update cs set mq=20")));
    if (newcomer)
        EXPECT_NO_THROW(exec(*newcomer, QStringLiteral("update cs set mq=20")));
    EXPECT_NO_THROW(account->call(QStringLiteral("FOnSj"), {QString()}));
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

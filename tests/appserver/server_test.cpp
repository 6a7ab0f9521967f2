// tenvoro-appserver over loopback: the program as clients and admins use it.
#include "appserver/Store.h"
#include "platform/remote/DataPacket.h"
#include "platform/remote/SocketConnection.h"
#include "platform/remote/Wire.h"
#include "tests/support/AppServerFixture.h"

#include <gtest/gtest.h>

#include <QTcpSocket>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

using tv::remote::DataPacket;
using tv::remote::RemoteError;
using tv::remote::SocketConnection;
using tv::remote::Value;

namespace {

// Builds a connection to one named server on the fixture, logged in with the fixture's account,
// and opens it before returning, so a server name the fixture does not run makes this throw
// RemoteError (see the modules test). The 20-second timeout leaves room for the large transfers
// some tests make.
std::unique_ptr<SocketConnection> connectTo(const tvtest::AppServerFixture& s, const char* name)
{
    auto c = std::make_unique<SocketConnection>();
    c->setAddress(s.host());
    c->setPort(s.port());
    c->setServerName(QString::fromUtf8(name));
    c->setCredentials(s.phone(), s.password());
    c->setTimeoutMs(20000);
    c->Open();
    return c;
}

// A raw socket for frames the client codec would never send.
struct RawClient {
    // Plain Qt socket, so the tests can put bytes on the wire that SocketConnection's encoder
    // would never produce.
    QTcpSocket socket;
    explicit RawClient(quint16 port)
    {
        // Connects straight to the loopback address on the given port, without any hello or login.
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!socket.waitForConnected(5000))
            throw std::runtime_error("cannot connect");
    }
    void send(const QByteArray& bytes)
    {
        socket.write(bytes);
        socket.waitForBytesWritten(5000);
    }
    // The reply's payload, or null when the server closed without one.
    Value reply()
    {
        QByteArray buf;
        while (buf.size() < tv::remote::kFrameHeaderSize) {
            if (!socket.waitForReadyRead(5000))
                return Value();
            buf += socket.readAll();
        }
        const auto h = tv::remote::decodeFrameHeader(buf.constData(), tv::remote::kFrameHeaderSize);
        // The length comes from the frame's own header, so a reply longer than one read is
        // collected across several waits.
        while (buf.size() < tv::remote::kFrameHeaderSize + qsizetype(h.length)) {
            if (!socket.waitForReadyRead(5000))
                return Value();
            buf += socket.readAll();
        }
        // Only the bytes of this one frame are decoded. Anything read past it is dropped with the
        // local buffer.
        return tv::remote::decodePayload(buf.mid(tv::remote::kFrameHeaderSize, h.length));
    }
    // True at once if the socket has already left the connected state. Otherwise it waits up to 3
    // seconds for data or a close, drains whatever came, and looks at the state again.
    bool closedByServer()
    {
        if (socket.state() != QAbstractSocket::ConnectedState)
            return true;
        socket.waitForReadyRead(3000);
        socket.readAll();
        return socket.state() != QAbstractSocket::ConnectedState;
    }
};

// Hand-builds a frame header: 4 magic bytes, then version, kind and length in little-endian order,
// 4+2+2+4 bytes in all. For example, version 1 gives the bytes 0x01 0x00, and length 64 MiB + 1
// (0x04000001) gives 0x01 0x00 0x00 0x04.
QByteArray header(const char* magic, quint16 version, quint16 kind, quint32 length)
{
    QByteArray h(magic, 4);
    h.append(char(version & 0xff)).append(char(version >> 8));
    h.append(char(kind & 0xff)).append(char(kind >> 8));
    for (int i = 0; i < 4; ++i)
        h.append(char((length >> (8 * i)) & 0xff));
    return h;
}

// One server is started for the whole suite and deleted after its last test, so every TEST_F here
// sees the rows and settings the others leave behind.
class ServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new tvtest::AppServerFixture(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    static tvtest::AppServerFixture* server;
};
tvtest::AppServerFixture* ServerTest::server = nullptr;

// Covers both servers one after the other: the account side checks the login and the version, the
// data side opens the account's data set, then rows are inserted and a conflicting update is
// refused.
TEST_F(ServerTest, ClientCallsAndAppliesOverLoopback)
{
    auto data = connectTo(*server, "zjc1");
    auto account = connectTo(*server, "zjc");

    QString phone = server->phone();
    QString password = server->password();
    EXPECT_EQ(account->call(QStringLiteral("Fuses"), {tv::remote::textRef(phone), tv::remote::textRef(password)}).toText(),
              QStringLiteral("1"));
    // Reads "V2016.03", which holds whatever the order of the tests, because the admin test puts
    // the version back after changing it.
    EXPECT_EQ(account->call(QStringLiteral("FOnSj"), {QString()}).toText(), QStringLiteral("V2016.03"));
    EXPECT_EQ(data->call(QStringLiteral("FOnConnADO_fw"), {QStringLiteral("fw_data_xzl_my"), tv::remote::textRef(phone)})
                  .toText(),
              QStringLiteral("1"));

    // The account can log in: its parameter row and its operator are there.
    QString sql = QStringLiteral("select comp, mq from cs where ztname='%1'").arg(phone);
    // The second argument true appears to run the statement against the server's store directly
    // rather than over a client connection; the result is compared as rows of columns.
    EXPECT_EQ(server->rows(sql, true), (QList<QStringList>{{phone, QStringLiteral("20")}}));

    // Takes the id from the server so the inserted row cannot clash with rows other tests in the
    // shared suite have written.
    const qint64 id = data->call(QStringLiteral("FGetMaxid"), {QStringLiteral("baseinfo")}).toText().toLongLong();
    Value::List changes{Value::map({{"change", "insert"},
                                    {"values", Value::map({{"id", Value(id)}, {"flag", 4}, {"code", "A#101"},
                                                           {"myzj", 1200.0}, {"ztname", phone}})}})};
    // One insert into dsFw should count as applied and report no errors.
    auto applied = data->applyUpdates(QStringLiteral("dsFw"), changes);
    EXPECT_EQ(applied.applied, 1);
    EXPECT_TRUE(applied.errors.empty());

    // A refused row comes back with its reason.
    changes = {Value::map({{"change", "update"},
                           {"original", Value::map({{"id", Value(id)}, {"myzj", 999.0}})},
                           {"values", Value::map({{"myzj", 1.0}})}})};
    // The update carries an original myzj of 999 while the stored row holds 1200. The mismatch
    // makes the server refuse it, so applied is 0 and one error comes back with its reason.
    applied = data->applyUpdates(QStringLiteral("dsFw"), changes);
    EXPECT_EQ(applied.applied, 0);
    ASSERT_EQ(applied.errors.size(), 1u);
    EXPECT_EQ(applied.errors[0].reason, QStringLiteral("Record changed by another user"));

    QString fh = QStringLiteral(" and ztname='%1'").arg(phone);
    EXPECT_EQ(data->call(QStringLiteral("FGetPyFields_fh"), {tv::remote::textRef(fh)}).toText(), QStringLiteral("A#101"));
    // Checks that the refused update left the stored 1200 untouched.
    EXPECT_EQ(server->value(QStringLiteral("select myzj from baseinfo where id=%1").arg(id), true), QStringLiteral("1200"));

    // The account server does not answer the data module's methods, and vice versa.
    EXPECT_THROW(account->call(QStringLiteral("FGetMaxid"), {QStringLiteral("cb")}), RemoteError);
    EXPECT_THROW(data->call(QStringLiteral("Fmemo"), {QStringLiteral("x"), QString()}), RemoteError);
}

// Seeds houses and tenancies for a separate account and date, then checks that the counts FBj_new
// reports match the row counts of the two home-page queries. Traced with today 2016-03-21 and a
// 20-day window: tenancy 9001 ends 20 days later and counts even though its house code differs in
// case and has a trailing space. 9002 ends after 21 days and is left out. 9003 is long over (a
// negative difference) and counts. 9004 has no end date, 9005 is not current, and 9006 belongs to
// another account, so none of them count. Due is therefore 2. Vacant takes flag 4 and expand10 0
// for this account, which gives houses 9003 and 9004, so it is 2 as well.
TEST_F(ServerTest, DashboardCountsAreTheRowCountsOfTheHomePageLists)
{
    const QString acc = QStringLiteral("13833334444");
    const QString q = QStringLiteral("'%1'").arg(acc);
    // Houses: rented, vacant, a building row with a house's number, another account's vacant house.
    server->sql(QStringLiteral("insert into fw_data_xzl_my..baseinfo(id,flag,code,expand10,expand9,bm_id,ztname) values"
                               "(9001,4,'A#1',1,'2016-01-01',1,%1),(9002,4,'A#2',1,'2016-01-01',2,%1),"
                               "(9003,4,'A#3',0,'2016-03-01 10:00:00',3,%1),(9004,4,'A#4',0,'2016-03-21',4,%1),"
                               "(9005,4,'A#5',1,'2016-01-01',5,%1),(9006,16,'A#3',0,null,0,%1),"
                               "(9007,4,'Z#9',0,'2016-01-01',1,'13899990000')")
                    .arg(q));
    // Tenancies: due in 20 days (spelt in another case, with a time of day), in 21 days,
    // long over, without an end, no longer current, and another account's.
    server->sql(QStringLiteral("insert into client_into(id,fw_code,enddate,istrue,yj1,ztname) values"
                               "(9001,'a#1 ','2016-04-10 15:30:00',1,100,%1),(9002,'A#2','2016-04-11',1,0,%1),"
                               "(9003,'A#5','2015-01-01',1,0,%1),(9004,'A#5',null,1,0,%1),"
                               "(9005,'A#1','2016-03-22',0,0,%1),(9006,'Z#9','2016-03-22',1,0,'13899990000')")
                    .arg(q));
    auto data = connectTo(*server, "zjc1");
    const QString t = QStringLiteral("'2016-03-21'");
    QString clause = QStringLiteral(" and ztname='%1'").arg(acc);
    QString today = t, mq = QStringLiteral("20"), rs = QStringLiteral("-5"), days = QStringLiteral("31"), zt = acc;
    // The reply is one text of fields separated by '|'. Only fields 1 and 2 are checked, against
    // the due and vacant lists below.
    const QStringList f = data->call(QStringLiteral("FBj_new"),
                                     {tv::remote::textRef(clause), tv::remote::textRef(today), tv::remote::textRef(mq),
                                      tv::remote::textRef(rs), tv::remote::textRef(days), QStringLiteral("0"),
                                      tv::remote::textRef(zt), QStringLiteral("201603")})
                              .toText()
                              .split(QLatin1Char('|'));
    ASSERT_EQ(f.size(), 3);

    // The lists, in the text the home page sends.
    const auto rows = [&](const QString& sql) {
        QString text = sql;
        Value packet;
        data->call(QStringLiteral("FOnOpenData"), {tv::remote::textRef(text), tv::remote::varRef(packet)});
        return packet.asPacket()->rowCount();
    };
    const int due = rows(QStringLiteral("select *,DateDiff(day, %1,a.enddate) as cy,(isnull(a.yj1,0)+isnull(a.yj2,0)+"
                                        "isnull(a.yj3,0)+isnull(a.yj4,0)) as yj,b.zjyxq,b.tp from fw_data_xzl_my..client_into a,"
                                        "baseinfo b where a.fw_code=b.code and a.ztname=b.ztname and b.flag=4 and a.istrue=1 and "
                                        "DateDiff(day,%1,a.enddate)<=20 and a.ztname='%2' order by DateDiff(\"day\", %1,a.enddate)")
                             .arg(t, acc));
    const int vacant = rows(QStringLiteral("select *,DATEDIFF(day, expand9, cast(convert(char(10), %1, 126) as datetime)) as xzts "
                                           "from fw_data_xzl_my..baseinfo where flag=4 and expand10=0 and ztname='%2' order by bm_id")
                                .arg(t, acc));
    // These expected counts come from the trace above. They check that the queries themselves
    // select the intended rows, not only that they agree with FBj_new.
    EXPECT_EQ(due, 2);
    EXPECT_EQ(vacant, 2);
    EXPECT_EQ(f[1], QString::number(due));
    EXPECT_EQ(f[2], QString::number(vacant));
}

// Drives the fixture's admin operations while a client stays connected, and checks that the
// client's next calls see each change without reconnecting.
TEST_F(ServerTest, AdminCommandsReachRunningClients)
{
    auto account = connectTo(*server, "zjc");
    server->setNotice(server->phone(), QStringLiteral("下周一系统升级"));
    server->setVersion(QStringLiteral("V2016.05"));
    QString phone = server->phone();
    EXPECT_EQ(account->call(QStringLiteral("Fmemo"), {tv::remote::textRef(phone), QString()}).toText(),
              QStringLiteral("下周一系统升级"));
    EXPECT_EQ(account->call(QStringLiteral("FOnSj"), {QString()}).toText(), QStringLiteral("V2016.05"));
    // Puts the version back so that tests run later in the shared suite still read V2016.03.
    server->setVersion(QStringLiteral("V2016.03"));
    // An account created through the admin side can log in at once over the connection that is
    // already open.
    server->createAccount(QStringLiteral("13911112222"), QStringLiteral("pw2"));
    QString p2 = QStringLiteral("13911112222"), pw2 = QStringLiteral("pw2");
    EXPECT_EQ(account->call(QStringLiteral("Fuses"), {tv::remote::textRef(p2), tv::remote::textRef(pw2)}).toText(),
              QStringLiteral("1"));
    // sql prints a header line and tab-separated rows; a failure is an error with the server's text.
    EXPECT_EQ(server->sql(QStringLiteral("select 1 as a, 'x' as b, null as c union all select 2, 'y', 'z'"), true),
              QStringLiteral("a\tb\tc\n1\tx\t\n2\ty\tz\n"));
    EXPECT_THROW(server->sql(QStringLiteral("select nosuch from cs"), true), std::runtime_error);
}

// Eight threads each open their own connection and ask for 40 ids from FGetMaxid at the same time.
// All 320 results must be positive and pairwise distinct.
TEST_F(ServerTest, ManyClientsNeverShareAnId)
{
    constexpr int kClients = 8;
    constexpr int kCalls = 40;
    // Thread t writes only to got[t], and the vectors are only read after every join, so no lock
    // is needed.
    std::vector<std::vector<qint64>> got(kClients);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    const quint16 port = server->port();
    for (int t = 0; t < kClients; ++t)
        threads.emplace_back([&, t] {
            try {
                SocketConnection c;
                c.setAddress(QStringLiteral("127.0.0.1"));
                c.setPort(port);
                c.setServerName(QStringLiteral("zjc1"));
                c.setCredentials(server->phone(), server->password());
                c.Open();
                for (int i = 0; i < kCalls; ++i)
                    got[size_t(t)].push_back(c.call(QStringLiteral("FGetMaxid"), {QStringLiteral("client_into")}).toText().toLongLong());
            } catch (...) {
                // Any exception in a thread is counted rather than rethrown, because an exception
                // leaving a std::thread would end the process.
                ++failures;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    std::set<qint64> all;
    for (const auto& v : got)
        for (qint64 id : v) {
            EXPECT_GT(id, 0);
            EXPECT_TRUE(all.insert(id).second) << "id " << id << " handed out twice";
        }
    // Needs exactly kClients × kCalls distinct ids, so a lost call shows up here as well as a
    // duplicated id.
    EXPECT_EQ(all.size(), size_t(kClients * kCalls));
}

// Calls sent ahead are answered in the order sent; each answer goes to its
// own ticket whichever is asked for first, a refusal raises at its own
// ticket only, and an answer nobody wants is not taken for the next call's.
TEST_F(ServerTest, CallsSentAheadAnswerTheirOwnTickets)
{
    auto data = connectTo(*server, "zjc1");
    // sendCall sends the request without waiting and returns a ticket. The answer is claimed later
    // with receiveCall.
    const auto open = [&](const QString& sql) {
        QString text = sql;
        Value packet;
        return data->sendCall(QStringLiteral("FOnOpenData"), {tv::remote::textRef(text), tv::remote::varRef(packet)});
    };
    // Claims a ticket's answer and returns cell (0,0) of the packet, or -1 when no packet came
    // back. A refusal raises from receiveCall itself.
    const auto rowsOf = [&](qint64 ticket) {
        QString text;
        Value packet;
        data->receiveCall(ticket, {tv::remote::textRef(text), tv::remote::varRef(packet)});
        return packet.isPacket() ? packet.asPacket()->integer(0, 0) : -1;
    };
    const qint64 one = open(QStringLiteral("select 1 as n"));
    const qint64 bad = open(QStringLiteral("select nosuch from cs"));
    const qint64 three = open(QStringLiteral("select 3 as n"));
    const qint64 unwanted = open(QStringLiteral("select 4 as n"));
    // Asks for the later ticket first. The earlier answers must be kept for their own tickets
    // rather than being handed to this one.
    EXPECT_EQ(rowsOf(three), 3);
    EXPECT_EQ(rowsOf(one), 1);
    EXPECT_THROW(rowsOf(bad), RemoteError);
    // A call made while answers are owed gets its own answer.
    Value packet;
    const auto openNow = [&](const QString& sql) {
        QString text = sql;
        data->call(QStringLiteral("FOnOpenData"), {tv::remote::textRef(text), tv::remote::varRef(packet)});
        return packet.isPacket() ? packet.asPacket()->integer(0, 0) : -1;
    };
    // The unwanted answer is still owed when the next blocking call runs, and it must not be
    // returned as that call's result.
    data->forgetCall(unwanted);
    EXPECT_EQ(openNow(QStringLiteral("select 5 as n")), 5);
    const qint64 six = open(QStringLiteral("select 6 as n"));
    EXPECT_EQ(openNow(QStringLiteral("select 7 as n")), 7);
    EXPECT_EQ(rowsOf(six), 6);
    EXPECT_TRUE(data->Connected());

    // A large request sent while a large answer is owed: the server writes
    // that answer before it reads anything more, so the client takes it in
    // while it writes.
    QStringList twenty;
    for (int i = 1; i <= 20; ++i)
        twenty << QStringLiteral("select %1 as k").arg(i);
    // A cross join of two 20-row unions gives 20 × 20 = 400 rows, each holding a 60,000-character
    // cell, which is about 24 million characters in total.
    const QString cell(60'000, QLatin1Char('x'));
    const qint64 big = open(QStringLiteral("select x.b from (select '%1' as b) x, (%2) t1, (%2) t2")
                                .arg(cell, twenty.join(QStringLiteral(" union all "))));   // 400 rows, 24 MB
    const QString longText(20'000'000, QLatin1Char('x'));
    // Sent while the big answer is still unread. The test only expects this call to be refused,
    // but the big answer must still arrive intact afterwards.
    EXPECT_THROW(data->call(QStringLiteral("FGetMaxid"), {longText}), RemoteError);
    QString text;
    data->receiveCall(big, {tv::remote::textRef(text), tv::remote::varRef(packet)});
    ASSERT_TRUE(packet.isPacket());
    EXPECT_EQ(packet.asPacket()->rowCount(), 400);
    // Comparing the last row's cell shows that the answer arrived whole and was not cut off or
    // mixed with the refused call.
    EXPECT_EQ(packet.asPacket()->text(399, 0), cell);

    // The tickets of a dropped connection raise; a new connection starts afresh.
    const qint64 lost = open(QStringLiteral("select 8 as n"));
    // Closing with a ticket still open makes that ticket raise. After the reopen, new tickets work
    // as usual.
    data->Close();
    EXPECT_THROW(rowsOf(lost), RemoteError);
    data->Open();
    EXPECT_EQ(rowsOf(open(QStringLiteral("select 9 as n"))), 9);
}

// Each malformed case goes over its own raw socket. Afterwards both a connection that was already
// open and a new one must still get answers.
TEST_F(ServerTest, MalformedFramesEndOnlyTheirOwnConnection)
{
    auto bystander = connectTo(*server, "zjc1");
    const QByteArray goodPayload = tv::remote::encodePayload(Value::map({{"op", "hello"}, {"id", 1}, {"server", "zjc"}}));
    struct Case {
        const char* what;
        QByteArray bytes;
        bool expectReply;
    };
    QByteArray truncatedMap = tv::remote::encodePayload(Value::map({{"op", "hello"}}));
    // Dropping the last 3 bytes cuts the encoded map short, while the header still declares the
    // shortened size.
    truncatedMap.chop(3);
    const std::vector<Case> cases = {
        {"wrong magic", header("XXXX", 1, 1, 0), true},
        {"unknown version", header("TVRP", 9, 1, 0), true},
        {"reply sent by a client", header("TVRP", 1, 2, 0), true},
        {"frame above 64 MiB", header("TVRP", 1, 1, 64u * 1024 * 1024 + 1), true},
        {"payload not a map", header("TVRP", 1, 1, 9) + QByteArray("\x03\x01\0\0\0\0\0\0\0", 9), true},
        {"payload cut short", header("TVRP", 1, 1, quint32(truncatedMap.size())) + truncatedMap, true},
        {"unknown tag", header("TVRP", 1, 1, 1) + QByteArray("\x7f", 1), true},
        {"header cut short", QByteArray("TVR", 3), false},
        {"length longer than what comes", header("TVRP", 1, 1, 1000) + goodPayload, false},
    };
    for (const auto& c : cases) {
        RawClient raw(server->port());
        raw.send(c.bytes);
        // For every case expected to get a reply, the reply must say ok is false, carry a
        // non-empty error, and be followed by the server closing the connection.
        if (c.expectReply) {
            const Value r = raw.reply();
            EXPECT_FALSE(r[QStringLiteral("ok")].toBool()) << c.what;
            EXPECT_FALSE(r[QStringLiteral("error")].toText().isEmpty()) << c.what;
            EXPECT_TRUE(raw.closedByServer()) << c.what;
        } else {
            raw.socket.disconnectFromHost();
        }
        // The server goes on serving everyone else.
        EXPECT_EQ(bystander->call(QStringLiteral("FGetMaxid"), {QStringLiteral("tf")}).toText().toLongLong() > 0, true)
            << c.what;
        auto next = connectTo(*server, "zjc1");
        EXPECT_NO_THROW(next->call(QStringLiteral("FGetMaxid"), {QStringLiteral("tf")})) << c.what;
    }
    // Requests before hello and unknown server names are refused without closing.
    RawClient raw(server->port());
    raw.send(tv::remote::encodeFrame(tv::remote::FrameKind::Request,
                                     Value::map({{"op", "call"}, {"id", 5}, {"method", "FGetMaxid"}, {"args", Value::list({"cb"})}})));
    Value r = raw.reply();
    EXPECT_FALSE(r[QStringLiteral("ok")].toBool());
    EXPECT_EQ(r[QStringLiteral("id")].toInt(), 5);
    raw.send(tv::remote::encodeFrame(tv::remote::FrameKind::Request,
                                     Value::map({{"op", "hello"}, {"id", 6}, {"server", "zjc9"}})));
    r = raw.reply();
    EXPECT_EQ(r[QStringLiteral("error")].toText(), QStringLiteral("Server zjc9 is not registered"));
}

// Its own fixture, set to run only the account module: the data server name is refused at Open
// with a fixed text, while the account server still answers.
TEST(ServerModules, AServerAnswersOnlyTheModulesItRuns)
{
    tvtest::AppServerFixture::Options o;
    o.modules = QStringLiteral("account");
    tvtest::AppServerFixture server(o);
    try {
        connectTo(server, "zjc1");
        ADD_FAILURE() << "the data module answered";
    } catch (const RemoteError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Server zjc1 is not registered"));
    }
    auto account = connectTo(server, "zjc");
    EXPECT_EQ(account->call(QStringLiteral("FOnSj"), {QString()}).toText(), QStringLiteral("V2016.03"));
}

// Not in the shared suite: this one kills its own server.
TEST(ServerCrash, KilledMidWriteKeepsEveryAcknowledgedWrite)
{
    // A fixture of its own, so that killing the server does not affect the shared suite.
    tvtest::AppServerFixture server;
    std::atomic<bool> stop{false};
    std::vector<std::vector<qint64>> acked(4);
    std::mutex ackMutex;
    std::atomic<int> writersDone{0};
    std::vector<std::thread> writers;
    const quint16 port = server.port();
    for (size_t t = 0; t < acked.size(); ++t)
        writers.emplace_back([&, t] {
            try {
                SocketConnection c;
                c.setAddress(QStringLiteral("127.0.0.1"));
                c.setPort(port);
                c.setServerName(QStringLiteral("zjc1"));
                c.setCredentials(server.phone(), server.password());
                c.setTimeoutMs(10000);
                c.Open();
                for (qint64 i = 1; !stop; ++i) {
                    // Thread t uses ids from t × 1,000,000 + 1 upwards, so the four writers never
                    // insert the same id.
                    const qint64 id = qint64(t) * 1000000 + i;
                    const Value::List change{Value::map(
                        {{"change", "insert"},
                         {"values", Value::map({{"id", Value(id)}, {"memo", QString(200, QLatin1Char('x'))}, {"ztname", "a"}})}})};
                    // An id is recorded only after the server has reported the insert as applied.
                    // Writes that fail or never get an answer are not recorded and are not checked
                    // later.
                    if (c.applyUpdates(QStringLiteral("dsCb"), change).applied == 1) {
                        std::lock_guard lock(ackMutex);
                        acked[t].push_back(id);
                    }
                }
            } catch (...) {
                // The server went away mid-call: that write was never acknowledged.
            }
            ++writersDone;
        });
    // Let the writers get going, then pull the plug.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits until at least 200 writes are acknowledged, or every writer has stopped, or 60 seconds
    // have passed, so the kill lands while writes are under way.
    while (std::chrono::steady_clock::now() < deadline) {
        size_t n = 0;
        for (size_t t = 0; t < acked.size(); ++t) {
            std::lock_guard lock(ackMutex);
            n += acked[t].size();
        }
        if (n >= 200 || writersDone == int(writers.size()))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The server is killed before stop is set, so the writers are still in mid-call when it goes
    // away.
    server.kill();
    stop = true;
    for (auto& w : writers)
        w.join();

    // The files open intact and hold every write that was acknowledged.
    std::set<qint64> stored;
    {
        // Opens the data files directly, bypassing the server, after the kill. The block scope
        // closes this handle before the server is started again.
        tv::appserver::Db db(server.dataDir().toStdString(), tv::appserver::Module::Data);
        tv::appserver::Stmt check(db.handle(), "PRAGMA fw_data_xzl_my.integrity_check");
        ASSERT_TRUE(check.step());
        EXPECT_EQ(check.text(0), "ok");
        tv::appserver::Stmt ids(db.handle(), "SELECT id FROM fw_data_xzl_my.cb");
        while (ids.step())
            stored.insert(ids.integer(0));
    }
    size_t total = 0;
    for (const auto& v : acked)
        for (qint64 id : v) {
            ++total;
            EXPECT_TRUE(stored.count(id)) << "acknowledged write " << id << " lost";
        }
    // At least 200 acknowledged writes must exist, so the check above did not pass only because
    // there was nothing to lose.
    EXPECT_GE(total, 200u);

    // The same port again, with the same data.
    const quint16 before = server.port();
    // Restarts on the same data directory. The port must match the one used before the kill.
    server.start();
    EXPECT_EQ(server.port(), before);
    auto c = connectTo(server, "zjc1");
    // The next id for cb must be greater than the largest id found in the files, which is the last
    // element of the ordered set.
    EXPECT_GT(c->call(QStringLiteral("FGetMaxid"), {QStringLiteral("cb")}).toText().toLongLong(), qint64(*stored.rbegin()));
}

} // namespace

// SocketConnection against a scripted peer on loopback: the hello, by-reference
// arguments, server errors, timeouts and a peer that goes away.
#include "platform/remote/DataPacket.h"
#include "platform/remote/SocketConnection.h"

#include <gtest/gtest.h>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace tv::remote;

namespace {

// Answers requests on its own thread with blocking sockets. The handler returns
// the reply map; a null Value means "do not answer" (and keep the socket open
// until the test ends), a list means "close the connection".
class ScriptedPeer {
public:
    using Handler = std::function<Value(const Value& request)>;
    // Picks a free loopback port and serves on its own thread; the constructor spins until that
    // thread has published the port, so port() is valid as soon as construction returns. The local
    // atomic can be captured by reference because the thread writes it only once, before this
    // constructor stops reading it.
    explicit ScriptedPeer(Handler h) : handler_(std::move(h))
    {
        std::atomic<int> port{0};
        thread_ = std::thread([this, &port] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            port = server.serverPort();
            while (!stop_) {
                // The 50 ms wait lets the loop notice stop_ promptly. Connections are served one
                // at a time, so a client that reconnects is accepted only after serve() has
                // returned for the previous socket.
                if (!server.waitForNewConnection(50))
                    continue;
                QTcpSocket* s = server.nextPendingConnection();
                serve(s);
                delete s;
            }
        });
        while (port == 0)
            std::this_thread::yield();
        port_ = port;
    }
    // Setting stop_ ends every wait loop within about 50 ms, so join() does not hang even while a
    // reply is being held back.
    ~ScriptedPeer()
    {
        stop_ = true;
        thread_.join();
    }
    int port() const { return port_; }
    std::vector<Value> requests;   // read after the calls returned

private:
    // Appends to out until it holds n bytes and reads only the remainder, so bytes of the next
    // frame stay in the socket. It returns false on stop or once the socket is no longer
    // connected. Buffered data is checked before waiting, because waitForReadyRead would otherwise
    // block on bytes that have already arrived.
    bool readExactly(QTcpSocket* s, QByteArray& out, qint64 n)
    {
        while (out.size() < n) {
            if (stop_)
                return false;
            if (s->bytesAvailable() == 0 && !s->waitForReadyRead(50)) {
                if (s->state() != QAbstractSocket::ConnectedState)
                    return false;
                continue;
            }
            out.append(s->read(n - out.size()));
        }
        return true;
    }
    void serve(QTcpSocket* s)
    {
        while (!stop_) {
            QByteArray header;
            // The fixed-size header gives the payload length, so each request is read as header,
            // then exactly h.length payload bytes.
            if (!readExactly(s, header, kFrameHeaderSize))
                return;
            const FrameHeader h = decodeFrameHeader(header);
            QByteArray payload;
            if (!readExactly(s, payload, h.length))
                return;
            const Value req = decodePayload(payload);
            requests.push_back(req);
            // The handler runs on the peer thread; requests is filled here and read by the test
            // only afterwards.
            Value reply = handler_(req);
            if (reply.isList()) {
                s->disconnectFromHost();
                return;
            }
            if (reply.isNull()) {
                // Holds the socket open without replying until the client drops it or the peer
                // stops; this is what makes a client time out.
                while (!stop_ && s->state() == QAbstractSocket::ConnectedState)
                    s->waitForReadyRead(50);
                return;
            }
            // "sendAs": 1 = in pieces with pauses, 2 = the first half then
            // the connection closed, 3 = the first half then nothing more.
            const qint64 sendAs = reply["sendAs"].toInt();
            // The reply takes the request's id so the client can match it. sendAs itself stays in
            // the map and is sent along; handlers that set none rely on it reading as 0.
            reply.set("id", req["id"]);
            const QByteArray frame = encodeFrame(FrameKind::Reply, reply);
            if (sendAs == 0) {
                s->write(frame);
                s->waitForBytesWritten(1000);
                continue;
            }
            // sendAs 1 sends the whole frame, 2 and 3 only half. For example, a 1,000,001-byte
            // frame gives upTo 500,000, which is ten writes of 50,000 bytes each, with a 3 ms
            // pause after each so the client sees the reply arrive in pieces.
            const qint64 upTo = sendAs == 1 ? frame.size() : frame.size() / 2;
            for (qint64 at = 0; at < upTo; at += 50000) {
                s->write(frame.constData() + at, std::min<qint64>(50000, upTo - at));
                s->waitForBytesWritten(1000);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            if (sendAs == 2) {
                s->disconnectFromHost();
                return;
            }
            if (sendAs == 3) {
                while (!stop_ && s->state() == QAbstractSocket::ConnectedState)
                    s->waitForReadyRead(50);
                return;
            }
        }
    }

    Handler handler_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    int port_ = 0;
};

// Accepts only the server name zjc1; any other name gets the error text that the unknown-server
// test expects word for word.
Value helloOk(const Value& req)
{
    if (req["server"].toText() != "zjc1")
        return Value::map({{"ok", false}, {"error", "Server " + req["server"].toText() + " is not registered"}});
    return Value::map({{"ok", true}, {"server", "zjc1"}});
}

} // namespace

TEST(SocketConnection, CallsSendRefsAndFillVariantsFromOut)
{
    ScriptedPeer peer([](const Value& req) -> Value {
        if (req["op"].toText() == "hello")
            return helloOk(req);
        if (req["method"].toText() == "FOnOpenData") {
            DataPacketWriter w;
            w.addColumn("n", ColumnKind::Integer);
            w.beginRow();
            w.addInt(5);
            w.endRow();
            return Value::map({{"ok", true},
                               {"result", Value()},
                               // a server that also returns the text argument: the client keeps its own
                               {"out", Value::map({{"0", "changed by server"}, {"1", Value(w.finish())}})}});
        }
        if (req["method"].toText() == "FGetMaxid")
            return Value::map({{"ok", true}, {"result", "0042"}});
        return Value::map({{"ok", false}, {"error", "Method " + req["method"].toText() + " is not supported"}});
    });

    SocketConnection conn;
    conn.setHost("localhost");   // no address: the host name is used
    conn.setPort(peer.port());
    conn.setServerName("zjc1");
    EXPECT_FALSE(conn.Connected());
    // This call fails locally and sends nothing, so the first request the peer records is still
    // the hello.
    EXPECT_THROW(conn.call("FGetMaxid", {"cb"}), RemoteError);   // not connected
    conn.setConnected(true);
    ASSERT_TRUE(conn.Connected());

    QString sql = QStringLiteral("select 5 as n");
    Value packet;
    // textRef and varRef pass the arguments by reference. The server's "out" map, keyed by
    // argument position, fills packet from "1"; the "0" entry does not overwrite sql, as the next
    // checks show.
    const Value result = conn.call("FOnOpenData", {textRef(sql), varRef(packet)});
    EXPECT_TRUE(result.isNull());
    EXPECT_EQ(sql, "select 5 as n");
    ASSERT_TRUE(packet.isPacket());
    EXPECT_EQ(packet.asPacket()->integer(0, 0), 5);

    QString table = "cb";
    EXPECT_EQ(conn.call("FGetMaxid", {textRef(table)}).toText(), "0042");
    try {
        conn.call("FXxx", {});
        FAIL();
    } catch (const RemoteError& e) {
        EXPECT_EQ(e.text(), "Method FXxx is not supported");
    }
    EXPECT_TRUE(conn.Connected());   // a refused call keeps the connection

    // Above the frame limit nothing is sent and the connection stays usable.
    try {
        // The character count is derived from kMaxFrame / 3 plus 16, so the encoded argument
        // exceeds the frame limit and the call is refused before anything is written.
        conn.call("FOnExecData", {QString(int(kMaxFrame / 3 + 16), QChar(u'备'))});
        FAIL();
    } catch (const RemoteError& e) {
        EXPECT_EQ(e.text(), tv::remote::text::packetTooLarge());
    }
    EXPECT_EQ(conn.call("FGetMaxid", {textRef(table)}).toText(), "0042");

    conn.setConnected(false);
    EXPECT_FALSE(conn.Connected());

    // What went over the wire: the hello, then positional args with the packet argument empty.
    ASSERT_GE(peer.requests.size(), 3u);
    EXPECT_EQ(peer.requests[0]["op"].toText(), "hello");
    EXPECT_EQ(peer.requests[0]["client"].toText(), "Tenvoro/1");
    const Value& open = peer.requests[1];
    EXPECT_EQ(open["op"].toText(), "call");
    EXPECT_EQ(open["args"].size(), 2);
    EXPECT_EQ(open["args"].at(0).toText(), "select 5 as n");
    // The varRef argument travels as null; only the text argument carries a value to the server.
    EXPECT_TRUE(open["args"].at(1).isNull());
    EXPECT_NE(open["id"].toInt(), peer.requests[0]["id"].toInt());
}

TEST(SocketConnection, UnknownServerNameAndUnreachableServerRaise)
{
    ScriptedPeer peer(helloOk);
    SocketConnection conn;
    conn.setAddress("127.0.0.1");
    conn.setPort(peer.port());
    conn.setServerName("zjc9");
    try {
        // The hello is refused by the server, so setConnected itself throws with the server's
        // error text.
        conn.setConnected(true);
        FAIL();
    } catch (const RemoteError& e) {
        EXPECT_EQ(e.text(), "Server zjc9 is not registered");
    }
    EXPECT_FALSE(conn.Connected());

    SocketConnection none;
    none.setAddress("127.0.0.1");
    none.setPort(1);   // nothing listens there
    none.setServerName("zjc1");
    EXPECT_THROW(none.setConnected(true), RemoteError);
    EXPECT_FALSE(none.Connected());
}

TEST(SocketConnection, TimeoutAndClosedPeerRaiseAndDisconnect)
{
    ScriptedPeer peer([](const Value& req) -> Value {
        if (req["op"].toText() == "hello")
            return helloOk(req);
        if (req["method"].toText() == "Hang")
            return Value();
        return Value::list({});   // close
    });
    SocketConnection conn;
    conn.setAddress("127.0.0.1");
    conn.setPort(peer.port());
    conn.setServerName("zjc1");
    // At 300 ms the Hang call times out while the peer is still holding the socket open.
    conn.setTimeoutMs(300);
    conn.setConnected(true);
    try {
        conn.call("Hang", {});
        FAIL();
    } catch (const RemoteError& e) {
        EXPECT_EQ(e.text(), tv::remote::text::timedOut());
    }
    EXPECT_FALSE(conn.Connected());

    // When the timeout drops the connection, the peer's hold loop sees the socket leave the
    // connected state and returns, so this reconnect is accepted.
    conn.setConnected(true);
    try {
        // Any method other than Hang makes the handler return a list, so the peer closes the
        // socket without replying.
        conn.call("Close", {});
        FAIL();
    } catch (const RemoteError& e) {
        EXPECT_EQ(e.text(), tv::remote::text::connectionClosed());
    }
    EXPECT_FALSE(conn.Connected());
}

// A large reply (a list) arriving in pieces is read whole; one cut short by
// the peer closing, or by the peer going silent, raises and leaves the
// connection dropped, and a new connection works as before.
TEST(SocketConnection, ALargeReplyIsReadWholeAndOneCutShortRaises)
{
    DataPacketWriter w;
    w.addColumn("id", ColumnKind::Integer);
    w.addColumn("note", ColumnKind::Text);
    for (int r = 0; r < 20000; ++r) {
        w.beginRow();
        w.addInt(r);
        w.addText(QStringLiteral("第%1行的说明").arg(r));
        w.endRow();
    }
    const auto packet = w.finish();
    // The handler captures packet by reference; every call replies with the same shared packet.
    ScriptedPeer peer([&](const Value& req) -> Value {
        if (req["op"].toText() == "hello")
            return helloOk(req);
        const QString m = req["method"].toText();
        // For example, "Cut" maps to 2, so the peer sends half the frame and then closes; "Whole"
        // matches none of the names and gets 0.
        const int sendAs = m == "Pieces" ? 1 : m == "Cut" ? 2 : m == "Stall" ? 3 : 0;
        return Value::map({{"ok", true}, {"result", Value(packet)}, {"sendAs", sendAs}});
    });
    SocketConnection conn;
    conn.setAddress("127.0.0.1");
    conn.setPort(peer.port());
    conn.setServerName("zjc1");
    // At 1500 ms, Stall (half a frame and then silence) times out, while the pieces of a normal
    // reply still arrive in time.
    conn.setTimeoutMs(1500);
    const struct {
        const char* method;
        QString error;   // empty: the packet arrives whole
    } cases[] = {{"Whole", {}}, {"Pieces", {}}, {"Cut", text::connectionClosed()}, {"Stall", text::timedOut()},
                 {"Pieces", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // Reconnecting each time is needed because the Cut and Stall cases leave the connection
        // dropped.
        conn.setConnected(true);
        if (c.error.isEmpty()) {
            const Value got = conn.call(QString::fromLatin1(c.method), {});
            ASSERT_TRUE(got.isPacket());
            EXPECT_TRUE(*got.asPacket() == *packet);
            EXPECT_TRUE(conn.Connected());
            continue;
        }
        try {
            conn.call(QString::fromLatin1(c.method), {});
            FAIL();
        } catch (const RemoteError& e) {
            EXPECT_EQ(e.text(), c.error);
        }
        EXPECT_FALSE(conn.Connected());
    }
}

#pragma once
// The client's connection to one remote data module of tenvoro-appserver.
//
//   SocketConnection conn;
//   conn.setAddress("127.0.0.1");          // or setHost("server-name") when the address is empty
//   conn.setPort(1010);
//   conn.setServerName("zjc1");
//   conn.setConnected(true);                // connects and says hello; raises RemoteError
//   QString sql = "select * from cs";
//   Value packet;
//   conn.call("FOnOpenData", {textRef(sql), varRef(packet)});   // packet now holds the data packet
//   QString id = conn.call("FGetMaxid", {textRef(table)}).toText();
//
// Calls are synchronous on the calling (UI) thread: the call blocks until the
// reply arrives or the timeout (60 s by default) passes. A call may also be
// sent ahead (sendCall) and its reply waited for later (receiveCall), still on
// the same thread. By-reference texts are
// sent and never written back; by-reference variants are filled from the
// reply's "out" map. Every failure raises RemoteError carrying the server's text
// or one of the layer's own texts below (the operator reads them as they stand).
//
// The data server wants the account's phone and password in the hello
// (setCredentials before setConnected); the account server does not.

#include "platform/remote/Wire.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

class QTcpSocket;

namespace tv::remote {

// The layer's own failures, as the operator reads them.
namespace text {
inline QString notConnected() { return QStringLiteral("未连接到应用服务器"); }
inline QString timedOut() { return QStringLiteral("应用服务器响应超时"); }
inline QString connectionClosed() { return QStringLiteral("与应用服务器的连接已断开"); }
inline QString packetTooLarge() { return packetTooLargeText(); }
} // namespace text

class RemoteError : public std::runtime_error {
public:
    explicit RemoteError(const QString& what) : std::runtime_error(what.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

// The data server refused the account's phone and password in the hello:
// the server answered, but does not hold that account (or no longer accepts it).
class LoginRefused : public RemoteError {
public:
    using RemoteError::RemoteError;
};

// One positional argument of a remote call.
class CallArg {
public:
    enum class Mode { ByValue, TextRef, VariantRef };
    CallArg(const QString& s) : mode_(Mode::ByValue), value_(s) {}
    CallArg(const char* s) : mode_(Mode::ByValue), value_(QString::fromUtf8(s)) {}
    CallArg(const Value& v) : mode_(Mode::ByValue), value_(v) {}
    CallArg(int v) : mode_(Mode::ByValue), value_(v) {}
    CallArg(qint64 v) : mode_(Mode::ByValue), value_(v) {}
    CallArg(double v) : mode_(Mode::ByValue), value_(v) {}
    CallArg(QString* text) : mode_(Mode::TextRef), text_(text) {}
    CallArg(Value* var) : mode_(Mode::VariantRef), var_(var) {}

    Mode mode() const { return mode_; }
    Value wireValue() const;   // what travels: texts as text; a variant's value (a packet is sent as null)
    Value* variant() const { return var_; }

private:
    Mode mode_;
    Value value_;
    QString* text_ = nullptr;
    Value* var_ = nullptr;
};

inline CallArg textRef(QString& s) { return CallArg(&s); }
inline CallArg varRef(Value& v) { return CallArg(&v); }

// Outcome of applying a change log: rows applied and rows refused (by position).
struct ApplyResult {
    struct Error {
        int index = -1;
        QString reason;
    };
    int applied = 0;
    std::vector<Error> errors;
};

// A request that tests make fail before it leaves (see SocketConnection::setFaultHook).
enum class RequestFault {
    None,
    ServerError,   // refused as the server refuses a statement
    Dropped,       // the connection is lost: dropped, "connection closed"
};

class SocketConnection : public QObject {
    Q_OBJECT
public:
    // Tests only: asked before every request of every connection (calls,
    // change logs, units; not the hello) is sent, with its op and method.
    // What it gives happens instead of sending. Empty: requests go out.
    using FaultHook = std::function<RequestFault(const QString& op, const QString& method)>;
    static void setFaultHook(FaultHook hook);

    explicit SocketConnection(QObject* parent = nullptr);
    ~SocketConnection() override;

    QString Address() const { return address_; }
    void setAddress(const QString& a) { address_ = a; }
    QString Host() const { return host_; }
    void setHost(const QString& h) { host_ = h; }
    int Port() const { return port_; }
    void setPort(int p) { port_ = p; }
    QString ServerName() const { return serverName_; }
    void setServerName(const QString& s) { serverName_ = s; }
    // The account the hello logs in with (the data server refuses a hello
    // without them). Taken at the next connect.
    void setCredentials(const QString& phone, const QString& password)
    {
        phone_ = phone;
        password_ = password;
    }
    QString CredentialPhone() const { return phone_; }

    bool Connected() const;
    // true: connect (address, else host) and say hello; false: disconnect.
    // Raises RemoteError when the server cannot be reached or refuses the name.
    void setConnected(bool on);
    void Open() { setConnected(true); }
    void Close() { setConnected(false); }

    int timeoutMs() const { return timeoutMs_; }
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }

    // Late-bound call of a remote method; returns the method's result.
    Value call(const QString& method, std::initializer_list<CallArg> args);
    Value call(const QString& method, const std::vector<CallArg>& args);

    // A call sent ahead: several small calls go out at once and the server
    // answers them in the order sent, so the caller can use one answer
    // while the server works on the next. sendCall returns the call's
    // ticket; receiveCall waits for its answer (an answer that came before
    // it was asked for is kept) and fills the by-reference variants as call
    // does; forgetCall drops an answer nobody will ask for. A ticket of a
    // dropped connection raises "connection closed". A call made meanwhile
    // first reads the answers still to come.
    qint64 sendCall(const QString& method, const std::vector<CallArg>& args);
    Value receiveCall(qint64 ticket, const std::vector<CallArg>& args);
    void forgetCall(qint64 ticket);

    // Sends a change log (see PROTOCOL.md "apply"); an unknown provider raises.
    ApplyResult applyUpdates(const QString& provider, const Value::List& changes);

    // Sends a unit of work (PROTOCOL.md "unit"): the server applies every step
    // in one transaction or none. A refusal raises RemoteError with its text.
    void applyUnit(const Value::List& steps);

signals:
    void connectedChanged(bool connected);

private:
    Value request(Value req);   // sends, waits, checks "ok"; returns the reply
    qint64 send(Value req);     // sends; the request's id
    Value receive(qint64 id);   // its reply, read in turn; checks "ok"
    void readNextReply(const QDeadlineTimer& deadline);   // the reply owed first, kept until asked for
    Value callRequest(const QString& method, const std::vector<CallArg>& args) const;
    static Value callResult(const Value& reply, const std::vector<CallArg>& args);
    // Reads what the connection has (at least one byte, at most n), waiting
    // until the deadline; the connection is dropped when it closes or times out.
    qint64 readFromConnection(char* into, qint64 n, const QDeadlineTimer& deadline);
    static constexpr qint64 kDirectReadFrom = 64 << 10;
    void dropConnection();
    [[noreturn]] void fail(const QString& why);

    QString address_, host_, serverName_, phone_, password_;
    int port_ = 0;
    int timeoutMs_ = 60000;
    qint64 nextId_ = 1;
    // Requests sent whose replies are still to be read, in the order sent,
    // with their op; replies read before they were asked for; ids nobody
    // will ask for.
    struct Pending {
        qint64 id;
        QString op;
    };
    std::deque<Pending> pending_;
    struct Arrived {
        QString op;
        Value reply;
    };
    std::map<qint64, Arrived> arrived_;
    std::set<qint64> unwanted_;
    QTcpSocket* socket_ = nullptr;
    bool helloDone_ = false;
};

} // namespace tv::remote

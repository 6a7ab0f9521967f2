/*
 * Runs requests to an application server over one TCP connection. Each request gets a rising id,
 * is framed and written in full, and its id and op are queued in pending_, because replies come
 * back in the order the requests were sent. receive reads replies off the stream in that order,
 * parks the ones not yet asked for in arrived_ and discards the ones marked unwanted, so several
 * calls can be sent with sendCall before any is received. setConnected opens the socket and must
 * finish the hello exchange before Connected() is true and calls are allowed. fail drops the
 * connection and clears all queued state before it throws.
 */
#include "platform/remote/SocketConnection.h"
#include "platform/remote/DataPacket.h"
#include "platform/remote/UnitRefusal.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace tv::remote {

// Builds the value sent for one argument. A text reference sends its current text, or empty text
// when it has none. A variant reference sends its current value. Other modes send the value they
// hold.
Value CallArg::wireValue() const
{
    switch (mode_) {
    case Mode::TextRef: return Value(text_ ? *text_ : QString());
    case Mode::VariantRef:
        // The packet argument goes out empty; the server fills it.
        if (!var_ || var_->isPacket())
            return Value();
        return *var_;
    default: return value_;
    }
}

namespace {
// One hook per process, held in a function-local static. An empty hook means send injects no
// faults.
SocketConnection::FaultHook& faultHook()
{
    static SocketConnection::FaultHook hook;
    return hook;
}
} // namespace

void SocketConnection::setFaultHook(FaultHook hook) { faultHook() = std::move(hook); }

SocketConnection::SocketConnection(QObject* parent) : QObject(parent) {}

SocketConnection::~SocketConnection()
{
    if (socket_) {
        socket_->abort();
        delete socket_;
    }
}

bool SocketConnection::Connected() const
{
    return socket_ && helloDone_ && socket_->state() == QAbstractSocket::ConnectedState;
}

// Can be called again after the connection is already dropped. connectedChanged(false) is emitted
// only if the hello had completed, so a failed connect attempt never signals a disconnect.
void SocketConnection::dropConnection()
{
    const bool was = helloDone_;
    helloDone_ = false;
    // Clearing pending_ makes a later receive for any earlier ticket throw, because its id is no
    // longer in the pending range.
    pending_.clear();
    arrived_.clear();
    unwanted_.clear();
    if (socket_) {
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    if (was)
        emit connectedChanged(false);
}

void SocketConnection::fail(const QString& why)
{
    dropConnection();
    throw RemoteError(why);
}

// Reads at least one byte straight from the descriptor, past QTcpSocket's buffer. Callers use it
// only when that buffer is empty, so bytes stay in order. A peer close (recv returns 0), or any
// error other than EINTR or EAGAIN, drops the connection.
qint64 SocketConnection::readFromConnection(char* into, qint64 n, const QDeadlineTimer& deadline)
{
    const int fd = int(socket_->socketDescriptor());
    if (fd < 0)
        fail(text::connectionClosed());
    for (;;) {
        const ssize_t r = ::recv(fd, into, size_t(n), MSG_DONTWAIT);
        if (r > 0)
            return r;
        if (r == 0)
            fail(text::connectionClosed());
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            fail(text::connectionClosed());
        if (deadline.hasExpired())
            fail(text::timedOut());
        pollfd pf{fd, POLLIN, 0};
        // Waits of 1 to 1000 ms make the loop check the deadline at least once a second. For
        // example, with 2500 ms left, poll waits 1000 ms and then the loop retries recv.
        const int ready = ::poll(&pf, 1, int(std::clamp<qint64>(deadline.remainingTime(), 1, 1000)));
        if (ready < 0 && errno != EINTR)
            fail(text::connectionClosed());
    }
}

void SocketConnection::setConnected(bool on)
{
    if (!on) {
        dropConnection();
        return;
    }
    // When already connected and past hello, there is nothing to do. Otherwise a half-open socket
    // from an earlier attempt is dropped first.
    if (Connected())
        return;
    dropConnection();
    const QString target = !address_.isEmpty() ? address_ : host_;
    if (target.isEmpty())
        throw RemoteError(QStringLiteral("未设置应用服务器的地址或主机名"));
    if (port_ <= 0 || port_ > 65535)
        throw RemoteError(QStringLiteral("应用服务器的端口号无效：%1").arg(port_));

    socket_ = new QTcpSocket();
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_->connectToHost(target, quint16(port_));
    // A wait that ends with the socket connected, or with Qt's timeout error, is reported as a
    // timeout rather than with the socket's error text.
    if (!socket_->waitForConnected(timeoutMs_)) {
        const QString why = socket_->state() == QAbstractSocket::ConnectedState || socket_->error() == QAbstractSocket::SocketTimeoutError
                                ? text::timedOut()
                                : socket_->errorString();
        fail(QStringLiteral("无法连接应用服务器 %1:%2：%3").arg(target).arg(port_).arg(why));
    }
    try {
        // The hello goes through the normal request path, because send checks only the socket
        // state and not helloDone_. Credentials are added only when a phone is set.
        Value hello = Value::map({{"op", "hello"}, {"server", serverName_}, {"client", "Tenvoro/1"}});
        if (!phone_.isEmpty()) {
            hello.set(QStringLiteral("phone"), Value(phone_));
            hello.set(QStringLiteral("password"), Value(password_));
        }
        request(std::move(hello));
    } catch (...) {
        dropConnection();   // a refused hello leaves nothing half-open
        throw;
    }
    helloDone_ = true;
    emit connectedChanged(true);
}

Value SocketConnection::request(Value req)
{
    return receive(send(std::move(req)));
}

qint64 SocketConnection::send(Value req)
{
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState)
        throw RemoteError(text::connectionClosed());
    // Hello requests bypass the hook. Dropped cannot fall through, because fail always throws.
    if (const FaultHook& hook = faultHook(); hook && req[QStringLiteral("op")].toText() != QLatin1String("hello")) {
        switch (hook(req[QStringLiteral("op")].toText(), req[QStringLiteral("method")].toText())) {
        case RequestFault::ServerError: throw RemoteError(QStringLiteral("服务器内部错误"));
        case RequestFault::Dropped: fail(text::connectionClosed());
        case RequestFault::None: break;
        }
    }
    // Ids only rise, so pending_ stays sorted by id and receive can tell from the range whether a
    // ticket is still owed.
    const qint64 id = nextId_++;
    req.set(QStringLiteral("id"), Value(id));

    QByteArray frame;
    try {
        frame = encodeFrame(FrameKind::Request, req);
    } catch (const WireError& e) {
        throw RemoteError(e.text());   // nothing was sent; the connection stays usable
    }

    // While a request is written, the socket object takes in what the server
    // answers meanwhile: a large request sent while a large reply is owed
    // does not leave both sides waiting for a reader.
    QDeadlineTimer deadline(timeoutMs_);
    qint64 written = 0;
    while (written < frame.size()) {
        const qint64 n = socket_->write(frame.constData() + written, frame.size() - written);
        if (n < 0)
            fail(text::connectionClosed());
        written += n;
    }
    while (socket_->bytesToWrite() > 0) {
        if (!socket_->waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            fail(deadline.hasExpired() ? text::timedOut() : text::connectionClosed());
    }
    // The id is queued only after the whole frame has been flushed.
    pending_.push_back({id, req[QStringLiteral("op")].toText()});
    return id;
}

// Reads exactly one reply frame and matches it to the oldest pending request.
void SocketConnection::readNextReply(const QDeadlineTimer& deadline)
{
    // Read straight into the reply's buffer (no chunk copies). What the socket
    // object already holds comes first; the rest of a large reply (a list)
    // goes from the connection into the buffer without passing through the
    // socket object's own buffer.
    auto readExactly = [&](qint64 n) {
        QByteArray out = spareOrNewBuffer(n);
        qint64 got = 0;
        while (got < n) {
            // Direct reads are used only for runs of at least kDirectReadFrom bytes, and only when
            // the socket object holds nothing, so bytes it has already buffered are consumed
            // first.
            if (n - got >= kDirectReadFrom && socket_->bytesAvailable() == 0) {
                got += readFromConnection(out.data() + got, n - got, deadline);
                continue;
            }
            if (socket_->bytesAvailable() == 0) {
                if (deadline.hasExpired())
                    fail(text::timedOut());
                // A failed wait alone is not fatal. It fails only when the socket has closed with
                // nothing left to read, or when the deadline has passed; otherwise it waits again.
                if (!socket_->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
                    if (socket_->state() != QAbstractSocket::ConnectedState
                        && socket_->bytesAvailable() == 0)
                        fail(text::connectionClosed());
                    if (deadline.hasExpired())
                        fail(text::timedOut());
                    continue;
                }
            }
            const qint64 r = socket_->read(out.data() + got, n - got);
            if (r < 0)
                fail(text::connectionClosed());
            got += r;
        }
        return out;
    };

    if (!socket_ || pending_.empty())
        fail(text::connectionClosed());
    Value reply;
    try {
        const QByteArray header = readExactly(kFrameHeaderSize);
        const FrameHeader h = decodeFrameHeader(header);
        if (h.kind != FrameKind::Reply)
            fail(QStringLiteral("应用服务器的回复无法识别：不是回复帧"));
        // A header or payload that cannot be decoded leaves the stream position unknown, so the
        // connection is dropped.
        reply = decodePayload(readExactly(h.length));
    } catch (const WireError& e) {
        fail(QStringLiteral("应用服务器的回复无法识别：%1").arg(e.text()));
    }
    const Pending owed = pending_.front();
    // A reply without an id is taken as the answer to the oldest request. A reply with a different
    // id drops the connection.
    if (reply["id"].toInt() != owed.id && !reply["id"].isNull())
        fail(QStringLiteral("应用服务器的回复无法识别：回复与请求不对应"));
    pending_.pop_front();
    // A reply to a forgotten call is discarded here. Other replies wait in arrived_ until receive
    // takes them by id.
    if (unwanted_.erase(owed.id) == 0)
        arrived_.emplace(owed.id, Arrived{owed.op, std::move(reply)});
}

// Reads replies in order until this ticket's reply arrives, parking earlier ones. For example,
// with 5, 6 and 7 pending, receive(7) first stores the replies to 5 and 6. A ticket that has not
// arrived and lies outside the pending range throws; this covers a ticket already taken, one that
// was forgotten, or one cleared by a drop.
Value SocketConnection::receive(qint64 id)
{
    QDeadlineTimer deadline(timeoutMs_);
    while (!arrived_.count(id)) {
        if (pending_.empty() || id < pending_.front().id || id > pending_.back().id)
            throw RemoteError(text::connectionClosed());   // its connection was dropped
        readNextReply(deadline);
    }
    auto node = arrived_.extract(id);
    Value reply = std::move(node.mapped().reply);
    if (!reply["ok"].toBool()) {
        const QString err = reply["error"].toText();
        // An explicit false login flag raises LoginRefused. A refused unit request that carries a
        // step raises UnitRefusal with that step. Anything else raises RemoteError, using a stock
        // message when the server gave no error text.
        if (reply["login"].isBool() && !reply["login"].toBool())
            throw LoginRefused(err);
        if (node.mapped().op == QLatin1String("unit") && !reply["step"].isNull())
            throw UnitRefusal(err.isEmpty() ? QStringLiteral("应用服务器拒绝了请求") : err, int(reply["step"].toInt()));
        throw RemoteError(err.isEmpty() ? QStringLiteral("应用服务器拒绝了请求") : err);
    }
    return reply;
}

Value SocketConnection::callRequest(const QString& method, const std::vector<CallArg>& args) const
{
    if (!Connected())
        throw RemoteError(text::notConnected());
    Value::List wireArgs;
    wireArgs.reserve(args.size());
    for (const CallArg& a : args)
        wireArgs.push_back(a.wireValue());
    return Value::map({{"op", "call"}, {"method", method}, {"args", Value(std::move(wireArgs))}});
}

// Copies values back into variant references from the reply's out map, keyed by the argument's
// position as a decimal string. For example, the third argument reads out["2"]. Arguments missing
// from out keep their value.
Value SocketConnection::callResult(const Value& reply, const std::vector<CallArg>& args)
{
    const Value& out = reply["out"];
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].mode() != CallArg::Mode::VariantRef || !args[i].variant())
            continue;
        const QString key = QString::number(i);
        if (out.contains(key))
            *args[i].variant() = out[key];
    }
    return reply["result"];
}

Value SocketConnection::call(const QString& method, std::initializer_list<CallArg> args)
{
    return call(method, std::vector<CallArg>(args));
}

Value SocketConnection::call(const QString& method, const std::vector<CallArg>& args)
{
    return callResult(request(callRequest(method, args)), args);
}

// sendCall and receiveCall split call in two so that several calls can be in flight. receiveCall
// needs the same args, in the same positions, for the out values to land.
qint64 SocketConnection::sendCall(const QString& method, const std::vector<CallArg>& args)
{
    return send(callRequest(method, args));
}

Value SocketConnection::receiveCall(qint64 ticket, const std::vector<CallArg>& args)
{
    return callResult(receive(ticket), args);
}

// A reply that has already arrived is discarded now. One still owed is marked unwanted and
// discarded on arrival. Any other ticket is ignored.
void SocketConnection::forgetCall(qint64 ticket)
{
    if (arrived_.erase(ticket) == 0 && !pending_.empty() && ticket >= pending_.front().id
        && ticket <= pending_.back().id)
        unwanted_.insert(ticket);
}

ApplyResult SocketConnection::applyUpdates(const QString& provider, const Value::List& changes)
{
    if (!Connected())
        throw RemoteError(text::notConnected());
    const Value reply = request(Value::map({{"op", "apply"}, {"provider", provider}, {"changes", Value(changes)}}));
    ApplyResult r;
    // Each entry in errors names a rejected change by its index in changes and gives a reason.
    r.applied = int(reply["applied"].toInt());
    const Value& errors = reply["errors"];
    for (qsizetype i = 0; i < errors.size(); ++i) {
        const Value& e = errors.at(i);
        r.errors.push_back({int(e["index"].toInt()), e["reason"].toText()});
    }
    return r;
}

void SocketConnection::applyUnit(const Value::List& steps)
{
    if (!Connected())
        throw RemoteError(text::notConnected());
    // The reply's content is not used here. A refusal naming a step surfaces from receive as
    // UnitRefusal.
    request(Value::map({{"op", "unit"}, {"steps", Value(steps)}}));
}

} // namespace tv::remote

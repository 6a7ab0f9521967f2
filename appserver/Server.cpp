#include "appserver/Server.h"

#include "appserver/Methods.h"
#include "appserver/sql/Translator.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tv::appserver {

using remote::Value;

namespace {

bool readAll(int fd, char* p, size_t n)
{
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r == 0)
            return false;
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += r;
        n -= size_t(r);
    }
    return true;
}

bool writeAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

Value failure(const Value& id, const QString& error)
{
    Value r = Value::map({{QStringLiteral("ok"), Value(false)}, {QStringLiteral("error"), Value(error)}});
    if (!id.isNull())
        r.set(QStringLiteral("id"), id);
    return r;
}

void logLine(const std::string& s) { std::fprintf(stderr, "tenvoro-appserver: %s\n", s.c_str()); }

bool sendReply(int fd, const Value& reply)
{
    QByteArray frame;
    try {
        frame = remote::encodeFrame(remote::FrameKind::Reply, reply);
    } catch (const std::exception& e) {
        frame = remote::encodeFrame(remote::FrameKind::Reply, failure(reply[QStringLiteral("id")], QString::fromUtf8(e.what())));
    }
    return writeAll(fd, frame.constData(), size_t(frame.size()));
}

} // namespace

void Server::tuneHeap()
{
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

Server::Server(ServerOptions options) : options_(std::move(options)) {}

Server::~Server() { stop(); }

std::uint16_t Server::listen()
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* res = nullptr;
    const std::string port = std::to_string(options_.port);
    if (int rc = ::getaddrinfo(options_.host.c_str(), port.c_str(), &hints, &res); rc != 0)
        throw std::runtime_error("cannot resolve " + options_.host + ": " + gai_strerror(rc));
    std::string lastError = "no address";
    for (addrinfo* a = res; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 128) == 0) {
            sockaddr_storage ss{};
            socklen_t len = sizeof ss;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
            port_ = ntohs(ss.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                                                   : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
            listenFd_ = fd;
            break;
        }
        lastError = std::strerror(errno);
        ::close(fd);
    }
    ::freeaddrinfo(res);
    if (listenFd_ < 0)
        throw std::runtime_error("cannot listen on " + options_.host + ":" + port + ": " + lastError);
    return port_;
}

void Server::serve()
{
    while (!stopping_) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (stopping_)
                break;
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EBADF || errno == EINVAL)
                break;   // the listening socket is gone
            // Out of descriptors or memory, or a connection that failed while
            // queued: wait a little and go on serving.
            ::usleep(50000);
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        {
            std::lock_guard lock(mutex_);
            if (stopping_ || running_ >= options_.maxConnections) {
                sendReply(fd, failure(Value(), QStringLiteral("too many connections")));
                ::close(fd);
                continue;
            }
            connections_.insert(fd);
            ++running_;
        }
        std::thread([this, fd] {
            runConnection(fd);
            std::lock_guard lock(mutex_);
            connections_.erase(fd);
            ::close(fd);
            --running_;
            idle_.notify_all();
        }).detach();
    }
}

void Server::start()
{
    acceptThread_ = std::thread([this] { serve(); });
}

void Server::stop()
{
    if (stopping_.exchange(true))
        return;
    if (listenFd_ >= 0)
        ::shutdown(listenFd_, SHUT_RDWR);
    if (acceptThread_.joinable())
        acceptThread_.join();
    std::unique_lock lock(mutex_);
    for (int fd : connections_)
        ::shutdown(fd, SHUT_RDWR);
    idle_.wait(lock, [this] { return running_ == 0; });
    if (listenFd_ >= 0)
        ::close(listenFd_);
    listenFd_ = -1;
}

void Server::runConnection(int fd)
{
    Session session;
    char header[remote::kFrameHeaderSize];
    while (!stopping_) {
        if (!readAll(fd, header, sizeof header))
            return;
        remote::FrameHeader h;
        try {
            h = remote::decodeFrameHeader(header, sizeof header);
            if (h.kind != remote::FrameKind::Request)
                throw remote::WireError(QStringLiteral("a client sends requests only"));
        } catch (const std::exception& e) {
            logLine(std::string("refused a frame: ") + e.what());
            sendReply(fd, failure(Value(), QString::fromUtf8(e.what())));
            return;
        }
        // Read the payload as it arrives rather than trusting the length up front.
        QByteArray payload;
        size_t got = 0;
        while (got < h.length) {
            const size_t chunk = std::min<size_t>(h.length - got, 1u << 20);
            payload.resize(qsizetype(got + chunk));
            if (!readAll(fd, payload.data() + got, chunk))
                return;
            got += chunk;
        }
        Value request;
        try {
            request = remote::decodePayload(payload);
            if (!request.isMap())
                throw remote::WireError(QStringLiteral("the payload is not a map"));
        } catch (const std::exception& e) {
            logLine(std::string("refused a frame: ") + e.what());
            sendReply(fd, failure(Value(), QString::fromUtf8(e.what())));
            return;
        }
        if (!sendReply(fd, handle(session, request, options_)))
            return;
    }
}

Value Server::handle(Session& session, const Value& request, const ServerOptions& options)
{
    const Value id = request[QStringLiteral("id")];
    const QString op = request[QStringLiteral("op")].toText();
    try {
        if (op == QLatin1String("hello")) {
            const QString name = request[QStringLiteral("server")].toText();
            Module module;
            if (name == QLatin1String(kDataServerName) && options.dataModule)
                module = Module::Data;
            else if (name == QLatin1String(kAccountServerName) && options.accountModule)
                module = Module::Account;
            else
                return failure(id, QStringLiteral("Server %1 is not registered").arg(name));
            session.db = std::make_unique<Db>(options.dataDir, module, options.syntax);
            return Value::map({{QStringLiteral("ok"), Value(true)}, {QStringLiteral("id"), id},
                               {QStringLiteral("server"), Value(name)}});
        }
        if (!session.db)
            return failure(id, QStringLiteral("No server chosen: send hello first"));
        if (op == QLatin1String("call")) {
            const Value args = request[QStringLiteral("args")];
            const CallResult r = callMethod(*session.db, request[QStringLiteral("method")].toText(),
                                            args.isList() ? args.asList() : Value::List{});
            return Value::map({{QStringLiteral("ok"), Value(true)}, {QStringLiteral("id"), id},
                               {QStringLiteral("result"), r.result},
                               {QStringLiteral("out"), r.out.isNull() ? Value::emptyMap() : r.out}});
        }
        if (op == QLatin1String("apply")) {
            Value r = applyChanges(*session.db, request[QStringLiteral("provider")].toText(),
                                   request[QStringLiteral("changes")]);
            r.set(QStringLiteral("ok"), Value(true));
            r.set(QStringLiteral("id"), id);
            return r;
        }
        if (op == QLatin1String("unit")) {
            try {
                const int n = applyUnit(*session.db, request[QStringLiteral("steps")]);
                return Value::map({{QStringLiteral("ok"), Value(true)}, {QStringLiteral("id"), id},
                                   {QStringLiteral("steps"), Value(n)}});
            } catch (const UnitRefused& e) {
                Value r = failure(id, QString::fromUtf8(e.what()));
                r.set(QStringLiteral("step"), Value(e.step()));
                return r;
            }
        }
        return failure(id, QStringLiteral("Unknown request %1").arg(op));
    } catch (const std::exception& e) {
        return failure(id, QString::fromUtf8(e.what()));
    } catch (...) {
        return failure(id, QStringLiteral("internal error"));
    }
}

} // namespace tv::appserver

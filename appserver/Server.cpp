#include "appserver/Server.h"

#include "appserver/Methods.h"
#include "appserver/sql/Translator.h"
#include "platform/remote/DataPacket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>

namespace tv::appserver {

using remote::Value;

namespace {

using SteadyClock = std::chrono::steady_clock;

// How long a client (for the heap: every client) must be quiet before the
// memory of its large results is given back.
constexpr auto kQuietBeforeRelease = std::chrono::seconds(3);

// Waits until fd is readable or the time is up; false when it is up.
bool waitReadable(int fd, SteadyClock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, int(std::min<long long>(left, 1 << 30)));
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return true;   // let recv() report it
    }
}

// Reads exactly n bytes before the deadline; false on timeout, close or error.
bool readAll(int fd, char* p, size_t n, SteadyClock::time_point deadline)
{
    while (n > 0) {
        if (!waitReadable(fd, deadline))
            return false;
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r == 0)
            return false;
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        p += r;
        n -= size_t(r);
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

// Sends the runs in order with gathered writes (a large packet is not copied
// into the frame first).
bool writeAllRuns(int fd, const std::vector<QByteArray>& runs)
{
    size_t first = 0;     // first run not fully sent
    size_t offset = 0;    // bytes of it already sent
    while (first < runs.size()) {
        iovec iov[16];
        int n = 0;
        for (size_t i = first; i < runs.size() && n < 16; ++i, ++n) {
            const size_t skip = i == first ? offset : 0;
            iov[n].iov_base = const_cast<char*>(runs[i].constData()) + skip;
            iov[n].iov_len = size_t(runs[i].size()) - skip;
        }
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = size_t(n);
        const ssize_t w = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        size_t left = size_t(w);
        while (first < runs.size() && left >= size_t(runs[first].size()) - offset) {
            left -= size_t(runs[first].size()) - offset;
            offset = 0;
            ++first;
        }
        offset += left;
    }
    return true;
}

bool sendReply(int fd, const Value& reply)
{
    std::vector<QByteArray> runs;
    try {
        runs = remote::encodeFramePieces(remote::FrameKind::Reply, reply);
    } catch (const std::exception& e) {
        runs = {remote::encodeFrame(remote::FrameKind::Reply, failure(reply[QStringLiteral("id")], QString::fromUtf8(e.what())))};
    }
    return writeAllRuns(fd, runs);
}

// Repeated wrong passwords, per phone and per peer: after a few free tries
// every further attempt waits its turn, the wait doubling with each failure.
class Throttle {
public:
    using Keys = std::vector<std::string>;

    // Claims this attempt's turn; returns how long to wait for it.
    std::chrono::milliseconds claim(const Keys& keys)
    {
        std::lock_guard lock(mutex_);
        const auto now = SteadyClock::now();
        forgetOld(now);
        auto start = now;
        for (const auto& k : keys)
            start = std::max(start, entries_[k].next);
        for (const auto& k : keys) {
            Entry& e = entries_[k];
            e.next = start + delayFor(e.failures);
            e.last = now;
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(start - now);
    }

    void result(const Keys& keys, bool ok)
    {
        std::lock_guard lock(mutex_);
        for (const auto& k : keys) {
            Entry& e = entries_[k];
            if (ok) {
                entries_.erase(k);
            } else {
                ++e.failures;
                e.last = SteadyClock::now();
                e.next = std::max(e.next, e.last + delayFor(e.failures));
            }
        }
    }

    static std::chrono::milliseconds delayFor(int failures)
    {
        if (failures < kFreeTries)
            return std::chrono::milliseconds(0);
        const int shift = std::min(failures - kFreeTries, 4);
        return std::chrono::milliseconds(std::min(500 << shift, 5000));
    }

    static constexpr int kFreeTries = 3;

private:
    struct Entry {
        int failures = 0;
        SteadyClock::time_point next{};
        SteadyClock::time_point last{};
    };

    void forgetOld(SteadyClock::time_point now)
    {
        if (entries_.size() < 4096)
            return;
        for (auto it = entries_.begin(); it != entries_.end();)
            it = now - it->second.last > std::chrono::minutes(15) ? entries_.erase(it) : std::next(it);
    }

    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

Throttle& passwordThrottle()
{
    static Throttle t;
    return t;
}

// Waits out a slowed-down guess; false when the socket closed meanwhile (the
// client left, or the connection was pushed out to make room).
bool waitTurn(int fd, std::chrono::milliseconds wait)
{
    if (fd < 0) {
        std::this_thread::sleep_for(wait);
        return true;
    }
    const auto deadline = SteadyClock::now() + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0)
            return true;
        pollfd p{fd, POLLRDHUP, 0};
        const int r = ::poll(&p, 1, int(std::min<long long>(left, 1 << 30)));
        if (r > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)))
            return false;
    }
}

// A password check that waits its turn when the phone or the peer guessed wrong before.
bool checkedPassword(Db& db, const std::string& phone, const std::string& password, const Server::Session& session)
{
    const Throttle::Keys keys{"phone:" + phone, "peer:" + session.peer};
    const auto wait = passwordThrottle().claim(keys);
    if (wait.count() > 0) {
        if (session.slowedDown)
            session.slowedDown(true);
        const bool stayed = waitTurn(session.fd, wait);
        if (session.slowedDown)
            session.slowedDown(false);
        if (!stayed)
            return false;
    }
    const bool ok = Store::checkPassword(db, phone, password);
    passwordThrottle().result(keys, ok);
    return ok;
}

// What the client reads of a failure: what was refused, never where (no
// protected table or column, no path of the data dir).
QString clientText(const std::string& what, const ServerOptions& options)
{
    if (what.find("prohibited") != std::string::npos || what.find("not authorized") != std::string::npos
        || what.find("tv_") != std::string::npos)
        return QStringLiteral("The permission was denied on the object.");
    if (what == "interrupted")
        return QStringLiteral("The statement ran longer than the server allows and was stopped.");
    std::string text = what;
    if (!options.dataDir.empty())
        for (size_t at; (at = text.find(options.dataDir)) != std::string::npos;)
            text.replace(at, options.dataDir.size(), "the data dir");
    return QString::fromStdString(text);
}

// What a running statement checks now and then: its time limit, and whether
// its client is still there (a closed socket stops it at once).
struct RunningRequest {
    int fd = -1;
    SteadyClock::time_point deadline{};
    int calls = 0;
};

int progressCheck(void* p)
{
    auto* r = static_cast<RunningRequest*>(p);
    if (r->fd < 0)
        return 0;
    if ((++r->calls & 15) != 0)
        return 0;
    if (SteadyClock::now() > r->deadline)
        return 1;
    pollfd pf{r->fd, POLLRDHUP, 0};
    if (::poll(&pf, 1, 0) > 0 && (pf.revents & (POLLRDHUP | POLLHUP | POLLERR)))
        return 1;
    return 0;
}

} // namespace

void Server::tuneHeap()
{
    // The heap's own thresholds stay dynamic: fixed small mmap and trim
    // thresholds gave memory back at every large free and took it again
    // page by page at the next list, which cost a list reader more than the
    // blocks saved; the packets' blocks and the trim at idle keep the server
    // near its starting size.
    // Many connection threads must not each keep an arena of their own, but
    // threads that build packets at once need arenas enough not to queue for
    // one.
    const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
    mallopt(M_ARENA_MAX, int(std::clamp<long>(2 * cpus, 4, 64)));
}

Server::Server(ServerOptions options) : options_(std::move(options)) {}

Server::~Server() { stop(); }

long Server::raiseDescriptorLimit()
{
    rlimit rl{};
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0)
        return 1024;
    if (rl.rlim_cur < rl.rlim_max) {
        rlimit want = rl;
        want.rlim_cur = rl.rlim_max == RLIM_INFINITY ? rlim_t(1) << 20 : rl.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &want) == 0)
            rl = want;
    }
    return rl.rlim_cur == RLIM_INFINITY ? 1L << 20 : long(rl.rlim_cur);
}

std::uint16_t Server::listen()
{
    // Every connection must be able to open its files: the cap stays below
    // what the descriptor limit allows.
    const long fds = raiseDescriptorLimit();
    const long fit = std::max<long>(1, (fds - kDescriptorReserve) / kDescriptorsPerConnection);
    options_.maxConnections = int(std::max<long>(1, std::min<long>(options_.maxConnections, fit)));
    // SQLite's caches of every connection together stay bounded.
    sqlite3_soft_heap_limit64(256ll << 20);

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
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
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
    spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::fcntl(listenFd_, F_SETFL, ::fcntl(listenFd_, F_GETFL) | O_NONBLOCK);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        throw std::runtime_error(std::string("cannot make an event descriptor: ") + std::strerror(errno));
    // Sockets waiting for a place hold one descriptor each: as many as the
    // places leave, at least a few (from the reserve), at most 1024.
    const long left = fds - kDescriptorReserve - long(options_.maxConnections) * kDescriptorsPerConnection;
    maxWaiting_ = size_t(std::clamp<long>(left, 16, 1024));
    return port_;
}

namespace {

std::string peerAddress(const sockaddr_storage& ss)
{
    char buf[INET6_ADDRSTRLEN] = "";
    if (ss.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&ss)->sin_addr, buf, sizeof buf);
    else if (ss.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&ss)->sin6_addr, buf, sizeof buf);
    return buf;
}

// A refusal that cannot hold the client up: sent without waiting, then closed.
void refuseAndClose(int fd, const QString& why)
{
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const QByteArray frame = remote::encodeFrame(remote::FrameKind::Reply, failure(Value(), why));
    [[maybe_unused]] const ssize_t n = ::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

} // namespace

namespace {

enum class FirstFrame { Whole, NotYet, Closed };

// Whether a waiting socket's first frame has arrived whole (a hello is sent
// at once after connecting), without reading it.
FirstFrame firstFrame(int fd)
{
    char header[remote::kFrameHeaderSize];
    const ssize_t n = ::recv(fd, header, sizeof header, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0)
        return FirstFrame::Closed;
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? FirstFrame::NotYet : FirstFrame::Closed;
    if (n < remote::kFrameHeaderSize)
        return FirstFrame::NotYet;
    quint64 frame = 0;
    try {
        frame = remote::kFrameHeaderSize + remote::decodeFrameHeader(header, n).length;
    } catch (const std::exception&) {
        return FirstFrame::Whole;   // its own thread answers a malformed frame
    }
    int queued = 0;
    if (::ioctl(fd, FIONREAD, &queued) != 0)
        return FirstFrame::NotYet;
    // A first frame larger than a hello counts once a good part of it is here.
    return quint64(queued) >= std::min<quint64>(frame, 64 << 10) ? FirstFrame::Whole : FirstFrame::NotYet;
}

int msUntil(SteadyClock::time_point t, SteadyClock::time_point now)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - now).count() + 1;
    return int(std::clamp<long long>(ms, 1, 1000));
}

} // namespace

void Server::serve()
{
    if (!checkpointThread_.joinable())
        checkpointThread_ = std::thread([this] { checkpointLoop(); });
    while (!stopping_) {
        int timeoutMs = -1;
        bool room = true;
        {
            std::lock_guard lock(mutex_);
            timeoutMs = admitWaiting();
            // A full waiting room leaves newcomers in the listen backlog.
            room = waiting_.size() < maxWaiting_;
        }
        pollfd p[2] = {{listenFd_, short(room ? POLLIN : 0), 0}, {wakeFd_, POLLIN, 0}};
        const int r = ::poll(p, 2, timeoutMs);
        if (stopping_)
            break;
        if (r < 0 && errno != EINTR)
            ::usleep(50000);
        if (r <= 0)
            continue;
        if (p[1].revents & POLLIN) {
            std::uint64_t n;
            [[maybe_unused]] const ssize_t got = ::read(wakeFd_, &n, sizeof n);
        }
        if (!(p[0].revents & (POLLIN | POLLERR | POLLHUP)))
            continue;
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            if (stopping_)
                break;
            if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            if (errno == EBADF || errno == EINVAL)
                break;   // the listening socket is gone
            if ((errno == EMFILE || errno == ENFILE) && spareFd_ >= 0) {
                // Out of descriptors: give up the spare one to tell the waiting
                // client so, rather than leave it hanging in the queue.
                ::close(spareFd_);
                spareFd_ = -1;
                const int waiting = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (waiting >= 0)
                    refuseAndClose(waiting, QStringLiteral("too many connections"));
                spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                continue;
            }
            // Out of memory, or a connection that failed while queued: wait a
            // little and go on serving.
            ::usleep(50000);
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
        std::lock_guard lock(mutex_);
        waiting_.push_back(Waiting{fd, peerAddress(ss), SteadyClock::now()});
    }
}

void Server::wake()
{
    if (waiting_.empty() || wakeFd_ < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

// A connection may be pushed out when it has not logged in and has been
// silent past the grace: no request since its start or its last answer, or
// only a password check waiting its turn. An honest hello comes within
// milliseconds of connecting, so a burst of honest clients is never taken for
// silent ones.
bool Server::evictable(const Connection& c, SteadyClock::time_point now) const
{
    return !c.evicted && !c.loggedIn && (!c.busy || c.slowedDown)
           && now - c.quietSince >= std::chrono::milliseconds(options_.pendingGraceMs);
}

// One peer holds at most maxPendingPerPeer connections without a hello; a
// full server makes room from those of every peer, and after them from
// account-module connections that never proved a password; either only from
// connections silent past the grace, the longest silent first. Logged-in
// clients stay: when they alone hold the places, a newcomer never gets one.
Server::Room Server::roomFor(const std::string& peer, SteadyClock::time_point now)
{
    const auto pending = [](const Connection& c) { return !c.evicted && !c.hello; };
    int fromPeer = 0;
    Connection* silentOfPeer = nullptr;
    for (auto& [id, c] : connections_)
        if (pending(c) && c.peer == peer) {
            ++fromPeer;
            if (!silentOfPeer && evictable(c, now))
                silentOfPeer = &c;
        }
    if (fromPeer >= options_.maxPendingPerPeer) {
        if (!silentOfPeer)
            return Room::Later;   // they say their hello, or fall silent past the grace
        evict(*silentOfPeer);
    }
    int leaving = 0;
    bool mayLeave = false;   // a connection that has not logged in may yet be pushed out
    for (const auto& [id, c] : connections_) {
        leaving += c.evicted ? 1 : 0;
        mayLeave = mayLeave || (!c.evicted && !c.loggedIn);
    }
    if (running_ - leaving >= options_.maxConnections) {
        Connection* victim = nullptr;
        for (auto& [id, c] : connections_)
            if (pending(c) && evictable(c, now) && (!victim || c.quietSince < victim->quietSince))
                victim = &c;
        if (!victim)
            for (auto& [id, c] : connections_)
                if (evictable(c, now) && (!victim || c.quietSince < victim->quietSince))
                    victim = &c;
        if (!victim)
            return mayLeave ? Room::Later : Room::Never;
        evict(*victim);
    }
    // The pushed-out connections' threads end at once, giving their places
    // and descriptors back; a few of them may still be ending (within the
    // descriptor reserve) while newcomers take their places.
    constexpr int kEnding = kDescriptorReserve / kDescriptorsPerConnection / 2;
    return running_ < options_.maxConnections + kEnding ? Room::Now : Room::Later;
}

int Server::admitWaiting()
{
    const auto now = SteadyClock::now();
    const auto grace = std::chrono::milliseconds(options_.pendingGraceMs);
    std::optional<SteadyClock::time_point> next;
    const auto lookAt = [&](SteadyClock::time_point t) {
        if (t > now && (!next || t < *next))
            next = t;
    };
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        Waiting& w = *it;
        if (stopping_)
            break;
        // Only a socket silent past the grace is judged: until then its
        // first frame may still be on its way.
        if (!w.spoke && now - w.accepted >= grace) {
            const FirstFrame f = firstFrame(w.fd);
            if (f == FirstFrame::Closed) {
                ::close(w.fd);
                it = waiting_.erase(it);
                continue;
            }
            if (f == FirstFrame::NotYet) {
                refuseAndClose(w.fd, QStringLiteral("too many connections"));
                it = waiting_.erase(it);
                continue;
            }
            w.spoke = true;
        }
        const Room room = roomFor(w.peer, now);
        if (room == Room::Later) {
            if (!w.spoke)
                lookAt(w.accepted + grace);
            ++it;
            continue;
        }
        if (room == Room::Never || !startConnection(w.fd, w.peer))
            refuseAndClose(w.fd, QStringLiteral("too many connections"));
        it = waiting_.erase(it);
    }
    if (waiting_.empty())
        return -1;
    // Connections that may fall silent past the grace and make room.
    for (const auto& [id, c] : connections_)
        if (!c.evicted && !c.loggedIn)
            lookAt(c.quietSince + grace);
    return next ? msUntil(*next, now) : 1000;
}

bool Server::startConnection(int fd, const std::string& peer)
{
    const ConnectionId id = nextId_++;
    Connection& c = connections_[id];
    c.fd = fd;
    c.peer = peer;
    c.quietSince = SteadyClock::now();
    ++running_;
    try {
        std::thread([this, id, fd, peer] {
            runConnection(id, fd, peer);
            std::lock_guard lock(mutex_);
            connections_.erase(id);
            ::close(fd);
            --running_;
            idle_.notify_all();
            wake();
        }).detach();
    } catch (const std::exception&) {
        connections_.erase(id);
        --running_;
        return false;
    }
    return true;
}

// Pushes a connection out: it is told so when it is not in the middle of a
// request (its own thread writes nothing then), and its socket is shut so its
// thread, waiting for bytes or for a slowed-down guess, ends at once.
void Server::evict(Connection& c)
{
    c.evicted = true;
    if (!c.busy) {
        const QByteArray frame = remote::encodeFrame(remote::FrameKind::Reply, failure(Value(), QStringLiteral("too many connections")));
        [[maybe_unused]] const ssize_t n = ::send(c.fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    ::shutdown(c.fd, SHUT_RDWR);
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
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
    if (acceptThread_.joinable())
        acceptThread_.join();
    {
        std::lock_guard lock(mutex_);
        stopWait_.notify_all();
    }
    if (checkpointThread_.joinable())
        checkpointThread_.join();
    std::unique_lock lock(mutex_);
    for (const Waiting& w : waiting_)
        ::close(w.fd);
    waiting_.clear();
    for (const auto& [id, c] : connections_)
        ::shutdown(c.fd, SHUT_RDWR);
    idle_.wait(lock, [this] { return running_ == 0; });
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    wakeFd_ = -1;
    if (listenFd_ >= 0)
        ::close(listenFd_);
    listenFd_ = -1;
    if (spareFd_ >= 0)
        ::close(spareFd_);
    spareFd_ = -1;
}

// Readers that never pause keep SQLite's own checkpoints from ever starting
// the log again: now and then, when the log has grown, wait briefly for a
// moment without readers and truncate it.
void Server::checkpointLoop()
{
    constexpr long long kWalLimit = 16ll << 20;
    std::unique_ptr<Db> db;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        stopWait_.wait_for(lock, std::chrono::seconds(2));
        if (stopping_)
            break;
        // The heap memory of large requests and results goes back to the
        // system once every client has been quiet for a moment: trimming
        // takes every arena's lock, which must not stall threads building
        // packets, and a list refilled at once finds its memory ready.
        const auto now = SteadyClock::now();
        const bool quiet = std::none_of(connections_.begin(), connections_.end(), [](const auto& c) { return c.second.busy; })
                           && now - lastRequestEnd_ >= kQuietBeforeRelease;
        // The spare buffers of sent lists go back once no large result has
        // been sent for that moment, also while small requests go on.
        const bool trim = (trimWanted_ && quiet)
                          || (now - lastLargeReply_ >= kQuietBeforeRelease && remote::spareBufferBytes() > 0);
        if (trim)
            trimWanted_ = false;
        lock.unlock();
        if (trim) {
            remote::releaseSpareBuffers();
            malloc_trim(0);
        }
        try {
            if (!db) {
                db = std::make_unique<Db>(options_.dataDir, Module::Data, Syntax::Plain);
                sqlite3_busy_timeout(db->handle(), 250);
            }
            for (const char* name : {kDataDb, kAccountDb}) {
                struct stat st{};
                const std::string wal = options_.dataDir + "/" + name + "-wal";
                if (::stat(wal.c_str(), &st) != 0 || st.st_size < kWalLimit)
                    continue;
                sqlite3_wal_checkpoint_v2(db->handle(), name, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
            }
        } catch (const std::exception& e) {
            logLine(std::string("checkpoint: ") + e.what());
            db.reset();
        }
        lock.lock();
    }
}

void Server::runConnection(ConnectionId id, int fd, const std::string& peer)
{
    Session session;
    session.peer = peer;
    session.fd = fd;
    // Tells the accept loop whether a request is being handled and whether
    // the client has logged in; false when the connection was pushed out.
    const auto mark = [&](bool busy, bool large = false) {
        std::lock_guard lock(mutex_);
        Connection& c = connections_[id];
        c.busy = busy;
        c.hello = session.db != nullptr;
        c.loggedIn = c.hello && session.loggedIn;
        if (!busy) {
            lastRequestEnd_ = c.quietSince = SteadyClock::now();
            wake();
        }
        trimWanted_ = trimWanted_ || large;
        if (large)
            lastLargeReply_ = SteadyClock::now();
        return !c.evicted;
    };
    session.slowedDown = [&](bool on) {
        std::lock_guard lock(mutex_);
        connections_[id].slowedDown = on;
        wake();
    };
    RunningRequest running;
    sqlite3* watched = nullptr;   // the connection the time limit and the hang-up check are on
    char header[remote::kFrameHeaderSize];
    const auto ms = [](int v) { return std::chrono::milliseconds(v); };
    // After a large result the connection's page cache is given back once the
    // client has been quiet for a moment, not at once: an operator refilling a
    // list a few seconds later finds its pages still cached.
    bool releasePending = false;
    constexpr auto kReleaseAfter = kQuietBeforeRelease;
    while (!stopping_) {
        // The first frame (the hello) must come within the read timeout; later
        // ones within the idle timeout. A frame once started must be complete
        // within the read timeout.
        const auto waitFirst = SteadyClock::now() + ms(session.db ? options_.idleTimeoutMs : options_.readTimeoutMs);
        if (releasePending) {
            releasePending = false;
            if (!waitReadable(fd, std::min(waitFirst, SteadyClock::now() + kReleaseAfter)) && session.db) {
                sqlite3_db_release_memory(session.db->handle());
                // The heap gives the freed pages back at its next quiet moment.
                std::lock_guard lock(mutex_);
                trimWanted_ = true;
            }
        }
        if (!waitReadable(fd, waitFirst))
            return;
        const auto frameDeadline = SteadyClock::now() + ms(options_.readTimeoutMs);
        if (!readAll(fd, header, sizeof header, frameDeadline))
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
        // Read the payload as it arrives rather than trusting the length up
        // front: its buffer doubles as bytes come, and ends at their number.
        QByteArray payload;
        size_t got = 0;
        while (got < h.length) {
            const size_t chunk = std::min<size_t>(h.length - got, 1u << 20);
            if (got + chunk > size_t(payload.capacity()))
                payload.reserve(qsizetype(std::min<size_t>(h.length, std::max(got + chunk, 2 * size_t(payload.capacity())))));
            payload.resize(qsizetype(got + chunk));
            if (!readAll(fd, payload.data() + got, chunk, frameDeadline))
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
        const bool large = h.length > (4u << 20);
        payload = QByteArray();
        if (!mark(true))
            return;
        running.fd = fd;
        running.deadline = SteadyClock::now() + ms(options_.statementTimeoutMs);
        Value reply = handle(session, request, options_);
        request = Value();
        if (!mark(true))
            return;
        if (session.db && session.db->handle() != watched) {
            watched = session.db->handle();
            sqlite3_progress_handler(watched, 1000, &progressCheck, &running);
        }
        const bool bigReply = large || reply[QStringLiteral("out")].contains(QStringLiteral("1"));
        if (!sendReply(fd, reply))
            return;
        reply = Value();
        if (!mark(false, bigReply))
            return;
        // The page cache of a large result goes back once this client is quiet.
        releasePending = bigReply;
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
            session.db.reset();
            session.loggedIn = false;
            std::unique_ptr<Db> db;
            try {
                db = std::make_unique<Db>(options.dataDir, module, options.syntax);
            } catch (const std::exception& e) {
                logLine(std::string("cannot open the data files for a connection: ") + e.what());
                return failure(id, QStringLiteral("The server cannot open its data files now; try again later"));
            }
            // The data module holds every account's rows: only an account's
            // own phone and password open it.
            if (module == Module::Data) {
                const std::string phone = request[QStringLiteral("phone")].toText().toStdString();
                const std::string password = request[QStringLiteral("password")].toText().toStdString();
                if (phone.empty() || !checkedPassword(*db, phone, password, session)) {
                    Value r = failure(id, QStringLiteral("Login failed: wrong phone number or password"));
                    r.set(QStringLiteral("login"), Value(false));
                    return r;
                }
            }
            session.db = std::move(db);
            session.loggedIn = module == Module::Data;
            return Value::map({{QStringLiteral("ok"), Value(true)}, {QStringLiteral("id"), id},
                               {QStringLiteral("server"), Value(name)}});
        }
        if (!session.db)
            return failure(id, QStringLiteral("No server chosen: send hello first"));
        if (op == QLatin1String("call")) {
            const Value args = request[QStringLiteral("args")];
            const Value::List list = args.isList() ? args.asList() : Value::List{};
            const QString method = request[QStringLiteral("method")].toText();
            if (method == QLatin1String("Fuses") && session.db->module() == Module::Account) {
                const std::string phone = list.size() > 0 ? list[0].toText().toStdString() : std::string();
                const std::string password = list.size() > 1 ? list[1].toText().toStdString() : std::string();
                const bool ok = checkedPassword(*session.db, phone, password, session);
                if (ok)
                    session.loggedIn = true;
                return Value::map({{QStringLiteral("ok"), Value(true)}, {QStringLiteral("id"), id},
                                   {QStringLiteral("result"), Value(ok ? QStringLiteral("1") : QString())},
                                   {QStringLiteral("out"), Value::emptyMap()}});
            }
            const CallResult r = callMethod(*session.db, method, list);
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
                Value r = failure(id, clientText(e.what(), options));
                r.set(QStringLiteral("step"), Value(e.step()));
                return r;
            }
        }
        return failure(id, QStringLiteral("Unknown request %1").arg(op));
    } catch (const std::exception& e) {
        return failure(id, clientText(e.what(), options));
    } catch (...) {
        return failure(id, QStringLiteral("internal error"));
    }
}

} // namespace tv::appserver

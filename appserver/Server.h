#pragma once
// The TCP server: frames in, replies out (appserver/PROTOCOL.md). One thread
// per connection, each with its own SQLite connection; a malformed frame ends
// only its own connection.

#include "appserver/Store.h"
#include "platform/remote/Wire.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tv::appserver {

struct ServerOptions {
    std::string dataDir;
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;   // 0 = any free port
    bool dataModule = true;   // server name zjc1
    bool accountModule = true;   // server name zjc
    Syntax syntax = Syntax::Tsql;
    int maxConnections = 256;       // lowered at listen() to what the descriptor limit allows
    int maxPendingPerPeer = 32;     // connections of one peer address still without a hello
    int pendingGraceMs = 1000;      // a connection is pushed out only once silent this long
    int readTimeoutMs = 30000;      // a started frame (and the first one) must arrive within this
    int idleTimeoutMs = 8 * 3600 * 1000;   // a connection silent this long is dropped
    int statementTimeoutMs = 300000;       // one request's SQL may run this long
};

// Descriptors one connection may hold: its socket, and per attached file the
// database, its -wal and its -shm.
inline constexpr int kDescriptorsPerConnection = 8;
// Kept free for the listener, the checkpointer, admin work and logs.
inline constexpr int kDescriptorReserve = 64;


inline constexpr const char* kDataServerName = "zjc1";
inline constexpr const char* kAccountServerName = "zjc";

class Server {
public:
    explicit Server(ServerOptions options);
    ~Server();   // stop()
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and listens; returns the port. Throws std::runtime_error.
    std::uint16_t listen();
    // Accepts connections until stop(); call after listen().
    void serve();
    // serve() on a thread of its own.
    void start();
    // Stops accepting, closes every connection and waits for their threads.
    void stop();

    std::uint16_t port() const { return port_; }
    int maxConnections() const { return options_.maxConnections; }

    // Raises the soft descriptor limit to the hard one; returns the new soft limit.
    static long raiseDescriptorLimit();

    // Process-wide: large buffers (a result's blocks, large requests) are
    // mappings of their own, given back when freed, and the heaps give back
    // what they free beyond a few MiB; threads building large replies at once
    // get arenas enough not to queue for one. Call once at start.
    static void tuneHeap();

    // One request map in, its reply map out (also used by tests without a socket).
    struct Session;
    static remote::Value handle(Session& session, const remote::Value& request, const ServerOptions& options);

private:
    using SteadyTime = std::chrono::steady_clock::time_point;

    // A connection as the accept loop sees it when it must make room.
    struct Connection {
        int fd = -1;
        std::string peer;
        bool hello = false;      // a hello chose a module
        bool loggedIn = false;   // and credentials were proven (data hello, or Fuses)
        bool busy = false;       // a request is being handled
        bool slowedDown = false; // its password check waits its turn
        bool evicted = false;    // pushed out to make room; its thread is ending
        SteadyTime quietSince{}; // its start, then the end of its last request
    };
    using ConnectionId = std::uint64_t;

    // Accepted, waiting for a place: no thread yet, only its socket.
    struct Waiting {
        int fd = -1;
        std::string peer;
        SteadyTime accepted{};
        bool spoke = false;   // its first frame has arrived whole
    };
    enum class Room { Now, Later, Never };

    void runConnection(ConnectionId id, int fd, const std::string& peer);
    void checkpointLoop();
    // With mutex_ held: gives places to waiting connections, pushes out the
    // waiting ones silent past the grace and refuses those that can never
    // get one; returns when to look again (-1: only when woken).
    int admitWaiting();
    // With mutex_ held: whether a connection from `peer` can take a place
    // now (pushing out connections silent past the grace to make it).
    Room roomFor(const std::string& peer, SteadyTime now);
    bool evictable(const Connection& c, SteadyTime now) const;
    bool startConnection(int fd, const std::string& peer);
    void evict(Connection& c);
    // Wakes the accept loop when connections wait for a place (mutex_ held).
    void wake();

    ServerOptions options_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::map<ConnectionId, Connection> connections_;   // by age: the oldest first
    ConnectionId nextId_ = 1;
    int running_ = 0;
    std::deque<Waiting> waiting_;
    size_t maxWaiting_ = 16;   // sockets accepted ahead of a place (descriptors allowing)
    int wakeFd_ = -1;
    bool trimWanted_ = false;   // a large request or result freed heap memory since the last trim
    std::chrono::steady_clock::time_point lastRequestEnd_{};
    std::chrono::steady_clock::time_point lastLargeReply_{};   // a large request or result last ended
    int spareFd_ = -1;   // given up to answer a client when descriptors run out
    std::thread checkpointThread_;
    std::condition_variable stopWait_;
};

// Per-connection state: the module chosen by hello, its database, the peer.
struct Server::Session {
    std::unique_ptr<Db> db;
    std::string peer;   // the peer's address, for slowing down guessed passwords
    int fd = -1;        // the socket, when there is one: a slowed-down guess ends when it closes
    bool loggedIn = false;   // credentials proven: a data-module hello, or Fuses on the account module
    // Told when a password check starts and stops waiting its turn (such a
    // connection may be pushed out meanwhile).
    std::function<void(bool)> slowedDown;
};

} // namespace tv::appserver

#pragma once
// The TCP server: frames in, replies out (appserver/PROTOCOL.md). One thread
// per connection, each with its own SQLite connection; a malformed frame ends
// only its own connection.

#include "appserver/Store.h"
#include "platform/remote/Wire.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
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

    // Process-wide: keeps freed heap memory for the next reply instead of
    // handing every large result's buffers back to the system (which made a
    // 10,000-row packet cost twice its query in page faults). Call once at start.
    static void tuneHeap();

    // One request map in, its reply map out (also used by tests without a socket).
    struct Session;
    static remote::Value handle(Session& session, const remote::Value& request, const ServerOptions& options);

private:
    void runConnection(int fd, const std::string& peer);
    void checkpointLoop();

    ServerOptions options_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::set<int> connections_;
    int running_ = 0;
    int spareFd_ = -1;   // given up to answer a client when descriptors run out
    std::thread checkpointThread_;
    std::condition_variable stopWait_;
};

// Per-connection state: the module chosen by hello, its database, the peer.
struct Server::Session {
    std::unique_ptr<Db> db;
    std::string peer;   // the peer's address, for slowing down guessed passwords
};

} // namespace tv::appserver

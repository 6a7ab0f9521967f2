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
    int maxConnections = 256;
};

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

    // Process-wide: keeps freed heap memory for the next reply instead of
    // handing every large result's buffers back to the system (which made a
    // 10,000-row packet cost twice its query in page faults). Call once at start.
    static void tuneHeap();

    // One request map in, its reply map out (also used by tests without a socket).
    struct Session;
    static remote::Value handle(Session& session, const remote::Value& request, const ServerOptions& options);

private:
    void runConnection(int fd);

    ServerOptions options_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::set<int> connections_;
    int running_ = 0;
};

// Per-connection state: the module chosen by hello, and its database.
struct Server::Session {
    std::unique_ptr<Db> db;
};

} // namespace tv::appserver

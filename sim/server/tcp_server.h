// A small loopback TCP server: accepts connections and runs a handler on a
// thread per connection.  The recorder simulators are built on it.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net.h"
#include "platform/thread.h"
#include "sim/server/connection_trace.h"

namespace sim {

// One accepted connection, used by one handler thread.
class Connection {
public:
    explicit Connection(plat::SocketHandle s);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Reads exactly n bytes; false when the peer closed or waitMs ran out.
    bool ReadExact(void* buffer, std::size_t n, long waitMs = 10000);
    // Reads whatever arrives within waitMs (at most n bytes); -1 on close/error.
    long ReadSome(void* buffer, std::size_t n, long waitMs = 10000);
    bool WriteAll(const void* data, std::size_t n);
    bool WriteAll(const std::vector<unsigned char>& data) { return WriteAll(data.data(), data.size()); }
    // Shuts down, then closes: the peer sees the end of the stream.
    void Close();
    // From another thread: wakes the handler's reads and writes; the handler
    // closes the socket itself.
    void Interrupt();
    bool Closed() const { return socket_.load() == plat::kInvalidSocket; }
    plat::SocketHandle Socket() const { return socket_.load(); }
    // Set before the handler runs; sees every byte read and written.
    void SetTrace(std::shared_ptr<ConnectionTrace> trace) { trace_ = std::move(trace); }

private:
    std::atomic<plat::SocketHandle> socket_;
    std::shared_ptr<ConnectionTrace> trace_;
    std::mutex closeLock_;
};

class TcpServer {
public:
    using Handler = std::function<void(Connection&)>;

    TcpServer() = default;
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Listens on address:port (port 0: any free port).  False when it cannot.
    bool Start(const std::string& address, std::uint16_t port, Handler handler);
    // Stops accepting, ends every connection and joins every thread.
    void Stop();

    const std::string& Address() const { return address_; }
    std::uint16_t Port() const { return port_; }
    int Accepted() const { return accepted_.load(); }
    // Connections whose handler has returned (a handler that holds a
    // connection until the peer closes it returns when the peer has).
    int Finished() const { return finished_.load(); }
    // Connections whose thread the server still holds: the ones being served
    // and the ended ones not yet joined (the accept loop joins them within
    // about 100 ms of their end).
    std::size_t Held() const;
    // Connections accepted from now on report to the tap (null: none).  The
    // tap must outlive the server's connections.
    void SetTap(std::shared_ptr<ConnectionTap> tap);

private:
    struct Session;
    using Sessions = std::list<std::unique_ptr<Session>>;
    struct Session {
        TcpServer* server;
        std::unique_ptr<Connection> connection;
        plat::Thread thread;
        Sessions::iterator self;  // its place in sessions_, for the join
    };
    static unsigned AcceptEntry(void* self);
    static unsigned SessionEntry(void* session);
    void AcceptLoop();
    void JoinEnded();

    std::string address_;
    std::uint16_t port_ = 0;
    Handler handler_;
    plat::SocketHandle listener_ = plat::kInvalidSocket;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::atomic<int> finished_{0};
    plat::Thread acceptThread_;
    mutable std::mutex sessionsLock_;
    Sessions sessions_;
    // Sessions whose handler has returned, put here by their own thread, so
    // that joining them never looks at the ones still running: an accept
    // costs the same however many connections are being served.
    std::vector<Session*> ended_;
    std::shared_ptr<ConnectionTap> tap_;  // under sessionsLock_
};

}  // namespace sim

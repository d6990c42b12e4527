/*
 * Runs one accept thread plus one thread per connection, on which the shared handler is called.
 * The accept loop wraps an accepted socket in a session, lists it and starts its thread; when the
 * handler returns, that thread closes the connection and names its session as ended, and the
 * accept loop later joins and frees it. The session list, the ended list and the tap share one
 * lock, which must not be held during a join, because an ending session takes it. Stop joins the
 * accept thread first, then interrupts and joins the sessions still listed.
 */
#include "sim/server/tcp_server.h"

#include "platform/clock.h"

namespace sim {

Connection::~Connection() { Close(); }

Connection::Connection(plat::SocketHandle s) : socket_(s) {}

// waitMs applies to each read, not to the whole: ten bytes that arrive one at a time may take up
// to ten waits.
bool Connection::ReadExact(void* buffer, std::size_t n, long waitMs) {
    auto* p = static_cast<unsigned char*>(buffer);
    std::size_t got = 0;
    while (got < n) {
        long r = ReadSome(p + got, n - got, waitMs);
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

// Returns 0 only when the wait runs out. The peer's orderly close, a Recv of 0, becomes -1, so a
// caller can tell the two apart.
long Connection::ReadSome(void* buffer, std::size_t n, long waitMs) {
    plat::SocketHandle s = socket_.load();
    if (s == plat::kInvalidSocket) return -1;
    int w = plat::WaitReadyMs(s, waitMs, plat::WaitMode::Read);
    if (w == 0) return 0;
    if (w < 0) return -1;
    long r = plat::Recv(s, buffer, n);
    if (trace_) {
        if (r > 0) trace_->FromClient(static_cast<const unsigned char*>(buffer), static_cast<std::size_t>(r));
        if (r == 0) trace_->ClientClosed();
    }
    return r <= 0 ? -1 : r;
}

// 150000 bytes leave as 65536, 65536 and 18928 when each send takes its whole piece; a shorter
// send only moves the start of the next. Each piece waits up to 10 seconds for room.
bool Connection::WriteAll(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t sent = 0;
    plat::SocketHandle s = socket_.load();
    while (sent < n) {
        if (s == plat::kInvalidSocket) return false;
        if (plat::WaitReadyMs(s, 10000, plat::WaitMode::Write) != 1) return false;
        // In pieces: a blocking send of many megabytes is not ended under
        // Wine by a peer that resets the connection.
        constexpr std::size_t kPiece = 64 * 1024;
        long r = plat::Send(s, p + sent, n - sent < kPiece ? n - sent : kPiece);
        if (r <= 0) return false;
        if (trace_) trace_->ToClient(p + sent, static_cast<std::size_t>(r));
        sent += static_cast<std::size_t>(r);
    }
    return true;
}

// The exchange lets only the first call act, so the destructor can follow the session's own close.
// The lock keeps Interrupt from shutting down a handle number that was closed here and given out
// again.
void Connection::Close() {
    std::lock_guard<std::mutex> g(closeLock_);
    plat::SocketHandle s = socket_.exchange(plat::kInvalidSocket);
    if (s == plat::kInvalidSocket) return;
    if (trace_) trace_->ServerClosed();
    plat::ShutdownBoth(s);
    plat::CloseSocket(s);
}

void Connection::Interrupt() {
    std::lock_guard<std::mutex> g(closeLock_);
    plat::SocketHandle s = socket_.load();
    if (s != plat::kInvalidSocket) plat::ShutdownBoth(s);
}

TcpServer::~TcpServer() { Stop(); }

bool TcpServer::Start(const std::string& address, std::uint16_t port, Handler handler) {
    std::uint32_t addr = 0;
    if (!plat::ParseIPv4(address.c_str(), &addr)) return false;
    plat::NetStartup();
    listener_ = plat::TcpSocket();
    if (listener_ == plat::kInvalidSocket) return false;
    plat::SetReuseAddr(listener_, true);
    plat::SockAddrV4 bound{};
    if (plat::BindAddr(listener_, plat::MakeAddr(addr, port)) != 0 || plat::Listen(listener_, 64) != 0 ||
        !plat::LocalAddr(listener_, &bound)) {
        plat::CloseSocket(listener_);
        listener_ = plat::kInvalidSocket;
        return false;
    }
    address_ = address;
    // Taken from the bound address, so that port 0 yields the port really chosen. The bytes are
    // swapped: 8000 is 0x1F40, read as 0x401F on a little-endian machine, and becomes 0x1F40
    // again.
    port_ = static_cast<std::uint16_t>(((bound.portNbo & 0xFF) << 8) | (bound.portNbo >> 8));
    handler_ = std::move(handler);
    stopping_.store(false);
    return acceptThread_.Start(&TcpServer::AcceptEntry, this);
}

unsigned TcpServer::AcceptEntry(void* self) {
    static_cast<TcpServer*>(self)->AcceptLoop();
    return 0;
}

unsigned TcpServer::SessionEntry(void* p) {
    auto* session = static_cast<Session*>(p);
    TcpServer* server = session->server;
    server->handler_(*session->connection);
    session->connection->Close();
    ++server->finished_;
    std::lock_guard<std::mutex> g(server->sessionsLock_);
    server->ended_.push_back(session);
    return 0;
}

void TcpServer::JoinEnded() {
    std::vector<std::unique_ptr<Session>> done;
    {
        std::lock_guard<std::mutex> g(sessionsLock_);
        for (Session* s : ended_) {
            done.push_back(std::move(*s->self));
            sessions_.erase(s->self);
        }
        ended_.clear();
    }
    // Outside the lock: a thread still returning from its routine takes it.
    for (auto& s : done) s->thread.Join();
}

void TcpServer::AcceptLoop() {
    while (!stopping_.load()) {
        // Ended sessions are joined here, so that a long run's threads and
        // memory do not pile up until Stop.
        JoinEnded();
        // The short wait bounds how long Stop waits for this loop, and how long an ended session
        // stays unjoined while no client connects.
        int w = plat::WaitReadyMs(listener_, 100, plat::WaitMode::Read);
        if (w <= 0) continue;
        plat::SockAddrV4 from{};
        plat::SocketHandle s = plat::Accept(listener_, &from);
        if (s == plat::kInvalidSocket) continue;
        if (stopping_.load()) {
            plat::CloseSocket(s);
            break;
        }
        ++accepted_;
        auto owned = std::make_unique<Session>();
        Session* session = owned.get();
        session->server = this;
        session->connection = std::make_unique<Connection>(s);
        // Held until the thread has been started: a session that ends at once waits for this lock
        // before it enters ended_, and by then its place in the list is set.
        std::lock_guard<std::mutex> g(sessionsLock_);
        plat::SockAddrV4 local{};
        if (tap_ && plat::LocalAddr(s, &local)) session->connection->SetTrace(tap_->Accepted(from, local));
        // In the list before the thread runs: it may end, and name its
        // place, at once.
        session->self = sessions_.insert(sessions_.end(), std::move(owned));
        if (!session->thread.Start(&TcpServer::SessionEntry, session)) sessions_.erase(session->self);
    }
}

std::size_t TcpServer::Held() const {
    std::lock_guard<std::mutex> g(sessionsLock_);
    return sessions_.size();
}

void TcpServer::SetTap(std::shared_ptr<ConnectionTap> tap) {
    std::lock_guard<std::mutex> g(sessionsLock_);
    tap_ = std::move(tap);
}

void TcpServer::Stop() {
    if (listener_ == plat::kInvalidSocket) return;
    stopping_.store(true);
    // Joined before the swap below, so that no session can be added to the list after it was
    // emptied.
    acceptThread_.Join();
    plat::CloseSocket(listener_);
    listener_ = plat::kInvalidSocket;
    Sessions sessions;
    {
        std::lock_guard<std::mutex> g(sessionsLock_);
        sessions.swap(sessions_);
    }
    // Handlers notice the shutdown as a closed stream and return.
    for (auto& s : sessions) s->connection->Interrupt();
    for (auto& s : sessions) s->thread.Join();
    std::lock_guard<std::mutex> g(sessionsLock_);
    // These pointers lead into the local list, which is freed on return. Sessions that ended but
    // were not yet joined were still in that list, so the loop above joined them too.
    ended_.clear();
}

}  // namespace sim

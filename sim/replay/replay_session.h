// zudvr-sim --replay: plays the recorder's side of a captured session back
// to the library.  It listens on every server port of the capture; each
// connection the library opens is matched with a captured connection to the
// same port by its first request, and from then on the library's bytes are
// checked against the captured ones while the recorder's bytes are sent as
// captured, with their pauses.  The first difference (connection, offset,
// field, captured and received bytes) ends the replay.
//
//   sim::SessionReplayer replay;
//   replay.Load("session.pcap", &error);
//   replay.Start("127.0.0.9");        // empty: the capture's server address
//   ... the library runs the session ...
//   replay.WaitFinished(30000);  replay.Passed();  replay.Report();
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/replay/replay_request_check.h"
#include "sim/replay/replay_tcp_sessions.h"
#include "sim/server/tcp_server.h"

namespace sim {

class SessionReplayer {
public:
    SessionReplayer();
    ~SessionReplayer();
    SessionReplayer(const SessionReplayer&) = delete;
    SessionReplayer& operator=(const SessionReplayer&) = delete;

    bool Load(const std::string& path, std::string* error);
    void SetIgnored(const IgnoredFields& ignore) { ignore_ = ignore; }
    // Listens on the capture's server ports at address; false when one fails.
    bool Start(const std::string& address, std::string* error);
    void Stop();

    std::size_t Connections() const { return captured_.size(); }
    std::vector<std::uint16_t> Ports() const;
    const std::string& Address() const { return address_; }
    // Every captured connection replayed to its end, or a difference found.
    bool WaitFinished(std::uint32_t ms);
    bool Finished() const;
    bool Passed() const;
    // One line: what passed, or where the library first differed.
    std::string Report() const;

private:
    // A captured connection with its client bytes laid out for checking.
    struct Prepared {
        CapturedConnection cap;
        std::vector<unsigned char> client;     // every client byte in order
        BinaryLayout layout;
        bool mctp = false;
        std::vector<std::size_t> messageEnds;  // MCTP: where each client message ends in `client`
        bool claimed = false;
    };
    // The library's side of one live connection as it is read.
    struct Reader;

    void Serve(Connection& c, std::uint16_t port);
    bool ReadFirst(Connection& c, bool mctp, std::vector<unsigned char>* first);
    Prepared* Claim(std::uint16_t port, const std::vector<unsigned char>& first, bool mctp);
    void Play(Connection& c, Prepared& p, const std::vector<unsigned char>& first);
    bool Matches(const Prepared& p, const std::vector<unsigned char>& live, std::size_t* offset) const;
    void Differ(const Prepared& p, std::size_t offset, const std::string& field, const unsigned char* live,
                std::size_t liveCount);
    void Differ(const std::string& text);
    void Done();
    bool Stopping() const;
    bool Wait(std::uint32_t untilTick) const;

    std::vector<Prepared> captured_;
    IgnoredFields ignore_;
    std::string address_;
    std::vector<std::unique_ptr<TcpServer>> servers_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::string difference_;
    std::size_t done_ = 0;
    bool stopping_ = false;
};

}  // namespace sim

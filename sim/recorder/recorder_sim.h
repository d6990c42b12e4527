// A recorder simulator for the binary media protocol: identification,
// password check, live streams with a known byte pattern, stream sound, and
// scripted faults.  Tests start it in-process on a loopback address of its
// own and read back every request it received.
//
// Further commands are added with SetHandler: every request block is read
// and recorded first, then handed to the handler registered for its command
// code.  A connection without a handler for its command is closed, and so is
// one whose request breaks its command's layout (command_layout.h): no answer,
// and the reason is kept in Malformed().
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/media/h264_access_units.h"
#include "sim/recorder/command_host.h"
#include "sim/recorder/device_commands_sim.h"
#include "sim/recorder/talk_sim.h"
#include "sim/server/tcp_server.h"

namespace sim {

enum class IdentifyFault {
    None,
    SilentClose,  // closes the connection without answering
    Unconfirmed,  // answers with a word other than 1 at offset 20
    Short,        // sends 100 bytes, then closes
};

// How the recorder answers the next live-stream requests of one channel.
struct StreamScript {
    std::int32_t refuseWith = 0;       // non-zero: answer with this errorcode, send no stream
    std::uint64_t dropAfter = kNever;  // close the connection after this many stream bytes
    bool silent = false;               // answer, then send nothing
    std::uint32_t responseSize = 16;   // packSize of the answer (16 = head and two identifiers)
    // Set: the stream is these bytes over and over instead of the pattern.
    std::shared_ptr<const std::vector<unsigned char>> source;
    // Set with a source: its pictures go out one by one at this many a
    // second, instead of at the stream rate.
    std::shared_ptr<const std::vector<AccessUnit>> pictures;
    double picturesPerSecond = 0;
};

class RecorderSim final : public CommandHost {
public:
    using CommandHandler = std::function<void(RecorderSim&, Connection&, const Request&)>;

    RecorderSim();
    ~RecorderSim();
    RecorderSim(const RecorderSim&) = delete;
    RecorderSim& operator=(const RecorderSim&) = delete;

    // Listens on address:port; an empty address takes a fresh loopback
    // address, port 0 any free port.
    bool Start(const std::string& address = std::string(), std::uint16_t port = 0);
    // Ends every connection and joins every thread.
    void Stop();
    const std::string& Address() const { return server_.Address(); }
    std::uint16_t Port() const { return server_.Port(); }
    bool Stopping() const override { return stopping_.load(); }
    // Connections accepted from now on report their bytes to the tap.
    void SetTap(std::shared_ptr<ConnectionTap> tap) { server_.SetTap(std::move(tap)); }

    // Settings; change them before the requests they should affect.
    void SetIdentity(std::uint8_t typeByte, std::uint8_t subTypeByte);
    void SetIdentifyFault(IdentifyFault fault);
    // A user and the answer to a check with the right password.
    void AddUser(const std::string& name, const std::string& password, std::int32_t answer);
    // The answer to an unknown user or a wrong password (0 unless set).
    void SetRefusalAnswer(std::int32_t answer);
    // Stream pace per connection; 0 bytes per second sends as fast as it can.
    void SetStreamRate(std::uint32_t bytesPerSecond, std::uint32_t chunkSize = 4096);
    void ScriptStream(int channel, const StreamScript& script);
    void SetSoundAnswer(std::int32_t errorcode);
    void SetHandler(std::uint32_t command, CommandHandler handler);
    void Register(std::uint32_t command, FamilyHandler handler) override;

    // Byte index of channel's stream (counted from 0 on every start).
    static unsigned char PatternByte(int channel, std::uint64_t index);
    // n bytes of the pattern from index on, in bulk.
    static void FillPattern(int channel, std::uint64_t from, unsigned char* out, std::size_t n);
    // The identifiers the recorder gives the n-th stream start (from 1).
    static std::uint32_t StreamId1(int channel) { return 0x51000000u + static_cast<std::uint32_t>(channel); }
    static std::uint32_t StreamId2(std::uint32_t startNumber) { return 0x52000000u + startNumber; }

    // What was received and sent.
    std::vector<Request> Requests() const;
    // Called with every request as it arrives, on its connection's thread.
    void SetRequestObserver(std::function<void(const Request&)> observer);
    // false: requests are not kept for Requests() (a long-running simulator).
    void KeepRequests(bool keep);
    std::vector<Request> Requests(std::uint32_t command) const;
    // Why requests were refused for their layout; empty while every one was sound.
    std::vector<std::string> Malformed() const;
    int ActiveStreams() const { return activeStreams_.load(); }
    // Connections accepted so far, and those the client has closed again.
    int Accepted() const { return server_.Accepted(); }
    int ClosedConnections() const { return closedConnections_.load(); }
    // Waits until at least n connections were accepted and every one of
    // them is closed; false after ms.
    bool WaitForConnectionsClosed(int n, std::uint32_t ms) const;
    std::uint64_t StreamBytesSent(int channel) const;
    // Waits until n streams run; false after ms.
    bool WaitForActiveStreams(int n, std::uint32_t ms) const;

    // The device commands and the upgrade receiver; voice talk.
    DeviceCommandsSim& Commands() { return commands_; }
    TalkSim& Talk() { return talk_; }
    void RecordRequest(const Request& r) override;

    // Helpers for handlers.
    static std::vector<unsigned char> RespHead(std::uint32_t packSize, std::int32_t errorcode) {
        return sim::RespHead(packSize, errorcode);
    }
    void HoldUntilClosed(Connection& c) const override;

private:
    struct Settings {
        std::uint8_t typeByte = 150;
        std::uint8_t subTypeByte = 2;
        IdentifyFault identifyFault = IdentifyFault::None;
        std::vector<std::array<std::string, 2>> users;  // name, password
        std::vector<std::int32_t> answers;
        std::int32_t refusalAnswer = 0;
        std::uint32_t bytesPerSecond = 1 << 20;
        std::uint32_t chunkSize = 4096;
        std::map<int, StreamScript> scripts;
        std::int32_t soundAnswer = 0;
    };

    void Serve(Connection& c);
    void Identify(Connection& c, const Request& r);
    void CheckPassword(Connection& c, const Request& r);
    void LiveStream(Connection& c, const Request& r);
    // Sends the source's pictures at their rate, the first behind head;
    // returns when the connection or the simulator ends.
    void StreamPictures(Connection& c, const StreamScript& script, std::vector<unsigned char> head,
                        std::atomic<std::uint64_t>* counter);
    void StreamSound(Connection& c, const Request& r);
    Settings Snapshot() const;

    TcpServer server_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex lock_;
    Settings settings_;
    std::map<std::uint32_t, CommandHandler> handlers_;
    std::vector<Request> requests_;
    bool keepRequests_ = true;
    std::function<void(const Request&)> observer_;
    std::vector<std::string> malformed_;
    std::atomic<int> activeStreams_{0};
    std::atomic<int> closedConnections_{0};
    std::atomic<std::uint32_t> streamStarts_{0};
    std::array<std::atomic<std::uint64_t>, 17> bytesSent_{};
    DeviceCommandsSim commands_{*this};  // these register their handlers: built last
    TalkSim talk_{*this};
};

}  // namespace sim

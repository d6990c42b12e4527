// The recorder's side of voice talk: on the receive direction (command 27)
// it streams audio of a known pattern until told to stop, on the send
// direction (command 28) it keeps every byte it is sent.  Layouts come from
// the protocol documentation, never from the library.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/recorder/command_host.h"

namespace sim {

class TalkSim {
public:
    static constexpr std::size_t kAudioChunk = 640;

    explicit TalkSim(CommandHost& recorder);

    // A non-zero errorcode refuses that direction's start.
    void SetRefusals(std::int32_t receive, std::int32_t send);
    // Audio the recorder streams, byte i of every receive connection.
    static unsigned char AudioByte(std::uint64_t i);
    std::uint64_t AudioSent() const { return audioSent_.load(); }
    // Every byte the send directions carried, in order.
    std::vector<unsigned char> AudioReceived() const;
    // Receive directions streaming right now.
    int Streaming() const { return streaming_.load(); }

private:
    void Receive(Connection& c, const Request& r);
    void Send(Connection& c, const Request& r);
    // Reads the rest of a stop request that began to arrive; false when the
    // connection ended instead.
    bool StopRequestArrives(Connection& c);

    CommandHost& recorder_;
    mutable std::mutex lock_;
    std::int32_t refuseReceive_ = 0;
    std::int32_t refuseSend_ = 0;
    std::vector<unsigned char> received_;
    std::atomic<std::uint64_t> audioSent_{0};
    std::atomic<int> streaming_{0};
};

}  // namespace sim

#include "sim/recorder/talk_sim.h"


namespace sim {

namespace {
constexpr std::uint32_t kCmdTalkReceive = 27;
constexpr std::uint32_t kCmdTalkSend = 28;
constexpr std::size_t kStartFlag = 20 + 4;  // word 1 of the parameter block
constexpr long kPaceMs = 20;
constexpr long kDataWaitMs = 100;
}  // namespace

TalkSim::TalkSim(CommandHost& recorder) : recorder_(recorder) {
    recorder_.Register(kCmdTalkReceive, [this](Connection& c, const Request& r) { Receive(c, r); });
    recorder_.Register(kCmdTalkSend, [this](Connection& c, const Request& r) { Send(c, r); });
}

void TalkSim::SetRefusals(std::int32_t receive, std::int32_t send) {
    std::lock_guard<std::mutex> g(lock_);
    refuseReceive_ = receive;
    refuseSend_ = send;
}

unsigned char TalkSim::AudioByte(std::uint64_t i) { return static_cast<unsigned char>(i * 5 + (i >> 7) * 3 + 0x40); }

std::vector<unsigned char> TalkSim::AudioReceived() const {
    std::lock_guard<std::mutex> g(lock_);
    return received_;
}

bool TalkSim::StopRequestArrives(Connection& c) {
    Request stop;
    if (!c.ReadExact(stop.raw.data(), stop.raw.size())) return false;
    stop.command = stop.BE32(4) & 0xFF;
    recorder_.RecordRequest(stop);
    return true;
}

void TalkSim::Receive(Connection& c, const Request& r) {
    // A stop request is not answered.
    if (r.LE32(kStartFlag) == 0) return recorder_.HoldUntilClosed(c);
    std::int32_t refusal;
    {
        std::lock_guard<std::mutex> g(lock_);
        refusal = refuseReceive_;
    }
    if (!c.WriteAll(RespHead(8, refusal)) || refusal != 0) return;
    ++streaming_;
    std::vector<unsigned char> chunk(kAudioChunk);
    std::uint64_t sent = 0;
    while (!recorder_.Stopping()) {
        for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = AudioByte(sent + i);
        if (!c.WriteAll(chunk)) break;
        sent += chunk.size();
        audioSent_.store(sent);
        // The client sends nothing on this direction but its stop request;
        // the wait for it paces the stream.
        const int ready = plat::WaitReadyMs(c.Socket(), kPaceMs, plat::WaitMode::Read);
        if (ready < 0) break;
        if (ready == 1) {
            if (StopRequestArrives(c)) recorder_.HoldUntilClosed(c);
            break;
        }
    }
    --streaming_;
}

void TalkSim::Send(Connection& c, const Request& r) {
    if (r.LE32(kStartFlag) == 0) return recorder_.HoldUntilClosed(c);
    std::int32_t refusal;
    {
        std::lock_guard<std::mutex> g(lock_);
        refusal = refuseSend_;
    }
    // A refused start leaves the connection to the request loop: the client's
    // stop request on it is read and recorded there.
    if (!c.WriteAll(RespHead(8, refusal)) || refusal != 0) return;
    unsigned char data[4096];
    while (!recorder_.Stopping()) {
        const long n = c.ReadSome(data, sizeof data, kDataWaitMs);
        if (n < 0) break;
        std::lock_guard<std::mutex> g(lock_);
        received_.insert(received_.end(), data, data + n);
    }
}

}  // namespace sim

// What the recordings benchmarks share: a simulated recorder serving the
// files they add, opened by the library (its requests, captured by the
// simulator, are the raw side's requests), and the pace a receiver keeps.
#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ZuDvrNet.h"
#include "raw_client.h"
#include "sim/recorder/recorder_sim.h"
#include "sim/recordings/recording_service.h"

namespace bench {

// The day every benchmark file is recorded on.
constexpr int kRecordYear = 2026, kRecordMonth = 12, kRecordDay = 24;

class RecordingsPeer {
public:
    RecordingsPeer();
    ~RecordingsPeer();
    // Starts the recorder with no generated files (add them first or later).
    bool Start();
    // Another device opened on the same recorder (closed with the peer).
    DeviceHandle OpenDevice();
    DeviceHandle Device() const { return devices_.empty() ? nullptr : devices_.front(); }
    sim::RecordingService& Recordings() { return recordings_; }
    const std::string& Address() const { return sim_.Address(); }
    std::uint16_t Port() const { return sim_.Port(); }
    // The requests of a command the library sent, in order.
    std::vector<Bytes> Requests(std::uint32_t command) const;
    // Whether the recorder keeps requests for Requests (it does at first):
    // a benchmark makes many.
    void KeepRequests(bool keep);
    void ForgetRequests() { KeepRequests(false); }

private:
    sim::RecorderSim sim_;
    sim::RecordingService recordings_;
    std::vector<DeviceHandle> devices_;
};

// A file of the benchmark day, start to end of the day's seconds.
sim::RecordedFile DayFile(const std::string& name, int channel, std::uint32_t fromSecond, std::uint32_t toSecond,
                          std::uint32_t size);

// The pace of one receiver, from its first block to its last, so that
// neither the start nor the window's edges count.  Written by the one
// thread that receives; read once that thread has been joined.
class BlockClock {
public:
    void Block(std::size_t n);
    // Bytes after the first block per second between first and last; 0
    // with fewer than two blocks.
    double BytesPerSecond() const;
    std::uint64_t Blocks() const { return blocks_; }

private:
    using Clock = std::chrono::steady_clock;
    std::uint64_t blocks_ = 0, bytesAfterFirst_ = 0;
    Clock::time_point first_, last_;
};

// The raw side of a transfer: the request out, the answer's 8-byte head
// (errorcode 0) and the 4-byte announced length in, then reads of what has
// arrived, up to readSize bytes, each followed by the pauses, until stop or
// the recorder closes.  failed: the answer never came whole.
void RawTransfer(const std::string& address, std::uint16_t port, const Bytes& request, std::size_t readSize,
                 const std::vector<std::uint32_t>& pausesMs, const std::atomic<bool>& stop, BlockClock* clock,
                 std::atomic<bool>* failed);

// A line under a paced row: each side's rate per stream as a share of the
// prescribed pace (bytes per second), median and min-max over the runs.
void PrintPaceShare(double pace, const std::vector<double>& library, const std::vector<double>& reference);

}  // namespace bench

/*
 * Runs a simulated recorder with library devices open on it, and gives the recordings benchmarks
 * their raw side and their measure. RecordingsPeer hands back the request bytes the simulator
 * kept; RawTransfer sends such a request over a plain socket and reads the answer at a set pace,
 * reporting each read to a BlockClock. The clock's rate leaves out the first block, and
 * PrintPaceShare prints rates already divided by the pace.
 */
#include "recordings_peer.h"

#include <cstdio>
#include <thread>

#include "pairs.h"

namespace bench {

RecordingsPeer::RecordingsPeer() {
    sim_.AddUser("bench", "bench-password", 9);
    recordings_.Catalogue().SetGenerated(false);
    recordings_.Attach(sim_);
}

RecordingsPeer::~RecordingsPeer() {
    // Devices are closed while the recorder still runs. The recorder is then stopped explicitly
    // because recordings_, attached to it, is declared after sim_ and so destroyed before it.
    for (DeviceHandle d : devices_) ZU_DVR_NET_Close_Device(d);
    sim_.Stop();
}

bool RecordingsPeer::Start() { return sim_.Start() && OpenDevice() != nullptr; }

DeviceHandle RecordingsPeer::OpenDevice() {
    int32_t type = 0, sub = 0, result = 0;
    DeviceHandle d = ZU_DVR_NET_Open_Device(sim_.Address().c_str(), sim_.Port(), "bench", "bench-password", &type,
                                            &sub, &result, 0);
    // Only opened devices are kept, so the destructor has no null to close and Device() is the
    // first that succeeded.
    if (d) devices_.push_back(d);
    return d;
}

std::vector<Bytes> RecordingsPeer::Requests(std::uint32_t command) const {
    std::vector<Bytes> out;
    for (const sim::Request& r : sim_.Requests(command)) out.push_back(r.raw);
    return out;
}

void RecordingsPeer::KeepRequests(bool keep) { sim_.KeepRequests(keep); }

sim::RecordedFile DayFile(const std::string& name, int channel, std::uint32_t fromSecond, std::uint32_t toSecond,
                          std::uint32_t size) {
    // Splits a second of the day into hour, minute and second: 45296 gives 12, 754 % 60 = 34, and
    // 56.
    auto clock = [](std::uint32_t s) {
        return sim::Clock{static_cast<std::uint8_t>(s / 3600), static_cast<std::uint8_t>(s / 60 % 60),
                          static_cast<std::uint8_t>(s % 60)};
    };
    sim::RecordedFile f;
    f.name = name;
    f.year = kRecordYear;
    f.month = kRecordMonth;
    f.day = kRecordDay;
    f.channel = channel;
    f.start = clock(fromSecond);
    f.end = clock(toSecond);
    f.size = size;
    return f;
}

void BlockClock::Block(std::size_t n) {
    // An empty block must not move last_, which would stretch the time without adding bytes.
    if (n == 0) return;
    const Clock::time_point now = Clock::now();
    // The first block only starts the clock, as the time it took to arrive is unknown. Three
    // blocks of 131,072 bytes at 0, 60 and 120 ms count as 262,144 bytes in 0.12 s, about
    // 2,184,533 per second.
    if (blocks_++ == 0)
        first_ = now;
    else
        bytesAfterFirst_ += n;
    last_ = now;
}

double BlockClock::BytesPerSecond() const {
    const double seconds = std::chrono::duration<double>(last_ - first_).count();
    // Two blocks can carry the same clock reading, so the time is checked as well before dividing.
    return blocks_ < 2 || seconds <= 0 ? 0 : static_cast<double>(bytesAfterFirst_) / seconds;
}

void RawTransfer(const std::string& address, std::uint16_t port, const Bytes& request, std::size_t readSize,
                 const std::vector<std::uint32_t>& pausesMs, const std::atomic<bool>& stop, BlockClock* clock,
                 std::atomic<bool>* failed) {
    RawSocket s = RawConnect(address, port);
    unsigned char head[12];
    // The head is read while the socket still blocks: RawRecvExact would take a non-blocking
    // socket's "nothing yet" for a failure. ORing the four errorcode bytes tests for zero whatever
    // their order.
    if (s == kNoRawSocket || !RawSendAll(s, request.data(), request.size()) || !RawRecvExact(s, head, sizeof head) ||
        (head[4] | head[5] | head[6] | head[7]) != 0) {
        *failed = true;
        if (s != kNoRawSocket) RawClose(s);
        return;
    }
    // Each read takes what has arrived, up to readSize, as the library's
    // reads on its non-blocking sockets do: one wait, then receives until
    // the buffer is full or nothing more is there.
    RawSetNonBlocking(s);
    std::vector<unsigned char> buffer(readSize);
    while (!stop.load(std::memory_order_relaxed)) {
        const int ready = RawWaitReadable(s, 1000);
        if (ready < 0) break;
        if (ready == 0) continue;
        std::size_t got = 0;
        long n = 0;
        // A result of 0 or less ends the round but not yet the transfer: bytes already gathered
        // are counted first, and a closed connection shows in the next round, when got stays 0.
        while (got < readSize && (n = RawRecv(s, buffer.data() + got, readSize - got)) > 0)
            got += static_cast<std::size_t>(n);
        if (got == 0) break;  // closed, or an error
        clock->Block(got);
        // stop is not looked at between the pauses, so ending can take their whole sum.
        for (std::uint32_t ms : pausesMs) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    RawClose(s);
}

void PrintPaceShare(double pace, const std::vector<double>& library, const std::vector<double>& reference) {
    const Stats l = Summarise(library), r = Summarise(reference);
    std::printf("%-34s   share of the prescribed %.0f KiB/s: library %.3f (%.3f-%.3f), reference %.3f (%.3f-%.3f)\n",
                "", pace / 1024, l.median, l.min, l.max, r.median, r.min, r.max);
    std::fflush(stdout);
}

}  // namespace bench

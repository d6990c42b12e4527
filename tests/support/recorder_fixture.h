// A simulated recorder opened through the public interface, sinks that check
// every streamed byte against the simulator's pattern, and a private folder
// for the diagnostics log.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "ZuDvrNet.h"
#include "platform/clock.h"
#include "platform/exe_path.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "sdk/lan/diagnostics_log.h"
#include "sim/recorder/recorder_sim.h"

namespace test {

constexpr const char kUser[] = "admin";
constexpr const char kPassword[] = "s3cret-for-tests";

inline bool WaitUntil(const std::function<bool()>& done, std::uint32_t ms = 10000) {
    std::uint32_t start = plat::TickMs();
    while (!done()) {
        if (plat::TickMs() - start > ms) return false;
        plat::SleepMs(2);
    }
    return true;
}

// A folder of its own for this process's log files, removed at the end.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() / ("zudvr-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // With the trailing separator, as the log wants it.
    std::string Folder() const { return (path / "").string(); }
    // In text mode, as the log is written: line ends read back as '\n' everywhere.
    std::string Read(const std::string& name) const {
        std::ifstream in(path / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// Receives one channel's stream and checks each byte where it belongs in the
// simulator's pattern.  Several sinks may share one position (a callback
// change in the middle of a stream).
struct Sink {
    int channel = 0;
    std::atomic<std::uint64_t> ownPosition{0};
    std::atomic<std::uint64_t>* position = &ownPosition;
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::atomic<int> lost{0};
    std::atomic<int> calls{0};
    std::atomic<int> wrongArguments{0};
    DeviceHandle expectedDevice = nullptr;

    static void ZU_STDCALL Callback(DeviceHandle device, int32_t channel, int32_t kind, unsigned char* data,
                                    int32_t length, ZuUserWord context) {
        auto* self = reinterpret_cast<Sink*>(context);
        ++self->calls;
        if (kind != DATA_KIND_STREAM || channel != self->channel ||
            (self->expectedDevice && device != self->expectedDevice))
            ++self->wrongArguments;
        if (length == STREAM_LOST) {
            ++self->lost;
            return;
        }
        if (length <= 0 || length > RECV_BUFFER_SIZE) {
            ++self->wrongArguments;
            return;
        }
        std::uint64_t at = self->position->load();
        for (int32_t i = 0; i < length; ++i)
            if (data[i] != sim::RecorderSim::PatternByte(self->channel, at + static_cast<std::uint64_t>(i)))
                ++self->mismatches;
        self->position->store(at + static_cast<std::uint64_t>(length));
        self->bytes += static_cast<std::uint64_t>(length);
    }

    void Register(DeviceHandle device) {
        expectedDevice = device;
        ASSERT_EQ(0, ZU_DVR_NET_SetRealDataCallBack(device, channel, reinterpret_cast<ZuUserWord>(this), &Callback));
    }
    bool WaitForBytes(std::uint64_t n, std::uint32_t ms = 10000) const {
        return WaitUntil([&] { return bytes.load() >= n; }, ms);
    }
    bool WaitForLoss(std::uint32_t ms = 10000) const {
        return WaitUntil([&] { return lost.load() > 0; }, ms);
    }
};

// One simulated recorder with a known user, its log folder redirected.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        zu::SetLogFolderForTesting(logs.Folder().c_str());
        sim.AddUser(kUser, kPassword, 9);
        ASSERT_TRUE(sim.Start());
    }
    void TearDown() override {
        if (device) {
            EXPECT_EQ(0, ZU_DVR_NET_Close_Device(device));
        }
        device = nullptr;
        sim.Stop();
        zu::SetLogFolderForTesting(nullptr);
    }
    DeviceHandle Open(sim::RecorderSim& at, int32_t* result = nullptr) {
        int32_t type = -1, subType = -1, r = -1;
        DeviceHandle d = ZU_DVR_NET_Open_Device(at.Address().c_str(), at.Port(), kUser, kPassword, &type, &subType,
                                                &r, 0);
        if (result) *result = r;
        return d;
    }
    void OpenDevice() {
        int32_t r = -1;
        device = Open(sim, &r);
        ASSERT_NE(nullptr, device) << std::hex << r;
        ASSERT_EQ(9, r);
    }
    int32_t Start(int channel, const char* text1 = nullptr, const char* text2 = nullptr) {
        return ZU_DVR_NET_StartRealAV(device, 0, channel, 0, 0, 0x11223344, 0x55667788, text1, text2);
    }

    TempFolder logs;
    sim::RecorderSim sim;
    DeviceHandle device = nullptr;
};

}  // namespace test

// A close from another thread while a call of the device waits on a
// recorder that never answers: the close wakes the call, which returns an
// error, and returns itself soon after; no connection stays open.  And once
// the close has begun, a new call is refused without traffic.  The
// sanitizer builds show any use of the device's memory after it was freed.
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ZuDvrNet.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "sdk/device/device_base.h"
#include "support/recordings_fixture.h"

using namespace test;

namespace {

// A woken call needs no wait: what remains is the machine's own pace under
// the sanitizers.
constexpr std::uint32_t kCloseBoundMs = 3000;

void ZU_STDCALL NoRecord(int32_t, unsigned char*, int32_t, ZuUserWord) {}
void ZU_STDCALL NoFile(ZuUserWord, DownloadBlock*) {}
void ZU_STDCALL NoAudio(ZuUserWord, TalkAudioBlock*) {}

std::tm Day(int hour) {
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 24;
    t.tm_hour = hour;
    return t;
}

// What a call writes into lives as long as the call.
struct Buffers {
    std::vector<char> picture = std::vector<char>(204800, 0);
    std::int32_t length = 0;
    unsigned char block[480] = {};
    std::int32_t words[8] = {};
    RecordFileResult files{};
    ConfigBlock config{};
    TalkParam talk{};
    std::tm from = Day(0), to = Day(23);
};

struct CallCase {
    const char* name;
    std::uint32_t command;  // the request the recorder holds without answer
    std::function<ZuResult(DeviceHandle, Buffers&)> call;
    bool needsLiveStream = false;
};

// The documentation's command codes, one case for every call that waits
// for an answer on the caller's thread (a download task opens on its own).
const std::vector<CallCase>& Cases() {
    static const std::vector<CallCase> cases = {
        {"PasswordCheck", 25, [](DeviceHandle d, Buffers&) { return ZU_DVR_NET_CheckAdminPwd(d, kUser, kPassword, 0); }},
        {"LiveStart", 3,
         [](DeviceHandle d, Buffers&) { return ZU_DVR_NET_StartRealAV(d, 0, 1, 0, 0, 0, 0, nullptr, nullptr); }},
        {"StreamSound", 26, [](DeviceHandle d, Buffers&) { return ZU_DVR_NET_OpenStreamSound(d, 0); }, true},
        {"Search", 9,
         [](DeviceHandle d, Buffers& b) {
             return ZU_DVR_NET_SearchAVFileList(d, 0, &b.from, &b.to, nullptr, 0, 0, &b.files);
         }},
        {"Download", 7,
         [](DeviceHandle d, Buffers&) {
             ZU_DVR_NET_SetFileDataCallBackVMS(d, 0, &NoFile);
             return ZU_DVR_NET_VodDownloadClipVMS(d, "ch00_20261224_000000.264", 0, 0, 0, 0);
         }},
        {"RecordData", 33,
         [](DeviceHandle d, Buffers&) {
             ZU_DVR_NET_SetRecordDataCallBack(d, 0, &NoRecord, 0);
             ZuSystemTime from{}, to{};
             from.wYear = to.wYear = 2026;
             from.wMonth = to.wMonth = 12;
             from.wDay = to.wDay = 24;
             to.wHour = 1;
             return ZU_DVR_NET_GetRecordDataByTime(d, 0, from, to);
         }},
        {"TalkOpen", 27, [](DeviceHandle d, Buffers& b) { return ZU_DVR_NET_OpenTalk(d, &b.talk, &NoAudio, 0); }},
        {"Snapshot", 34,
         [](DeviceHandle d, Buffers& b) { return ZU_DVR_NET_Snapshot(d, 3, b.picture.data(), &b.length); }},
        {"ConfigurationRead", 14, [](DeviceHandle d, Buffers& b) { return ZU_DVR_NET_GetAllConfigParaEx(d, &b.config); }},
        {"ConfigurationWrite", 15,
         [](DeviceHandle d, Buffers& b) {
             b.config.size = 64;
             b.config.data = b.block;
             return ZU_DVR_NET_SetAllConfigParaEx(d, &b.config);
         }},
        {"Shutdown", 18, [](DeviceHandle d, Buffers&) { return ZU_DVR_NET_ShutDownMachine(d, 1); }},
        {"Calendar", 17,
         [](DeviceHandle d, Buffers& b) {
             DvrDate date{};
             date.year = 26;
             date.month = 12;
             return ZU_DVR_NET_GetVideoFileCalendar(d, date, 0, b.words);
         }},
        {"ColourRead", 29, [](DeviceHandle d, Buffers& b) { return ZU_DVR_NET_GetChannelColor(d, b.block); }},
        {"ColourWrite", 29, [](DeviceHandle d, Buffers& b) { return ZU_DVR_NET_SetChannelColor(d, b.block); }},
        {"TimeRead", 158, [](DeviceHandle d, Buffers& b) { return ZU_DVR_NET_GetDeviceDataTime(d, b.block); }},
        {"TimeWrite", 30, [](DeviceHandle d, Buffers& b) { return ZU_DVR_NET_SetDeviceDataTime(d, b.block); }},
        {"AccessRead", 32, [](DeviceHandle d, Buffers& b) { return ZU_DVR_NET_GetAccessRight(d, b.block); }},
        {"AccessWrite", 31, [](DeviceHandle d, Buffers& b) { return ZU_DVR_NET_SetAccessRight(d, b.block); }},
    };
    return cases;
}

class CloseDuringCall : public RecorderTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(CloseDuringCall, WakesTheCallWhichFailsAndTheCloseReturnsAtOnce) {
    const CallCase& c = Cases()[GetParam()];
    OpenDevice();
    if (c.needsLiveStream) {
        ASSERT_EQ(0, Start(0));
    }
    plat::Event seen(true, false);
    sim.SetHandler(c.command, [&seen](sim::RecorderSim& s, sim::Connection& conn, const sim::Request&) {
        seen.Set();
        s.HoldUntilClosed(conn);
        conn.Close();
    });

    Buffers buffers;
    std::atomic<ZuResult> result{0x7FFFFFFF};
    std::atomic<std::uint32_t> returnedAt{0};
    DeviceHandle d = device;
    std::thread caller([&] {
        result.store(c.call(d, buffers));
        returnedAt.store(plat::TickMs());
    });
    ASSERT_TRUE(seen.Wait(10000)) << "the recorder never saw the request";
    const std::uint32_t start = plat::TickMs();
    const ZuResult closed = ZU_DVR_NET_Close_Device(device);
    const std::uint32_t closeMs = plat::TickMs() - start;
    device = nullptr;
    caller.join();
    EXPECT_EQ(0, closed);
    EXPECT_LT(closeMs, kCloseBoundMs);
    EXPECT_LT(returnedAt.load() - start, kCloseBoundMs) << "the call was not woken";
    EXPECT_NE(0, result.load()) << "a call cut short by the close must fail";
    EXPECT_TRUE(sim.WaitForConnectionsClosed(sim.Accepted(), 5000));
}

INSTANTIATE_TEST_SUITE_P(Calls, CloseDuringCall, ::testing::Range<std::size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& i) { return Cases()[i.param].name; });

// The device's workers: an upload whose request, and a format whose
// command, the recorder holds without answer.  The close shuts their
// connections as it shuts the calls', so it does not wait out their limits.
struct WorkerCase {
    const char* name;
    std::uint32_t command;
    std::function<ZuResult(DeviceHandle, const std::string& file)> start;
};
const WorkerCase kWorkers[] = {
    {"Upgrade", 8,
     [](DeviceHandle d, const std::string& file) { return ZU_DVR_NET_UpdateFiletoDvr(d, file.c_str(), nullptr, 0); }},
    {"Format", 20,
     [](DeviceHandle d, const std::string&) {
         std::int32_t arguments[2] = {1, 0};
         return ZU_DVR_NET_FormatHdd(d, arguments);
     }},
};

class CloseDuringWorker : public RecorderTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(CloseDuringWorker, ShutsTheWorkersConnectionAndReturnsAtOnce) {
    const WorkerCase& c = kWorkers[GetParam()];
    OpenDevice();
    const std::string file = (logs.path / "firmware.bin").string();
    std::ofstream(file, std::ios::binary).write(std::string(4096, '\x21').data(), 4096);
    plat::Event seen(true, false);
    sim.SetHandler(c.command, [&seen](sim::RecorderSim& s, sim::Connection& conn, const sim::Request&) {
        seen.Set();
        s.HoldUntilClosed(conn);
        conn.Close();
    });
    ASSERT_EQ(0, c.start(device, file));
    ASSERT_TRUE(seen.Wait(10000)) << "the recorder never saw the request";
    const std::uint32_t start = plat::TickMs();
    EXPECT_EQ(0, ZU_DVR_NET_Close_Device(device));
    device = nullptr;
    EXPECT_LT(plat::TickMs() - start, kCloseBoundMs);
    EXPECT_TRUE(sim.WaitForConnectionsClosed(sim.Accepted(), 5000));
}

INSTANTIATE_TEST_SUITE_P(Workers, CloseDuringWorker, ::testing::Range<std::size_t>(0, 2),
                         [](const ::testing::TestParamInfo<std::size_t>& i) { return kWorkers[i.param].name; });

// A record-data callback that holds the close in its wait for the stream's
// thread; meanwhile another thread's calls are refused, and none reaches the
// recorder.
std::atomic<int> g_inCallback{0};
plat::Event* g_releaseCallback = nullptr;
void ZU_STDCALL HoldingRecord(int32_t, unsigned char*, int32_t, ZuUserWord) {
    if (g_inCallback.fetch_add(1) == 0) g_releaseCallback->Wait(20000);
}

class CloseBegun : public RecordingsTest {};

TEST_F(CloseBegun, ACallThatStartsAfterTheCloseBeganIsRefused) {
    sim::RecordDataScript endless;
    endless.totalLength = 1u << 24;
    endless.holdAfter = true;
    recordings.ScriptRecordData(endless);
    plat::Event release(true, false);
    g_releaseCallback = &release;
    g_inCallback = 0;
    ASSERT_EQ(0, ZU_DVR_NET_SetRecordDataCallBack(device, 0, &HoldingRecord, 0));
    ASSERT_EQ(0, ZU_DVR_NET_GetRecordDataByTime(device, 0, SysTime(2026, 12, 24, 1, 0, 0), SysTime(2026, 12, 24, 2, 0, 0)));
    ASSERT_TRUE(WaitUntil([] { return g_inCallback.load() > 0; }));

    DeviceHandle d = device;
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        EXPECT_EQ(0, ZU_DVR_NET_Close_Device(d));
        closed.store(true);
    });
    auto& gate = static_cast<zu::DeviceBase*>(d)->Gate();
    ASSERT_TRUE(WaitUntil([&] { return gate.Closing(); }));
    const std::size_t requests = sim.Requests().size();
    unsigned char block[32] = {};
    EXPECT_EQ(ERR_BUSY, ZU_DVR_NET_GetChannelColor(d, block));
    EXPECT_EQ(ERR_BUSY, ZU_DVR_NET_StartRealAV(d, 0, 2, 0, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(nullptr, ZU_DVR_NET_BeginDownloadTask(d, "ch00_20261224_000000.264", 0, 0, 0, 0, &NoFile, 0));
    unsigned char record[40] = {};
    EXPECT_EQ(ERR_MCTP_NOT_READY, ZU_SRDK_GUI_GetAttr(d, record));
    EXPECT_EQ(requests, sim.Requests().size());
    EXPECT_FALSE(closed.load());
    release.Set();
    closer.join();
    device = nullptr;
}

}  // namespace

// The C++ wrapper against a simulated recorder: RAII objects, callbacks and
// their exceptions, typed errors, times, and the settings by name.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZuDvrNet.hpp"
#include "sim/configuration/config_store.h"
#include "sim/recorder/recorder_sim.h"
#include "sim/recordings/recording_service.h"
#include "sim/server/loopback.h"
#include "sim/server/mctp_server.h"

namespace {

using namespace std::chrono_literals;
namespace zd = zudvrnet;

constexpr char kPassword[] = "wrapper-pw";

// Waits for a condition a callback makes true, with a generous bound.
struct Flag {
    std::mutex lock;
    std::condition_variable changed;
    // Guarded by lock. Nothing clears it, so one Flag serves one event.
    bool set = false;
    // Notifying under the lock keeps a waiter from returning, and perhaps destroying the Flag,
    // before notify_all is finished.
    void Set() {
        std::lock_guard<std::mutex> g(lock);
        set = true;
        changed.notify_all();
    }
    // The predicate covers a Set that came before the wait as well as spurious wakeups; false
    // means the limit passed.
    bool Wait(std::chrono::seconds limit = 20s) {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, limit, [&] { return set; });
    }
};

class WrapperTest : public ::testing::Test {
protected:
    // Users and stream scripts are in place before the recorder starts. The configuration server
    // comes second because it listens on the address the recorder was given.
    void SetUp() override {
        recordings.Attach(recorder);
        // The last number is the login answer that a client sees: 9 opens the device, 0 is a
        // refusal.
        recorder.AddUser("admin", kPassword, 9);
        recorder.AddUser("nobody", kPassword, 0);
        // Channel 5 is set to lose its stream after 40000 bytes and channel 6 to refuse the start
        // with 0x1234; the live test relies on both.
        sim::StreamScript cut;
        cut.dropAfter = 40000;
        recorder.ScriptStream(5, cut);
        sim::StreamScript refused;
        refused.refuseWith = 0x1234;
        recorder.ScriptStream(6, refused);
        ASSERT_TRUE(recorder.Start(sim::PickLoopbackAddress(8000)));
        ASSERT_TRUE(config.Start(recorder.Address(), 8000));
        store.Attach(config);
    }
    void TearDown() override {
        config.Stop();
        recorder.Stop();
    }
    zd::Device Open(const char* user = "admin", const char* password = kPassword) {
        return zd::Device::Open(recorder.Address(), recorder.Port(), user, password);
    }

    // GoogleTest builds a new fixture for each test, so settings written or commands sent in one
    // test do not show in another.
    sim::RecorderSim recorder;
    sim::RecordingService recordings;
    sim::MctpServer config;
    sim::ConfigStore store;
};

TEST_F(WrapperTest, OpenRefusedAndUnreachableThrowTheirKinds) {
    zd::Device dvr = Open();
    EXPECT_EQ(9, dvr.LoginAnswer());
    EXPECT_NE(0, dvr.Type());
    EXPECT_EQ(9, dvr.CheckPassword("admin", kPassword));
    try {
        Open("nobody");
        FAIL() << "a refused login opened";
    } catch (const zd::LoginRefused& e) {
        EXPECT_EQ(0, e.answer());
        // The refusing answer 0 has the same value as ZU_OK, so the message must not present the
        // failure under that name.
        EXPECT_EQ(std::string::npos, std::string(e.what()).find("ZU_OK"));
    }
    EXPECT_THROW(Open("admin", "wrong"), zd::LoginRefused);
    try {
        // Nothing is expected to listen on port 1, so the open fails at the connection probe,
        // before any login.
        zd::Device::Open(recorder.Address(), 1, "admin", kPassword);
        FAIL() << "a closed port opened";
    } catch (const zd::ConnectError& e) {
        EXPECT_EQ("ERR_CONNECT_PROBE", e.name());
        EXPECT_EQ("ZU_DVR_NET_Open_Device", e.function());
    }
    // A closed device tests as false, and using it is a programming error, reported as logic_error
    // and not as a library code.
    dvr.Close();
    EXPECT_FALSE(dvr);
    EXPECT_THROW(dvr.Snapshot(0), std::logic_error);
}

TEST_F(WrapperTest, LiveStreamsDeliverStopAndReportLossAndRefusal) {
    zd::Device dvr = Open();
    // Atomic because the callback adds to it while the test thread is blocked in Wait.
    std::atomic<std::size_t> bytes{0};
    Flag enough;
    {
        zd::LiveStream live = dvr.Live(3, [&](zd::ByteView block) {
            if ((bytes += block.size()) >= 100000) enough.Set();
        });
        ASSERT_TRUE(enough.Wait());
    }  // stopped here: nothing arrives after
    const std::size_t after = bytes;
    EXPECT_EQ(after, bytes.load());

    Flag lost;
    // The block callback does nothing; the third argument is the one called when the stream breaks
    // off.
    zd::LiveStream cut = dvr.Live(5, [](zd::ByteView) {}, [&] { lost.Set(); });
    ASSERT_TRUE(lost.Wait());
    EXPECT_TRUE(cut.Lost());
    try {
        dvr.Live(6, [](zd::ByteView) {});
        FAIL() << "a refused channel started";
    } catch (const zd::RecorderError& e) {
        // The recorder's own refusal code has to come through unchanged from the script in SetUp.
        EXPECT_EQ(0x1234, e.code());
    }
    EXPECT_THROW(dvr.Live(99, {}), zd::InvalidArgument);
    // The first stream must stay in a named variable: as a temporary it would stop at once, and
    // the second start would not find the channel busy.
    zd::LiveStream first = dvr.Live(1, {});
    EXPECT_THROW(dvr.Live(1, {}), zd::Busy);
}

TEST_F(WrapperTest, ACallbacksExceptionIsRethrownByTheNextCall) {
    zd::Device dvr = Open();
    std::atomic<int> calls{0};
    Flag twice;
    // Counting to two shows that blocks keep arriving after the callback has thrown once. The
    // exception is held until the test thread makes its next call on the stream, here Sound.
    zd::LiveStream live = dvr.Live(4, [&](zd::ByteView) {
        if (++calls == 2) twice.Set();
        throw std::runtime_error("bad block");
    });
    ASSERT_TRUE(twice.Wait());
    EXPECT_THROW(live.Sound(true), std::runtime_error);
}

TEST_F(WrapperTest, SearchDownloadTasksAndRecordData) {
    zd::Device dvr = Open();
    // The last argument is a channel mask: 1u << 3 selects channel 3 alone.
    const std::vector<zd::RecordFile> files = dvr.Search(zd::Date{2026, 12, 24}, {0, 0, 0}, {23, 59, 59}, 1u << 3);
    ASSERT_EQ(6u, files.size());
    EXPECT_EQ("ch03_20261224_030000.264", files[0].name);
    EXPECT_EQ(3, files[0].Channel());
    EXPECT_EQ(zd::MakeTime(zd::Date{2026, 12, 24}, {3, 0, 0}), files[0].Start());

    zd::Bytes data;
    std::int64_t lastProgress = 0;
    // Download returns when the transfer is over, so data and lastProgress need no lock. The
    // returned size, the bytes collected and the last progress value must agree.
    const std::int64_t size = dvr.Download(
        files[0], [&](zd::ByteView b) { data.insert(data.end(), b.begin(), b.end()); },
        [&](std::int64_t got, std::int64_t) { lastProgress = got; });
    EXPECT_EQ(static_cast<std::int64_t>(files[0].Size()), size);
    EXPECT_EQ(size, static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(size, lastProgress);

    // Unlike Download, the task runs alongside the test, so its counter is atomic and is compared
    // after Wait.
    std::atomic<std::int64_t> taskBytes{0};
    zd::DownloadTask task = dvr.BeginDownload(files[1], [&](zd::ByteView b) { taskBytes += b.size(); });
    dvr.Close();  // a task outlives its device
    EXPECT_EQ(static_cast<std::int64_t>(files[1].Size()), task.Wait(30s));
    EXPECT_EQ(task.Received(), taskBytes.load());

    zd::Device again = Open();
    std::atomic<std::size_t> recorded{0};
    // Channel 4 records from 12:00: the first 30 s of that file.
    const zd::TimePoint start = zd::MakeTime(zd::Date{2026, 12, 24}, {12, 0, 0});
    zd::RecordStream replay = again.RecordData(4, start, start + 30s, [&](zd::ByteView b) { recorded += b.size(); });
    EXPECT_EQ(0, replay.Wait(30s));
    EXPECT_EQ(898u, recorded.load());
}

TEST_F(WrapperTest, DeviceCommandsAndTimes) {
    zd::Device dvr = Open();
    // The 250 ms are there to show that setting and reading the clock keeps milliseconds.
    const zd::TimePoint when = zd::MakeTime(zd::Date{2026, 12, 25}, {17, 30, 5}, 250ms);
    dvr.SetTime(when);
    EXPECT_EQ(when, dvr.Time());
    const zd::CivilTime civil = zd::SplitTime(when);
    EXPECT_EQ(5, civil.weekday);  // a Friday
    // Every byte has a different value, so a block that comes back shifted or reordered is
    // noticed.
    zd::Bytes colour(32);
    for (std::size_t i = 0; i < colour.size(); ++i) colour[i] = static_cast<unsigned char>(i);
    dvr.SetChannelColour({colour.data(), colour.size()});
    EXPECT_EQ(colour, dvr.ChannelColour({colour.data(), colour.size()}));
    EXPECT_EQ(480u, dvr.AccessRights().size());
    zd::Bytes block(5000, 0x5a);
    dvr.WriteConfigBlock({block.data(), block.size()});
    EXPECT_EQ(block, dvr.ReadConfigBlock());
    EXPECT_FALSE(dvr.Snapshot(2).empty());
    for (const zd::Date& d : dvr.VideoCalendar(2026, 11)) EXPECT_EQ(11, d.month);
    EXPECT_THROW(dvr.VideoCalendar(2026, 13), zd::InvalidArgument);
    dvr.Ptz(33, 5, 1);
    dvr.FormatDisk();
    // The simulated recorder goes on serving after this command: the talk below uses the same
    // device.
    dvr.Shutdown();

    std::vector<std::uint8_t> audio(3000, 0x55);
    std::atomic<std::size_t> heard{0};
    Flag got;
    {
        // Leaving the inner scope ends the talk before the counter is read. While it is alive, a
        // second one on the device is refused as busy.
        zd::Talk talk = dvr.Talk([&](zd::ByteView b) {
            heard += b.size();
            got.Set();
        });
        talk.Send({audio.data(), audio.size()});
        EXPECT_TRUE(got.Wait());
        EXPECT_THROW(dvr.Talk({}), zd::Busy);
    }
    EXPECT_GT(heard.load(), 0u);
}

TEST_F(WrapperTest, SettingsByNameFromTheCatalogue) {
    EXPECT_EQ(87u, zd::Catalogue().size());
    // Settings are found by the name without the ZU_SRDK_ prefix; the GUI read below shows that
    // the full name works too.
    EXPECT_EQ(3376u, zd::FindSetting("NET_GetEmailAttr").size);
    EXPECT_THROW(zd::FindSetting("NET_GetNothing"), std::out_of_range);
    zd::Device cfg = zd::Device::OpenConfig(recorder.Address(), 8000);
    zd::Bytes gui(40, 1);
    cfg.SetRecord("GUI_SetAttr", {gui.data(), gui.size()});
    EXPECT_EQ(gui, cfg.GetRecord("ZU_SRDK_GUI_GetAttr"));
    std::vector<zd::Bytes> entries = {zd::Bytes(56, 1), zd::Bytes(56, 2)};
    cfg.SetArray("MEDIA_SetAudioAttr", entries, 2);
    EXPECT_EQ(entries, cfg.GetArray("MEDIA_GetAudioAttr", 2, 2));
    cfg.SetPort("NET_SetWebServerPort", 8080);
    EXPECT_EQ(8080, cfg.GetPort("NET_GetWebServerPort"));
    EXPECT_LE(cfg.GetArray("MEDIA_GetVideoAttr", 1).size(), 16u);
    // The id comes from the device side and is what the delete needs to name the new user.
    const std::int32_t id = cfg.Add("SYS_USERMNG_AddUser", {});
    cfg.Delete("SYS_USERMNG_DelUser", id);
    cfg.Call("DEV_SaveFlash");
    // The name exists but belongs to a setter, so the error is invalid_argument; a name missing
    // from the catalogue gives out_of_range.
    EXPECT_THROW(cfg.GetRecord("GUI_SetAttr"), std::invalid_argument);
    // The media device serves the settings too.
    EXPECT_EQ(3376u, Open().GetRecord("NET_GetEmailAttr").size());
    // OpenConfig does not connect, so a wrong port is only discovered by the first request.
    zd::Device unreachable = zd::Device::OpenConfig(recorder.Address(), 1);
    EXPECT_THROW(unreachable.GetRecord("GUI_GetAttr"), zd::ConnectError);
}

TEST(WrapperTools, DigestsVersionsAndNames) {
    const std::string abc = "abc";
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72",
              zd::Md5({reinterpret_cast<const unsigned char*>(abc.data()), abc.size()}));
    EXPECT_EQ("127.0.0.1", zd::HostByName("127.0.0.1"));
    EXPECT_THROW(zd::HostByName("a..b"), zd::ConnectError);
    EXPECT_FALSE(zd::SdkVersion().empty());
    EXPECT_EQ("ERR_BUSY", zd::ResultName(ERR_BUSY));
    // A code without a name is shown as eight hex digits instead of an empty or null name.
    EXPECT_EQ("0x00001234", zd::ResultName(0x1234));
    EXPECT_THROW(zd::Md5File("no/such/file"), zd::Error);
}

#if !defined(_WIN32)
TEST_F(WrapperTest, FirmwareUpgradeReportsProgress) {
    zd::Device dvr = Open();
    const std::string path = ::testing::TempDir() + "zudvr-wrapper-firmware.bin";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::vector<unsigned char> firmware(25000, 0x42);
    std::fwrite(firmware.data(), 1, firmware.size(), f);
    std::fclose(f);
    // Holds the latest progress value, not a sum, because the callback receives a running total.
    std::atomic<std::int64_t> sent{0};
    zd::Upgrade upgrade = dvr.Upgrade(path, [&](std::int64_t s, std::int64_t) { sent = s; });
    // Wait returns the number of bytes sent, the whole file of 25000. The file is removed only
    // afterwards, since the upgrade may still be reading it until then.
    EXPECT_EQ(25000, upgrade.Wait(60s));
    EXPECT_GT(sent.load(), 0);
    std::remove(path.c_str());
}
#endif

}  // namespace

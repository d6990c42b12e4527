// Closing a device while its download, record streams and picture stream
// run: each ends before the close returns, and nothing calls back after it.
#include <gtest/gtest.h>

#include <atomic>

#include "ZuDvrNet.h"
#include "sdk/device/device_base.h"
#include "sdk/media/recordings/picture_stream.h"
#include "support/recordings_fixture.h"

using namespace test;

namespace {

// The callbacks get 0 as their user word, so they have no object to count in and use these
// globals. They are atomic because the test thread reads them while the streams call back.
std::atomic<int> g_recordCalls{0};
std::atomic<int> g_pictureCalls{0};
// 0 stands for "no answer yet", so a waiting test can tell that the callback has had its result.
std::atomic<ZuResult> g_closeFromCallback{0};
DeviceHandle g_device = nullptr;

void ZU_STDCALL CountRecord(int32_t, unsigned char*, int32_t, ZuUserWord) { ++g_recordCalls; }
void ZU_STDCALL CountPicture(DeviceHandle, unsigned char*, int32_t, int32_t, ZuUserWord, int32_t) {
    ++g_pictureCalls;
}
// A nonzero result is kept: later blocks find it set and don't try the close again.
void ZU_STDCALL CloseFromInside(int32_t, unsigned char*, int32_t, ZuUserWord) {
    if (g_closeFromCallback.load() == 0) g_closeFromCallback = ZU_DVR_NET_Close_Device(g_device);
}

class RecordingsClose : public RecordingsTest {};

TEST_F(RecordingsClose, CloseStopsEverythingRunningFirst) {
    // At 20000 bytes per second the download is meant to be still running when the close comes.
    sim::DownloadScript slowFile;
    slowFile.bytesPerSecond = 20000;
    recordings.ScriptDownload(slowFile);
    sim::RecordDataScript endless;
    endless.totalLength = 1u << 24;
    endless.holdAfter = true;
    recordings.ScriptRecordData(endless);
    sim::PictureScript pictures;
    // 200 pictures 20 ms apart last about 4 s, so the picture stream still has work to do at the
    // close.
    pictures.records = std::vector<std::uint32_t>(200, 4000);
    pictures.intervalMs = 20;
    recordings.ScriptPicture(pictures);

    Sink live;
    live.channel = 2;
    live.Register(device);
    ASSERT_EQ(0, ZU_DVR_NET_StartRealAV(device, 0, 2, 0, 0, 0, 0, nullptr, nullptr));
    BlockLog download;
    ASSERT_EQ(0, ZU_DVR_NET_SetFileDataCallBackVMS(device, download.User(), &BlockLog::Callback));
    ASSERT_EQ(0, ZU_DVR_NET_VodDownloadClipVMS(device, sim::RecordCatalogue::GeneratedName(2026, 12, 24, 0, 0).c_str(),
                                               0, 0, 0, 0));
    for (int channel : {0, 9, 15}) {
        ASSERT_EQ(0, ZU_DVR_NET_SetRecordDataCallBack(device, channel, &CountRecord, 0));
        ASSERT_EQ(0, ZU_DVR_NET_GetRecordDataByTime(device, channel, SysTime(2026, 12, 24, 1, 0, 0),
                                                    SysTime(2026, 12, 24, 2, 0, 0)));
    }
    // The picture stream is started through the device class behind the handle. Its callback is
    // stored as an integer word and has to be in place before the start.
    auto& d = *static_cast<zu::DeviceBase*>(device);
    ASSERT_EQ(0, d.SetChannelWord(3, 0, reinterpret_cast<std::uintptr_t>(&CountPicture)));
    ASSERT_EQ(0, d.StartPictureStream(3, 0, 0));
    // The close is worth testing only once live video, download, record streams and pictures have
    // all delivered something.
    ASSERT_TRUE(WaitUntil([&] {
        return live.bytes.load() > 0 && !download.Bytes().empty() && g_recordCalls.load() >= 3 &&
               g_pictureCalls.load() > 0;
    }));

    EXPECT_EQ(0, ZU_DVR_NET_Close_Device(device));
    // The handle is dead after the close, so nothing may use it again.
    device = nullptr;
    EXPECT_EQ(1, download.ends.load());  // the download's final block came before the close returned
    // The counts are taken after the close returned. In the 300 ms that follow, a picture stream
    // still alive would add about 15 calls.
    const int records = g_recordCalls.load(), shots = g_pictureCalls.load();
    const std::size_t blocks = download.Calls().size();
    const int liveCalls = live.calls.load();
    plat::SleepMs(300);
    EXPECT_EQ(records, g_recordCalls.load());
    EXPECT_EQ(shots, g_pictureCalls.load());
    EXPECT_EQ(blocks, download.Calls().size());
    EXPECT_EQ(liveCalls, live.calls.load());
    EXPECT_TRUE(sim.WaitForConnectionsClosed(sim.Accepted(), 3000));
}

// A close waits for running callbacks to end, which it can't do from inside one, so it has to
// answer ERR_BUSY.
TEST_F(RecordingsClose, CloseFromInsideARecordCallbackIsRefused) {
    sim::RecordDataScript script;
    script.totalLength = 1000;
    recordings.ScriptRecordData(script);
    // Set before the request, because the callback may run as soon as the request is sent.
    g_device = device;
    ASSERT_EQ(0, ZU_DVR_NET_SetRecordDataCallBack(device, 0, &CloseFromInside, 0));
    ASSERT_EQ(0, ZU_DVR_NET_GetRecordDataByTime(device, 0, SysTime(2026, 12, 24, 1, 0, 0),
                                                SysTime(2026, 12, 24, 1, 0, 10)));
    ASSERT_TRUE(WaitUntil([&] { return g_closeFromCallback.load() != 0; }));
    EXPECT_EQ(ERR_BUSY, g_closeFromCallback.load());
}

}  // namespace

/*
 * Drives the library's C exports against a spy device to see which virtual function each call
 * reaches, with what arguments, and which calls are refused before any device is touched. A test
 * hands the spy to an export as a handle; the spy notes the slot number and some of the arguments
 * and answers 1000 plus the slot, so the return value and the spy's state can both be checked. The
 * remaining tests cover exports that work without a device, the release of file lists, the pointer
 * checks of the remote configuration exports, and the structure sizes a C compiler sees.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ZuDvrNet.h"
#include "sdk/device/device_base.h"

// Defined in header_c_test.c and therefore built by the C compiler; the index picks a structure
// whose sizeof is returned.
extern "C" int zu_header_c_sizes(int which);

using namespace zu;

namespace {

// A device that records which slot an export reached and with what.
struct SpyDevice : DeviceBase {
    // Stays -1 until an overridden function that calls Hit is reached, which is how the refusal
    // tests see that a call stopped in the export.
    int slot = -1;
    // Integers and pointers share one integer type here, so a whole call can be compared with a
    // single vector comparison.
    std::vector<std::intptr_t> args;
    // The answer is derived from the slot: slot 6 gives 1006. That is neither ZU_OK nor one of the
    // negative error codes, so an export that swallows or replaces the device's answer is noticed.
    std::int32_t Hit(int s, std::vector<std::intptr_t> a) {
        slot = s;
        args = std::move(a);
        return 1000 + s;
    }
    // Records nothing and has no result to return, so a call to it would leave slot and args as
    // they were.
    void Slot2() override {}
    // The one override that keeps its full argument list. The two texts are stored as addresses,
    // so a test sees whether the same pointers arrived, not whether the characters match.
    std::int32_t StartRealAV(std::int32_t a, std::int32_t ch, std::int32_t b, std::int32_t c, std::int32_t w1,
                             std::int32_t w2, const char* t1, const char* t2) override {
        return Hit(6, {a, ch, b, c, w1, w2, reinterpret_cast<std::intptr_t>(t1), reinterpret_cast<std::intptr_t>(t2)});
    }
    // The callback is left out of the record; only the channel and the user word can be checked
    // afterwards.
    std::int32_t SetRealDataCallBack(std::int32_t ch, ZuUserWord ctx, RealDataCallback) override {
        return Hit(7, {ch, static_cast<std::intptr_t>(ctx)});
    }
    std::int32_t StopRealAV(std::int32_t ch) override { return Hit(8, {ch}); }
    std::int32_t OpenStreamSound(std::int32_t ch) override { return Hit(9, {ch}); }
    std::int32_t CloseStreamSound(std::int32_t ch) override { return Hit(10, {ch}); }
    std::int32_t OpenTalk(TalkParam*, TalkDataCallback, ZuUserWord u) override { return Hit(12, {static_cast<std::intptr_t>(u)}); }
    std::int32_t CloseTalk(TalkParam*) override { return Hit(13, {}); }
    std::int32_t SendAudioData(const void*, std::int32_t n, std::int32_t, std::int32_t) override { return Hit(14, {n}); }
    // Only the two integers are kept. The export has one more integer than this function, between
    // the file list and b, and that one does not arrive here.
    std::int32_t SearchAVFileList(std::int32_t a, std::tm*, std::tm*, FileNameList*, std::int32_t b,
                                  RecordFileResult*) override {
        return Hit(15, {a, b});
    }
    std::int32_t StopDownLoadVideoFile() override { return Hit(16, {}); }
    std::int32_t FormatHdd(std::int32_t*) override { return Hit(17, {}); }
    std::int32_t UpdateFiletoDvr(const char*, ZuWindowHandle, std::uint32_t m) override { return Hit(18, {static_cast<std::intptr_t>(m)}); }
    std::int32_t PZTAction(std::int32_t*, std::int32_t ch, std::int32_t) override { return Hit(19, {ch}); }
    std::int32_t SetAllConfigParaEx(ConfigBlock*) override { return Hit(20, {}); }
    std::int32_t GetAllConfigParaEx(ConfigBlock*) override { return Hit(21, {}); }
    std::int32_t ShutDownMachine(std::int32_t m) override { return Hit(22, {m}); }
    std::int32_t GetChannelColor(void*) override { return Hit(23, {}); }
    std::int32_t SetChannelColor(void*) override { return Hit(24, {}); }
    std::int32_t GetDeviceDataTime(void*) override { return Hit(25, {}); }
    std::int32_t SetDeviceDataTime(void*) override { return Hit(26, {}); }
    std::int32_t GetAccessRight(void*) override { return Hit(27, {}); }
    std::int32_t SetAccessRight(void*) override { return Hit(28, {}); }
    std::int32_t SetFileDataCallBackVMS(ZuUserWord u, FileDataCallback) override { return Hit(29, {static_cast<std::intptr_t>(u)}); }
    std::int32_t VodDownloadClipVMS(const char*, std::int32_t w1, std::int32_t w2, std::int32_t w3,
                                    std::int32_t w4) override {
        return Hit(30, {w1, w2, w3, w4});
    }
    std::int32_t GetVideoFileCalendar(DvrDate d, std::int32_t, std::int32_t*) override { return Hit(31, {d.month}); }
    std::int32_t CheckAdminPwd(const char*, const char*, std::int32_t r) override { return Hit(33, {r}); }
    // Takes one field from each time, the year of the start and the second of the end, so the
    // record shows something of both structures without storing them whole.
    std::int32_t GetRecordDataByTime(std::int32_t ch, ZuSystemTime s, ZuSystemTime e) override {
        return Hit(34, {ch, s.wYear, e.wSecond});
    }
    std::int32_t SetRecordDataCallBack(std::int32_t ch, RecordDataCallback, ZuUserWord u) override {
        return Hit(35, {ch, static_cast<std::intptr_t>(u)});
    }
    std::int32_t StopRecordData(std::int32_t ch) override { return Hit(36, {ch}); }
    std::int32_t Snapshot(std::int32_t ch, char*, std::int32_t*) override { return Hit(37, {ch}); }
};

// These four callbacks have empty bodies because the spy does not call them; they only supply
// non-null pointers of the right types.
void ZU_STDCALL LiveCb(DeviceHandle, int32_t, int32_t, unsigned char*, int32_t, ZuUserWord) {}
void ZU_STDCALL FileCb(ZuUserWord, DownloadBlock*) {}
void ZU_STDCALL RecordCb(int32_t, unsigned char*, int32_t, ZuUserWord) {}
void ZU_STDCALL TalkCb(ZuUserWord, TalkAudioBlock*) {}

// One row of the forwarding table. The call takes the handle as a parameter so that the same
// arguments can be tried first with a null handle and then with the spy.
struct Call {
    const char* name;
    std::function<ZuResult(DeviceHandle)> call;
    int slot;  // reached with valid arguments; -1: refused
};

}  // namespace

// Runs every row twice. The arguments are the same both times, so the refusal of the first run can
// only come from the null handle.
TEST(ExportFrame, EveryDeviceExportRefusesANullHandleAndForwardsValidCalls) {
    // The lambdas below capture these locals by reference, so they must outlive the loop that runs
    // the rows.
    std::tm t{};
    RecordFileResult rr{};
    FileNameList fl{};
    ConfigBlock cb{};
    TalkParam tp{};
    int32_t words[2] = {1, 2};
    char block[512] = {};
    int32_t out = 0;
    DvrDate date{24, 3, 1, {}};
    ZuSystemTime st{2024, 3, 0, 5, 9, 7, 3, 0};
    // UpdateFiletoDvr answers ERR_FILE_OPEN for a path it cannot open and then does not reach the
    // device, so its row needs a real file.
    const char* self = "frame_test_firmware.bin";
    std::FILE* f = std::fopen(self, "wb");
    ASSERT_NE(nullptr, f);
    std::fputs("firmware", f);
    std::fclose(f);
    // Several rows sit on the last accepted value: live channel 16, volume 65535, record callback
    // channel 15 and first download word 3. A check that is too strict by one therefore fails
    // here, while ChecksOfTheTable tries 17, 65536 and 4 from the other side.
    const std::vector<Call> calls = {
        {"CheckAdminPwd", [&](DeviceHandle h) { return ZU_DVR_NET_CheckAdminPwd(h, "u", "p", 4); }, 33},
        {"StartRealAV", [&](DeviceHandle h) { return ZU_DVR_NET_StartRealAV(h, 1, 16, 2, 3, 4, 5, "a", "b"); }, 6},
        {"StopRealAV", [&](DeviceHandle h) { return ZU_DVR_NET_StopRealAV(h, 0); }, 8},
        {"SetRealDataCallBack", [&](DeviceHandle h) { return ZU_DVR_NET_SetRealDataCallBack(h, 3, 77, &LiveCb); }, 7},
        {"OpenStreamSound", [&](DeviceHandle h) { return ZU_DVR_NET_OpenStreamSound(h, 5); }, 9},
        {"CloseStreamSound", [&](DeviceHandle h) { return ZU_DVR_NET_CloseStreamSound(h, 5); }, 10},
        {"OpenTalk", [&](DeviceHandle h) { return ZU_DVR_NET_OpenTalk(h, &tp, &TalkCb, 9); }, 12},
        {"CloseTalk", [&](DeviceHandle h) { return ZU_DVR_NET_CloseTalk(h, &tp); }, 13},
        {"SendAudioData", [&](DeviceHandle h) { return ZU_DVR_NET_SendAudioData(h, block, 10, 0, 0); }, 14},
        {"SearchAVFileList", [&](DeviceHandle h) { return ZU_DVR_NET_SearchAVFileList(h, 1, &t, &t, &fl, 99, 2, &rr); }, 15},
        {"SetFileDataCallBackVMS", [&](DeviceHandle h) { return ZU_DVR_NET_SetFileDataCallBackVMS(h, 5, &FileCb); }, 29},
        {"VodDownloadClipVMS", [&](DeviceHandle h) { return ZU_DVR_NET_VodDownloadClipVMS(h, "f", 3, 0, -5, 0); }, 30},
        {"StopDownLoadVideoFile", [&](DeviceHandle h) { return ZU_DVR_NET_StopDownLoadVideoFile(h); }, 16},
        {"UpdateFiletoDvr", [&](DeviceHandle h) { return ZU_DVR_NET_UpdateFiletoDvr(h, self, nullptr, 7); }, 18},
        {"PZTAction", [&](DeviceHandle h) { return ZU_DVR_NET_PZTAction(h, words, 33, 0); }, 19},
        {"SetAllConfigParaEx", [&](DeviceHandle h) { return ZU_DVR_NET_SetAllConfigParaEx(h, &cb); }, 20},
        {"GetAllConfigParaEx", [&](DeviceHandle h) { return ZU_DVR_NET_GetAllConfigParaEx(h, &cb); }, 21},
        {"ShutDownMachine", [&](DeviceHandle h) { return ZU_DVR_NET_ShutDownMachine(h, 1); }, 22},
        {"GetChannelColor", [&](DeviceHandle h) { return ZU_DVR_NET_GetChannelColor(h, block); }, 23},
        {"SetChannelColor", [&](DeviceHandle h) { return ZU_DVR_NET_SetChannelColor(h, block); }, 24},
        {"GetDeviceDataTime", [&](DeviceHandle h) { return ZU_DVR_NET_GetDeviceDataTime(h, block); }, 25},
        {"SetDeviceDataTime", [&](DeviceHandle h) { return ZU_DVR_NET_SetDeviceDataTime(h, block); }, 26},
        {"GetAccessRight", [&](DeviceHandle h) { return ZU_DVR_NET_GetAccessRight(h, block); }, 27},
        {"SetAccessRight", [&](DeviceHandle h) { return ZU_DVR_NET_SetAccessRight(h, block); }, 28},
        {"FormatHdd", [&](DeviceHandle h) { return ZU_DVR_NET_FormatHdd(h, words); }, 17},
        {"GetVideoFileCalendar", [&](DeviceHandle h) { return ZU_DVR_NET_GetVideoFileCalendar(h, date, 0, &out); }, 31},
        {"SetRecordDataCallBack", [&](DeviceHandle h) { return ZU_DVR_NET_SetRecordDataCallBack(h, 15, &RecordCb, 8); }, 35},
        {"GetRecordDataByTime", [&](DeviceHandle h) { return ZU_DVR_NET_GetRecordDataByTime(h, 2, st, st); }, 34},
        {"StopRecordData", [&](DeviceHandle h) { return ZU_DVR_NET_StopRecordData(h, 0); }, 36},
        {"Snapshot", [&](DeviceHandle h) { return ZU_DVR_NET_Snapshot(h, 1, block, &out); }, 37},
        {"SetStreamVolume", [&](DeviceHandle h) { return ZU_DVR_NET_SetStreamVolume(h, 0, 65535); }, 11},
        {"GetLogCalendar", [&](DeviceHandle h) { return ZU_DVR_NET_GetLogCalendar(h, date, "log"); }, 32},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        // A fresh spy per row, so a slot recorded for one export cannot satisfy the check of the
        // next.
        SpyDevice spy;
        EXPECT_EQ(ERR_INVALID_ARG, c.call(nullptr));
        // The handle is made from the DeviceBase part of the spy, the class whose virtual
        // functions it overrides.
        ZuResult r = c.call(static_cast<DeviceBase*>(&spy));
        // Slots 11 and 32 belong to SetStreamVolume and GetLogCalendar. Their arguments are valid,
        // so the answer must be ERR_NOT_SUPPORTED and not ERR_INVALID_ARG, which the refusal test
        // expects for bad volumes and dates.
        if (c.slot == 11 || c.slot == 32) {
            EXPECT_EQ(ERR_NOT_SUPPORTED, r);  // no class implements these slots
        } else {
            // Two separate facts: the device's answer came back through the export unchanged, and
            // the function that gave it was the expected one.
            EXPECT_EQ(1000 + c.slot, r);
            EXPECT_EQ(c.slot, spy.slot);
        }
    }
    // Must wait until the loop is over because the upgrade row opens the file. A failed EXPECT
    // does not leave the test, so the file is removed in that case too.
    std::remove(self);
}

// Uses different values for neighbouring arguments, so two that are swapped on the way to the
// device change the recorded vector.
TEST(ExportFrame, ArgumentsReachTheSlotUnchanged) {
    SpyDevice spy;
    DeviceHandle h = static_cast<DeviceBase*>(&spy);
    const char* t1 = "one";
    const char* t2 = "two";
    // The -1 comes before the channel and has to pass through as it is; the range check applies to
    // the channel, here 16, the highest one accepted.
    ZU_DVR_NET_StartRealAV(h, -1, 16, 7, 8, 9, 10, t1, t2);
    EXPECT_EQ((std::vector<std::intptr_t>{-1, 16, 7, 8, 9, 10, reinterpret_cast<std::intptr_t>(t1),
                                          reinterpret_cast<std::intptr_t>(t2)}),
              spy.args);
    std::tm t{};
    RecordFileResult rr{};
    // A null file list is accepted as long as the result pointer is set. Of the integers 11, 12
    // and 13 only the first and the last reach the device, which gives {11, 13}.
    ZU_DVR_NET_SearchAVFileList(h, 11, &t, &t, nullptr, 12, 13, &rr);
    EXPECT_EQ((std::vector<std::intptr_t>{11, 13}), spy.args);
    // The two times differ in their seconds, 3 and 59. The spy records the second of the end time,
    // so exchanging start and end would give 3 in place of 59.
    ZuSystemTime s{2024, 3, 0, 5, 9, 7, 3, 0}, e{2024, 3, 0, 5, 10, 0, 59, 0};
    ZU_DVR_NET_GetRecordDataByTime(h, 4, s, e);
    EXPECT_EQ((std::vector<std::intptr_t>{4, 2024, 59}), spy.args);
    // The third word may be negative: -9 has to arrive unchanged, although -1 is refused for the
    // second and fourth words.
    ZU_DVR_NET_VodDownloadClipVMS(h, "f", 0, 5, -9, 6);
    EXPECT_EQ((std::vector<std::intptr_t>{0, 5, -9, 6}), spy.args);
}

// Bad arguments together with a valid handle. Each refusal must come from the export itself,
// before the device sees the call.
TEST(ExportFrame, ChecksOfTheTable) {
    SpyDevice spy;
    DeviceHandle h = static_cast<DeviceBase*>(&spy);
    // Snapshot wants its text buffer to start empty and its length to start at 0. The pairs full
    // and empty, one and zero let a row break one of the two conditions at a time.
    char empty[4] = {};
    char full[4] = "x";
    int32_t zero = 0, one = 1;
    // The year of a DvrDate is refused at 100. The good date uses 99, so the row with the empty
    // log text has nothing wrong with its date.
    DvrDate bad{100, 1, 1, {}}, good{99, 12, 1, {}};
    ZuSystemTime st{};
    std::tm t{};
    // The channel limits differ between functions: StartRealAV takes 16 and refuses 17, while
    // Snapshot and GetRecordDataByTime already refuse 16. Keep the two ranges apart when adding
    // rows.
    const std::vector<std::pair<const char*, std::function<ZuResult()>>> refused = {
        {"channel -1", [&] { return ZU_DVR_NET_StartRealAV(h, 0, -1, 0, 0, 0, 0, nullptr, nullptr); }},
        {"channel 17", [&] { return ZU_DVR_NET_StartRealAV(h, 0, 17, 0, 0, 0, 0, nullptr, nullptr); }},
        {"stop channel 17", [&] { return ZU_DVR_NET_StopRealAV(h, 17); }},
        {"callback channel -1", [&] { return ZU_DVR_NET_SetRealDataCallBack(h, -1, 0, nullptr); }},
        {"sound channel 17", [&] { return ZU_DVR_NET_OpenStreamSound(h, 17); }},
        {"volume 65536", [&] { return ZU_DVR_NET_SetStreamVolume(h, 0, 65536); }},
        {"volume -1", [&] { return ZU_DVR_NET_SetStreamVolume(h, 0, -1); }},
        {"log calendar empty text", [&] { return ZU_DVR_NET_GetLogCalendar(h, good, ""); }},
        {"log calendar year 100", [&] { return ZU_DVR_NET_GetLogCalendar(h, bad, "x"); }},
        {"video calendar year 100", [&] { return ZU_DVR_NET_GetVideoFileCalendar(h, bad, 0, &zero); }},
        {"snapshot text not empty", [&] { return ZU_DVR_NET_Snapshot(h, 0, full, &zero); }},
        {"snapshot length not 0", [&] { return ZU_DVR_NET_Snapshot(h, 0, empty, &one); }},
        {"snapshot channel 16", [&] { return ZU_DVR_NET_Snapshot(h, 16, empty, &zero); }},
        {"download word1 4", [&] { return ZU_DVR_NET_VodDownloadClipVMS(h, "f", 4, 0, 0, 0); }},
        {"download word2 -1", [&] { return ZU_DVR_NET_VodDownloadClipVMS(h, "f", 0, -1, 0, 0); }},
        {"download word4 -1", [&] { return ZU_DVR_NET_VodDownloadClipVMS(h, "f", 0, 0, 0, -1); }},
        {"download empty name", [&] { return ZU_DVR_NET_VodDownloadClipVMS(h, "", 0, 0, 0, 0); }},
        {"record channel 16", [&] { return ZU_DVR_NET_GetRecordDataByTime(h, 16, st, st); }},
        {"record callback null", [&] { return ZU_DVR_NET_SetRecordDataCallBack(h, 0, nullptr, 0); }},
        {"search without result", [&] { return ZU_DVR_NET_SearchAVFileList(h, 0, &t, &t, nullptr, 0, 0, nullptr); }},
        {"upgrade without path", [&] { return ZU_DVR_NET_UpdateFiletoDvr(h, nullptr, nullptr, 0); }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.first);
        // The spy is shared by the rows, so the slot is reset to keep one row's forwarded call
        // from being blamed on the next.
        spy.slot = -1;
        EXPECT_EQ(ERR_INVALID_ARG, c.second());
        EXPECT_EQ(-1, spy.slot);
    }
    // A path that is present but cannot be opened has its own code, unlike the null path above,
    // which is an invalid argument. The device must not be reached in this case either.
    EXPECT_EQ(ERR_FILE_OPEN, ZU_DVR_NET_UpdateFiletoDvr(h, "/nonexistent/firmware.bin", nullptr, 0));
    EXPECT_EQ(-1, spy.slot);
}

TEST(ExportFrame, FunctionsWithoutADevice) {
    const char* v = ZU_DVR_NET_GetSDKVersion();
    EXPECT_STREQ("1.0.0.2", v);
    // Comparing two char pointers with EXPECT_EQ compares addresses: a second call has to return
    // the same string object, not a new copy.
    EXPECT_EQ(v, ZU_DVR_NET_GetSDKVersion());
    const char* r = ZU_DVR_NET_GetSRDKVersion();
    EXPECT_STREQ("0.0.1.0", r);
    EXPECT_EQ(r, ZU_DVR_NET_GetSRDKVersion());
    char out[65];
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_GetHostByName(nullptr, out));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_GetHostByName("127.0.0.1", nullptr));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_Close_Device(nullptr));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_SRDK_Close_Device(nullptr));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_EndDownloadTask(nullptr));
    // Exports that return a pointer have no room for a code, so a refusal shows as a null result.
    EXPECT_EQ(nullptr, ZU_DVR_NET_BeginDownloadTask(nullptr, "f", 0, 0, 0, 0, nullptr, 0));
    EXPECT_EQ(nullptr, ZU_DVR_NET_GetMD5Code(nullptr, 0));
    // Start values that a failed open would not produce, so a written output can be told from an
    // untouched one.
    int32_t type = 11, sub = 12, result = 13;
    // An empty address is refused, and so is port 0 below. The reason arrives through the result
    // pointer since the return value is only a null handle.
    EXPECT_EQ(nullptr, ZU_DVR_NET_Open_Device("", 8000, "u", "p", &type, &sub, &result, 0));
    EXPECT_EQ(ERR_INVALID_ARG, result);
    EXPECT_EQ(nullptr, ZU_DVR_NET_Open_Device("127.0.0.1", 0, "u", "p", &type, &sub, &result, 0));
    EXPECT_EQ(ERR_INVALID_ARG, result);
    // A refused open writes the result but leaves the device type and subtype as the caller set
    // them.
    EXPECT_EQ(11, type);
    EXPECT_EQ(12, sub);
}

// A null list and a list without entries both count as success, so a caller may release whatever a
// search left behind.
TEST(ExportFrame, FreeFileListReleasesNamesAndEntries) {
    EXPECT_EQ(0, ZU_DVR_NET_FreeFileList(nullptr));
    FileNameList empty{0, nullptr};
    EXPECT_EQ(0, ZU_DVR_NET_FreeFileList(&empty));
    // The array and the name come from malloc because the export takes both over and releases
    // them.
    FileNameList list{2, static_cast<FileNameEntry*>(std::malloc(2 * sizeof(FileNameEntry)))};
    list.entries[0] = {static_cast<char*>(std::malloc(4)), 0};
    // An entry without a name must not stop the release of the rest.
    list.entries[1] = {nullptr, 0};
    EXPECT_EQ(0, ZU_DVR_NET_FreeFileList(&list));
    // The entry pointer is cleared but the count stays at 2, so code that looks at the list
    // afterwards has to test the pointer, not the count.
    EXPECT_EQ(nullptr, list.entries);
    EXPECT_EQ(2, list.count);
}

// Checks one bad argument at a time: a null handle, a null buffer, a null count or a null output.
// No server is running, so the calls have to be refused on their arguments.
TEST(ExportFrame, RemoteConfigurationExportsCheckHandleAndPointers) {
    SpyDevice spy;
    DeviceHandle h = static_cast<DeviceBase*>(&spy);
    char buf[64];
    int32_t count = 1, negative = -1;
    EXPECT_EQ(ERR_INVALID_ARG, ZU_SRDK_DEV_SaveFlash(nullptr));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_SRDK_NET_SetWebServerPort(nullptr, 80));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_SRDK_MEDIA_GetAudioAttr(h, 0, buf, nullptr));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_SRDK_MEDIA_GetAudioAttr(h, 0, nullptr, &count));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_SRDK_MEDIA_SetOsd(h, nullptr, 1));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_SRDK_ALARM_SetAlarmInSchedule(h, 0, nullptr));
    // The count pointer is valid here; it is the -1 behind it that is refused.
    EXPECT_EQ(ERR_INVALID_ARG, ZU_SRDK_MEDIA_GetStreamEncryptAttr(h, 0, buf, &negative));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_SRDK_NET_Network_SetNetdevAttr(h, buf, nullptr));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_SRDK_SYS_USERMNG_AddUser(h, buf, nullptr));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_SRDK_NET_GetWebServerPort(h, nullptr));
}

TEST(PublicHeader, UsableFromCWithTheDocumentedSizes) {
    EXPECT_EQ(148, zu_header_c_sizes(0));
    EXPECT_EQ(16, zu_header_c_sizes(1));
    // A pointer, a four-byte integer and padding up to pointer alignment: 8 + 4 + 4 = 16 with
    // 64-bit pointers, 4 + 4 + 0 = 8 with 32-bit ones.
    EXPECT_EQ(static_cast<int>(sizeof(void*) + 4 + (sizeof(void*) - 4)), zu_header_c_sizes(2));
    EXPECT_EQ(24, zu_header_c_sizes(3));
    EXPECT_EQ(8, zu_header_c_sizes(4));
    // Any index above 4 takes the default branch, which answers -1 only if ERR_INVALID_ARG equals
    // 0x80060000 in C as well.
    EXPECT_EQ(-1, zu_header_c_sizes(5));
}

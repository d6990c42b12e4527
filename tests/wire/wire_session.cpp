// One session of the library with a recorder, for the wire tests: open, a
// live start with stream sound, a remote call whose reply spans several
// segments, a search, a download, record data by time and a voice talk.
//
//   wire_session record DIR [ADDRESS] runs the session against in-process
//                                     simulators (at ADDRESS, or a fresh
//                                     loopback address) that record it into DIR
//   wire_session client ADDRESS PORT [--channel N]
//                                     runs it against a recorder there (a
//                                     replay); --channel changes the live start
// Prints one line per step and exits 0 when every step got what it expected.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ZuDvrNet.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "sim/capture/capture_recorder.h"
#include "sim/configuration/config_store.h"
#include "sim/server/loopback.h"
#include "sim/server/mctp_server.h"
#include "sim/recorder/recorder_sim.h"
#include "sim/recordings/recording_service.h"

namespace {

// Plays a client session through the library's public calls and judges each step by its result and
// by what the callbacks deliver. RunSession is common to both modes; Record first builds the
// simulators, fills them with matching users, files and replies, and taps them into one capture.
// The callbacks add to atomic counters, WaitUntil polls those, and Step prints each outcome and
// counts failures for the exit status. The constants here tie both sides together: the simulators
// are set up from the same values that the session asks for.
constexpr char kUser[] = "admin";
constexpr char kPassword[] = "wire-pw";
constexpr char kFile[] = "ch02_20261224_wire.264";
constexpr std::uint32_t kFileSize = 5000;
constexpr std::uint64_t kLiveBytes = 20000;

// A plain int is enough because Step runs on the thread of RunSession; the callbacks touch the
// atomics instead.
int failures = 0;

void Step(const char* what, bool ok, long long value) {
    std::printf("%s: %s (%lld)\n", what, ok ? "ok" : "FAILED", value);
    if (!ok) ++failures;
}

bool WaitUntil(const std::atomic<std::uint64_t>& v, std::uint64_t n, std::uint32_t ms = 10000) {
    const std::uint32_t start = plat::TickMs();
    while (v.load() < n) {
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32 ms.
        if (plat::TickMs() - start > ms) return false;
        plat::SleepMs(2);
    }
    return true;
}

// Nothing sets these back to zero, so the waits are meaningful for a single RunSession per
// process.
std::atomic<std::uint64_t> liveBytes{0}, fileBytes{0}, recordBytes{0}, fileEnded{0}, recordEnded{0}, audioBytes{0};

void ZU_STDCALL OnLive(DeviceHandle, int32_t, int32_t, unsigned char*, int32_t length, ZuUserWord) {
    if (length > 0) liveBytes += static_cast<std::uint64_t>(length);
}
void ZU_STDCALL OnFile(ZuUserWord, DownloadBlock* b) {
    if (b->length > 0) fileBytes += static_cast<std::uint64_t>(b->length);
    // A length of -1 marks the end of the file and adds no bytes. The session compares the byte
    // count once this flag is seen, so it relies on the data blocks coming first.
    if (b->length == -1) fileEnded = 1;
}
void ZU_STDCALL OnRecord(int32_t, unsigned char* data, int32_t count, ZuUserWord) {
    if (data && count > 0) recordBytes += static_cast<std::uint64_t>(count);
    // Here the end is marked by a null data pointer, unlike the -1 length of a download.
    if (!data) recordEnded = 1;
}
void ZU_STDCALL OnAudio(ZuUserWord, TalkAudioBlock* b) {
    if (b->count > 0) audioBytes += static_cast<std::uint64_t>(b->count);
}

ZuSystemTime At(int hour, int minute, int second) {
    ZuSystemTime t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 24;
    t.wHour = static_cast<std::uint16_t>(hour);
    t.wMinute = static_cast<std::uint16_t>(minute);
    t.wSecond = static_cast<std::uint16_t>(second);
    return t;
}

void RunSession(const std::string& address, int port, int channel) {
    int32_t type = 0, subType = 0, result = 0;
    DeviceHandle device =
        ZU_DVR_NET_Open_Device(address.c_str(), port, kUser, kPassword, &type, &subType, &result, 0);
    // The 9 is the value Record gives to AddUser, so a recorder that is replayed or run elsewhere
    // has to answer with it too.
    Step("open", device != nullptr && result == 9, result);
    if (!device) return;

    // Registered before the start, so that the first bytes of the stream already find their
    // callback.
    ZU_DVR_NET_SetRealDataCallBack(device, channel, 0, &OnLive);
    ZuResult r = ZU_DVR_NET_StartRealAV(device, 0, channel, 0, 0, 0x11, 0x22, "main", nullptr);
    Step("live start", r == 0, r);
    // The check of r comes first, so a start that failed does not also cost the ten seconds of
    // waiting.
    const bool streamed = r == 0 && WaitUntil(liveBytes, kLiveBytes);
    Step("live bytes", streamed, static_cast<long long>(liveBytes.load()));
    // Opened while the live stream is still running; the stop follows afterwards.
    r = ZU_DVR_NET_OpenStreamSound(device, channel);
    Step("stream sound", r == 0, r);
    ZU_DVR_NET_StopRealAV(device, channel);

    // Room for 40 entries of 56 bytes, 2240 in all; the reply scripted in Record fills two of
    // them.
    std::vector<unsigned char> audio(56 * 40);
    int32_t count = 40;
    r = ZU_SRDK_MEDIA_GetAudioAttr(device, 0, audio.data(), &count);
    Step("remote call", r == 0, r);

    tm from{}, to{};
    // struct tm counts years from 1900 and months from 0, so 126 and 11 mean December 2026, the
    // day that At() writes as 2026 and 12.
    from.tm_year = 126;
    from.tm_mon = 11;
    from.tm_mday = 24;
    to.tm_hour = 23;
    to.tm_min = 59;
    RecordFileResult found{};
    r = ZU_DVR_NET_SearchAVFileList(device, 0, &from, &to, nullptr, 0, 0, &found);
    Step("search", r == 0 && found.count > 0, found.count);

    void* task = ZU_DVR_NET_BeginDownloadTask(device, kFile, 0, 2, 0, kFileSize, &OnFile, 0);
    // The size is compared after the end mark, so both a short file and an overlong one fail the
    // step.
    const bool downloaded = task != nullptr && WaitUntil(fileEnded, 1) && fileBytes.load() == kFileSize;
    Step("download", downloaded, static_cast<long long>(fileBytes.load()));
    if (task) ZU_DVR_NET_EndDownloadTask(task);

    ZU_DVR_NET_SetRecordDataCallBack(device, 1, &OnRecord, 0);
    r = ZU_DVR_NET_GetRecordDataByTime(device, 1, At(10, 0, 0), At(10, 0, 30));
    // Any amount of data passes, even none: the step asks for the end mark and just prints the
    // byte count.
    const bool recorded = r == 0 && WaitUntil(recordEnded, 1);
    Step("record data", recorded, static_cast<long long>(recordBytes.load()));
    ZU_DVR_NET_StopRecordData(device, 1);

    TalkParam param{};
    for (int i = 0; i < 6; ++i) param.words[i] = 0x100 * (i + 1);
    const ZuResult talk = ZU_DVR_NET_OpenTalk(device, &param, &OnAudio, 0);
    Step("talk open", talk == 0, talk);
    const unsigned char voice[300] = {1, 2, 3};
    r = ZU_DVR_NET_SendAudioData(device, voice, sizeof voice, 0, 0);
    Step("talk send", r == 0, r);
    const bool heard = talk == 0 && WaitUntil(audioBytes, 1);
    Step("talk audio", heard, static_cast<long long>(audioBytes.load()));
    ZU_DVR_NET_CloseTalk(device, &param);

    ZU_DVR_NET_Close_Device(device);
}

int Record(const std::string& folder, std::string address) {
    // The dissector shows the password field: this capture keeps it.
    std::string error;
    auto capture = sim::CaptureRecorder::Create(folder, {sim::CaptureRecorder::kDefaultMaxBytes, true}, &error);
    if (!capture) return std::fprintf(stderr, "cannot create a capture in %s\n", folder.c_str()), 1;
    sim::RecorderSim recorder;
    sim::RecordingService recordings;
    recordings.Attach(recorder);
    sim::RecordedFile file;
    file.name = kFile;
    file.year = 2026;
    file.month = 12;
    file.day = 24;
    file.channel = 2;
    file.size = kFileSize;
    recordings.Catalogue().Add(file);
    // Channel 1 recorded while the session asks for its record data.
    sim::RecordedFile morning = file;
    morning.name = "ch01_20261224_morning.264";
    morning.channel = 1;
    morning.start = sim::Clock{10, 0, 0};
    morning.end = sim::Clock{10, 29, 59};
    morning.size = 180000;
    recordings.Catalogue().Add(morning);
    recorder.AddUser(kUser, kPassword, 9);
    recorder.SetTap(capture);
    sim::MctpServer config;
    // The same capture as the recorder's, so the remote call lands in one recording with the rest
    // of the session.
    config.SetTap(capture);
    sim::ConfigStore store;
    if (address.empty()) address = sim::PickLoopbackAddress(8000);
    // The configuration server shares the recorder's address but sits on the fixed port 8000,
    // while the session is given the recorder's own port. That is why the address was picked with
    // 8000 in mind.
    if (!recorder.Start(address) || !config.Start(recorder.Address(), 8000)) return std::fprintf(stderr, "no listen\n"), 1;
    store.Attach(config);
    // The remote call's reply arrives in three pieces, so that it spans segments.
    std::vector<unsigned char> entries(56 * 2, 0x5A), entryCount = {2, 0, 0, 0};
    sim::MctpReply reply = sim::MctpReply::Ok(0, {entries, entryCount});
    // Two cut points make the three pieces. The entries alone are 112 bytes, so together with the
    // reply's headers there is data on both sides of each cut.
    reply.splitAt = {40, 120};
    reply.pauseMs = 5;
    config.Enqueue(reply);
    std::printf("capture %s\nrecorder %s %u\n", capture->Path().c_str(), recorder.Address().c_str(), recorder.Port());
    // Channel 3 is also the default of client mode, so a replay asks for the same live stream
    // unless --channel changes it.
    RunSession(recorder.Address(), recorder.Port(), 3);
    config.Stop();
    recorder.Stop();
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "record") == 0) return Record(argv[2], argc >= 4 ? argv[3] : "");
    if (argc >= 4 && std::strcmp(argv[1], "client") == 0) {
        int channel = 3;
        // The option is recognised in this position alone, directly after the port and followed by
        // its value.
        if (argc >= 6 && std::strcmp(argv[4], "--channel") == 0) channel = std::atoi(argv[5]);
        RunSession(argv[2], std::atoi(argv[3]), channel);
        return failures == 0 ? 0 : 1;
    }
    std::fprintf(stderr, "usage: wire_session record DIR [ADDRESS] | client ADDRESS PORT [--channel N]\n");
    return 2;
}

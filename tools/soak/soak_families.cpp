/*
 * Turns a turn number into one operation on a recorder and books how it went. RunFamilyTurn picks
 * the family and channel, runs the matching function and adds its Verdict to counters that all
 * device threads share. Expected data is rebuilt here from the simulator's own classes, so the two
 * processes need not exchange any. Downloads and record data arrive through callbacks that fill a
 * check object on the caller's stack, while the caller polls an atomic flag until a deadline.
 * Upgrades report through the device's UpgradeWindow, and the LAN families compare the counters of
 * the single LanWatch before and after a wait.
 */
#include "soak_families.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <vector>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/clock.h"
#include "platform/thread.h"
#include "soak_lan.h"
#include "sim/recorder/device_commands_sim.h"
#include "sim/recordings/record_catalogue.h"
#include "sim/recordings/record_span.h"
#include "sim/recordings/recording_service.h"

namespace soak {

namespace {

// One fixed day serves both the requests and the expectations built from Catalogue(), so a change
// here moves both sides together.
constexpr int kYear = 2026, kMonth = 12, kDay = 24;
constexpr std::uint32_t kTransferWaitMs = 30000;

// Built on first use; C++ runs the initialiser once even when several device threads arrive
// together.
const sim::RecordCatalogue& Catalogue() {
    static sim::RecordCatalogue c;
    return c;
}

// Polls every 5 ms and gives false on timeout. The unsigned subtraction survives a wrap of the
// tick counter: from 0xFFFFFFF0 to 0x10 is 32 ms.
bool WaitFor(const std::atomic<bool>& flag, std::uint32_t ms) {
    const std::uint32_t start = plat::TickMs();
    while (!flag.load()) {
        if (plat::TickMs() - start > ms) return false;
        plat::SleepMs(5);
    }
    return true;
}

// Failed is expected now and then, as recorders restart under the client, and is only printed; a
// single Wrong fails the whole run in soak_main.cpp.
enum class Verdict { Ok, Failed, Wrong };

Verdict Search(DeviceHandle d, int channel, FamilyCounts&) {
    std::tm from{}, to{};
    // std::tm counts years from 1900 and months from 0, so 2026 becomes 126 and December 11. The
    // range runs from 00:00:00 to 23:59:59 of the day.
    from.tm_year = to.tm_year = kYear - 1900;
    from.tm_mon = to.tm_mon = kMonth - 1;
    from.tm_mday = to.tm_mday = kDay;
    to.tm_hour = 23;
    to.tm_min = to.tm_sec = 59;
    RecordFileResult result{};
    // Channels are asked for as a bit mask: channel 3 gives 1 << 3 = 8.
    if (ZU_DVR_NET_SearchAVFileList(d, 1 << channel, &from, &to, nullptr, 0, 0, &result) != 0) return Verdict::Failed;
    std::vector<sim::RecordedFile> want;
    for (const sim::RecordedFile& f : Catalogue().Day(kYear, kMonth, kDay))
        if (f.channel == channel) want.push_back(f);
    // The count is compared first, so that the loop below reads no more records than the library
    // returned.
    if (result.count != static_cast<std::int32_t>(want.size())) return Verdict::Wrong;
    const auto* got = reinterpret_cast<const unsigned char*>(result.records);
    for (std::size_t i = 0; i < want.size(); ++i) {
        const std::vector<unsigned char> record = sim::RecordingService::FileRecord(want[i]);
        // Records lie back to back and must come in the catalogue's order; each is compared with
        // the simulator's own encoding of the entry.
        if (std::memcmp(got + i * record.size(), record.data(), record.size()) != 0) return Verdict::Wrong;
    }
    return Verdict::Ok;
}

// A download's blocks, checked as they come against the file's contents.
struct FileCheck {
    std::string name;
    // Offset in the file of the next byte expected. It is not atomic: Download reads it only after
    // it has stopped the transfer.
    std::uint64_t at = 0;
    std::atomic<bool> wrong{false}, ended{false};
    std::int32_t total = 0;
    // Length -1 marks the end and carries no data. Other blocks are taken as following one
    // another: with at = 1000, a block of 500 is checked as bytes 1000 to 1499 and leaves at =
    // 1500. A mismatch sets the flag but does not stop the counting.
    static void ZU_STDCALL Callback(ZuUserWord user, DownloadBlock* block) {
        auto* self = reinterpret_cast<FileCheck*>(user);
        if (block->length == -1) {
            self->ended.store(true);
            return;
        }
        self->total = block->totalLength;
        for (std::int32_t i = 0; i < block->length; ++i)
            if (block->data[i] != sim::RecordCatalogue::ContentByte(self->name, self->at + i)) self->wrong.store(true);
        if (block->length > 0) self->at += static_cast<std::uint64_t>(block->length);
    }
};

// Fetches the channel's first recording of the day and checks it through FileCheck. A channel
// without a recording counts as Ok.
Verdict Download(DeviceHandle d, int channel, FamilyCounts& counts) {
    const sim::RecordedFile* file = nullptr;
    // Kept in a local because file points into it until the end of the function.
    const std::vector<sim::RecordedFile> day = Catalogue().Day(kYear, kMonth, kDay);
    for (const sim::RecordedFile& f : day)
        if (f.channel == channel && !file) file = &f;
    if (!file) return Verdict::Ok;
    FileCheck check;
    check.name = file->name;
    if (ZU_DVR_NET_SetFileDataCallBackVMS(d, reinterpret_cast<ZuUserWord>(&check), &FileCheck::Callback) != 0 ||
        ZU_DVR_NET_VodDownloadClipVMS(d, file->name.c_str(), 0, 0, 0, 0) != 0)
        return Verdict::Failed;
    const bool ended = WaitFor(check.ended, kTransferWaitMs);
    // Stopped after a timeout as well, since the callback writes into check, which lives on this
    // stack.
    ZU_DVR_NET_StopDownLoadVideoFile(d);  // the end block comes before it returns
    ZU_DVR_NET_SetFileDataCallBackVMS(d, 0, nullptr);
    counts.bytes += check.at;
    // Differing or surplus bytes are Wrong. A transfer that matched but stopped short is only
    // Failed, as happens when the recorder goes down midway.
    if (check.wrong.load() || check.at > file->size) return Verdict::Wrong;
    return ended && check.at == file->size ? Verdict::Ok : Verdict::Failed;
}

// Record data of ten seconds, checked against the span the recorder serves.
struct SpanCheck {
    std::vector<unsigned char> want;
    std::uint64_t at = 0;
    std::atomic<bool> wrong{false}, ended{false};
    // Stays -1 until the end call stores its count argument here; RecordData accepts only 0.
    std::atomic<std::int32_t> status{-1};
    // Null data marks the end, and count then carries the status. The status is stored before
    // ended, so a waiter that sees ended also sees the final status.
    static void ZU_STDCALL Callback(int32_t, unsigned char* data, int32_t count, ZuUserWord user) {
        auto* self = reinterpret_cast<SpanCheck*>(user);
        if (!data) {
            self->status.store(count);
            self->ended.store(true);
            return;
        }
        // The bound is tested before the comparison, so surplus bytes set wrong instead of reading
        // past want.
        for (std::int32_t i = 0; i < count; ++i)
            if (self->at + i >= self->want.size() || data[i] != self->want[self->at + i]) self->wrong.store(true);
        self->at += static_cast<std::uint64_t>(count);
    }
};

Verdict RecordData(DeviceHandle d, int channel, FamilyCounts& counts) {
    SpanCheck check;
    // Seconds since midnight: 3600 to 3610 is the same span as 01:00:00 to 01:00:10 in start and
    // end below.
    const std::uint32_t from = 3600, to = 3610;
    // The expected bytes are joined from the span's pieces before the request goes out, because
    // the callback compares as data arrives.
    for (const sim::SpanPiece& p : sim::RecordedSpan(Catalogue().Day(kYear, kMonth, kDay), channel, from, to)) {
        std::vector<unsigned char> part(static_cast<std::size_t>(p.to - p.from));
        if (!part.empty() && !sim::ReadFileBytes(p.file, p.from, part.data(), part.size())) return Verdict::Failed;
        check.want.insert(check.want.end(), part.begin(), part.end());
    }
    ZuSystemTime start{}, end{};
    start.wYear = end.wYear = kYear;
    start.wMonth = end.wMonth = kMonth;
    start.wDay = end.wDay = kDay;
    start.wHour = end.wHour = 1;
    end.wSecond = 10;
    if (ZU_DVR_NET_SetRecordDataCallBack(d, channel, &SpanCheck::Callback, reinterpret_cast<ZuUserWord>(&check)) != 0 ||
        ZU_DVR_NET_GetRecordDataByTime(d, channel, start, end) != 0)
        return Verdict::Failed;
    const bool ended = WaitFor(check.ended, kTransferWaitMs);
    ZU_DVR_NET_StopRecordData(d, channel);
    counts.bytes += check.at;
    if (check.wrong.load()) return Verdict::Wrong;
    // All three must hold: the end was seen, its status is 0 and the length is exact. If nothing
    // was recorded in the span, an end with status 0 and no bytes is Ok.
    return ended && check.status.load() == 0 && check.at == check.want.size() ? Verdict::Ok : Verdict::Failed;
}

Verdict Snapshot(DeviceHandle d, int channel, FamilyCounts& counts) {
    // One byte longer than the largest length accepted below.
    std::vector<char> picture(204792 + 1, 0);
    std::int32_t length = 0;
    if (ZU_DVR_NET_Snapshot(d, channel, picture.data(), &length) != 0) return Verdict::Failed;
    // Checked before the loop, which uses length as its bound on picture.
    if (length <= 0 || length > 204792) return Verdict::Wrong;
    for (std::int32_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(picture[static_cast<std::size_t>(i)]) !=
            sim::DeviceCommandsSim::PictureByte(channel, static_cast<std::size_t>(i)))
            return Verdict::Wrong;
    counts.bytes += static_cast<std::uint64_t>(length);
    return Verdict::Ok;
}

// The first three reads are judged by their return code alone; only the calendar's answer is
// compared with the catalogue.
Verdict Commands(DeviceHandle d, int channel, FamilyCounts&) {
    unsigned char colour[32] = {}, time[16] = {}, access[480] = {};
    // The first byte tells the call which channel's colour to read.
    colour[0] = static_cast<unsigned char>(channel);
    if (ZU_DVR_NET_GetChannelColor(d, colour) != 0 || ZU_DVR_NET_GetDeviceDataTime(d, time) != 0 ||
        ZU_DVR_NET_GetAccessRight(d, access) != 0)
        return Verdict::Failed;
    DvrDate month{};
    // The year goes out as an offset from 2000, so 2026 is sent as 26.
    month.year = kYear - 2000;
    month.month = kMonth;
    std::int32_t days = 0;
    if (ZU_DVR_NET_GetVideoFileCalendar(d, month, 0, &days) != 0) return Verdict::Failed;
    return static_cast<std::uint32_t>(days) == Catalogue().MonthDays(kYear, kMonth) ? Verdict::Ok : Verdict::Wrong;
}

// A read, the same block written back, a second read that must match.
Verdict Configuration(DeviceHandle d, int, FamilyCounts&) {
    ConfigBlock first{};
    if (ZU_DVR_NET_GetAllConfigParaEx(d, &first) != 0) return Verdict::Failed;
    // Copied before the write and the second read, so that the final comparison does not depend on
    // first.data still holding the first block.
    const std::vector<unsigned char> copy(static_cast<unsigned char*>(first.data),
                                          static_cast<unsigned char*>(first.data) + first.size);
    ConfigBlock write{0, first.size, first.textNumber, const_cast<unsigned char*>(copy.data())};
    if (ZU_DVR_NET_SetAllConfigParaEx(d, &write) != 0) return Verdict::Failed;
    ConfigBlock again{};
    if (ZU_DVR_NET_GetAllConfigParaEx(d, &again) != 0) return Verdict::Failed;
    // Equal sizes are required before memcmp, which reads copy.size() bytes from both blocks.
    if (again.size != first.size || std::memcmp(again.data, copy.data(), copy.size()) != 0) return Verdict::Wrong;
    return Verdict::Ok;
}

void ZU_STDCALL NoAudio(ZuUserWord, TalkAudioBlock*) {}

// Tests the sending direction only: sound from the recorder goes to NoAudio, which drops it.
Verdict Talk(DeviceHandle d, int, FamilyCounts&) {
    TalkParam param{};
    if (ZU_DVR_NET_OpenTalk(d, &param, &NoAudio, 0) != 0) return Verdict::Failed;
    unsigned char audio[320];
    for (std::size_t i = 0; i < sizeof audio; ++i) audio[i] = static_cast<unsigned char>(i);
    // The result is kept rather than returned at once, so that the talk is closed even when
    // sending failed.
    const bool sent = ZU_DVR_NET_SendAudioData(d, audio, sizeof audio, 0, 0) == 0;
    ZU_DVR_NET_CloseTalk(d, &param);
    return sent ? Verdict::Ok : Verdict::Failed;
}

// The upgrade's file: whole chunks and a short one, of a known pattern.
constexpr std::size_t kFirmwareSize = 3 * 10240 + 700;
// The file is written once per process, on the first call, and every device's uploads share it.
const std::string& FirmwarePath() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() /
                               ("zudvr-soak-firmware-" + std::to_string(plat::TickMs()) + ".bin"))
                                  .string();
        std::string bytes(kFirmwareSize, '\0');
        // Each byte is i * 29 + 7 cut to 8 bits: 7, 36, 65 and so on; i = 9 gives 268, stored as
        // 12.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 29 + 7);
        // The temporary stream closes at the end of this statement, so the contents are flushed
        // before anyone gets the path.
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }();
    return path;
}

// An upload through to its last byte: the size, then the progress after
// every chunk in order.  Its done report (12 s later) is not waited for: the
// next upload or the close ends that pause.
Verdict Upgrade(DeviceHandle d, UpgradeWindow& window) {
    // Must come before the upload starts: otherwise seen.front() would be a message of the
    // previous upload, or the new size report could be erased.
    window.Clear();
    if (ZU_DVR_NET_UpdateFiletoDvr(d, FirmwarePath().c_str(), window.Handle(), UpgradeWindow::kMessage) != 0)
        return Verdict::Failed;
    const std::intptr_t size = static_cast<std::intptr_t>(kFirmwareSize);
    std::vector<std::pair<std::uint32_t, std::intptr_t>> seen;
    const std::uint32_t start = plat::TickMs();
    for (;;) {
        seen = window.Seen();
        // Waiting goes on while the newest message is the size report or a progress below the full
        // size. Full progress ends it, and so does any other status, which is judged below.
        if (!seen.empty() && (seen.back().first != STATUS_UPGRADE_PROGRESS || seen.back().second == size) &&
            seen.back().first != STATUS_FILE_SIZE)
            break;
        if (plat::TickMs() - start > kTransferWaitMs) return Verdict::Failed;
        plat::SleepMs(5);
    }
    // A good run of the 31,420-byte file reads: size 31420, then progress 10240, 20480, 30720 and
    // 31420.
    if (seen.front() != std::make_pair(static_cast<std::uint32_t>(STATUS_FILE_SIZE), size)) return Verdict::Wrong;
    std::intptr_t sent = 0;
    for (std::size_t i = 1; i < seen.size(); ++i) {
        // Another status is a plain failure only as the last message; with more messages after it
        // the order itself is Wrong.
        if (seen[i].first != STATUS_UPGRADE_PROGRESS) return i + 1 == seen.size() ? Verdict::Failed : Verdict::Wrong;
        // The last step is the short chunk: 30720 + min(10240, 700) = 31420.
        sent += std::min<std::intptr_t>(10240, size - sent);
        if (seen[i].second != sent) return Verdict::Wrong;
    }
    return Verdict::Ok;
}

constexpr std::uint32_t kLanWaitMs = 5000;

// An alarm the recorders announced since the turn began, every one that
// came checked by the window.
Verdict Alarm(FamilyCounts&) {
    LanWatch& w = LanWatch::The();
    // Only the change during this turn matters, as the totals run for the whole process. All
    // devices share them, so one bad buffer can count as Wrong in several devices' turns.
    const long before = w.alarms.load(), wrongBefore = w.wrong.load();
    const std::uint32_t start = plat::TickMs();
    while (w.alarms.load() == before && plat::TickMs() - start < kLanWaitMs) plat::SleepMs(5);
    if (w.wrong.load() != wrongBefore) return Verdict::Wrong;
    return w.alarms.load() != before ? Verdict::Ok : Verdict::Failed;
}

// A probe, and an answer to it (or to another device's probe meanwhile).
Verdict Discovery(FamilyCounts&) {
    LanWatch& w = LanWatch::The();
    // Taken before the probe is sent, so that a quick answer is not missed.
    const long before = w.answers.load(), wrongBefore = w.wrong.load();
    if (ZU_DVR_NET_SearchServer(w.Window(), LanWatch::kMessage) != 0) return Verdict::Failed;
    const std::uint32_t start = plat::TickMs();
    while (w.answers.load() == before && plat::TickMs() - start < kLanWaitMs) plat::SleepMs(5);
    if (w.wrong.load() != wrongBefore) return Verdict::Wrong;
    return w.answers.load() != before ? Verdict::Ok : Verdict::Failed;
}

using Operation = Verdict (*)(DeviceHandle, int, FamilyCounts&);
// These three stand outside kOperations because their arguments differ: an upgrade needs the
// device's window, the LAN families no device. The table's index is the family number, so its
// order, these numbers and kNames must agree.
constexpr int kUpgrade = 7, kAlarm = 8, kDiscovery = 9;
constexpr Operation kOperations[kUpgrade] = {Search, Download, RecordData, Snapshot, Commands, Configuration, Talk};
constexpr const char* kNames[kFamilies] = {"search",  "download",        "record data", "snapshot",
                                           "device commands", "configuration", "talk",        "upgrade",
                                           "LAN alarms",      "LAN search"};

}  // namespace

// The window carries a pointer to this object for Proc, so the object must stay at its address
// while messages can come; the mutex member already rules out copying.
UpgradeWindow::UpgradeWindow() {
    window_.proc = &UpgradeWindow::Proc;
    window_.user = reinterpret_cast<uintptr_t>(this);
}

void UpgradeWindow::Clear() {
    std::lock_guard<std::mutex> g(lock_);
    seen_.clear();
}

// Returns a copy made under the lock, so Upgrade can examine it while further messages are added.
std::vector<std::pair<std::uint32_t, std::intptr_t>> UpgradeWindow::Seen() {
    std::lock_guard<std::mutex> g(lock_);
    return seen_;
}

// A done report of the upload before is dropped: its pause may end after
// the next upload began.
intptr_t UpgradeWindow::Proc(ZuWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto* self = reinterpret_cast<UpgradeWindow*>(window->user);
    if (message != kMessage || wParam == STATUS_UPGRADE_DONE) return 0;
    std::lock_guard<std::mutex> g(self->lock_);
    self->seen_.emplace_back(static_cast<std::uint32_t>(wParam), lParam);
    return 0;
}

bool StartLanListeners(std::uint32_t waitMs) {
    LanWatch& w = LanWatch::The();
    if (ZU_DVR_NET_SetAlarmMsg(w.Window(), LanWatch::kMessage) != 0 ||
        ZU_DVR_NET_SearchServer(w.Window(), LanWatch::kMessage) != 0)
        return false;
    const std::uint32_t start = plat::TickMs();
    // Waits for totals above zero, not for a change, so it needs both an alarm and an answer to
    // the single probe sent above.
    while (w.alarms.load() == 0 || w.answers.load() == 0) {
        if (plat::TickMs() - start > waitMs) return false;
        plat::SleepMs(5);
    }
    return true;
}

// Call it after the last turn: the path is kept for the whole process and the file is not written
// again. The error_code overload keeps a failed removal from throwing.
void CleanUp() {
    std::error_code ec;
    std::filesystem::remove(FirmwarePath(), ec);
}

// The index is not checked; it must be 0 to kFamilies - 1.
const char* FamilyName(int family) { return kNames[family]; }

// A device goes through all ten families on one channel before the next channel: turn 23 is family
// 3, the snapshot, on channel 2.
void RunFamilyTurn(DeviceHandle device, unsigned turn, FamilyCounts (&perFamily)[kFamilies], UpgradeWindow& upgrades) {
    const int family = static_cast<int>(turn % kFamilies);
    FamilyCounts& counts = perFamily[family];
    const int channel = static_cast<int>((turn / kFamilies) % RECORD_CHANNEL_SLOTS);
    const Verdict v = family == kUpgrade     ? Upgrade(device, upgrades)
                      : family == kAlarm     ? Alarm(counts)
                      : family == kDiscovery ? Discovery(counts)
                                             : kOperations[family](device, channel, counts);
    switch (v) {
    case Verdict::Ok: ++counts.ok; break;
    case Verdict::Failed: ++counts.failed; break;
    case Verdict::Wrong: ++counts.wrong; break;
    }
}

}  // namespace soak

/*
 * Answers a simulated recorder's search, download, record-data and picture requests from a
 * catalogue of files, with faults that a test scripts beforehand. Attach registers the handlers;
 * each one copies its script under the lock, lets Fault end the exchange early, and otherwise
 * sends a head through SendAnswer. Download and RecordData then stream bytes through SendContent,
 * which also counts them, while Picture builds its own records. The lock is held just for copying
 * scripts and pictures, never while sending, so a slow client does not block the setters.
 */
#include "sim/recordings/recording_service.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/clock.h"
#include "platform/thread.h"
#include "sim/recordings/record_span.h"

namespace sim {

namespace {
// Commands and request offsets, as the protocol documents them.
constexpr std::uint32_t kCmdDownload = 7;
constexpr std::uint32_t kCmdSearch = 9;
constexpr std::uint32_t kCmdRecordData = 33;
constexpr std::uint32_t kCmdPicture = 35;
// Request fields are read relative to this offset: two 32-bit selectors first, then the times or
// the file name.
constexpr std::size_t kBody = 20;
// 20 bytes of fixed fields followed by the 128-byte name.
constexpr std::size_t kFileRecordSize = 148;
constexpr std::size_t kNameWidth = 128;
constexpr std::size_t kPictureHeadSize = 24;
constexpr char kPictureTag[] = "0dcH264";  // bytes 1 to 7 of a picture record head
// The recorder's answer to a download of a name it does not know.
constexpr std::int32_t kNoSuchFile = 404;
constexpr std::size_t kChunk = 8192;

// Low byte first, as used for announced lengths and picture heads; the fields of a file record go
// through PutBE32 instead.
void PutLE32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void PutBE32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}
void Append(std::vector<unsigned char>& to, const std::vector<unsigned char>& from) {
    to.insert(to.end(), from.begin(), from.end());
}
// Sleeps ms unless the simulator stops first; false when it stops.
bool Nap(const RecorderSim& s, std::uint32_t ms) {
    // The unsigned difference of ticks stays right when the counter wraps. Sleeping at most 20 ms
    // at a time lets a stop be noticed soon, even during a long pause.
    const std::uint32_t start = plat::TickMs();
    while (!s.Stopping()) {
        const std::uint32_t gone = plat::TickMs() - start;
        if (gone >= ms) return true;
        plat::SleepMs(std::min<std::uint32_t>(ms - gone, 20));
    }
    return false;
}
// A mask of 0x0C gives 2. An empty mask gives 32, which lies outside the catalogue's channels 0 to
// 15, so no file matches it.
int LowestBit(std::uint32_t mask) {
    int bit = 0;
    while (bit < 32 && !(mask & (1u << bit))) ++bit;
    return bit;
}
}  // namespace

// Generated files go off and earlier hand-added ones are dropped first, so the catalogue ends up
// with the folder's files alone.
void RecordingService::Serve(const RecordingsFolder& folder) {
    catalogue_.SetGenerated(false);
    catalogue_.Clear();
    for (const RecordedFile& f : folder.files) catalogue_.Add(f);
    std::lock_guard<std::mutex> g(lock_);
    pictures_ = folder.pictures;
}

// The callbacks keep a pointer to this service, so it must outlive their use by the recorder.
void RecordingService::Attach(RecorderSim& recorder) {
    recorder.Commands().SetCalendar([this](int year, int month) { return catalogue_.MonthDays(year, month); });
    // The callback gets its own copy of the map, so pictures served after Attach do not reach it,
    // whereas catalogue changes show up in later requests. With no pictures the recorder's own
    // setting is left alone.
    std::map<int, std::string> pictures;
    {
        std::lock_guard<std::mutex> g(lock_);
        pictures = pictures_;
    }
    if (!pictures.empty())
        recorder.Commands().SetPictures([pictures](int channel) {
            // The image is read from disk at each call, so a changed file shows at the next
            // snapshot. A channel without a picture yields empty bytes.
            auto it = pictures.find(channel);
            if (it == pictures.end()) return DeviceCommandsSim::Bytes();
            std::ifstream in(it->second, std::ios::binary);
            return DeviceCommandsSim::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        });
    recorder.SetHandler(kCmdSearch, [this](RecorderSim& s, Connection& c, const Request& r) { Search(s, c, r); });
    recorder.SetHandler(kCmdDownload, [this](RecorderSim& s, Connection& c, const Request& r) { Download(s, c, r); });
    recorder.SetHandler(kCmdRecordData,
                        [this](RecorderSim& s, Connection& c, const Request& r) { RecordData(s, c, r); });
    recorder.SetHandler(kCmdPicture, [this](RecorderSim& s, Connection& c, const Request& r) { Picture(s, c, r); });
}

// Replaces the whole script. A request that has already taken its copy runs on with the old one;
// the other three setters work the same way.
void RecordingService::ScriptSearch(const SearchScript& s) {
    std::lock_guard<std::mutex> g(lock_);
    search_ = s;
}
void RecordingService::ScriptDownload(const DownloadScript& s) {
    std::lock_guard<std::mutex> g(lock_);
    download_ = s;
}
void RecordingService::ScriptRecordData(const RecordDataScript& s) {
    std::lock_guard<std::mutex> g(lock_);
    recordData_ = s;
}
void RecordingService::ScriptPicture(const PictureScript& s) {
    std::lock_guard<std::mutex> g(lock_);
    picture_ = s;
}

// Channel 3 on 1 May 2026 from 10:00 gives "record ch03 2026-05-01 10:00:00". A test must build
// the same text to predict the bytes, so changing the format changes the stream.
std::string RecordingService::RecordDataSeed(int channel, int year, int month, int day, Clock from) {
    char seed[64];
    std::snprintf(seed, sizeof seed, "record ch%02d %04d-%02d-%02d %02u:%02u:%02u", channel, year, month, day,
                  from.hour, from.minute, from.second);
    return seed;
}

std::string RecordingService::PictureSeed(int channel, std::uint32_t record) {
    return "picture ch" + std::to_string(channel) + " #" + std::to_string(record);
}

// Words sit at offsets 4, 8, 12 and 16, and the name at 20. The buffer starts zeroed and at most
// 127 name bytes are copied, so a terminating zero remains.
std::vector<unsigned char> RecordingService::FileRecord(const RecordedFile& f) {
    std::vector<unsigned char> v(kFileRecordSize, 0);
    PutBE32(v.data() + 4, f.kind);
    PutBE32(v.data() + 8, static_cast<std::uint32_t>(f.channel));
    PutBE32(v.data() + 12, f.start.Seconds());
    PutBE32(v.data() + 16, f.size);
    std::memcpy(v.data() + 20, f.name.data(), std::min(f.name.size(), kNameWidth - 1));
    return v;
}

// Closing at once wins over the other faults, and a refusal is sent even when silent is also set.
// On true the connection is already closed and the handler must return. Sending the head in pieces
// is left to SendAnswer.
bool RecordingService::Fault(RecorderSim& s, Connection& c, const AnswerFault& f) {
    if (f.closeAtOnce) {
        c.Close();
        return true;
    }
    if (f.silent || f.refuseWith != 0) {
        if (f.refuseWith != 0) c.WriteAll(RecorderSim::RespHead(8, f.refuseWith));
        s.HoldUntilClosed(c);
        c.Close();
        return true;
    }
    return false;
}

// Returns false when the simulator stops, the disk read comes up short or the client cannot be
// written to; callers then skip any hold. An empty or reversed range sends nothing and succeeds.
bool RecordingService::SendContent(RecorderSim& s, Connection& c, const RecordedFile& file, std::uint64_t from,
                                   std::uint64_t to, std::uint32_t bytesPerSecond) {
    unsigned char chunk[kChunk];
    std::ifstream disk;
    if (!file.path.empty()) {
        disk.open(file.path, std::ios::binary);
        disk.seekg(static_cast<std::streamoff>(from));
    }
    const std::uint32_t start = plat::TickMs();
    const std::uint64_t n = to > from ? to - from : 0;
    for (std::uint64_t sent = 0; sent < n;) {
        if (s.Stopping()) return false;
        const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n - sent, sizeof chunk));
        if (file.path.empty()) {
            // Generated bytes are addressed by absolute index, while the disk stream was
            // positioned once and simply reads on.
            RecordCatalogue::Fill(file.name, from + sent, chunk, k);
        } else if (!disk.read(reinterpret_cast<char*>(chunk), static_cast<std::streamsize>(k))) {
            return false;  // the file shrank under the simulator
        }
        if (!c.WriteAll(chunk, k)) return false;
        sent += k;
        bytesSent_ += k;
        if (bytesPerSecond) {
            // The due time is counted from the start of the transfer, not from the last chunk, so
            // slow writes are caught up rather than added. At 4096 bytes a second the first 8192
            // bytes are due at 2000 ms.
            const std::uint64_t dueMs = sent * 1000 / bytesPerSecond;
            const std::uint32_t gone = plat::TickMs() - start;
            if (dueMs > gone && !Nap(s, static_cast<std::uint32_t>(dueMs - gone))) return false;
        }
    }
    return true;
}

// In pieces, a pause follows each byte, the last included, and the final write has nothing left.
// Otherwise the answer goes out in one write.
bool RecordingService::SendAnswer(RecorderSim& s, Connection& c, const AnswerFault& f,
                                  const std::vector<unsigned char>& answer) {
    std::size_t at = 0;
    if (f.headInPieces)
        for (; at < answer.size(); ++at)
            if (!c.WriteAll(&answer[at], 1) || !Nap(s, f.pieceGapMs)) return false;
    return c.WriteAll(answer.data() + at, answer.size() - at);
}

void RecordingService::Search(RecorderSim& s, Connection& c, const Request& r) {
    SearchScript script;
    {
        std::lock_guard<std::mutex> g(lock_);
        script = search_;
    }
    if (Fault(s, c, script)) return;
    // Selector A: channel mask; selector B: mask of record kinds (0: all).
    const std::uint32_t kinds = r.LE32(kBody), channels = r.LE32(kBody + 4);
    // Nine bytes: year less 2000, month, day, then hour, minute and second of the start and of the
    // end. A first byte of 26 means 2026.
    const unsigned char* t = r.raw.data() + kBody + 8;
    const Clock from{t[3], t[4], t[5]}, to{t[6], t[7], t[8]};
    std::vector<unsigned char> body;
    for (const RecordedFile& f : catalogue_.Day(2000 + t[0], t[1], t[2])) {
        // A channel mask of 5 keeps channels 0 and 2; a mask of 0 keeps them all.
        if (channels && !(channels & (1u << f.channel))) continue;
        if (kinds && !(kinds & (1u << f.kind))) continue;
        // Both ends count here: a file that ends in the very second the search starts is listed.
        // RecordData, by contrast, leaves its end second out.
        if (f.start.Seconds() > to.Seconds() || f.end.Seconds() < from.Seconds()) continue;
        Append(body, FileRecord(f));
    }
    body.insert(body.end(), script.extraBytes, 0xEE);
    // The announced size includes the 8-byte head, so two records give 8 + 296 = 304. A scripted
    // size changes the announcement but not the bytes sent.
    std::vector<unsigned char> answer =
        RecorderSim::RespHead(script.packSize.value_or(static_cast<std::uint32_t>(8 + body.size())), 0);
    Append(answer, body);
    const bool cut = script.closeAfter < answer.size();
    if (cut) answer.resize(static_cast<std::size_t>(script.closeAfter));
    // Just the head goes through SendAnswer, so the byte-by-byte mode does not slow the records.
    // If the answer was cut to 5 bytes, the head is those 5 and nothing follows.
    std::vector<unsigned char> head(answer.begin(), answer.begin() + std::min<std::size_t>(8, answer.size()));
    if (!SendAnswer(s, c, script, head)) return;
    c.WriteAll(answer.data() + head.size(), answer.size() - head.size());
    if (!cut) s.HoldUntilClosed(c);
    c.Close();
}

void RecordingService::Download(RecorderSim& s, Connection& c, const Request& r) {
    DownloadScript script;
    {
        std::lock_guard<std::mutex> g(lock_);
        script = download_;
    }
    if (Fault(s, c, script)) return;
    RecordedFile file;
    if (!catalogue_.Find(r.Text(kBody + 24, kNameWidth), &file)) {
        c.WriteAll(RecorderSim::RespHead(8, kNoSuchFile));
        s.HoldUntilClosed(c);
        c.Close();
        return;
    }
    // There is no return between this and the decrement, which keeps ActiveTransfers right when
    // sending fails.
    ++activeTransfers_;
    const std::uint32_t packSize = script.packSize.value_or(12);
    std::vector<unsigned char> answer = RecorderSim::RespHead(packSize, 0);
    // The answer is never shorter than its 8-byte head. The total length is written only if 12
    // bytes fit: a packSize of 8 omits it, and 16 leaves four zero bytes after it.
    answer.resize(std::max<std::size_t>(packSize, 8), 0);
    if (answer.size() >= 12) PutLE32(answer.data() + 8, script.totalLength.value_or(file.size));
    // The chain holds the connection only after a complete send. A small sendBytes ends the data
    // early while the full length stays announced.
    if (SendAnswer(s, c, script, answer) &&
        SendContent(s, c, file, 0, std::min<std::uint64_t>(file.size, script.sendBytes), script.bytesPerSecond) &&
        script.holdAfter)
        s.HoldUntilClosed(c);
    --activeTransfers_;
    c.Close();
}

void RecordingService::RecordData(RecorderSim& s, Connection& c, const Request& r) {
    RecordDataScript script;
    {
        std::lock_guard<std::mutex> g(lock_);
        script = recordData_;
    }
    if (Fault(s, c, script)) return;
    // One channel is served per request: the lowest set in the mask.
    const int channel = LowestBit(r.LE32(kBody + 4));
    const unsigned char* t = r.raw.data() + kBody + 8;
    const Clock from{t[3], t[4], t[5]}, to{t[6], t[7], t[8]};
    std::vector<unsigned char> answer = RecorderSim::RespHead(12, 0);
    // The head promises 12 bytes but 10 go out, so the client sees the connection close halfway
    // through the length field.
    if (script.shortTotalLength) {
        answer.resize(10, 0);
        c.WriteAll(answer);
        c.Close();
        return;
    }
    std::vector<SpanPiece> pieces;
    std::uint64_t total = 0;
    if (script.totalLength) {
        // With no path set, SendContent generates the bytes from the name, so no catalogue file is
        // needed.
        SpanPiece seeded;  // a stream named by its request, as long as announced
        seeded.file.name = RecordDataSeed(channel, 2000 + t[0], t[1], t[2], from);
        seeded.to = *script.totalLength;
        pieces.push_back(seeded);
        total = *script.totalLength;
    } else {
        pieces = RecordedSpan(catalogue_.Day(2000 + t[0], t[1], t[2]), channel, from.Seconds(), to.Seconds());
        // The pieces are trimmed along with the total, so the announcement matches the bytes that
        // follow unless sendBytes cuts them.
        total = CutToLength(&pieces, 0xFFFFFFFFu);  // the announcement has 32 bits
    }
    answer.resize(12);
    PutLE32(answer.data() + 8, static_cast<std::uint32_t>(total));
    ++activeTransfers_;
    bool sent = SendAnswer(s, c, script, answer);
    // The budget is shared by all pieces: with pieces of 1000 and 500 bytes and a budget of 1200,
    // the second sends 200.
    std::uint64_t budget = script.sendBytes;
    for (const SpanPiece& p : pieces) {
        if (!sent || budget == 0) break;
        const std::uint64_t n = std::min(p.to - p.from, budget);
        sent = SendContent(s, c, p.file, p.from, p.from + n, 0);
        budget -= n;
    }
    if (sent && script.holdAfter) s.HoldUntilClosed(c);
    --activeTransfers_;
    c.Close();
}

void RecordingService::Picture(RecorderSim& s, Connection& c, const Request& r) {
    PictureScript script;
    {
        std::lock_guard<std::mutex> g(lock_);
        script = picture_;
    }
    if (Fault(s, c, script)) return;
    // Here the selector is the channel number itself, not a mask as in Search and RecordData.
    const int channel = static_cast<int>(r.LE32(kBody + 4));
    if (!SendAnswer(s, c, script, RecorderSim::RespHead(8, 0))) return;
    if (script.garbageFirst) {
        std::vector<unsigned char> garbage(kPictureHeadSize, 0x47);
        if (!c.WriteAll(garbage)) return;
    }
    for (std::uint32_t i = 0; i < script.records.size(); ++i) {
        if (i > 0 && script.intervalMs && !Nap(s, script.intervalMs)) return;
        const std::uint32_t length = script.records[i];
        // Contents are padded to a multiple of 8, so 1001 bytes take 1008, while the head still
        // carries 1001.
        const std::uint64_t padded = (std::uint64_t(length) + 7) / 8 * 8;
        // The fill value survives only in the extension, since the 24 head bytes are zeroed next.
        std::vector<unsigned char> record(kPictureHeadSize + script.extensionLength, 0x5A);
        std::memset(record.data(), 0, kPictureHeadSize);
        record[0] = '0';
        // Copies seven characters without the terminator; with the '0' before them the record
        // starts "00dcH264".
        std::memcpy(record.data() + 1, kPictureTag, 7);
        PutLE32(record.data() + 8, length);
        record[12] = static_cast<unsigned char>(script.extensionLength);
        record[13] = static_cast<unsigned char>(script.extensionLength >> 8);
        PutLE32(record.data() + 16, i);
        const std::size_t head = record.size();
        record.resize(head + static_cast<std::size_t>(padded), 0);
        // Fills only the real length, so the padding stays zero. The record's index is part of the
        // seed, which gives each record its own contents.
        RecordCatalogue::Fill(PictureSeed(channel, i), 0, record.data() + head, length);
        if (!c.WriteAll(record)) return;
    }
    if (script.holdAfter) s.HoldUntilClosed(c);
    c.Close();
}

}  // namespace sim

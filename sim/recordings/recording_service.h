// The recorder's recordings: file search (command 9), file download (7),
// record data by time (33) and the picture stream (35), over a catalogue of
// recorded files, with scripted faults per command.  Attached, it also
// answers the recorder's video calendar from the catalogue.
//
//   sim::RecorderSim recorder;  sim::RecordingService recordings;
//   recordings.Attach(recorder);  recorder.Start();
#pragma once
#include <atomic>
#include <map>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/recorder/recorder_sim.h"
#include "sim/recordings/record_catalogue.h"
#include "sim/recordings/recordings_folder.h"

namespace sim {

// Faults every answer can carry.
struct AnswerFault {
    std::int32_t refuseWith = 0;      // answer with only a head carrying this errorcode
    bool silent = false;              // read the request, never answer, keep the connection
    bool closeAtOnce = false;         // read the request and close without answering
    bool headInPieces = false;        // the answer's head goes out a byte at a time, with pauses
    std::uint32_t pieceGapMs = 20;    // the pause between those bytes
};

struct SearchScript : AnswerFault {
    std::uint32_t extraBytes = 0;              // bytes after the last record (not a whole record)
    std::optional<std::uint32_t> packSize;     // announce this instead of the true size
    std::uint64_t closeAfter = kNever;         // close after this many bytes of the answer
};

struct DownloadScript : AnswerFault {
    std::optional<std::uint32_t> packSize;     // head's packSize (default 12); the answer is padded to it
    std::optional<std::uint32_t> totalLength;  // announce this instead of the file's size
    std::uint64_t sendBytes = kNever;          // send at most this many file bytes
    bool holdAfter = false;                    // after the bytes, keep the connection open and silent
    std::uint32_t bytesPerSecond = 0;          // 0: as fast as it can
};

struct RecordDataScript : AnswerFault {
    // Set: announce this and send bytes of RecordDataSeed (default: the
    // catalogue's files in the span, see record_span.h).
    std::optional<std::uint32_t> totalLength;
    std::uint64_t sendBytes = kNever;          // send at most this many bytes (default: the announced amount)
    bool shortTotalLength = false;             // send only 2 bytes of totalLength, then close
    bool holdAfter = false;                    // after the bytes, keep the connection open and silent
};

struct PictureScript : AnswerFault {
    std::vector<std::uint32_t> records{1000, 5000};  // nFileLen of each record
    std::uint16_t extensionLength = 6;
    bool garbageFirst = false;                 // a 24-byte head with a wrong tag before the records
    std::uint32_t intervalMs = 0;              // pause between records
    bool holdAfter = true;                     // after the records, keep the connection open
};

class RecordingService {
public:
    RecordCatalogue& Catalogue() { return catalogue_; }
    // Registers the four commands and the calendar on the recorder.
    void Attach(RecorderSim& recorder);
    // Serves the folder's recordings instead of the generated files, and its
    // pictures as the recorder's snapshots (call before Attach).
    void Serve(const RecordingsFolder& folder);

    void ScriptSearch(const SearchScript& s);
    void ScriptDownload(const DownloadScript& s);
    void ScriptRecordData(const RecordDataScript& s);
    void ScriptPicture(const PictureScript& s);

    // What a record-data request of this channel, date and start time
    // streams: bytes of ContentByte(seed, i).
    static std::string RecordDataSeed(int channel, int year, int month, int day, Clock from);
    static std::string PictureSeed(int channel, std::uint32_t record);
    // The record file form: reserved, four words in network order
    // (kind, channel, start second of the day, size), the name in 128 bytes.
    static std::vector<unsigned char> FileRecord(const RecordedFile& f);

    // Bytes of file data (or record data) sent so far, over all connections.
    std::uint64_t BytesSent() const { return bytesSent_.load(); }
    // Connections answering a download or record-data request right now.
    int ActiveTransfers() const { return activeTransfers_.load(); }

private:
    void Search(RecorderSim& s, Connection& c, const Request& r);
    void Download(RecorderSim& s, Connection& c, const Request& r);
    void RecordData(RecorderSim& s, Connection& c, const Request& r);
    void Picture(RecorderSim& s, Connection& c, const Request& r);
    // True when the fault ended the exchange.
    bool Fault(RecorderSim& s, Connection& c, const AnswerFault& f);
    // Bytes [from, to) of a file, or of the stream named by seed.
    bool SendContent(RecorderSim& s, Connection& c, const RecordedFile& file, std::uint64_t from, std::uint64_t to,
                     std::uint32_t bytesPerSecond);
    // The answer, its first bytes one at a time when the fault says so.
    bool SendAnswer(RecorderSim& s, Connection& c, const AnswerFault& f, const std::vector<unsigned char>& answer);

    RecordCatalogue catalogue_;
    std::map<int, std::string> pictures_;  // channel -> JPEG file
    mutable std::mutex lock_;
    SearchScript search_;
    DownloadScript download_;
    RecordDataScript recordData_;
    PictureScript picture_;
    std::atomic<std::uint64_t> bytesSent_{0};
    std::atomic<int> activeTransfers_{0};
};

}  // namespace sim

// Where a command's data goes (--out): standard output for "-", otherwise a
// file written under a temporary name beside it (NAME.part, or NAME.part.TAG
// for a transfer that cannot be continued) and renamed into
// place only once the transfer has succeeded, so a failure never leaves an
// empty or cut file under the name asked for.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zudvr {

struct SinkOptions {
    bool createDirs = false;   // make the missing folders of the path (--create-dirs)
    bool resume = false;       // go on from NAME.part (--continue)
    bool keepPartial = false;  // a failure keeps what arrived in NAME.part, for --continue
};

class DataSink {
public:
    DataSink() = default;
    ~DataSink();  // an open file that was not committed is abandoned
    DataSink(const DataSink&) = delete;
    DataSink& operator=(const DataSink&) = delete;

    static bool IsStandardOutput(const std::string& path) { return path == "-"; }
    // False after a message.
    bool Open(const std::string& path, const SinkOptions& options = SinkOptions());
    bool ToStandardOutput() const { return stdout_; }
    // What the partial file held when resuming: the stream's first Held()
    // bytes are already there and are not written again.
    std::uint64_t Held() const { return held_; }
    // The next bytes of the stream; false once writing failed or the reader
    // of standard output has gone.  From one thread at a time; Failed() and
    // ReaderGone() from any.
    bool Write(const void* data, std::size_t size);
    bool ReaderGone() const { return readerGone_; }
    bool Failed() const { return failed_; }
    // Closes the file and renames it into place (for standard output: flushes).
    // False after a message.
    bool Commit();
    // Closes the file after a failure: removed, or kept as NAME.part when
    // options keep partial transfers and bytes arrived.
    void Abandon();
    const std::string& Path() const { return path_; }
    // "standard output" or the path, for messages.
    std::string Name() const;

private:
    std::string path_, partial_;
    std::FILE* file_ = nullptr;
    SinkOptions options_;
    bool stdout_ = false;
    // Written by the thread that writes, read by the one that waits.
    std::atomic<bool> failed_{false};
    std::atomic<bool> readerGone_{false};
    std::uint64_t held_ = 0;
    std::uint64_t position_ = 0;  // of the stream
};

}  // namespace zudvr

/*
 * Carries a command's data to standard output or into a partial file that gets its final name when
 * Commit succeeds. Open chooses the target and, when resuming, learns how much the partial file
 * holds; Write skips that much of the stream before adding to it. Commit and Abandon both end the
 * sink by clearing file_, which is how the destructor and later calls know that nothing is open.
 */
#include "data_sink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "output.h"
#include "platform/console.h"

namespace zudvr {

namespace fs = std::filesystem;

DataSink::~DataSink() {
    if (file_) Abandon();
}

std::string DataSink::Name() const { return stdout_ ? std::string("standard output") : path_; }

bool DataSink::Open(const std::string& path, const SinkOptions& options) {
    path_ = path;
    options_ = options;
    if (IsStandardOutput(path)) {
        stdout_ = true;
        file_ = Results();
        plat::SetBinaryMode(file_);
        return true;
    }
    std::error_code ec;
    const fs::path target(path);
    if (options.createDirs && target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            Complain("cannot make the folder %s: %s", target.parent_path().string().c_str(), ec.message().c_str());
            return false;
        }
    }
    if (fs::is_directory(target, ec)) {
        Complain("%s is a folder", path.c_str());
        return false;
    }
    // A transfer that cannot be continued takes a name of its own, so two
    // runs writing the same file do not share one.
    partial_ = path + ".part";
    // The random tag turns out.bin into a name such as out.bin.part.0012ab34. With either option
    // set the name stays predictable, because a later run has to find it.
    if (!options.keepPartial && !options.resume) {
        std::random_device random;
        char tag[16];
        std::snprintf(tag, sizeof tag, ".%08x", static_cast<unsigned>(random()));
        partial_ += tag;
    }
    if (options.resume) {
        // A partial file that does not exist sets ec, so held_ becomes 0 and the transfer starts
        // from the beginning.
        const auto size = fs::file_size(partial_, ec);
        held_ = ec ? 0 : static_cast<std::uint64_t>(size);
    }
    // Appending keeps the held bytes; with nothing held, "wb" empties whatever an earlier run left
    // under this name.
    file_ = std::fopen(partial_.c_str(), held_ ? "ab" : "wb");
    if (!file_) {
        const bool missingFolder = target.has_parent_path() && !fs::exists(target.parent_path(), ec);
        Complain("cannot write %s: %s%s", path.c_str(), std::strerror(errno),
                 missingFolder ? " (--create-dirs makes the folder)" : "");
        return false;
    }
    return true;
}

bool DataSink::Write(const void* data, std::size_t size) {
    if (failed_ || !file_) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // What a resumed file holds already is not written twice.
    if (position_ < held_) {
        // With held_ 1000, position_ 900 and 300 bytes coming in, 100 are skipped and 200 written,
        // leaving position_ at 1200.
        const std::uint64_t skip = std::min<std::uint64_t>(held_ - position_, size);
        position_ += skip;
        bytes += skip;
        size -= static_cast<std::size_t>(skip);
    }
    if (size == 0) return true;
    // Cleared so that an EPIPE left by an earlier call is not taken for the reader leaving now.
    // Standard output is flushed on each write so that a closed pipe shows here, not at the end.
    errno = 0;
    if (std::fwrite(bytes, 1, size, file_) != size || (stdout_ && std::fflush(file_) != 0)) {
        failed_ = true;
        readerGone_ = stdout_ && errno == EPIPE;
        return false;
    }
    position_ += size;
    return true;
}

bool DataSink::Commit() {
    if (!file_) return !failed_;
    if (stdout_) {
        file_ = nullptr;
        if (std::fflush(Results()) != 0) failed_ = true;
        if (failed_ && !readerGone_) Complain("writing standard output failed");
        // A reader that has left early is no failure of the command.
        return !failed_ || readerGone_;
    }
    // Closing writes out what is still buffered, so a full disk may show only here; the rename
    // must wait for the result.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed || failed_) {
        failed_ = true;
        Complain("writing %s failed", path_.c_str());
        Abandon();
        return false;
    }
    std::error_code ec;
    fs::rename(partial_, path_, ec);
    if (ec) {
        // Some systems refuse to rename over an existing file.
        fs::remove(path_, ec);
        fs::rename(partial_, path_, ec);
    }
    if (ec) {
        Complain("cannot rename %s to %s: %s", partial_.c_str(), path_.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

void DataSink::Abandon() {
    if (stdout_) {
        file_ = nullptr;
        return;
    }
    if (file_) std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    // The size is taken after the close, so that buffered bytes are counted.
    const auto size = fs::file_size(partial_, ec);
    if (options_.keepPartial && !ec && size > 0) {
        Note("kept %llu bytes in %s (--continue goes on from them)", static_cast<unsigned long long>(size),
             partial_.c_str());
        return;
    }
    fs::remove(partial_, ec);
}

}  // namespace zudvr

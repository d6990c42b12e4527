#include "mp4_pieces.h"

namespace zugw::media {

namespace {

constexpr size_t kHeader = 8, kLargeHeader = 16;
// Far beyond any fragment of one picture or any init segment: a box that
// claims more is not waited for.
constexpr uint64_t kMaxBoxBytes = 64u << 20;

uint64_t Be(const std::string& bytes, size_t at, size_t n) {
    uint64_t value = 0;
    for (size_t i = 0; i < n; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

}  // namespace

bool Mp4Pieces::Append(const uint8_t* data, size_t length) {
    if (broken_) return false;
    pending_.append(reinterpret_cast<const char*>(data), length);
    size_t at = 0;
    while (pending_.size() - at >= kHeader) {
        uint64_t size = Be(pending_, at, 4);
        size_t header = kHeader;
        if (size == 1) {
            // A 64-bit size follows the type: wait for all of it.
            if (pending_.size() - at < kLargeHeader) break;
            size = Be(pending_, at + kHeader, 8);
            header = kLargeHeader;
        }
        // 0 ("to the end of the file"), shorter than its own header, or huge
        if (size < header || size > kMaxBoxBytes) {
            broken_ = true;
            break;
        }
        if (pending_.size() - at < size) break;
        const std::string type = pending_.substr(at + 4, 4);
        building_.append(pending_, at, static_cast<size_t>(size));
        at += static_cast<size_t>(size);
        if (type == "moov" || type == "mdat") {
            ready_.push_back(std::move(building_));
            building_.clear();
        }
    }
    pending_.erase(0, at);
    return !broken_;
}

bool Mp4Pieces::Next(std::string* piece) {
    if (ready_.empty()) return false;
    *piece = std::move(ready_.front());
    ready_.pop_front();
    return true;
}

}  // namespace zugw::media

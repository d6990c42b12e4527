/*
 * Decides whether this gateway serves a recorder: a shard is read from "i/n" text, then the
 * recorder's explicit shard, or else the hash of its name, is taken modulo n and compared with i.
 */
#include "config/shard.h"

#include <cstdlib>

namespace zugw {

bool ParseShard(const std::string& text, Shard* out) {
    const size_t slash = text.find('/');
    // Nine characters fit the longest valid text, "1023/1024", and keep the digits within what
    // atoi can hold.
    if (slash == std::string::npos || slash == 0 || slash + 1 >= text.size() || text.size() > 9) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != slash && (text[i] < '0' || text[i] > '9')) return false;
    const int i = std::atoi(text.substr(0, slash).c_str()), n = std::atoi(text.substr(slash + 1).c_str());
    if (n < 1 || n > 1024 || i < 0 || i >= n) return false;
    *out = {i, n};
    return true;
}

// FNV-1a, 32 bits: fixed by definition, unlike std::hash.
std::uint32_t StableNameHash(const std::string& name) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

bool ServedBy(const RecorderConfig& recorder, const Shard& shard) {
    if (recorder.shard) return *recorder.shard % shard.count == shard.index;
    return static_cast<int>(StableNameHash(recorder.name) % static_cast<std::uint32_t>(shard.count)) == shard.index;
}

}  // namespace zugw

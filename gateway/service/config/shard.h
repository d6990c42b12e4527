// Which gateway of n serves a recorder: a stable hash of its name (the same
// on every machine and release), unless the recorder names its shard.
#pragma once
#include <cstdint>
#include <string>

#include "config/gateway_config.h"

namespace zugw {

struct Shard {
    int index = 0, count = 1;
};

// "i/n" with 0 <= i < n <= 1024.
bool ParseShard(const std::string& text, Shard* out);
std::uint32_t StableNameHash(const std::string& name);
bool ServedBy(const RecorderConfig& recorder, const Shard& shard);

}  // namespace zugw

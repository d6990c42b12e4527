// Access units of an H.264 elementary stream (Annex B byte stream): where
// each picture's bytes begin and end, and which ones a decoder can start
// at.  The live channel paces a file by them; record data cuts a recording
// at them, so that what a client receives still decodes.
#pragma once
#include <cstddef>
#include <vector>

namespace sim {

struct AccessUnit {
    std::size_t offset = 0;  // of its first start code
    std::size_t size = 0;
    bool key = false;        // holds an IDR picture or a sequence parameter set
};

// Every access unit of data, in order; empty when data holds no NAL unit.
// Bytes before the first start code belong to the first unit.
std::vector<AccessUnit> FindAccessUnits(const unsigned char* data, std::size_t n);

}  // namespace sim

// The frame rate an H.264 stream declares: the timing of its first
// sequence parameter set's video usability information.  zudvr-sim paces a
// channel file by it unless told otherwise.
#pragma once
#include <cstddef>

namespace sim {

// Pictures a second (time_scale / (2 * num_units_in_tick)); 0 when the
// stream has no sequence parameter set with timing, or one that does not
// parse.
double DeclaredFrameRate(const unsigned char* data, std::size_t n);

}  // namespace sim

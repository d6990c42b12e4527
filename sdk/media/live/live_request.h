// The live-stream request of a stream connection (command 3).
#pragma once
#include <cstdint>

namespace zu {

class DevSocket;

// Connects, asks for the live stream of a channel, reads the answer and
// starts the connection's receive thread.  On success the two stream
// identifiers are kept as received.
std::int32_t RequestLiveStream(DevSocket& stream, std::int32_t channel, std::int32_t streamWord1,
                               std::int32_t streamWord2, const char* text1, const char* text2,
                               std::uint32_t* streamId1, std::uint32_t* streamId2);

}  // namespace zu

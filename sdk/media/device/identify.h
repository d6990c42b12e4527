// The identification exchange (command 10) of a device being opened.
#pragma once
#include <cstdint>

namespace zu {

class DevSocket;

// On the probe's control connection (connected first if it never was): 0
// with the recorder's info word in *info, else ERR_CONNECT_PROBE, ERR_SEND
// or ERR_RECEIVE.
std::int32_t IdentifyRecorder(DevSocket& control, std::uint32_t* info);

}  // namespace zu

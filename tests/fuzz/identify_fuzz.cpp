// The identification answer as a device being opened reads it: a loopback
// peer writes the input after the request and closes.  A call that succeeds
// must have had a whole 500-byte block whose word at offset 20 is 1, and
// reports the word at offset 24; any other answer is a receive failure.
#include <cstdint>
#include <cstdlib>

#include "ZuDvrNet.h"
#include "sdk/device/dev_socket.h"
#include "sdk/device/probe_device.h"
#include "sdk/media/device/identify.h"
#include "tests/fuzz/answer_peer.h"

namespace {

constexpr std::size_t kBlock = 500;
constexpr std::size_t kMaxInput = 4096;

std::uint32_t LE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A shorter answer ends in six paused empty reads (about 120 ms): the
    // suite's hostile sweep ends the answer at every one of those lengths.
    if (size < kBlock || size > kMaxInput) return 0;
    fuzz::AnswerPeer& peer = fuzz::AnswerPeer::Instance();
    peer.Set(data, size);

    zu::ProbeDevice probe;
    if (probe.SetAddress(peer.Address(), peer.Port(), "admin", "") != 0) std::abort();
    std::uint32_t info = 0xDEADBEEFu;
    const std::int32_t r = zu::IdentifyRecorder(*probe.ControlSocket(), &info);
    probe.setDisConnect();

    const bool confirmed = LE32(data + 20) == 1;
    if (r == 0 && (!confirmed || info != LE32(data + 24))) std::abort();
    if (r != 0 && (r != ERR_RECEIVE || confirmed || info != 0xDEADBEEFu)) std::abort();
    return 0;
}

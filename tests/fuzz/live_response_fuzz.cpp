// The answer to a live-stream request, as a stream connection reads it
// before its receive thread takes over: a loopback peer writes the input
// after the request and closes.  A start succeeds only on an answer whose
// errorcode is 0, and then reports the two identifiers as they came.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ZuDvrNet.h"
#include "sdk/device/dev_socket.h"
#include "sdk/lan/diagnostics_log.h"
#include "sdk/media/live/live_request.h"
#include "tests/fuzz/answer_peer.h"

namespace {

constexpr std::size_t kMaxInput = 4096;

std::uint32_t LE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Each start writes a line to the diagnostics log: a folder of the run's own.
void KeepTheLogAside() {
    static const bool done = [] {
        static std::string folder = (std::filesystem::temp_directory_path() / "zudvr-fuzz-log" / "").string();
        std::filesystem::create_directories(folder);
        zu::SetLogFolderForTesting(folder.c_str());
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return 0;
    KeepTheLogAside();
    fuzz::AnswerPeer& peer = fuzz::AnswerPeer::Instance();
    peer.Set(data, size);

    zu::DevSocket stream;
    stream.SetAddress(peer.Address(), peer.Port());
    stream.SetType(DEVICE_TYPE_RECORDER, DEVICE_SUBTYPE_02);
    std::uint32_t id1 = 0xDEADBEEFu, id2 = 0xDEADBEEFu;
    const std::int32_t r = zu::RequestLiveStream(stream, 3, 0, 0, "text1", "text2", &id1, &id2);
    const bool started = stream.HasReceiveThread();
    stream.StopReceiving();
    stream.Close();

    if (r == 0) {
        if (!started || size < 8 || LE32(data + 4) != 0) std::abort();
        // An answer that announces both identifiers was read through them.
        if (LE32(data) >= 16 && (size < 16 || id1 != LE32(data + 8) || id2 != LE32(data + 12))) std::abort();
    } else if (started || id1 != 0xDEADBEEFu || id2 != 0xDEADBEEFu) {
        std::abort();
    }
    return 0;
}

// The client's reply handling on raw bytes: the transfer layer's framing on
// a holding buffer of the call's kind, then the reply's reader into the
// caller's result slots, as a call reads its reply.  The bytes come in
// pieces the first byte chooses, then the stream ends; the reply is read
// twice, so that bytes held back after a first message start the second.
// The first byte also chooses the result slots and the holding buffer's
// size (which bounds each header read, so small sizes cut the stream
// finely).  Slots and the holding buffer are exact-size blocks, so any
// write past one is an overrun.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_clinet_internal.h"
#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_reply.h"
#include "dvr/modules/vscp/transfer/zu_vscp_transfer.h"
#include "fuzz_input.h"

using namespace zu::vscp;

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;

// The input's bytes as the socket would give them, then the end of the stream.
class PieceSource final : public ByteSource {
public:
    explicit PieceSource(fuzz::Pieces& in) : in_(in) {}
    plat::IoOutcome Some(void* into, std::size_t n, std::size_t* got) override {
        *got = 0;
        if (in_.Empty()) return plat::IoOutcome::Closed;
        const std::uint8_t* at = nullptr;
        *got = in_.Take(n, &at);
        std::memcpy(into, at, *got);
        return plat::IoOutcome::Done;
    }

private:
    fuzz::Pieces& in_;
};

struct FreeBytes {
    void operator()(void* p) const { std::free(p); }
};

// MctpClientInternal::ReadReply's steps on the entry and the source.
std::int32_t ReadReply(TransferBuffer* entry, ByteSource& source, RemoteReply* reply) {
    char* headText = nullptr;
    unsigned char* bodyBytes = nullptr;
    std::int32_t bodyLength = 0;
    std::int32_t r =
        ZU_VSCP_Transfer_ReceiveFrom(entry, source, &headText, &bodyBytes, &bodyLength, ReplyBodyBound(reply));
    std::unique_ptr<char, FreeBytes> head(headText);
    std::unique_ptr<unsigned char, FreeBytes> body(bodyBytes);
    if (r != 0) return r;
    if (entry->held > entry->capacity) __builtin_trap();
    ReplyHead parts;
    r = ReadReplyHead(head.get(), &parts);
    if (r != 0) return r;
    return TakeReplyBody(parts, body.get(), body ? static_cast<std::uint32_t>(bodyLength) : 0u, reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > kMaxInput) return 0;
    const unsigned choice = data[0];

    static const std::uint32_t kSlotSizes[] = {56, 4, 0, 1};
    ArgSegment slots[4];
    for (int i = 0; i < 4; ++i) slots[i] = {kSlotSizes[i] ? std::malloc(kSlotSizes[i]) : nullptr, kSlotSizes[i]};
    RemoteReply reply{};
    reply.resultCount = static_cast<std::int32_t>(choice & 3) + ((choice & 4) ? 1 : 0);
    reply.results = (choice & 8) ? nullptr : slots;

    static const std::uint32_t kHolding[] = {kCallHoldingBytes, 1, 5, 3000};
    const std::uint32_t capacity = kHolding[(choice >> 5) & 3];
    std::unique_ptr<unsigned char[]> hold(new unsigned char[capacity]);
    TransferBuffer entry{};
    entry.capacity = capacity;
    entry.data = hold.get();
    entry.callers = true;

    fuzz::Pieces in(data, size);
    PieceSource source(in);
    ReadReply(&entry, source, &reply);
    ReadReply(&entry, source, &reply);
    for (auto& s : slots) std::free(s.data);
    return 0;
}

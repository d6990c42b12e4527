/*
 * Writes message headers, numbered from one counter that all callers share. Only the sequence
 * number is little-endian.
 */
#include <atomic>

#include "sdk/media/wire/wire.h"

namespace zu {

namespace {
std::atomic<std::uint32_t> g_sequence{0};
}

void BuildHeader(unsigned char* header, std::uint32_t command, std::uint32_t totalLength) {
    PutBE32(header + MsgHeaderView::kMagic, 1);
    PutBE32(header + MsgHeaderView::kCommand, command & 0xFFu);
    // 0, 1, ..., 10000, 0, ...: a counter above the bound starts again at 0.
    std::uint32_t seq = g_sequence.load();
    for (;;) {
        std::uint32_t use = seq > kSeqWrapAbove ? 0 : seq;
        // On failure seq is reloaded and the choice made anew, so two threads never take the same
        // step of the counter.
        if (g_sequence.compare_exchange_weak(seq, use + 1)) {
            seq = use;
            break;
        }
    }
    PutLE32(header + MsgHeaderView::kSeq, seq);
    PutBE32(header + MsgHeaderView::kMsgLength, totalLength);
}

void SetNextSequence(std::uint32_t value) { g_sequence.store(value); }

}  // namespace zu

// The per-viewer bound: what a viewer may still queue, and where it may
// resume after falling behind (only at a key frame, so it never decodes junk).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zugw::media {

class KeyFrameGate {
public:
    enum class Verdict {
        Pass,         // queue the unit
        Drop,         // skip it (waiting for a key frame)
        StartDrop,    // skip it: the viewer just overflowed and now waits for a key frame
    };

    explicit KeyFrameGate(size_t limitBytes) : limit_(limitBytes) {}

    // queuedBytes: what the viewer holds now; unitBytes: the access unit offered.
    Verdict Offer(bool keyFrame, size_t queuedBytes, size_t unitBytes);
    // The stream starts anew (restart, new viewer): resume at the next key frame
    // without counting the skipped units as drops.
    void Resync() { waitingForKey_ = true; overflowed_ = false; }

    uint64_t Drops() const { return drops_; }
    uint64_t Episodes() const { return episodes_; }

private:
    size_t limit_;
    bool waitingForKey_ = true;
    bool overflowed_ = false;
    uint64_t drops_ = 0;
    uint64_t episodes_ = 0;
};

}  // namespace zugw::media

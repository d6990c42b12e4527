#include "key_frame_gate.h"

namespace zugw::media {

KeyFrameGate::Verdict KeyFrameGate::Offer(bool keyFrame, size_t queuedBytes, size_t unitBytes) {
    // An empty queue takes any unit, so a key frame beyond the bound still gets through.
    const bool fits = queuedBytes == 0 || queuedBytes + unitBytes <= limit_;
    if (waitingForKey_) {
        if (keyFrame && fits) {
            waitingForKey_ = false;
            overflowed_ = false;
            return Verdict::Pass;
        }
        if (overflowed_) ++drops_;
        return Verdict::Drop;
    }
    if (fits) return Verdict::Pass;
    waitingForKey_ = true;
    overflowed_ = true;
    ++drops_;
    ++episodes_;
    return Verdict::StartDrop;
}

}  // namespace zugw::media

#include "key_frame_gate.h"

#include <gtest/gtest.h>

namespace zugw::media {
namespace {

using V = KeyFrameGate::Verdict;

TEST(KeyFrameGate, ANewViewerStartsAtAKeyFrameWithoutCountingDrops) {
    KeyFrameGate gate(1000);
    EXPECT_EQ(gate.Offer(false, 0, 100), V::Drop);
    EXPECT_EQ(gate.Offer(false, 0, 100), V::Drop);
    EXPECT_EQ(gate.Offer(true, 0, 100), V::Pass);
    EXPECT_EQ(gate.Offer(false, 100, 100), V::Pass);
    EXPECT_EQ(gate.Drops(), 0u);
}

TEST(KeyFrameGate, AFullViewerDropsToTheNextKeyFrameThatFits) {
    KeyFrameGate gate(1000);
    ASSERT_EQ(gate.Offer(true, 0, 400), V::Pass);
    EXPECT_EQ(gate.Offer(false, 900, 200), V::StartDrop);
    // Room again, but a delta frame cannot be decoded without what was dropped.
    EXPECT_EQ(gate.Offer(false, 0, 100), V::Drop);
    // A key frame that still does not fit is dropped too.
    EXPECT_EQ(gate.Offer(true, 950, 100), V::Drop);
    EXPECT_EQ(gate.Offer(true, 100, 100), V::Pass);
    EXPECT_EQ(gate.Offer(false, 200, 100), V::Pass);
    EXPECT_EQ(gate.Drops(), 3u);
    EXPECT_EQ(gate.Episodes(), 1u);
    // A restart of the stream is not the viewer's fault.
    gate.Resync();
    EXPECT_EQ(gate.Offer(false, 0, 100), V::Drop);
    EXPECT_EQ(gate.Drops(), 3u);
}

TEST(KeyFrameGate, AKeyFrameLargerThanTheBoundStillReachesAnEmptyViewer) {
    KeyFrameGate gate(1000);
    EXPECT_EQ(gate.Offer(true, 0, 5000), V::Pass);
    EXPECT_EQ(gate.Offer(false, 5000, 10), V::StartDrop);
}

}  // namespace
}  // namespace zugw::media

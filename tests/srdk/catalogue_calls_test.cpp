// Every catalogue function through its export: the blocks the recorder
// receives (order, lengths, bytes) and, for each get, what lands in the
// caller's memory, with a reply of fewer entries than the caller offered
// room for.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/srdk/srdk_support.h"

using namespace srdktest;

namespace {

// One parameterised test body calls each exported function, with the row number in Exports() as
// its parameter. The row's shape selects the function type to call through, the arguments, the
// reply to queue and the blocks the recorder should receive. Replies are queued before the call,
// since the call waits for its answer. After the switch, shared checks compare the return code and
// the single recorded request with what the chosen case set up. A new shape therefore needs its
// own case, while a new row with a known shape needs no code here.
constexpr std::int32_t kIndex = 0x0A0B0C0D;
// Result buffers are filled with this value beforehand, so a byte the call should have left alone
// can be told from one it wrote.
constexpr unsigned char kUntouched = 0xEE;

class CatalogueCall : public ::testing::TestWithParam<std::size_t> {
protected:
    const Export& E() const { return Exports()[GetParam()]; }
    // Gives neighbouring rows different data, 1 for row 0 and 14 for row 1, and leaves Seed() + 1
    // free for a second block in the same call.
    unsigned Seed() const { return static_cast<unsigned>(GetParam() * 13 + 1); }
};

TEST_P(CatalogueCall, SendsItsBlocksAndFillsItsResults) {
    const Export& e = E();
    const std::size_t s = e.size;
    Recorder rec;
    ASSERT_NE(nullptr, rec.handle);
    DeviceHandle h = rec.handle;

    std::vector<Bytes> expectSent;
    // Starts as a failure, so a shape that no case handles is caught by the check for 0 after the
    // switch.
    ZuResult rc = -1;

    // Array gets: the caller offers room for 3 entries; the recorder returns 2.
    const Bytes two = Pattern(2 * s, Seed());
    auto arrayReply = [&] { rec.Reply(e.name, {two, Word(2)}); };
    // The room is counted in entries. With 48-byte entries and room for 3, the first 96 of 144
    // bytes must equal the reply and the last 48 must still be 0xEE. A failed ASSERT leaves only
    // this lambda, not the test.
    auto checkArray = [&](const Bytes& array, std::int32_t count, std::size_t room) {
        EXPECT_EQ(2, count);
        ASSERT_EQ(room * s, array.size());
        EXPECT_EQ(two, Bytes(array.begin(), array.begin() + static_cast<long>(2 * s)));
        for (std::size_t i = 2 * s; i < array.size(); ++i) ASSERT_EQ(kUntouched, array[i]) << "byte " << i;
    };

    switch (e.shape) {
        case Shape::IndexedArraySet: {
            Bytes array = Pattern(2 * s, Seed());
            rc = e.As<ZuSrdkIndexedArraySetFn>()(h, kIndex, array.data(), 2);
            expectSent = {Word(kIndex), array, Word(2)};
            break;
        }
        case Shape::ArraySet: {
            Bytes array = Pattern(2 * s, Seed());
            rc = e.As<ZuSrdkArraySetFn>()(h, array.data(), 2);
            expectSent = {array, Word(2)};
            break;
        }
        case Shape::RecordSet: {
            Bytes record = Pattern(s, Seed());
            rc = e.As<ZuSrdkRecordSetFn>()(h, record.data());
            expectSent = {record};
            break;
        }
        case Shape::IndexedRecordSet: {
            Bytes record = Pattern(s, Seed());
            rc = e.As<ZuSrdkIndexedRecordSetFn>()(h, kIndex, record.data());
            expectSent = {Word(kIndex), record};
            break;
        }
        case Shape::PortSet:
            rc = e.As<ZuSrdkPortSetFn>()(h, 0xA1B2);
            // The port travels as two bytes, low byte first: 0xA1B2 is sent as B2 A1.
            expectSent = {{0xB2, 0xA1}};
            break;
        case Shape::PairSet: {
            // The different seeds make the two blocks differ in content, so sending them in the
            // wrong order is noticed even if their sizes were equal.
            Bytes netdev = Pattern(64, Seed()), attributes = Pattern(s, Seed() + 1);
            rc = e.As<ZuSrdkPairSetFn>()(h, netdev.data(), attributes.data());
            expectSent = {netdev, attributes};
            break;
        }
        case Shape::Delete:
            rc = e.As<ZuSrdkDeleteFn>()(h, 0x11223344);
            expectSent = {Word(0x11223344)};
            break;
        case Shape::None:
            rc = e.As<ZuSrdkNoneFn>()(h);
            expectSent = {};
            break;
        case Shape::IndexedArrayGet:
        case Shape::BoundedCopy: {
            arrayReply();
            Bytes array(3 * s, kUntouched);
            std::int32_t count = 3;
            rc = e.As<ZuSrdkIndexedArrayGetFn>()(h, kIndex, array.data(), &count);
            // The count the caller passes in goes out as its room, 3, and the same variable comes
            // back holding the 2 entries returned.
            expectSent = {Word(kIndex), Word(3)};
            checkArray(array, count, 3);
            break;
        }
        case Shape::FixedCount: {
            arrayReply();
            // The buffer has to hold 16 entries whatever the count says, because that is the room
            // announced to the recorder.
            Bytes array(16 * s, kUntouched);
            std::int32_t count = 7;  // not read: the call always asks for 16
            rc = e.As<ZuSrdkIndexedArrayGetFn>()(h, kIndex, array.data(), &count);
            expectSent = {Word(kIndex), Word(16)};
            checkArray(array, count, 16);
            break;
        }
        case Shape::ArrayGet:
        case Shape::ListGetNoCount: {
            arrayReply();
            Bytes array(3 * s, kUntouched);
            std::int32_t count = 3;
            rc = e.As<ZuSrdkArrayGetFn>()(h, array.data(), &count);
            // The list get without a count sends no blocks, so expectSent stays empty, yet its
            // count is still set from the reply.
            if (e.shape == Shape::ArrayGet) expectSent = {Word(3)};
            checkArray(array, count, 3);
            break;
        }
        case Shape::RecordGet:
        case Shape::PortGet:
        case Shape::IndexedRecordGet: {
            Bytes reply = Pattern(s, Seed());
            rec.Reply(e.name, {reply});
            Bytes record(s, kUntouched);
            if (e.shape == Shape::IndexedRecordGet) {
                rc = e.As<ZuSrdkIndexedRecordGetFn>()(h, kIndex, record.data());
                expectSent = {Word(kIndex)};
            } else if (e.shape == Shape::PortGet) {
                std::uint16_t port = 0;
                rc = e.As<ZuSrdkPortGetFn>()(h, &port);
                // Copies the port's raw bytes into the record so that one comparison serves all
                // three shapes.
                std::memcpy(record.data(), &port, 2);
            } else {
                rc = e.As<ZuSrdkRecordGetFn>()(h, record.data());
            }
            EXPECT_EQ(reply, record);
            break;
        }
        case Shape::PairGet: {
            Bytes netdev = Pattern(64, Seed()), reply = Pattern(s, Seed() + 1);
            rec.Reply(e.name, {reply});
            Bytes attributes(s, kUntouched);
            rc = e.As<ZuSrdkPairGetFn>()(h, netdev.data(), attributes.data());
            // The device block is input only: it is sent, and the reply carries just the
            // attributes.
            expectSent = {netdev};
            EXPECT_EQ(reply, attributes);
            break;
        }
        case Shape::Add: {
            // The reply to an add is a single word, the new id, which must reach the caller's
            // variable in place of the initial 0.
            rec.Reply(e.name, {Word(4242)});
            Bytes record = Pattern(s, Seed());
            std::int32_t id = 0;
            rc = e.As<ZuSrdkAddFn>()(h, record.data(), &id);
            expectSent = {record};
            EXPECT_EQ(4242, id);
            break;
        }
    }

    EXPECT_EQ(0, rc);
    // Also shows that opening the handle sends no request that the server counts.
    ASSERT_EQ(1u, rec.server.RequestCount());
    sim::MctpRequest r = rec.Last();
    EXPECT_EQ(e.name, r.target);
    EXPECT_EQ("0x10", r.Header("Func-Version"));
    ASSERT_TRUE(r.bodyIsHdp);
    std::vector<Bytes> sent = Segments(r);
    // Must stop the test on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(expectSent.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(expectSent[i].size(), sent[i].size()) << "block " << i;
        EXPECT_EQ(expectSent[i], sent[i]) << "block " << i;
    }
}

// GoogleTest accepts only unique names of letters, digits and underscores here, so the table's
// function names must keep to that.
std::string NameOf(const ::testing::TestParamInfo<std::size_t>& info) { return Exports()[info.param].name; }

INSTANTIATE_TEST_SUITE_P(EveryFunction, CatalogueCall, ::testing::Range<std::size_t>(0, Exports().size()), NameOf);

TEST(Catalogue, SetsWithoutResultsAndGetsWithResultsAsCounted) {
    std::size_t sets = 0;
    for (const Export& e : Exports()) sets += IsSet(e.shape) ? 1 : 0;
    EXPECT_EQ(87u, Exports().size());
    // The remaining 45 of the 87 functions return results. Adding a function changes the total,
    // and this number too if it is a set.
    EXPECT_EQ(42u, sets);
}

}  // namespace

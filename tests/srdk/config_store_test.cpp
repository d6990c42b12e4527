// The simulator's configuration store through the library: what a set
// writes, the matching get reads back; before any set, defaults of the
// catalogue's sizes.
#include <gtest/gtest.h>

#include "tests/srdk/srdk_support.h"

using namespace srdktest;

namespace {

// The export table drives this test: each set is matched to its get by name, the set's shape picks
// the signatures to call, and the bytes read back are compared after the switch. The ASSERT macros
// return from the whole test, so the first failing pair also ends the check of the later ones; the
// trace names the pair.
TEST(ConfigStore, EveryGetReadsBackWhatItsSetWrote) {
    Recorder rec;
    std::size_t pairs = 0;
    for (const Export& set : Exports()) {
        const Export& get = ExportNamed(sim::MatchingGet(set.name));
        if (!IsSet(set.shape) || get.fn == nullptr) continue;
        SCOPED_TRACE(set.name);
        // The running count doubles as the pattern seed, so each pair is written with a seed of
        // its own.
        ++pairs;
        const std::size_t s = set.size;
        // Two entries for the array shapes; the record shapes cut this to one before the call.
        Bytes data = Pattern(2 * s, static_cast<unsigned>(pairs));
        Bytes netdev = Pattern(64, 1);
        // Room for 16 entries, and count starts at 16 to say so. The get has to lower it to 2, so
        // a count left unchanged fails the test. Each case then trims this buffer to the bytes
        // expected, because the vector comparison also compares lengths.
        Bytes back(16 * s, 0);
        std::int32_t count = 16;
        switch (set.shape) {
            case Shape::IndexedArraySet:
                ASSERT_EQ(0, set.As<ZuSrdkIndexedArraySetFn>()(rec.handle, 4, data.data(), 2));
                ASSERT_EQ(0, get.As<ZuSrdkIndexedArrayGetFn>()(rec.handle, 4, back.data(), &count));
                EXPECT_EQ(2, count);
                back.resize(2 * s);
                break;
            case Shape::ArraySet:
                ASSERT_EQ(0, set.As<ZuSrdkArraySetFn>()(rec.handle, data.data(), 2));
                ASSERT_EQ(0, get.As<ZuSrdkArrayGetFn>()(rec.handle, back.data(), &count));
                EXPECT_EQ(2, count);
                back.resize(2 * s);
                break;
            case Shape::RecordSet:
                data.resize(s);
                ASSERT_EQ(0, set.As<ZuSrdkRecordSetFn>()(rec.handle, data.data()));
                ASSERT_EQ(0, get.As<ZuSrdkRecordGetFn>()(rec.handle, back.data()));
                back.resize(s);
                break;
            case Shape::IndexedRecordSet:
                data.resize(s);
                ASSERT_EQ(0, set.As<ZuSrdkIndexedRecordSetFn>()(rec.handle, 3, data.data()));
                ASSERT_EQ(0, get.As<ZuSrdkIndexedRecordGetFn>()(rec.handle, 3, back.data()));
                back.resize(s);
                break;
            // The port travels as a number, not as bytes, so it is compared here. The continue
            // goes on to the next export and passes over the byte comparison, which would set the
            // unused pattern against zeros.
            case Shape::PortSet: {
                std::uint16_t port = 0;
                ASSERT_EQ(0, set.As<ZuSrdkPortSetFn>()(rec.handle, 8554));
                ASSERT_EQ(0, get.As<ZuSrdkPortGetFn>()(rec.handle, &port));
                EXPECT_EQ(8554, port);
                continue;
            }
            // The same 64-byte netdev block goes to both calls as the key; only the second block
            // is compared.
            case Shape::PairSet:
                data.resize(s);
                ASSERT_EQ(0, set.As<ZuSrdkPairSetFn>()(rec.handle, netdev.data(), data.data()));
                ASSERT_EQ(0, get.As<ZuSrdkPairGetFn>()(rec.handle, netdev.data(), back.data()));
                back.resize(s);
                break;
            default:
                FAIL() << "no get for this shape";
        }
        EXPECT_EQ(data, back);
    }
    // Without this floor the test would pass with nothing checked if the names stopped matching.
    EXPECT_GT(pairs, 30u);
}

TEST(ConfigStore, IndexedValuesAreKeptPerIndex) {
    Recorder rec;
    // There is room for two entries, so a store that joined both indexes into one list would
    // answer a count of 2 instead of 1.
    Bytes a = Pattern(56, 1), b = Pattern(56, 2), back(56 * 2, 0);
    ASSERT_EQ(0, ZU_SRDK_MEDIA_SetAudioAttr(rec.handle, 0, a.data(), 1));
    ASSERT_EQ(0, ZU_SRDK_MEDIA_SetAudioAttr(rec.handle, 1, b.data(), 1));
    std::int32_t count = 2;
    ASSERT_EQ(0, ZU_SRDK_MEDIA_GetAudioAttr(rec.handle, 1, back.data(), &count));
    EXPECT_EQ(1, count);
    EXPECT_EQ(b, Bytes(back.begin(), back.begin() + 56));
}

TEST(ConfigStore, DefaultsBeforeAnySetHaveTheCatalogueSizes) {
    Recorder rec;
    // The non-zero fill tells zeros written by the get from bytes it never touched, so the whole
    // 3376-byte record must be written.
    Bytes email(3376, 0xEE);
    ASSERT_EQ(0, ZU_SRDK_NET_GetEmailAttr(rec.handle, email.data()));
    EXPECT_EQ(Bytes(3376, 0), email);

    Bytes osd(6060 * 4, 0xEE);
    std::int32_t count = 4;
    ASSERT_EQ(0, ZU_SRDK_MEDIA_GetOsd(rec.handle, osd.data(), &count));
    EXPECT_EQ(1, count);  // one default entry
    EXPECT_EQ(Bytes(6060, 0), Bytes(osd.begin(), osd.begin() + 6060));
}

TEST(ConfigStore, AddAnswersANewValueEachTime) {
    Recorder rec;
    // Both calls send the same record, so the differing values can't come from the input. Only
    // their inequality is required, no particular number.
    Bytes user(728, 1);
    std::int32_t first = 0, second = 0;
    ASSERT_EQ(0, ZU_SRDK_SYS_USERMNG_AddUser(rec.handle, user.data(), &first));
    ASSERT_EQ(0, ZU_SRDK_SYS_USERMNG_AddUser(rec.handle, user.data(), &second));
    EXPECT_NE(first, second);
}

}  // namespace

namespace {

// The store checks the blocks against its own sizes, not the library's: a
// block one structure too long or short is refused before anything is kept.
TEST(ConfigStore, BlocksOfOtherSizesAreRefused) {
    struct Case {
        const char* function;
        std::vector<Bytes> blocks;
        int status;
        bool keyed = false;  // kept under its first block (index or network device)
    };
    // An audio entry is 56 bytes and the last word is the entry count. With a count of 1, 60 bytes
    // is four too many, and 112 bytes is two whole entries where one was announced, so both are
    // refused.
    const Case cases[] = {
        {"ZU_SRDK_MEDIA_SetAudioAttr", {Word(0), Bytes(56, 1), Word(1)}, 200, true},
        {"ZU_SRDK_MEDIA_SetAudioAttr", {Word(0), Bytes(60, 1), Word(1)}, 400, true},
        {"ZU_SRDK_MEDIA_SetAudioAttr", {Word(0), Bytes(112, 1), Word(1)}, 400, true},
        {"ZU_SRDK_GUI_SetAttr", {Bytes(40, 1)}, 200},
        {"ZU_SRDK_GUI_SetAttr", {Bytes(44, 1)}, 400},
        {"ZU_SRDK_NET_SetWebServerPort", {Bytes(4, 1)}, 400},
        {"ZU_SRDK_NET_Network_SetNetdevAttr", {Bytes(64, 1), Bytes(112, 1)}, 200, true},
        {"ZU_SRDK_NET_Network_SetNetdevAttr", {Bytes(60, 1), Bytes(112, 1)}, 400, true},
        {"ZU_SRDK_SYS_USERMNG_AddGroup", {Bytes(728, 1)}, 400},
        {"ZU_SRDK_SYS_USERMNG_DelUser", {Bytes(2, 1)}, 400},
    };
    for (const Case& c : cases) {
        // The index is taken from the element's address, so c must stay a reference into the
        // array; function names repeat and would not identify a case.
        SCOPED_TRACE(std::string(c.function) + " case " + std::to_string(&c - cases));
        // A fresh store for each case: the accepted audio block is kept under Word(0), and in a
        // shared store the refused cases with that same key would still find it.
        sim::ConfigStore store;
        // The request is built by hand and given straight to the store, which lets a case use
        // block sizes that the library's calls don't let a caller choose.
        sim::MctpRequest request;
        request.target = c.function;
        request.bodyIsHdp = true;
        for (const Bytes& b : c.blocks) request.segments.push_back(sim::MctpSegment{{}, b});
        const sim::MctpReply reply = store.Handle(request);
        EXPECT_EQ(c.status == 200 ? std::string("MCTP/1.0 200 OK") : std::string("MCTP/1.0 400 Bad Request"),
                  reply.statusLine);
        // The lookup uses the very key the case sent, so a refused block must have left nothing
        // under it.
        EXPECT_EQ(c.status == 200, store.Stored(c.function, c.keyed ? c.blocks[0] : Bytes()).has_value());
    }
}

}  // namespace

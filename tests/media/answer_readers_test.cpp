// The readers of the recordings' answers on byte strings: limits, short
// heads, and picture records cut at every size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "sdk/media/wire/picture_record_reader.h"
#include "sdk/media/exchange/response_reader.h"

using namespace zu;

namespace {

// Builds the eight-byte response head, both numbers with the low byte first: a packSize of 501
// becomes F5 01 00 00. The error code is made unsigned before it is shifted.
std::vector<unsigned char> Head(std::uint32_t packSize, std::int32_t errorcode) {
    std::vector<unsigned char> v(8);
    for (int i = 0; i < 4; ++i) v[i] = static_cast<unsigned char>(packSize >> (8 * i));
    for (int i = 0; i < 4; ++i) v[4 + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(errorcode) >> (8 * i));
    return v;
}

// Feeds the bytes in pieces of at most piece; the last step's result.
ResponseReader::Step Feed(ResponseReader& r, const std::vector<unsigned char>& bytes, std::size_t piece) {
    ResponseReader::Step step = ResponseReader::Step::More;
    for (std::size_t at = 0; at < bytes.size() && step == ResponseReader::Step::More;) {
        // The reader sets the upper limit through Missing, so no more is copied to Next than it
        // has asked for, however large the piece is.
        std::size_t n = std::min({piece, r.Missing(), bytes.size() - at});
        std::memcpy(r.Next(), bytes.data() + at, n);
        at += n;
        step = r.Got(n);
    }
    return step;
}

// The limits are tested from both sides: 500 bytes fit a 500-byte buffer and 501 do not. A
// packSize below 8 is refused or taken as a bare head, depending on refuseShort.
TEST(ResponseReader, LimitsAndShortHeads) {
    struct Case {
        const char* name;
        std::uint32_t packSize;
        std::size_t capacity;
        bool refuseShort;
        ResponseReader::Step expect;
    } cases[] = {
        {"bare head", 8, 500, true, ResponseReader::Step::Done},
        {"exactly the buffer", 500, 500, false, ResponseReader::Step::Done},
        {"one byte past the buffer", 501, 500, false, ResponseReader::Step::Refused},
        {"short head refused", 7, 500, true, ResponseReader::Step::Refused},
        {"short head as a bare head", 0, 500, false, ResponseReader::Step::Done},
        {"huge", 0xFFFFFFFFu, 1048576, true, ResponseReader::Step::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pieces of 1 and 3 bytes split the head across several steps, while 500 lets the reader
        // take all it asks for at once.
        for (std::size_t piece : {1, 3, 500}) {
            std::vector<unsigned char> buffer(c.capacity, 0xCC);
            ResponseReader r(buffer.data(), buffer.size(), c.refuseShort);
            std::vector<unsigned char> bytes = Head(c.packSize, 0);
            // Only an answer that should be accepted gets a body, so 500 adds 492 bytes after the
            // head. A refused one must be settled by its head alone.
            if (c.packSize > 8 && c.packSize <= c.capacity) bytes.resize(c.packSize, 0x11);
            EXPECT_EQ(c.expect, Feed(r, bytes, piece));
            // Nothing beyond the head is asked for once it is refused.
            if (c.expect == ResponseReader::Step::Refused) {
                EXPECT_EQ(8u, r.Received());
            }
        }
    }
}

// Builds a picture record: head, extension bytes, then the picture padded with zeros to a multiple
// of 8. A length of 5 gives the bytes 5, 12, 19, 26, 33 and three zeros. As the pattern depends on
// the length, data left from another record is noticed.
std::vector<unsigned char> Record(std::uint32_t length, std::uint16_t extension, unsigned char first = '0') {
    std::vector<unsigned char> v(kPictureHeadSize, 0);
    v[0] = first;
    std::memcpy(v.data() + 1, "0dcH264", 7);
    for (int i = 0; i < 4; ++i) v[8 + i] = static_cast<unsigned char>(length >> (8 * i));
    v[12] = static_cast<unsigned char>(extension);
    v[13] = static_cast<unsigned char>(extension >> 8);
    v.resize(v.size() + extension, 0xEE);
    const std::size_t padded = (static_cast<std::size_t>(length) + 7) / 8 * 8;
    for (std::size_t i = 0; i < padded; ++i) v.push_back(static_cast<unsigned char>(i < length ? i * 7 + length : 0));
    return v;
}

TEST(PictureRecordReader, RecordsHeadsAndOverlongRecordsAtEveryCut) {
    constexpr std::size_t kCapacity = 64;
    std::vector<unsigned char> stream;
    auto add = [&](const std::vector<unsigned char>& v) { stream.insert(stream.end(), v.begin(), v.end()); };
    add(Record(5, 3, 'x'));                            // any first byte
    add(std::vector<unsigned char>(kPictureHeadSize, 'G'));  // no record head
    add(Record(65, 0));                                // 72 bytes rounded: past the buffer
    add(Record(0, 2));
    // The 1,000 extension bytes far exceed the 64-byte buffer, and the picture must still start at
    // the buffer's first byte.
    add(Record(64, 1000));                             // fills the buffer exactly
    for (std::size_t piece : {1, 5, 24, 100, 4096}) {
        SCOPED_TRACE(piece);
        std::vector<unsigned char> buffer(kCapacity);
        PictureRecordReader r(buffer.data(), buffer.size());
        std::vector<std::pair<PictureRecordReader::Event, std::uint32_t>> events;
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t n = std::min({piece, r.Want(), stream.size() - at});
            // A reader that wanted zero bytes would keep this loop from ever advancing, so that
            // ends the test.
            ASSERT_GT(n, 0u);
            std::memcpy(r.Next(), stream.data() + at, n);
            at += n;
            const PictureRecordReader::Event e = r.Got(n);
            if (e == PictureRecordReader::Event::Picture) {
                // The picture has to be compared now, because the next record reuses the same
                // buffer.
                for (std::uint32_t i = 0; i < r.Length(); ++i)
                    ASSERT_EQ(static_cast<unsigned char>(i * 7 + r.Length()), buffer[i]);
            }
            if (e != PictureRecordReader::Event::More) events.push_back({e, r.Length()});
        }
        using E = PictureRecordReader::Event;
        // The bad head is expected with length 5, the value left from the record before it. The
        // skipped record reports its own 65, not the 72 bytes it takes up with padding.
        const std::vector<std::pair<E, std::uint32_t>> want = {
            {E::Picture, 5}, {E::BadHead, 5}, {E::Skipped, 65}, {E::Picture, 0}, {E::Picture, 64}};
        EXPECT_EQ(want, events);
        EXPECT_EQ(kPictureHeadSize, r.Want());  // ready for the next head
    }
}

}  // namespace

// HDP bodies: the writer's exact bytes, round trips of awkward data, and
// bodies that lie about their lengths, parsed from buffers of exactly their
// size so that any read beyond them shows under AddressSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ZuDvrNet.h"
#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc_hdp.h"
#include "sim/server/mctp_server.h"
#include "vscp/vscp_support.h"

using namespace zu::vscp;
using test::B;
using test::Bytes;
using test::operator+;

namespace {

// Builds a body through the list interface. The segments outlive the list here, so the list may
// point at them (copy 0) or duplicate them (copy 1) with the same result. The packet text comes
// back as a separate malloc block that the caller frees, independently of destroying the list.
Bytes Make(const std::vector<Bytes>& segments, int copy = 0) {
    HdpList* list = nullptr;
    EXPECT_EQ(0, ZU_VSCP_Hdp_Create(&list));
    for (const Bytes& s : segments) EXPECT_EQ(0, ZU_VSCP_Hdp_AddSegment(list, s.data(), static_cast<std::uint32_t>(s.size()), copy));
    char* text = nullptr;
    std::uint32_t n = 0;
    EXPECT_EQ(0, ZU_VSCP_Hdp_MakePacket(list, &text, &n));
    Bytes out(text, text + n);
    std::free(text);
    ZU_VSCP_Hdp_Destroy(list);
    return out;
}

// The same body written from the segments in place, into exactly its size.
Bytes FromPieces(const std::vector<Bytes>& segments) {
    std::vector<HdpPiece> pieces;
    // An empty segment is passed as a null pointer with length 0, which has to be accepted, while
    // a null pointer with a non-zero length is refused. Passing null also keeps the result from
    // depending on what data() gives for an empty vector.
    for (const Bytes& s : segments) pieces.push_back({s.empty() ? nullptr : s.data(), static_cast<std::uint32_t>(s.size())});
    std::uint32_t size = 0;
    EXPECT_EQ(0, ZU_VSCP_Hdp_PiecesSize(pieces.data(), static_cast<std::uint32_t>(pieces.size()), &size));
    // The buffer has just the size that was announced, so a writer that goes past its own
    // PiecesSize answer writes outside the allocation, and one that writes less leaves zero bytes
    // that spoil the comparison.
    std::vector<char> out(size);
    ZU_VSCP_Hdp_WritePieces(pieces.data(), static_cast<std::uint32_t>(pieces.size()), out.data());
    return Bytes(out.begin(), out.end());
}

// Parses from a heap copy of exactly the body's size.
std::int32_t Parse(const Bytes& body, HdpList** list) {
    // malloc(0) may return null, so one byte is requested for an empty body. A refusal then has to
    // come from the zero size and not from a null pointer.
    void* exact = std::malloc(body.empty() ? 1 : body.size());
    if (!body.empty()) std::memcpy(exact, body.data(), body.size());
    std::int32_t r = ZU_VSCP_Hdp_ParserPacket(exact, static_cast<std::uint32_t>(body.size()), list);
    // The input is gone before the caller sees the list, so reading segments afterwards works only
    // if the list holds its own copies.
    std::free(exact);
    return r;
}

// Counterpart of Parse for the counting call: same exact-size buffer, but no list is made, so
// there is nothing to destroy afterwards.
std::int32_t Count(const Bytes& body, std::int32_t* n) {
    void* exact = std::malloc(body.empty() ? 1 : body.size());
    if (!body.empty()) std::memcpy(exact, body.data(), body.size());
    std::int32_t r = ZU_VSCP_Hdp_CountSegments(exact, static_cast<std::uint32_t>(body.size()), n);
    std::free(exact);
    return r;
}

std::vector<Bytes> Segments(const HdpList* list) {
    std::vector<Bytes> out;
    std::int32_t n = 0;
    ZU_VSCP_Hdp_GetSegmentNum(list, &n);
    // Segment numbers start at 1, so the loop includes n. Index 0 is an error, not the first
    // segment.
    for (std::int32_t i = 1; i <= n; ++i) {
        const unsigned char* d = nullptr;
        std::uint32_t len = 0;
        EXPECT_EQ(0, ZU_VSCP_Hdp_GetSegment(list, i, &d, &len));
        // A zero-length segment is reported with a null pointer. It becomes an empty Bytes, so the
        // result compares equal to the segments the body was made from.
        out.push_back(d ? Bytes(d, d + len) : Bytes());
    }
    return out;
}

TEST(Hdp, TwoFourByteSegmentsMakeThe87ByteBody) {
    Bytes body = Make({Bytes{0, 0, 0, 0}, Bytes{1, 0, 0, 0}});
    // The count line takes 15 bytes. Each segment takes 15 for its sequence line, 15 for its
    // length line, 2 for the blank line and 4 for data, which is 36. Together 15 + 2 * 36 = 87.
    EXPECT_EQ(87u, body.size());
    Bytes expected = B("Segment-Num:2\r\nSegment-Seq:1\r\nData-Length:4\r\n\r\n") + Bytes{0, 0, 0, 0} +
                     B("Segment-Seq:2\r\nData-Length:4\r\n\r\n") + Bytes{1, 0, 0, 0};
    EXPECT_EQ(expected, body);
}

TEST(Hdp, RoundTripsAwkwardData) {
    // The data imitates the format itself: blank lines, zero bytes, and text that looks like a
    // segment header announcing 100 bytes. It survives only if the parser steps over data by its
    // length and does not search it for line ends or field names.
    std::vector<std::vector<Bytes>> cases = {
        {},
        {Bytes()},
        {B("\r\n\r\n"), Bytes(5, 0), B("Segment-Seq:9\r\nData-Length:100\r\n\r\n"), Bytes()},
        {test::Pattern(3000), B("Segment-Num:4\r\n")},
    };
    for (const auto& segments : cases) {
        for (int copy : {0, 1}) {
            Bytes body = Make(segments, copy);
            // Three writers must agree byte for byte: the list, the simulator's own builder and
            // the in-place pieces. Parsing the body back then checks the reader against the same
            // segments.
            EXPECT_EQ(sim::MakeHdpBody(segments), body);
            EXPECT_EQ(body, FromPieces(segments));
            HdpList* list = nullptr;
            ASSERT_EQ(0, Parse(body, &list));
            EXPECT_EQ(segments, Segments(list));
            ZU_VSCP_Hdp_Destroy(list);
        }
    }
    // With no segments the count line stands alone: 12 for "Segment-Num:", 1 digit and 2 for the
    // line end.
    EXPECT_EQ(15u, Make({}).size());
}

TEST(Hdp, ZeroLengthSegmentHasNoData) {
    HdpList* list = nullptr;
    ASSERT_EQ(0, Parse(Make({Bytes()}), &list));
    // Both outputs start with values no correct call would leave, so the test can tell a written
    // null and 0 from outputs that were not touched.
    const unsigned char* d = reinterpret_cast<const unsigned char*>(1);
    std::uint32_t n = 9;
    EXPECT_EQ(0, ZU_VSCP_Hdp_GetSegment(list, 1, &d, &n));
    EXPECT_EQ(nullptr, d);
    EXPECT_EQ(0u, n);
    ZU_VSCP_Hdp_Destroy(list);
}

TEST(Hdp, SpacesAndNamedFieldsAreRead) {
    Bytes body = B("Segment-Num:  2\r\nSegment-Seq: 1\r\nData-Length:  1\r\n\r\nA") +
                 B("Segment-Seq:2\r\nData-Length:2\r\nCodec: g711 \r\nNoValue:\r\n\r\nBC");
    HdpList* list = nullptr;
    ASSERT_EQ(0, Parse(body, &list));
    EXPECT_EQ((std::vector<Bytes>{B("A"), B("BC")}), Segments(list));
    // Segment-Seq and Data-Length are consumed by the parser and not listed as fields, so a
    // segment carrying just those two has a null field list.
    EXPECT_EQ(nullptr, ZU_VSCP_Hdp_SegmentFields(list, 1));
    const HdpField* f = ZU_VSCP_Hdp_SegmentFields(list, 2);
    ASSERT_NE(nullptr, f);
    EXPECT_STREQ("Codec", f->name);
    EXPECT_STREQ("g711", f->value);
    // NoValue has a name but nothing after the colon. It is accepted without an error yet left
    // out, which makes Codec the last entry.
    EXPECT_EQ(nullptr, f->next);
    ZU_VSCP_Hdp_Destroy(list);
}

TEST(Hdp, PiecesAreRefusedAsTheListRefusesThem) {
    std::uint32_t size = 7;
    const HdpPiece missing[1] = {{nullptr, 3}};
    EXPECT_EQ(ERR_VSCP_NULL_ARG, ZU_VSCP_Hdp_PiecesSize(missing, 1, &size));
    // The size started at 7, so 0 shows that a refusal also resets the output.
    EXPECT_EQ(0u, size);
    EXPECT_EQ(ERR_VSCP_NULL_ARG, ZU_VSCP_Hdp_PiecesSize(nullptr, 1, &size));
    static const char one = 'x';
    // The length claims 2 GiB while the pointer has a single byte behind it, so the size must be
    // worked out from the lengths without touching the data.
    const HdpPiece huge[1] = {{&one, 0x80000000u}};
    EXPECT_EQ(ERR_VSCP_NO_MEMORY, ZU_VSCP_Hdp_PiecesSize(huge, 1, &size));
    // Each half is below the limit, but 0x40000000 + 0x40000000 = 0x80000000, the same total as
    // the single huge piece. The check therefore has to cover the running sum and not just each
    // piece.
    const HdpPiece halves[2] = {{&one, 0x40000000u}, {&one, 0x40000000u}};
    EXPECT_EQ(ERR_VSCP_NO_MEMORY, ZU_VSCP_Hdp_PiecesSize(halves, 2, &size));
}

TEST(Hdp, ListOperationsCodes) {
    HdpList* list = nullptr;
    ASSERT_EQ(0, ZU_VSCP_Hdp_Create(&list));
    // A field belongs to the segment added last, so adding one to an empty list has nowhere to go.
    EXPECT_EQ(ERR_HDP_NO_SEGMENT, ZU_VSCP_Hdp_AddField(list, "a", "b"));
    EXPECT_EQ(ERR_VSCP_NULL_ARG, ZU_VSCP_Hdp_AddSegment(list, "x", 1, 2));
    ASSERT_EQ(0, ZU_VSCP_Hdp_AddSegment(list, "x", 1, 1));
    EXPECT_EQ(ERR_VSCP_NO_MEMORY, ZU_VSCP_Hdp_AddField(list, "a", nullptr));
    EXPECT_EQ(0, ZU_VSCP_Hdp_AddField(list, "Name", "v"));
    // The bound grows as things are added: 22 for the list, 44 + 1 for the one-byte segment, and 4
    // + 1 + 3 for the field "Name" with value "v", 75 in all. The refused AddSegment and AddField
    // calls before it must add nothing.
    EXPECT_EQ(22 + 44 + 1 + 4 + 1 + 3, list->sizeBound);
    const unsigned char* d = reinterpret_cast<const unsigned char*>(1);
    std::uint32_t n = 9;
    EXPECT_EQ(ERR_HDP_SEGMENT_RANGE, ZU_VSCP_Hdp_GetSegment(list, 2, &d, &n));
    EXPECT_EQ(nullptr, d);
    EXPECT_EQ(0u, n);
    // Bad indexes have three different codes: past the end, zero, and negative. Callers may tell
    // them apart, so they must not be merged into one range check.
    EXPECT_EQ(ERR_VSCP_NULL_ARG, ZU_VSCP_Hdp_GetSegment(list, 0, &d, &n));
    EXPECT_EQ(ERR_HDP_SEGMENT_MISSING, ZU_VSCP_Hdp_GetSegment(list, -1, &d, &n));
    EXPECT_EQ(ERR_VSCP_NULL_ARG, ZU_VSCP_Hdp_SetSegmentRelease(list, 1, 5));
    EXPECT_EQ(ERR_HDP_SEGMENT_RANGE, ZU_VSCP_Hdp_SetSegmentRelease(list, 3, 0));

    // A handed-over copy is not freed with the list.
    ASSERT_EQ(0, ZU_VSCP_Hdp_GetSegment(list, 1, &d, &n));
    // Release 0 takes ownership of the copy away from the list. The pointer has to be fetched
    // first, because after Destroy there is no list to ask, and the test then frees the block
    // itself.
    EXPECT_EQ(0, ZU_VSCP_Hdp_SetSegmentRelease(list, 1, 0));
    ZU_VSCP_Hdp_Destroy(list);
    std::free(const_cast<unsigned char*>(d));
}

TEST(Hdp, BodiesThatLieAreRefused) {
    // The lengths are picked to catch conversion mistakes. 4294967297 is 2^32 + 1, so cut to 32
    // bits it would become 1 and fit inside "abc". A count of 2147483647 over one empty segment
    // must end when the body runs out, with the same code as three announced and two carried.
    struct Case {
        const char* name;
        Bytes body;
        std::int32_t code;
    } cases[] = {
        {"empty", Bytes(), ERR_VSCP_NULL_ARG},
        {"no count line", B("Segment-Seq:1\r\n"), ERR_HDP_BAD_BODY},
        {"count line without colon", B("Segment-Num 1\r\n"), ERR_HDP_BAD_BODY},
        {"empty first line", B("\r\nSegment-Num:0\r\n"), ERR_HDP_BAD_BODY},
        {"three announced two carried",
         B("Segment-Num:3\r\nSegment-Seq:1\r\nData-Length:1\r\n\r\naSegment-Seq:2\r\nData-Length:1\r\n\r\nb"),
         ERR_VSCP_NULL_ARG},
        {"negative length", B("Segment-Num:1\r\nSegment-Seq:1\r\nData-Length:-1\r\n\r\nabc"), ERR_HDP_BAD_BODY},
        {"length past the end", B("Segment-Num:1\r\nSegment-Seq:1\r\nData-Length:4\r\n\r\nabc"), ERR_HDP_BAD_BODY},
        {"length past the end, no blank line", B("Segment-Num:1\r\nData-Length:4"), ERR_HDP_BAD_BODY},
        {"length overflowing", B("Segment-Num:1\r\nData-Length:4294967297\r\n\r\nabc"), ERR_HDP_BAD_BODY},
        {"most negative length", B("Segment-Num:1\r\nData-Length:-2147483648\r\n\r\nabc"), ERR_HDP_BAD_BODY},
        {"huge count", B("Segment-Num:2147483647\r\nData-Length:0\r\n\r\n"), ERR_VSCP_NULL_ARG},
        {"bad segment line", B("Segment-Num:1\r\nData-Length 1\r\n\r\na"), ERR_VSCP_BAD_FIELD},
    };
    for (const Case& c : cases) {
        // The list pointer starts out non-null, so the null check below proves that a refused
        // parse clears it.
        HdpList* list = reinterpret_cast<HdpList*>(1);
        EXPECT_EQ(c.code, Parse(c.body, &list)) << c.name;
        EXPECT_EQ(nullptr, list) << c.name;
    }
}

// What a parse of body gave: refused with no list, or a list whose every
// segment is bytes of the body (in place, or a copy of bytes found there).
void ExpectParsedInside(const Bytes& body, const char* what, std::size_t at) {
    // Parse cannot be used here: it frees the buffer before returning, and the segment addresses
    // are compared with that buffer below.
    unsigned char* exact = static_cast<unsigned char*>(std::malloc(body.empty() ? 1 : body.size()));
    if (!body.empty()) std::memcpy(exact, body.data(), body.size());
    HdpList* list = nullptr;
    const std::int32_t r = ZU_VSCP_Hdp_ParserPacket(exact, static_cast<std::uint32_t>(body.size()), &list);
    if (r != 0) {
        EXPECT_EQ(nullptr, list) << what << " " << at;
    } else if (!list) {
        ADD_FAILURE() << what << " " << at << ": parsed, but no list";
    } else {
        std::uint32_t total = 0;
        for (const HdpSegment* seg = list->first; seg; seg = seg->next) {
            total += seg->length;
            if (seg->length == 0) continue;
            ASSERT_NE(nullptr, seg->data) << what << " " << at;
            const bool inPlace = seg->data >= exact && seg->data + seg->length <= exact + body.size();
            const bool copyOfBody =
                std::search(body.begin(), body.end(), seg->data, seg->data + seg->length) != body.end();
            EXPECT_TRUE(inPlace || copyOfBody) << what << " " << at;
        }
        // Segments may not overlap or be counted twice, so their lengths together cannot exceed
        // the body.
        EXPECT_LE(total, body.size()) << what << " " << at;
        ZU_VSCP_Hdp_Destroy(list);
    }
    std::free(exact);
}

TEST(Hdp, EveryCutOfABodyStaysInside) {
    // Every prefix and every single-byte change of a real body parses or is
    // refused, and what it parses into lies inside it (a read beyond it also
    // shows under AddressSanitizer).  The whole body gives its segments back.
    const std::vector<Bytes> segments = {test::Pattern(56), B("\r\n\r\n"), Bytes(3, 0)};
    // The body is 175 bytes: 15 for the count line, then 89, 36 and 35 for the three segments.
    Bytes body = Make(segments);
    HdpList* whole = nullptr;
    ASSERT_EQ(0, Parse(body, &whole));
    EXPECT_EQ(segments, Segments(whole));
    ZU_VSCP_Hdp_Destroy(whole);
    for (std::size_t n = 0; n < body.size(); ++n)
        ExpectParsedInside(Bytes(body.begin(), body.begin() + static_cast<long>(n)), "cut at", n);
    // The first 120 bytes cover the count line, the whole first segment (ending at 104) and the
    // start of the second header. The replacement values are the characters that steer the parser:
    // terminator, line ends, colon, sign, digit and space.
    for (std::size_t i = 0; i < 120 && i < body.size(); ++i)
        for (unsigned char v : {'\0', '\r', '\n', ':', '-', '9', ' '}) {
            Bytes b = body;
            b[i] = v;
            ExpectParsedInside(b, "change at", i);
        }
}

// The check that runs before any segment is copied gives the parser's own
// answer for every body: the same code, and on success the same count.
TEST(Hdp, CountingAgreesWithParsing) {
    Bytes body = Make({test::Pattern(56), B("\r\n\r\n"), Bytes(3, 0)});
    std::vector<Bytes> bodies;
    // Here the uncut body is included (n <= size), so at least one input takes the success path.
    // With 7 changes at each of the 175 positions that makes 176 + 1225 = 1401 bodies.
    for (std::size_t n = 0; n <= body.size(); ++n) bodies.emplace_back(body.begin(), body.begin() + static_cast<long>(n));
    for (std::size_t i = 0; i < body.size(); ++i)
        for (unsigned char v : {'\0', '\r', '\n', ':', '-', '9', ' '}) {
            Bytes b = body;
            b[i] = v;
            bodies.push_back(b);
        }
    for (const Bytes& b : bodies) {
        HdpList* list = nullptr;
        std::int32_t parsed = Parse(b, &list);
        std::int32_t n = -1;
        // Error codes are compared for every body, but counts just when a list came back, since n
        // has no agreed value after a refusal.
        EXPECT_EQ(parsed, Count(b, &n)) << test::S(b);
        if (list) {
            std::int32_t segments = 0;
            ZU_VSCP_Hdp_GetSegmentNum(list, &segments);
            EXPECT_EQ(segments, n) << test::S(b);
            ZU_VSCP_Hdp_Destroy(list);
        }
    }
}

}  // namespace

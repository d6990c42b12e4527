// HDP bodies: a count line, then per segment "Segment-Seq" and "Data-Length"
// lines, optional named fields, an empty line and exactly Data-Length bytes.
// The writer and the parser do no I/O; the parser stays inside the body.
#pragma once
#include <cstdint>

namespace zu::vscp {

struct HdpField {
    char* name;
    char* value;
    HdpField* next;
};

struct HdpSegment {
    std::int32_t sequence;  // 1-based position at append time
    std::int32_t copied;    // 1: data is the segment's own copy; 0: the caller's memory
    std::uint32_t length;
    unsigned char* data;    // own copies have a zero byte after the data
    std::int32_t release;   // 1: destroying the list frees an own copy
    HdpField* firstField;
    HdpField* lastField;
    HdpSegment* next;
};

struct HdpList {
    std::int32_t count;
    std::int32_t sizeBound;  // upper bound of the serialised length (saturating)
    std::uint32_t total;     // sum of the data lengths
    HdpSegment* first;
    HdpSegment* last;
};

std::int32_t ZU_VSCP_Hdp_Create(HdpList** out);
std::int32_t ZU_VSCP_Hdp_Destroy(HdpList* list);
// copy 1: own copy of the bytes; 0: refers to them until the list is
// serialised or destroyed.
std::int32_t ZU_VSCP_Hdp_AddSegment(HdpList* list, const void* data, std::uint32_t length, std::int32_t copy);
std::int32_t ZU_VSCP_Hdp_AddField(HdpList* list, const char* name, const char* value);
// *text is the caller's, released with std::free.
std::int32_t ZU_VSCP_Hdp_MakePacket(const HdpList* list, char** text, std::uint32_t* length);
// A body of segments without named fields straight from the caller's
// pieces, with no list: the bytes MakePacket gives for a list of them.
// PiecesSize gives its exact size, or the code AddSegment or MakePacket
// would give for such a list; WritePieces writes that many bytes at out.
struct HdpPiece {
    const void* data;
    std::uint32_t length;
};
std::int32_t ZU_VSCP_Hdp_PiecesSize(const HdpPiece* pieces, std::uint32_t count, std::uint32_t* size);
void ZU_VSCP_Hdp_WritePieces(const HdpPiece* pieces, std::uint32_t count, char* out);
// Parses length bytes of body (no final zero byte needed) into a new list of
// own copies.  A "Data-Length" that is negative or reaches past the end of
// the body gives ERR_HDP_BAD_BODY; a body that ends before its announced
// segments gives ERR_VSCP_NULL_ARG.
std::int32_t ZU_VSCP_Hdp_ParserPacket(const void* body, std::uint32_t length, HdpList** out);
// The parser's check of the same body, and its count of announced segments
// (0 when not positive), without allocating: a reply can be refused for its
// count before any segment is copied.
std::int32_t ZU_VSCP_Hdp_CountSegments(const void* body, std::uint32_t length, std::int32_t* count);
// The same walk, handing each segment's bytes where they lie in the body
// to take(context, k, data, length), in order from k = 1: a body read
// without a list.  Its checks, codes and count are CountSegments'.
using HdpSegmentTaker = void (*)(void* context, std::int32_t k, const unsigned char* data, std::uint32_t length);
std::int32_t ZU_VSCP_Hdp_WalkSegments(const void* body, std::uint32_t length, std::int32_t* count,
                                      HdpSegmentTaker take, void* context);
std::int32_t ZU_VSCP_Hdp_GetSegmentNum(const HdpList* list, std::int32_t* count);
std::int32_t ZU_VSCP_Hdp_GetSegment(const HdpList* list, std::int32_t n, const unsigned char** data,
                                    std::uint32_t* length);
// Named fields of segment n (1-based), or none.
const HdpField* ZU_VSCP_Hdp_SegmentFields(const HdpList* list, std::int32_t n);
std::int32_t ZU_VSCP_Hdp_SetSegmentRelease(HdpList* list, std::int32_t n, std::int32_t flag);

}  // namespace zu::vscp

/*
 * Packs byte segments into one body with text headings and reads such a body back. The layout is a
 * count line, then for each segment a sequence line, a length line, optional named fields, an
 * empty line and the raw data. A list and a plain array of pieces are written through the same
 * line helpers, and the size functions must agree with these byte for byte, because the buffers
 * are sized from them. One template walks a received body, and its visitor decides whether
 * segments are merely counted, handed out in place or copied into a list.
 */
#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc_hdp.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "ZuDvrNet.h"
#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc_internal.h"
#include "dvr/modules/vscp/zu_vscp_numbers.h"
#include "dvr/modules/vscp/zu_vscp_trace.h"

namespace zu::vscp {
namespace {

constexpr std::int32_t kListBound = 22;     // count line
constexpr std::int32_t kSegmentBound = 44;  // two sequence lines and the empty line

// Keeps a running size figure that stops at INT_MAX instead of wrapping: 2147483600 plus 100 gives
// 2147483647. MakePacket does not use it for its buffer but measures with PacketSize.
void GrowBound(HdpList* list, std::uint64_t add) {
    std::uint64_t b = static_cast<std::uint64_t>(list->sizeBound) + add;
    list->sizeBound = b > INT_MAX ? INT_MAX : static_cast<std::int32_t>(b);
}

// Takes a whole chain, null, or a field whose name or value was never allocated.
void FreeFields(HdpField* f) {
    while (f) {
        HdpField* next = f->next;
        std::free(f->name);
        std::free(f->value);
        std::free(f);
        f = next;
    }
}

HdpSegment* FindSegment(const HdpList* list, std::int32_t n) {
    for (HdpSegment* s = list->first; s; s = s->next)
        if (s->sequence == n) return s;
    return nullptr;
}

// In a list of 3 segments, 0 gives ERR_VSCP_NULL_ARG, 4 gives ERR_HDP_SEGMENT_RANGE and -1 gives
// ERR_HDP_SEGMENT_MISSING, since AddSegment numbers from 1 and no segment matches.
std::int32_t Locate(const HdpList* list, std::int32_t n, HdpSegment** out) {
    *out = nullptr;
    if (!list || n == 0) return ERR_VSCP_NULL_ARG;
    if (n > list->count) return ERR_HDP_SEGMENT_RANGE;
    *out = FindSegment(list, n);
    return *out ? 0 : ERR_HDP_SEGMENT_MISSING;
}

// Appends at p + length and relies on the caller for enough room; it adds no final zero byte.
struct Writer {
    char* p;
    std::size_t length = 0;
    void Put(const void* data, std::size_t n) {
        // An empty segment may have null data, which must not reach memcpy.
        if (n) std::memcpy(p + length, data, n);
        length += n;
    }
    void Put(const char* s) { Put(s, std::strlen(s)); }
    void Number(std::uint32_t v) { length = static_cast<std::size_t>(WriteDecimal(p + length, v) - p); }
};

// The lines of the wire layout, written once for the list and for pieces.
constexpr char kCountName[] = "Segment-Num:";
constexpr char kSequenceName[] = "Segment-Seq:";
constexpr char kLengthName[] = "Data-Length:";
// Each name is 12 bytes without its zero byte. The size functions count all three with this one
// constant, and the assertion below stops a rename that would break that.
constexpr std::size_t kNameBytes = sizeof kCountName - 1;  // the three names are as long
static_assert(sizeof kSequenceName == sizeof kCountName && sizeof kLengthName == sizeof kCountName, "names");

// The 2 is the line end: a count of 3 takes 12 + 1 + 2 = 15 bytes.
std::uint64_t CountLineSize(std::uint32_t count) { return kNameBytes + DecimalLength(count) + 2; }
// Both numbered lines and the empty line that ends the segment's head.
std::uint64_t SegmentHeadSize(std::uint32_t k, std::uint32_t length) {
    // The 6 is three line ends. Segment 1 with 100 bytes of data takes 24 + 1 + 3 + 6 = 34.
    return 2 * kNameBytes + DecimalLength(k) + DecimalLength(length) + 6;
}
void PutCountLine(Writer& w, std::uint32_t count) {
    w.Put(kCountName, kNameBytes);
    w.Number(count);
    w.Put("\r\n", 2);
}
// Leaves out the empty line, although SegmentHeadSize counts it: named fields may still follow, so
// the callers write it.
void PutNumberedLines(Writer& w, std::uint32_t k, std::uint32_t length) {
    w.Put(kSequenceName, kNameBytes);
    w.Number(k);
    w.Put("\r\n", 2);
    w.Put(kLengthName, kNameBytes);
    w.Number(length);
    w.Put("\r\n", 2);
}

// Exact serialised size of the list.
std::uint64_t PacketSize(const HdpList* list) {
    std::uint64_t size = CountLineSize(static_cast<std::uint32_t>(list->count));
    std::uint32_t k = 0;
    for (const HdpSegment* s = list->first; s; s = s->next) {
        // Numbers by position in the list, just as MakePacket does, so the digit counts agree.
        size += SegmentHeadSize(++k, s->length);
        // The 3 is the colon and the line end.
        for (const HdpField* f = s->firstField; f; f = f->next) size += std::strlen(f->name) + std::strlen(f->value) + 3;
        size += s->length;
    }
    return size;
}

// ---- Reading a body in place: nothing of it is copied but the segments'
// data and their named fields. ----

const char* FindIn(const char* p, const char* end, const char* needle, std::size_t n) {
    // Comparing the bytes left keeps memcmp inside the range; a range shorter than the needle
    // gives null.
    for (const char* q = p; end - q >= static_cast<std::ptrdiff_t>(n); ++q)
        if (*q == needle[0] && std::memcmp(q, needle, n) == 0) return q;
    return nullptr;
}

// Lines and fields are read as the texts they were once copied into: a NUL
// ends them.
const char* TextEnd(const char* p, const char* end) {
    const void* nul = std::memchr(p, 0, static_cast<std::size_t>(end - p));
    return nul ? static_cast<const char*>(nul) : end;
}

bool Equals(const char* b, const char* e, const char* word) {
    std::size_t n = std::strlen(word);
    return static_cast<std::size_t>(e - b) == n && std::memcmp(b, word, n) == 0;
}

struct Range {
    const char* b;
    const char* e;
    bool Empty() const { return e <= b; }
};

// Name and value of one field line, with spaces trimmed (value empty when
// none), or ERR_VSCP_BAD_FIELD as the codec's field splitter gives it.
std::int32_t SplitField(Range line, Range* name, Range* value) {
    const char* p = line.b;
    while (p < line.e && *p == ' ') ++p;
    // The first colon splits, so " a : b:c " gives the name "a" and the value "b:c". A line of
    // spaces alone leaves zero bytes to search and is refused.
    const char* colon = static_cast<const char*>(std::memchr(p, ':', static_cast<std::size_t>(line.e - p)));
    if (!colon) return ERR_VSCP_BAD_FIELD;
    const char* nameEnd = colon;
    while (nameEnd > p && nameEnd[-1] == ' ') --nameEnd;
    if (nameEnd == p) return ERR_VSCP_BAD_FIELD;
    const char* v = colon + 1;
    while (v < line.e && *v == ' ') ++v;
    const char* valueEnd = line.e;
    while (valueEnd > v && valueEnd[-1] == ' ') --valueEnd;
    *name = {p, nameEnd};
    *value = {v, valueEnd};
    return 0;
}

// Walks the count line and n segments, handing each named field and each
// segment to the visitor.  *count gets the announced number (0 when it is
// not positive).  The codes are the parser's.
template <class Visitor>
std::int32_t WalkBody(const char* pos, const char* end, std::int32_t* count, Visitor& visit) {
    *count = 0;
    // Without a line end, the count line reaches to the end of the body.
    const char* eol = FindIn(pos, end, "\r\n", 2);
    const char* line = TextEnd(pos, eol ? eol : end);
    const char* colon = static_cast<const char*>(std::memchr(pos, ':', static_cast<std::size_t>(line - pos)));
    // The 11 bytes leave the colon out, so "Segment-Num : 3" is accepted too. The name may stand
    // anywhere in the line; the number is read after the first colon.
    if (line == pos || !FindIn(pos, line, "Segment-Num", 11) || !colon) return ERR_HDP_BAD_BODY;
    const char* p = colon + 1;
    while (p < line && *p == ' ') ++p;
    std::int32_t n = 0;
    ReadDecimal32(p, line, &n);
    // A count that is not positive is an accepted empty body; whatever follows is not looked at.
    if (n <= 0) return 0;
    *count = n;
    pos = eol ? eol + 2 : end;

    // For "Segment-Num:1", "Segment-Seq:1", "Data-Length:3", an empty line and "abc", pos starts
    // at 15, the blank is found at 43, the data starts at 47 and pos ends at 50, the body's size.
    // *count is already set here, so it keeps the announced number even if a segment fails.
    for (std::int32_t k = 1; k <= n; ++k) {
        const char* blank = FindIn(pos, end, "\r\n\r\n", 4);
        const char* blockEnd = blank ? blank : end;
        // No header block left: the body ends before its announced segments.
        if (blockEnd == pos) return ERR_VSCP_NULL_ARG;
        // A NUL cuts short only the reading of fields; the data still starts after the empty line
        // found above.
        const char* fieldsEnd = TextEnd(pos, blockEnd);
        std::int32_t dataLength = 0;
        for (const char* b = pos; b < fieldsEnd;) {
            const char* e = FindIn(b, fieldsEnd, "\r\n", 2);
            Range text{b, e ? e : fieldsEnd};
            if (text.Empty()) break;
            Range name{}, value{};
            std::int32_t r = SplitField(text, &name, &value);
            if (r != 0) return r;
            // If the line is repeated, the later value replaces the earlier one; if it is absent,
            // the segment has no data.
            if (Equals(name.b, name.e, "Data-Length")) {
                ReadDecimal32(value.b, value.e, &dataLength);
            } else if (!Equals(name.b, name.e, "Segment-Seq") && !value.Empty()) {
                r = visit.Field(name, value);
                if (r != 0) return r;
            }
            b = e ? e + 2 : fieldsEnd;
        }
        // Without an empty line nothing is left for data, so only a length of 0 passes the check
        // below.
        pos = blank ? blank + 4 : end;
        // Must come before the visitor, which gets the length unsigned and reads that many bytes.
        // A length of 5 with 3 bytes left is refused.
        if (dataLength < 0 || dataLength > end - pos) {
            VscpTrace("DPROC", 2, "segment %d: Data-Length %d, %ld bytes left\n", k, dataLength,
                      static_cast<long>(end - pos));
            return ERR_HDP_BAD_BODY;
        }
        std::int32_t r = visit.Segment(pos, static_cast<std::uint32_t>(dataLength));
        if (r != 0) return r;
        // Data is skipped by its length and not searched, so it may itself contain empty lines.
        pos += dataLength;
    }
    // Bytes after the last announced segment are ignored.
    return 0;
}

// Checks a body's shape and counts its segments without allocating.
struct Counter {
    std::int32_t Field(Range, Range) { return 0; }
    std::int32_t Segment(const char*, std::uint32_t) { return 0; }
};

// Hands each segment in place to the caller's taker.
struct Handover {
    HdpSegmentTaker take;
    void* context;
    std::int32_t k = 0;
    std::int32_t Field(Range, Range) { return 0; }
    std::int32_t Segment(const char* data, std::uint32_t length) {
        // The pointer leads into the body itself and lasts only as long as that buffer. If a later
        // segment is malformed, the earlier ones have already been handed over.
        take(context, ++k, reinterpret_cast<const unsigned char*>(data), length);
        return 0;
    }
};

// Fills a list with own copies.
struct ListBuilder {
    HdpList* list;
    HdpField* first = nullptr;  // fields of the segment being read
    HdpField* last = nullptr;

    std::int32_t Field(Range name, Range value) {
        auto* f = static_cast<HdpField*>(std::calloc(1, sizeof(HdpField)));
        if (!f) return ERR_VSCP_NO_MEMORY;
        f->name = Dataproc_DupN(name.b, static_cast<std::size_t>(name.e - name.b));
        f->value = Dataproc_DupN(value.b, static_cast<std::size_t>(value.e - value.b));
        // Linked before its strings are checked, so that a half-filled field is still released by
        // ParserPacket.
        if (last) last->next = f;
        else first = f;
        last = f;
        return f->name && f->value ? 0 : ERR_VSCP_NO_MEMORY;
    }
    std::int32_t Segment(const char* data, std::uint32_t length) {
        // On failure the collected fields stay in the builder, and ParserPacket frees them.
        std::int32_t r = ZU_VSCP_Hdp_AddSegment(list, data, length, 1);
        if (r != 0) return r;
        HdpSegment* s = list->last;
        s->firstField = first;
        s->lastField = last;
        for (HdpField* f = first; f; f = f->next) GrowBound(list, std::strlen(f->name) + std::strlen(f->value) + 3);
        // The segment owns the fields now. Without this reset the next segment would share them,
        // and ParserPacket would free them a second time.
        first = last = nullptr;
        return 0;
    }
};

}  // namespace

std::int32_t ZU_VSCP_Hdp_Create(HdpList** out) {
    if (!out) return ERR_VSCP_NULL_ARG;
    *out = static_cast<HdpList*>(std::calloc(1, sizeof(HdpList)));
    if (!*out) return ERR_VSCP_NO_MEMORY;
    (*out)->sizeBound = kListBound;
    return 0;
}

std::int32_t ZU_VSCP_Hdp_Destroy(HdpList* list) {
    if (!list) return ERR_VSCP_NULL_ARG;
    HdpSegment* s = list->first;
    while (s) {
        HdpSegment* next = s->next;
        FreeFields(s->firstField);
        // Frees only data that the list copied and whose release flag is still 1; borrowed data is
        // left to its owner.
        if (s->copied == 1 && s->release == 1) std::free(s->data);
        std::free(s);
        s = next;
    }
    std::free(list);
    return 0;
}

std::int32_t ZU_VSCP_Hdp_AddSegment(HdpList* list, const void* data, std::uint32_t length, std::int32_t copy) {
    if (!list || (copy != 0 && copy != 1) || (!data && length > 0)) return ERR_VSCP_NULL_ARG;
    // Keeps the signed count from overflowing and each length within what the parser's signed
    // Data-Length can hold.
    if (list->count == INT_MAX || length > static_cast<std::uint32_t>(INT_MAX)) return ERR_VSCP_NO_MEMORY;
    auto* s = static_cast<HdpSegment*>(std::calloc(1, sizeof(HdpSegment)));
    if (!s) return ERR_VSCP_NO_MEMORY;
    s->copied = copy;
    s->release = 1;
    s->length = length;
    if (copy == 1) {
        // An empty copied segment gets no buffer, so GetSegment later gives null with length 0.
        if (length > 0) {
            s->data = static_cast<unsigned char*>(Dataproc_AllocPlusOne(length));
            if (!s->data) {
                std::free(s);
                return ERR_VSCP_NO_MEMORY;
            }
            std::memcpy(s->data, data, length);
            s->data[length] = 0;
        }
    } else {
        // Borrowed: the caller's buffer must outlive the list's use of it. The cast only fits the
        // field's type.
        s->data = static_cast<unsigned char*>(const_cast<void*>(data));
    }
    // Numbering starts at 1 and comes after the last step that can fail, so a failed call leaves
    // the list unchanged.
    s->sequence = ++list->count;
    if (list->last) list->last->next = s;
    else list->first = s;
    list->last = s;
    list->total += length;
    GrowBound(list, static_cast<std::uint64_t>(kSegmentBound) + length);
    return 0;
}

std::int32_t ZU_VSCP_Hdp_AddField(HdpList* list, const char* name, const char* value) {
    if (!list || !name) return ERR_VSCP_NULL_ARG;
    // A field belongs to the segment added last, so AddSegment has to come first.
    if (!list->last) return ERR_HDP_NO_SEGMENT;
    if (!value) return ERR_VSCP_NO_MEMORY;
    auto* f = static_cast<HdpField*>(std::calloc(1, sizeof(HdpField)));
    if (!f) return ERR_VSCP_NO_MEMORY;
    f->name = Dataproc_Dup(name);
    f->value = Dataproc_Dup(value);
    if (!f->name || !f->value) {
        FreeFields(f);
        return ERR_VSCP_NO_MEMORY;
    }
    HdpSegment* s = list->last;
    // Fields keep the order in which they were added, and MakePacket writes them in that order.
    if (s->lastField) s->lastField->next = f;
    else s->firstField = f;
    s->lastField = f;
    GrowBound(list, std::strlen(name) + std::strlen(value) + 3);
    return 0;
}

std::int32_t ZU_VSCP_Hdp_MakePacket(const HdpList* list, char** text, std::uint32_t* length) {
    if (!list || !text || !length) return ERR_VSCP_NULL_ARG;
    *text = nullptr;
    *length = 0;
    std::uint64_t size = PacketSize(list);
    if (size > static_cast<std::uint64_t>(INT_MAX)) return ERR_VSCP_NO_MEMORY;
    // The additional byte stays zero, so the text is terminated, but *length does not count it.
    auto* buffer = static_cast<char*>(std::calloc(1, static_cast<std::size_t>(size) + 1));
    if (!buffer) return ERR_VSCP_NO_MEMORY;
    Writer w{buffer};
    PutCountLine(w, static_cast<std::uint32_t>(list->count));
    std::uint32_t k = 0;
    for (const HdpSegment* s = list->first; s; s = s->next) {
        // Any change to what is written in this loop needs the same change in PacketSize, from
        // which the buffer was sized.
        PutNumberedLines(w, ++k, s->length);
        for (const HdpField* f = s->firstField; f; f = f->next) {
            w.Put(f->name), w.Put(":"), w.Put(f->value), w.Put("\r\n");
        }
        w.Put("\r\n");
        w.Put(s->data, s->length);
    }
    *text = buffer;
    *length = static_cast<std::uint32_t>(w.length);
    return 0;
}

std::int32_t ZU_VSCP_Hdp_PiecesSize(const HdpPiece* pieces, std::uint32_t count, std::uint32_t* size) {
    *size = 0;
    if (count > 0 && !pieces) return ERR_VSCP_NULL_ARG;
    std::uint64_t total = CountLineSize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!pieces[i].data && pieces[i].length > 0) return ERR_VSCP_NULL_ARG;
        if (pieces[i].length > static_cast<std::uint32_t>(INT_MAX)) return ERR_VSCP_NO_MEMORY;
        // The number's digits count too: piece 10 takes one byte more than piece 9 of equal
        // length. The sum is kept in 64 bits and compared with INT_MAX only at the end.
        total += SegmentHeadSize(i + 1, pieces[i].length) + pieces[i].length;
    }
    if (total > static_cast<std::uint64_t>(INT_MAX)) return ERR_VSCP_NO_MEMORY;
    *size = static_cast<std::uint32_t>(total);
    return 0;
}

// Expects out to have the room that PiecesSize gave for the same pieces, and that call to have
// succeeded, since nothing is checked again here. No final zero byte is written.
void ZU_VSCP_Hdp_WritePieces(const HdpPiece* pieces, std::uint32_t count, char* out) {
    Writer w{out};
    PutCountLine(w, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        PutNumberedLines(w, i + 1, pieces[i].length);
        // Pieces have no named fields, so the empty line follows at once.
        w.Put("\r\n", 2);
        w.Put(pieces[i].data, pieces[i].length);
    }
}

std::int32_t ZU_VSCP_Hdp_ParserPacket(const void* body, std::uint32_t length, HdpList** out) {
    if (!out) return ERR_VSCP_NULL_ARG;
    *out = nullptr;
    if (!body || length == 0) return ERR_VSCP_NULL_ARG;
    HdpList* list = nullptr;
    std::int32_t r = ZU_VSCP_Hdp_Create(&list);
    if (r != 0) return r;
    ListBuilder builder{list};
    std::int32_t n = 0;
    const char* text = static_cast<const char*>(body);
    r = WalkBody(text, text + length, &n, builder);
    // Frees fields read for a segment that was never completed. After success this is null,
    // because each finished segment took its fields.
    FreeFields(builder.first);
    VscpTrace("DPROC", 8, "hdp body of %u bytes, %d segments\n", length, n);
    if (r != 0) {
        ZU_VSCP_Hdp_Destroy(list);
        return r;
    }
    *out = list;
    return 0;
}

std::int32_t ZU_VSCP_Hdp_CountSegments(const void* body, std::uint32_t length, std::int32_t* count) {
    if (!count) return ERR_VSCP_NULL_ARG;
    *count = 0;
    if (!body || length == 0) return ERR_VSCP_NULL_ARG;
    const char* text = static_cast<const char*>(body);
    Counter counter;
    // Runs the same checks as ParserPacket without building a list. On failure *count may still
    // hold the announced number, so the result has to be tested first.
    return WalkBody(text, text + length, count, counter);
}

std::int32_t ZU_VSCP_Hdp_WalkSegments(const void* body, std::uint32_t length, std::int32_t* count,
                                      HdpSegmentTaker take, void* context) {
    if (!count || !take) return ERR_VSCP_NULL_ARG;
    *count = 0;
    if (!body || length == 0) return ERR_VSCP_NULL_ARG;
    const char* text = static_cast<const char*>(body);
    Handover handover{take, context};
    // Segments reach take in order, numbered from 1, while the walk is still going on; a failure
    // therefore does not mean that take was never called.
    return WalkBody(text, text + length, count, handover);
}

std::int32_t ZU_VSCP_Hdp_GetSegmentNum(const HdpList* list, std::int32_t* count) {
    if (!list || !count) return ERR_VSCP_NULL_ARG;
    *count = list->count;
    return 0;
}

// Gives the list's own pointer, not a copy. For a copied segment it ends with Destroy, unless
// SetSegmentRelease has cleared the flag.
std::int32_t ZU_VSCP_Hdp_GetSegment(const HdpList* list, std::int32_t n, const unsigned char** data,
                                    std::uint32_t* length) {
    if (!data || !length) return ERR_VSCP_NULL_ARG;
    *data = nullptr;
    *length = 0;
    HdpSegment* s = nullptr;
    std::int32_t r = Locate(list, n, &s);
    if (r != 0) return r;
    *data = s->data;
    *length = s->length;
    return 0;
}

const HdpField* ZU_VSCP_Hdp_SegmentFields(const HdpList* list, std::int32_t n) {
    HdpSegment* s = nullptr;
    // Null means either that there is no such segment or that it has no fields.
    return Locate(list, n, &s) == 0 ? s->firstField : nullptr;
}

// With flag 0, Destroy leaves a copied segment's data alone, and whoever took the pointer must
// release it with std::free. For borrowed data the flag changes nothing.
std::int32_t ZU_VSCP_Hdp_SetSegmentRelease(HdpList* list, std::int32_t n, std::int32_t flag) {
    if (flag != 0 && flag != 1) return ERR_VSCP_NULL_ARG;
    HdpSegment* s = nullptr;
    std::int32_t r = Locate(list, n, &s);
    if (r != 0) return r;
    s->release = flag;
    return 0;
}

}  // namespace zu::vscp

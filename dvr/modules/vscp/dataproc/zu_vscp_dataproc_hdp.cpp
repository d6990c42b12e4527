#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc_hdp.h"

#include <climits>
#include <cstdio>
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

void GrowBound(HdpList* list, std::uint64_t add) {
    std::uint64_t b = static_cast<std::uint64_t>(list->sizeBound) + add;
    list->sizeBound = b > INT_MAX ? INT_MAX : static_cast<std::int32_t>(b);
}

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

std::int32_t Locate(const HdpList* list, std::int32_t n, HdpSegment** out) {
    *out = nullptr;
    if (!list || n == 0) return ERR_VSCP_NULL_ARG;
    if (n > list->count) return ERR_HDP_SEGMENT_RANGE;
    *out = FindSegment(list, n);
    return *out ? 0 : ERR_HDP_SEGMENT_MISSING;
}

struct Writer {
    char* p;
    std::size_t length = 0;
    void Put(const void* data, std::size_t n) {
        if (n) std::memcpy(p + length, data, n);
        length += n;
    }
    void Put(const char* s) { Put(s, std::strlen(s)); }
};

// Exact serialised size of the list.
std::uint64_t PacketSize(const HdpList* list) {
    char line[64];
    std::uint64_t size = static_cast<std::uint64_t>(std::snprintf(line, sizeof line, "Segment-Num:%d\r\n", list->count));
    std::int32_t k = 0;
    for (const HdpSegment* s = list->first; s; s = s->next) {
        ++k;
        size += static_cast<std::uint64_t>(std::snprintf(line, sizeof line, "Segment-Seq:%d\r\nData-Length:%d\r\n", k,
                                                         static_cast<int>(s->length)));
        for (const HdpField* f = s->firstField; f; f = f->next) size += std::strlen(f->name) + std::strlen(f->value) + 3;
        size += 2 + s->length;
    }
    return size;
}

// ---- Reading a body in place: nothing of it is copied but the segments'
// data and their named fields. ----

const char* FindIn(const char* p, const char* end, const char* needle, std::size_t n) {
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
    const char* eol = FindIn(pos, end, "\r\n", 2);
    const char* line = TextEnd(pos, eol ? eol : end);
    const char* colon = static_cast<const char*>(std::memchr(pos, ':', static_cast<std::size_t>(line - pos)));
    if (line == pos || !FindIn(pos, line, "Segment-Num", 11) || !colon) return ERR_HDP_BAD_BODY;
    const char* p = colon + 1;
    while (p < line && *p == ' ') ++p;
    std::int32_t n = 0;
    ReadDecimal32(p, line, &n);
    if (n <= 0) return 0;
    *count = n;
    pos = eol ? eol + 2 : end;

    for (std::int32_t k = 1; k <= n; ++k) {
        const char* blank = FindIn(pos, end, "\r\n\r\n", 4);
        const char* blockEnd = blank ? blank : end;
        // No header block left: the body ends before its announced segments.
        if (blockEnd == pos) return ERR_VSCP_NULL_ARG;
        const char* fieldsEnd = TextEnd(pos, blockEnd);
        std::int32_t dataLength = 0;
        for (const char* b = pos; b < fieldsEnd;) {
            const char* e = FindIn(b, fieldsEnd, "\r\n", 2);
            Range text{b, e ? e : fieldsEnd};
            if (text.Empty()) break;
            Range name{}, value{};
            std::int32_t r = SplitField(text, &name, &value);
            if (r != 0) return r;
            if (Equals(name.b, name.e, "Data-Length")) {
                ReadDecimal32(value.b, value.e, &dataLength);
            } else if (!Equals(name.b, name.e, "Segment-Seq") && !value.Empty()) {
                r = visit.Field(name, value);
                if (r != 0) return r;
            }
            b = e ? e + 2 : fieldsEnd;
        }
        pos = blank ? blank + 4 : end;
        if (dataLength < 0 || dataLength > end - pos) {
            VscpTrace("DPROC", 2, "segment %d: Data-Length %d, %ld bytes left\n", k, dataLength,
                      static_cast<long>(end - pos));
            return ERR_HDP_BAD_BODY;
        }
        std::int32_t r = visit.Segment(pos, static_cast<std::uint32_t>(dataLength));
        if (r != 0) return r;
        pos += dataLength;
    }
    return 0;
}

// Checks a body's shape and counts its segments without allocating.
struct Counter {
    std::int32_t Field(Range, Range) { return 0; }
    std::int32_t Segment(const char*, std::uint32_t) { return 0; }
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
        if (last) last->next = f;
        else first = f;
        last = f;
        return f->name && f->value ? 0 : ERR_VSCP_NO_MEMORY;
    }
    std::int32_t Segment(const char* data, std::uint32_t length) {
        std::int32_t r = ZU_VSCP_Hdp_AddSegment(list, data, length, 1);
        if (r != 0) return r;
        HdpSegment* s = list->last;
        s->firstField = first;
        s->lastField = last;
        for (HdpField* f = first; f; f = f->next) GrowBound(list, std::strlen(f->name) + std::strlen(f->value) + 3);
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
        if (s->copied == 1 && s->release == 1) std::free(s->data);
        std::free(s);
        s = next;
    }
    std::free(list);
    return 0;
}

std::int32_t ZU_VSCP_Hdp_AddSegment(HdpList* list, const void* data, std::uint32_t length, std::int32_t copy) {
    if (!list || (copy != 0 && copy != 1) || (!data && length > 0)) return ERR_VSCP_NULL_ARG;
    if (list->count == INT_MAX || length > static_cast<std::uint32_t>(INT_MAX)) return ERR_VSCP_NO_MEMORY;
    auto* s = static_cast<HdpSegment*>(std::calloc(1, sizeof(HdpSegment)));
    if (!s) return ERR_VSCP_NO_MEMORY;
    s->copied = copy;
    s->release = 1;
    s->length = length;
    if (copy == 1) {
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
        s->data = static_cast<unsigned char*>(const_cast<void*>(data));
    }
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
    auto* buffer = static_cast<char*>(std::calloc(1, static_cast<std::size_t>(size) + 1));
    if (!buffer) return ERR_VSCP_NO_MEMORY;
    Writer w{buffer};
    char line[64];
    std::snprintf(line, sizeof line, "Segment-Num:%d\r\n", list->count);
    w.Put(line);
    std::int32_t k = 0;
    for (const HdpSegment* s = list->first; s; s = s->next) {
        std::snprintf(line, sizeof line, "Segment-Seq:%d\r\nData-Length:%d\r\n", ++k, static_cast<int>(s->length));
        w.Put(line);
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
    return WalkBody(text, text + length, count, counter);
}

std::int32_t ZU_VSCP_Hdp_GetSegmentNum(const HdpList* list, std::int32_t* count) {
    if (!list || !count) return ERR_VSCP_NULL_ARG;
    *count = list->count;
    return 0;
}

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
    return Locate(list, n, &s) == 0 ? s->firstField : nullptr;
}

std::int32_t ZU_VSCP_Hdp_SetSegmentRelease(HdpList* list, std::int32_t n, std::int32_t flag) {
    if (flag != 0 && flag != 1) return ERR_VSCP_NULL_ARG;
    HdpSegment* s = nullptr;
    std::int32_t r = Locate(list, n, &s);
    if (r != 0) return r;
    s->release = flag;
    return 0;
}

}  // namespace zu::vscp

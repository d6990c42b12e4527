#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc_hdp.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZuDvrNet.h"
#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc_internal.h"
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

// Spaces, an optional sign, digits up to the first other character (none: 0),
// saturated to the 32-bit range.
std::int32_t ReadDecimal(const char* p) {
    if (!p) return 0;
    while (*p == ' ') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        if (v <= static_cast<long long>(INT_MAX) + 1) v = v * 10 + (*p - '0');
        ++p;
    }
    if (negative) return v > static_cast<long long>(INT_MAX) ? INT_MIN : static_cast<std::int32_t>(-v);
    return v > INT_MAX ? INT_MAX : static_cast<std::int32_t>(v);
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
    const char* pos = static_cast<const char*>(body);
    const char* end = pos + length;

    HdpList* list = nullptr;
    std::int32_t r = ZU_VSCP_Hdp_Create(&list);
    if (r != 0) return r;

    char* line = nullptr;
    r = Dataproc_CutTokenBounded(pos, end, "\r\n", &line, &pos);
    if (r == 0 && (!line || !std::strstr(line, "Segment-Num") || !std::strchr(line, ':'))) r = ERR_HDP_BAD_BODY;
    std::int32_t n = r == 0 ? ReadDecimal(std::strchr(line, ':') + 1) : 0;
    std::free(line);
    VscpTrace("DPROC", 8, "hdp body of %u bytes, %d segments\n", length, n);

    for (std::int32_t k = 1; r == 0 && k <= n; ++k) {
        char* block = nullptr;
        r = Dataproc_CutTokenBounded(pos, end, "\r\n\r\n", &block, &pos);
        if (r != 0) break;
        // No header block left: the body ends before its announced segments.
        if (!block) {
            r = ERR_VSCP_NULL_ARG;
            break;
        }
        std::int32_t dataLength = 0;
        HdpField* first = nullptr;
        HdpField* last = nullptr;
        const char* b = block;
        const char* blockEnd = block + std::strlen(block);
        while (r == 0 && b < blockEnd) {
            char* text = nullptr;
            r = Dataproc_CutTokenBounded(b, blockEnd, "\r\n", &text, &b);
            if (r != 0 || !text) break;
            char* name = nullptr;
            char* value = nullptr;
            r = Dataproc_SplitHeaderField(text, &name, &value);
            std::free(text);
            if (r != 0) break;
            if (std::strcmp(name, "Data-Length") == 0) {
                dataLength = ReadDecimal(value);
            } else if (std::strcmp(name, "Segment-Seq") != 0 && value) {
                auto* f = static_cast<HdpField*>(std::calloc(1, sizeof(HdpField)));
                if (!f) {
                    r = ERR_VSCP_NO_MEMORY;
                } else {
                    f->name = name;
                    f->value = value;
                    name = value = nullptr;
                    if (last) last->next = f;
                    else first = f;
                    last = f;
                }
            }
            std::free(name);
            std::free(value);
        }
        std::free(block);
        if (r == 0 && (dataLength < 0 || static_cast<std::uint64_t>(dataLength) >
                                             static_cast<std::uint64_t>(end - pos))) {
            VscpTrace("DPROC", 2, "segment %d: Data-Length %d, %ld bytes left\n", k, dataLength,
                      static_cast<long>(end - pos));
            r = ERR_HDP_BAD_BODY;
        }
        if (r == 0) r = ZU_VSCP_Hdp_AddSegment(list, pos, static_cast<std::uint32_t>(dataLength), 1);
        if (r != 0) {
            FreeFields(first);
            break;
        }
        HdpSegment* s = list->last;
        s->firstField = first;
        s->lastField = last;
        for (HdpField* f = first; f; f = f->next) GrowBound(list, std::strlen(f->name) + std::strlen(f->value) + 3);
        pos += dataLength;
    }
    if (r != 0) {
        ZU_VSCP_Hdp_Destroy(list);
        return r;
    }
    *out = list;
    return 0;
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

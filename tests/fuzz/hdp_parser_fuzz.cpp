// HDP body parser on raw bytes.  A body it accepts must serialise back into
// one that parses to the same segments.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc_hdp.h"

using namespace zu::vscp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    // An exact-size copy: any read past the body is an overrun ASan reports.
    auto* body = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(body, data, size);
    HdpList* list = nullptr;
    std::int32_t r = ZU_VSCP_Hdp_ParserPacket(body, static_cast<std::uint32_t>(size), &list);
    std::free(body);
    if (r != 0) {
        if (list) std::abort();
        return 0;
    }
    std::int32_t n = -1;
    ZU_VSCP_Hdp_GetSegmentNum(list, &n);
    char* text = nullptr;
    std::uint32_t length = 0;
    if (ZU_VSCP_Hdp_MakePacket(list, &text, &length) != 0) std::abort();
    HdpList* again = nullptr;
    if (ZU_VSCP_Hdp_ParserPacket(text, length, &again) != 0) std::abort();
    std::int32_t m = -1;
    ZU_VSCP_Hdp_GetSegmentNum(again, &m);
    if (m != n) std::abort();
    for (std::int32_t k = 1; k <= n; ++k) {
        const unsigned char* a = nullptr;
        const unsigned char* b = nullptr;
        std::uint32_t la = 0, lb = 0;
        if (ZU_VSCP_Hdp_GetSegment(list, k, &a, &la) != 0 || ZU_VSCP_Hdp_GetSegment(again, k, &b, &lb) != 0)
            std::abort();
        if (la != lb || (la && std::memcmp(a, b, la) != 0)) std::abort();
    }
    ZU_VSCP_Hdp_Destroy(again);
    ZU_VSCP_Hdp_Destroy(list);
    std::free(text);
    return 0;
}

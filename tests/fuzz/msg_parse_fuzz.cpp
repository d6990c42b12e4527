// Message parse on raw header text.  A text it accepts must serialise and
// parse back to the same start line and fields.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc.h"

using namespace zu::vscp;

namespace {

// Null matches only null, so a start-line part that is absent in one message and an empty string
// in the other counts as a difference.
bool Same(const char* a, const char* b) { return (!a && !b) || (a && b && std::strcmp(a, b) == 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MctpMessage* msg = nullptr;
    if (ZU_VSCP_DataProc_Msg_Create(&msg, 0, kMsgResponse) != 0) std::abort();
    std::int32_t r = ZU_VSCP_DataProc_Msg_ParseBytes(data, size, "MCTP/1.0", msg);
    if (r != 0) {
        // A rejected text must leave no header and no start-line part behind in the message.
        if (msg->firstHeader || msg->method || msg->target || msg->version) std::abort();
        ZU_VSCP_DataProc_Msg_Destroy(msg);
        return 0;
    }
    const char* value = nullptr;
    // Neither the result nor the value is checked; the lookup just runs over whatever headers the
    // input produced.
    ZU_VSCP_DataProc_Msg_GetHeadField(msg, "Content-Length", &value);

    char* text = nullptr;
    std::uint32_t bodyLength = 0;
    r = ZU_VSCP_DataProc_Msg_ToText(msg, &text, nullptr, &bodyLength);
    if (r == 0) {
        std::size_t n = std::strlen(text);
        // strlen leaves out the terminator, so n + 1 counts it: the longest text that passes has
        // kMessageTextRoom - 1 characters.
        if (n + 1 > kMessageTextRoom) std::abort();
        MctpMessage* again = nullptr;
        ZU_VSCP_DataProc_Msg_Create(&again, 0, kMsgResponse);
        if (ZU_VSCP_DataProc_Msg_ParseBytes(text, n, "MCTP/1.0", again) != 0 || again->kind != msg->kind ||
            !Same(again->version, msg->version) || !Same(again->method, msg->method) ||
            !Same(again->target, msg->target))
            std::abort();
        const HeadField* f = msg->firstHeader;
        const HeadField* g = again->firstHeader;
        // Headers are compared pairwise, so their order must survive too.
        for (; f && g; f = f->next, g = g->next)
            if (!Same(f->name, g->name) || !Same(f->value, g->value)) std::abort();
        // The loop ends with the shorter list; with three headers against two, f is still set
        // here.
        if (f || g) std::abort();
        ZU_VSCP_DataProc_Msg_Destroy(again);
        std::free(text);
    } else if (r != static_cast<std::int32_t>(0xA1528204u)) {
        // One error code is an accepted outcome of serialising; any other failure aborts.
        std::abort();
    }
    ZU_VSCP_DataProc_Msg_Destroy(msg);
    return 0;
}

// The values of the header's codes and constants as documented, side by
// side with the header's own: a code changed by one digit shows up here by
// name, not as a wrong branch somewhere in an application.
#include <gtest/gtest.h>

#include <cstdint>

#include "ZuDvrNet.h"

namespace {

struct Code {
    const char* name;
    std::int64_t header;
    std::int64_t documented;
};

#define ZU_CODE(name, documented) {#name, static_cast<std::int64_t>(name), static_cast<std::int64_t>(documented)}

// The library's result codes; values with the top bit set are compared as
// the 32-bit results that the exports return.
constexpr std::int64_t Result(std::uint32_t v) { return static_cast<std::int32_t>(v); }

TEST(DocumentedCodes, ResultCodes) {
    const Code codes[] = {
        ZU_CODE(ZU_OK, 0),
        ZU_CODE(ERR_INVALID_ARG, Result(0x80060000u)),
        ZU_CODE(ERR_NO_RESOURCES, Result(0x80050001u)),
        ZU_CODE(ERR_NO_CONTROL_SOCKET, Result(0x80010001u)),
        ZU_CODE(ERR_CONNECT_PROBE, Result(0x80010002u)),
        ZU_CODE(ERR_CONNECT, Result(0x80010003u)),
        ZU_CODE(ERR_SEND, Result(0x80010004u)),
        ZU_CODE(ERR_BAD_ADDRESS, Result(0x80010005u)),
        ZU_CODE(ERR_RESOLVE, Result(0x80010007u)),
        ZU_CODE(ERR_RECEIVE, Result(0x80010008u)),
        ZU_CODE(ERR_ALREADY_STARTED, Result(0x80020001u)),
        ZU_CODE(ERR_FILE_OPEN, Result(0x80020005u)),
        ZU_CODE(ERR_NO_LOGOUT, Result(0x8002000Au)),
        ZU_CODE(ERR_STREAM_NOT_STARTED, Result(0x8003001Bu)),
        ZU_CODE(ERR_THREAD_START, Result(0x80070001u)),
        ZU_CODE(ERR_BUSY, Result(0x80F00003u)),
        ZU_CODE(ERR_NOT_STARTED, Result(0x80F00004u)),
        ZU_CODE(ERR_UNSUPPORTED_DEVICE, Result(0x80F00008u)),
        ZU_CODE(ERR_NOT_SUPPORTED, Result(0x80F00009u)),
        ZU_CODE(ERR_TALK_ACTIVE, Result(0x80F00010u)),
        ZU_CODE(ERR_UPGRADE_BUSY, Result(0x80FF0000u)),
        ZU_CODE(ERR_MCTP_MISMATCH, Result(0x80000002u)),
        ZU_CODE(ERR_MCTP_INVALID_ARG, Result(0x80000005u)),
        ZU_CODE(ERR_MCTP_NOT_READY, Result(0x80000007u)),
        ZU_CODE(ERR_MCTP_NO_MEMORY, Result(0x80000009u)),
        ZU_CODE(ERR_MCTP_ALREADY_INIT, Result(0x80000016u)),
        // The remote-call stack's codes: memory, null arguments, the socket
        // channel, the transfer layer, the message codec, the HDP bodies and
        // the client's "not found".
        ZU_CODE(ERR_VSCP_NO_MEMORY, Result(0xA1006001u)),
        ZU_CODE(ERR_VSCP_NULL_ARG, Result(0xA1006002u)),
        ZU_CODE(ERR_VSCP_NO_FIELD, Result(0xA1528001u)),
        ZU_CODE(ERR_VSCP_RECV_TIMEOUT, Result(0xA1528101u)),
        ZU_CODE(ERR_VSCP_RECV_FAILED, Result(0xA1528102u)),
        ZU_CODE(ERR_VSCP_HEADER_TOO_LONG, Result(0xA1528104u)),
        ZU_CODE(ERR_VSCP_HOLD_OVERFLOW, Result(0xA1528105u)),
        ZU_CODE(ERR_VSCP_SOCKET_EXISTS, Result(0xA1528106u)),
        ZU_CODE(ERR_VSCP_SOCKET_UNKNOWN, Result(0xA1528107u)),
        ZU_CODE(ERR_VSCP_BAD_START_LINE, Result(0xA1528200u)),
        ZU_CODE(ERR_VSCP_LINE_END, Result(0xA1528201u)),
        ZU_CODE(ERR_VSCP_NO_LINES, Result(0xA1528202u)),
        ZU_CODE(ERR_VSCP_BAD_FIELD, Result(0xA1528203u)),
        ZU_CODE(ERR_HDP_NO_SEGMENT, Result(0xA1528205u)),
        ZU_CODE(ERR_HDP_BAD_BODY, Result(0xA1528206u)),
        ZU_CODE(ERR_HDP_SEGMENT_RANGE, Result(0xA1528207u)),
        ZU_CODE(ERR_HDP_SEGMENT_MISSING, Result(0xA1528208u)),
        ZU_CODE(ERR_SOCK_SEND_TIMEOUT, Result(0xA8002201u)),
        ZU_CODE(ERR_SOCK_SEND_FAILED, Result(0xA8002203u)),
        ZU_CODE(ERR_MCTP_NOT_FOUND, Result(0xA8012007u)),
        ZU_CODE(ERR_LAN_BIND, 0x10000018),
    };
    for (const Code& c : codes) EXPECT_EQ(c.documented, c.header) << c.name;
}

// The status codes of the window messages (wParam, and lParam of a format result).
TEST(DocumentedCodes, StatusCodes) {
    const Code codes[] = {
        ZU_CODE(STATUS_FILE_SIZE, 0x20000011),        ZU_CODE(STATUS_CONNECT_FAILED, 0x10000005),
        ZU_CODE(STATUS_FILE_OPEN_FAILED, 0x10000008), ZU_CODE(STATUS_FORMAT_CONNECT_FAILED, 0x10000009),
        ZU_CODE(STATUS_NO_MEMORY, 0x1000000A),        ZU_CODE(ZU_STATUS_NO_MEMORY, 0x1000000A),
        ZU_CODE(STATUS_SEND_FAILED, 0x1000000B),      ZU_CODE(STATUS_FORMAT_RESULT, 0x10000030),
        ZU_CODE(STATUS_UPGRADE_DONE, 0x10000042),     ZU_CODE(STATUS_UPGRADE_PROGRESS, 0x10000043),
        ZU_CODE(STATUS_FAILED, 0x10100001),           ZU_CODE(STATUS_OK, 0x10100011),
    };
    for (const Code& c : codes) EXPECT_EQ(c.documented, c.header) << c.name;
}

// What the open reports, and the sizes the live and record functions use.
TEST(DocumentedCodes, DeviceCodesAndLimits) {
    const Code codes[] = {
        ZU_CODE(DEVICE_TYPE_RECORDER, 0x01000207), ZU_CODE(DEVICE_SUBTYPE_02, 0x02079602),
        ZU_CODE(DEVICE_SUBTYPE_03, 0x02079603),    ZU_CODE(DEVICE_SUBTYPE_18, 0x02079612),
        ZU_CODE(DEVICE_SUBTYPE_19, 0x02079613),    ZU_CODE(DEVICE_SUBTYPE_20, 0x02079614),
        ZU_CODE(CHANNEL_SLOTS, 17),                ZU_CODE(RECORD_CHANNEL_SLOTS, 16),
        ZU_CODE(DATA_KIND_STREAM, 2),              ZU_CODE(STREAM_LOST, -3),
        ZU_CODE(RECV_BUFFER_SIZE, 102400),
    };
    for (const Code& c : codes) EXPECT_EQ(c.documented, c.header) << c.name;
}

#undef ZU_CODE

}  // namespace

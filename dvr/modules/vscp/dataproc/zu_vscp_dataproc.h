// MCTP/1.0 messages in memory and their text form: a start line, header
// fields in order, and a body carried beside the header text.  No I/O.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zu::vscp {

// The codec only carries the connection and the peer as the transport gives
// them: a socket handle's value and the 16 bytes of an IPv4 socket address
// (the platform's SockAddrV4 layout).
using ConnectionHandle = std::intptr_t;
struct PeerAddress {
    std::uint16_t family;
    std::uint16_t portNbo;
    std::uint32_t addrNbo;
    std::uint8_t zero[8];
};

constexpr std::size_t kMessageTextRoom = 2048;  // serialised header text, its final zero byte included
constexpr std::int32_t kMsgRequest = 0;
constexpr std::int32_t kMsgResponse = 1;

struct HeadField {
    char* name;
    char* value;  // none allowed
    HeadField* next;
};

struct MctpMessage {
    ConnectionHandle connection;
    PeerAddress peer;
    char* version;
    char* target;  // request: the target; response: the reason phrase
    std::int32_t kind;
    char* method;  // request: the method; response: the status text
    HeadField* firstHeader;
    HeadField* lastHeader;
    unsigned char* body;  // followed by a zero byte; released with std::free
    std::uint32_t bodyLength;
    char* text;  // copy of the last text made by ZU_VSCP_DataProc_Msg_ToText
};

std::int32_t ZU_VSCP_DataProc_Msg_Create(MctpMessage** out, ConnectionHandle connection, std::int32_t kind);
std::int32_t ZU_VSCP_DataProc_Msg_Clear(MctpMessage* msg);
std::int32_t ZU_VSCP_DataProc_Msg_Destroy(MctpMessage* msg);
std::int32_t ZU_VSCP_DataProc_Msg_SetMethod(MctpMessage* msg, const char* text);
std::int32_t ZU_VSCP_DataProc_Msg_SetTarget(MctpMessage* msg, const char* text);
std::int32_t ZU_VSCP_DataProc_Msg_SetVersion(MctpMessage* msg, const char* text);
std::int32_t ZU_VSCP_DataProc_Msg_SetHeadField(MctpMessage* msg, const char* name, const char* value);
// *value is the message's own copy (or none); ERR_VSCP_NO_FIELD when absent.
std::int32_t ZU_VSCP_DataProc_Msg_GetHeadField(const MctpMessage* msg, const char* name, const char** value);
std::int32_t ZU_VSCP_DataProc_Msg_GetStartLine(const MctpMessage* msg, std::int32_t* kind, const char** method);
std::int32_t ZU_VSCP_DataProc_Msg_SetBody(MctpMessage* msg, const void* data, std::uint32_t length);
// *text (and *body when asked for) are the caller's, released with std::free.
// A text that would not fit kMessageTextRoom is refused: ERR_VSCP_TEXT_TOO_LONG.
std::int32_t ZU_VSCP_DataProc_Msg_ToText(MctpMessage* msg, char** text, unsigned char** body,
                                         std::uint32_t* bodyLength);
// Fills msg from NUL-terminated header text; on success the message takes
// over body (a std::malloc buffer) as it is.  On failure body stays the caller's.
std::int32_t ZU_VSCP_DataProc_Msg_Parse(const char* headerText, unsigned char* body, std::uint32_t bodyLength,
                                        const PeerAddress* peer, const char* version, MctpMessage* msg);
// The same on header bytes that need not end in a zero byte (fuzzing, tests);
// the body is not taken over.
std::int32_t ZU_VSCP_DataProc_Msg_ParseBytes(const void* header, std::size_t headerLength, const char* version,
                                             MctpMessage* msg);

}  // namespace zu::vscp

// The reply of a remote call, on its bytes alone: the header text's start
// line and the fields a call uses, then the HDP body into the caller's
// result slots.  Getting the bytes is the transfer layer's.
#pragma once
#include <cstdint>

#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_client.h"

namespace zu::vscp {

// What a call uses of a reply's header text, read where it lies (the text
// is cut into NUL-terminated pieces) with the message parser's rules and
// results: lines end at CR LF and stop at the first empty one; the start
// line has two space-separated tokens and the rest; a field line needs a
// ':' after a non-empty name, spaces around name and value do not count.
// The first field of a name is the one used; none: null.
struct ReplyHead {
    bool response = false;
    const char* status = nullptr;
    std::uint32_t statusNumber = 0;
    const char* addedDataLength = nullptr;
    const char* returnCode = nullptr;
};

// Reads the header text (cutting it up); a start line without a status
// number, or with 0 (which would read as success), is malformed.
std::int32_t ReadReplyHead(char* text, ReplyHead* head);

// What a read head and its body give the call: the status and return code,
// then, for a 200 whose body announces segments, exactly resultCount of
// them copied into the slots (each cut to its slot).  0, the status, or the
// code of what was wrong.
std::int32_t TakeReplyBody(const ReplyHead& head, const unsigned char* body, std::uint32_t bodySize,
                           RemoteReply* reply);

}  // namespace zu::vscp

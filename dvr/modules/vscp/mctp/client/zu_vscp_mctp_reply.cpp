/*
 * Takes a remote call's reply apart in two steps: ReadReplyHead cuts up the header text and checks
 * its start line, then TakeReplyBody turns the status, the two header numbers and the body's
 * segments into the caller's RemoteReply. The head keeps pointers into the text, not copies, so
 * the text must stay in place and unchanged until TakeReplyBody has returned.
 */
#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_reply.h"

#include <cstring>
#include <memory>

#include "ZuDvrNet.h"
#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc_hdp.h"
#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_clinet_internal.h"
#include "dvr/modules/vscp/zu_vscp_numbers.h"

namespace zu::vscp {
namespace {

constexpr std::int32_t kStatusOk = 200;
constexpr std::int32_t kStatusNotFound = 404;

// A reply's number: spaces and tabs, then an unsigned number with a base
// prefix, as the reply's numbers are written.  False without digits.
bool ReplyNumber(const char* text, std::uint32_t* value) {
    *value = 0;
    if (!text) return false;
    while (*text == ' ' || *text == '\t') ++text;
    // The base prefix applies to the status too: "0x194" gives 404, while "0200" is octal and
    // gives 128.
    return ReadPrefixed32(text, value).digits;
}

// Header value as a number; missing header or no value: 0.
std::uint32_t HeaderNumber(const char* value) {
    std::uint32_t n = 0;
    if (!value || !ReplyNumber(value, &n)) return 0;
    return n;
}

bool IsVersion(const char* b, const char* e) {
    const std::size_t n = std::strlen(kMctpVersion);
    return static_cast<std::size_t>(e - b) == n && std::memcmp(b, kMctpVersion, n) == 0;
}

bool NameIs(const char* b, const char* e, const char* name) {
    const std::size_t n = std::strlen(name);
    return static_cast<std::size_t>(e - b) == n && std::memcmp(b, name, n) == 0;
}

struct DestroyList {
    void operator()(HdpList* l) const { ZU_VSCP_Hdp_Destroy(l); }
};

}  // namespace

std::int32_t ReadReplyHead(char* text, ReplyHead* head) {
    *head = ReplyHead{};
    char* p = text;
    // An empty line, CR LF right at p, ends the header without moving p. A last line without CR LF
    // still counts, and p then rests on the final NUL.
    auto nextLine = [&p](char** line) {
        if (!*p) return false;
        char* eol = std::strstr(p, "\r\n");
        if (eol == p) return false;
        *line = p;
        if (eol) {
            *eol = '\0';
            p = eol + 2;
        } else {
            p += std::strlen(p);
        }
        return true;
    };
    char* line = nullptr;
    if (!nextLine(&line)) return ERR_VSCP_NO_LINES;

    char* b[3];
    char* e[3];
    char* q = line;
    for (int i = 0; i < 2; ++i) {
        while (*q == ' ') ++q;
        b[i] = q;
        while (*q && *q != ' ') ++q;
        e[i] = q;
    }
    while (*q == ' ') ++q;
    b[2] = q;
    e[2] = q + std::strlen(q);
    // The last token is tested first: a version there makes the line a request, whose fields are
    // still checked before the final test rejects it.
    const bool request = IsVersion(b[2], e[2]);
    if (!request && !IsVersion(b[0], e[0])) return ERR_VSCP_BAD_START_LINE;
    head->response = !request;
    // Ending the token overwrites the space behind it, or the final NUL. The third token has been
    // located and compared by now, so that space is no longer needed.
    if (head->response && e[1] > b[1]) {
        *e[1] = '\0';
        head->status = b[1];
    }

    while (nextLine(&line)) {
        char* n = line;
        while (*n == ' ') ++n;
        char* colon = std::strchr(n, ':');
        if (!colon) return ERR_VSCP_BAD_FIELD;
        char* nameEnd = colon;
        while (nameEnd > n && nameEnd[-1] == ' ') --nameEnd;
        if (nameEnd == n) return ERR_VSCP_BAD_FIELD;
        char* v = colon + 1;
        while (*v == ' ') ++v;
        char* valueEnd = v + std::strlen(v);
        while (valueEnd > v && valueEnd[-1] == ' ') --valueEnd;
        // Names must match exactly, case included; other fields are checked for form but not kept.
        const char** slot = NameIs(n, nameEnd, "AddedData-Length") ? &head->addedDataLength
                            : NameIs(n, nameEnd, "Return-Code")    ? &head->returnCode
                                                                   : nullptr;
        if (slot && !*slot && valueEnd > v) {
            *valueEnd = '\0';
            *slot = v;
        } else if (slot && !*slot) {
            *slot = "";  // present without a value: reads as 0, and later ones do not count
        }
    }
    // A status line needs a status number: without one (or with 0, which
    // would read as success) the reply is malformed.
    if (!head->response || !ReplyNumber(head->status, &head->statusNumber) || head->statusNumber == 0)
        return ERR_VSCP_BAD_START_LINE;
    return 0;
}

std::int32_t TakeReplyBody(const ReplyHead& head, const unsigned char* body, std::uint32_t bodySize,
                           RemoteReply* reply) {
    reply->statusRead = 1;
    // A first value, kept for statuses other than 200 and 404; a 200 replaces it with the
    // Return-Code field.
    reply->returnCode = static_cast<std::int32_t>(head.statusNumber);
    if (head.statusNumber == kStatusNotFound) {
        reply->returnCode = ERR_MCTP_NOT_FOUND;
        return ERR_MCTP_NOT_FOUND;
    }
    if (head.statusNumber != kStatusOk) return static_cast<std::int32_t>(head.statusNumber);

    reply->addedDataLength = HeaderNumber(head.addedDataLength);
    // A minus sign survives the unsigned reading: "-5" becomes 0xFFFFFFFB, and the cast makes it
    // -5 again.
    reply->returnCode = static_cast<std::int32_t>(HeaderNumber(head.returnCode));
    // The announced count is checked before any segment is copied.
    std::int32_t n = 0;
    std::int32_t r = ZU_VSCP_Hdp_CountSegments(body, bodySize, &n);
    if (r != 0) return r;
    // A body without segments is a success that leaves the result slots as they were, whatever
    // resultCount says.
    if (n <= 0) return 0;
    if (n != reply->resultCount || (reply->resultCount != 0 && !reply->results)) return ERR_MCTP_MISMATCH;

    HdpList* parsed = nullptr;
    r = ZU_VSCP_Hdp_ParserPacket(body, bodySize, &parsed);
    // Owned before r is tested, so a list handed out along with an error is destroyed too.
    std::unique_ptr<HdpList, DestroyList> list(parsed);
    if (r != 0) return r;
    for (std::int32_t i = 1; i <= n; ++i) {
        const unsigned char* data = nullptr;
        std::uint32_t length = 0;
        ZU_VSCP_Hdp_GetSegment(list.get(), i, &data, &length);
        // Segments count from 1, slots from 0. The slot's length is its room and is not updated: a
        // 10-byte segment in a 4-byte slot leaves its first 4 bytes, and a longer slot keeps its
        // old tail.
        ArgSegment& slot = reply->results[i - 1];
        std::uint32_t copy = slot.length < length ? slot.length : length;
        if (copy > 0 && slot.data && data) std::memcpy(slot.data, data, copy);
    }
    return 0;
}

}  // namespace zu::vscp

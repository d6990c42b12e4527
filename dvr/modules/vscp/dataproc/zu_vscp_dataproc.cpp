/*
 * Builds, parses and serialises a message made of a start line, a linked list of header fields and
 * a body. A message starts zeroed, is filled by the setters or in one go by the parser, and is
 * turned into header text on request. It owns its strings and its body, all released with
 * std::free. Setters make the new copy before they drop the old one, so running out of memory
 * leaves the message unchanged; the parser clears the message first and clears it again when it
 * fails.
 */
#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc.h"

#include <cstdlib>
#include <cstring>

#include "ZuDvrNet.h"
#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc_internal.h"
#include "dvr/modules/vscp/zu_vscp_trace.h"

namespace zu::vscp {
namespace {

void FreeHeaders(MctpMessage* msg) {
    HeadField* f = msg->firstHeader;
    while (f) {
        // Read before the field is freed, since the link lives inside it.
        HeadField* next = f->next;
        std::free(f->name);
        std::free(f->value);
        std::free(f);
        f = next;
    }
    // Both ends are reset because SetHeadField appends through lastHeader and would otherwise
    // write into a freed field.
    msg->firstHeader = msg->lastHeader = nullptr;
}

// Copying before freeing also lets text point into the string that is being replaced.
std::int32_t Replace(char** slot, const char* text) {
    char* copy = Dataproc_Dup(text);
    if (!copy) return ERR_VSCP_NO_MEMORY;
    std::free(*slot);
    *slot = copy;
    return 0;
}

// Writes into the fixed text buffer; refuses what would not fit with its
// final zero byte.
struct TextWriter {
    char* buffer;
    std::size_t length = 0;
    // Stays set once a piece is refused, so a shorter later piece cannot slip in and leave a text
    // with a gap.
    bool overflow = false;

    void Put(const char* s) {
        // A null piece writes nothing, so an unset start-line part or a field without value comes
        // out empty.
        if (!s || overflow) return;
        std::size_t n = std::strlen(s);
        // The 1 is the final zero byte. With 2040 bytes written, a piece of 7 still fits (2048)
        // and one of 8 is refused (2049).
        if (length + n + 1 > kMessageTextRoom) {
            VscpTrace("VSCP_DataProc", 2, "%s %d:May be beyond the mark,%d > %d\r\n", __FILE__, __LINE__,
                      static_cast<int>(length + n + 1), static_cast<int>(kMessageTextRoom));
            overflow = true;
            return;
        }
        std::memcpy(buffer + length, s, n);
        length += n;
        buffer[length] = '\0';
    }
};

}  // namespace

std::int32_t ZU_VSCP_DataProc_Msg_Create(MctpMessage** out, ConnectionHandle connection, std::int32_t kind) {
    if (!out) return ERR_VSCP_NULL_ARG;
    *out = nullptr;
    // Zeroed memory matters: the setters and Clear free whatever the pointers hold, and freeing
    // null does nothing.
    auto* msg = static_cast<MctpMessage*>(std::calloc(1, sizeof(MctpMessage)));
    if (!msg) return ERR_VSCP_NO_MEMORY;
    msg->connection = connection;
    msg->kind = kind;
    *out = msg;
    return 0;
}

// Empties the contents but keeps connection, peer and kind. The pointers are nulled, so the
// message can be filled or cleared again.
std::int32_t ZU_VSCP_DataProc_Msg_Clear(MctpMessage* msg) {
    if (!msg) return ERR_VSCP_NULL_ARG;
    std::free(msg->version);
    std::free(msg->target);
    std::free(msg->method);
    std::free(msg->body);
    std::free(msg->text);
    msg->version = msg->target = msg->method = msg->text = nullptr;
    msg->body = nullptr;
    msg->bodyLength = 0;
    FreeHeaders(msg);
    return 0;
}

std::int32_t ZU_VSCP_DataProc_Msg_Destroy(MctpMessage* msg) {
    if (!msg) return ERR_VSCP_NULL_ARG;
    ZU_VSCP_DataProc_Msg_Clear(msg);
    std::free(msg);
    return 0;
}

std::int32_t ZU_VSCP_DataProc_Msg_SetMethod(MctpMessage* msg, const char* text) {
    if (!msg || !text) return ERR_VSCP_NULL_ARG;
    return Replace(&msg->method, text);
}

std::int32_t ZU_VSCP_DataProc_Msg_SetTarget(MctpMessage* msg, const char* text) {
    if (!msg || !text) return ERR_VSCP_NULL_ARG;
    return Replace(&msg->target, text);
}

std::int32_t ZU_VSCP_DataProc_Msg_SetVersion(MctpMessage* msg, const char* text) {
    if (!msg || !text) return ERR_VSCP_NULL_ARG;
    return Replace(&msg->version, text);
}

// Appends and never replaces: setting a name twice keeps both fields in order, and GetHeadField
// then finds the first.
std::int32_t ZU_VSCP_DataProc_Msg_SetHeadField(MctpMessage* msg, const char* name, const char* value) {
    if (!msg || !name) return ERR_VSCP_NULL_ARG;
    VscpTrace("DPROC", 8, "set head field %s:%s\n", name, value ? value : "");
    auto* f = static_cast<HeadField*>(std::calloc(1, sizeof(HeadField)));
    if (!f) return ERR_VSCP_NO_MEMORY;
    f->name = Dataproc_Dup(name);
    f->value = value ? Dataproc_Dup(value) : nullptr;
    // The field is not linked yet, so it can be dropped here without touching the list. A null
    // copy of the value counts as failure only if a value was given.
    if (!f->name || (value && !f->value)) {
        std::free(f->name);
        std::free(f->value);
        std::free(f);
        return ERR_VSCP_NO_MEMORY;
    }
    if (msg->lastHeader) msg->lastHeader->next = f;
    else msg->firstHeader = f;
    msg->lastHeader = f;
    return 0;
}

// Names are compared with case. A result of 0 with a null value means the field exists without a
// value, unlike ERR_VSCP_NO_FIELD.
std::int32_t ZU_VSCP_DataProc_Msg_GetHeadField(const MctpMessage* msg, const char* name, const char** value) {
    if (!msg || !name || !value) return ERR_VSCP_NULL_ARG;
    *value = nullptr;
    for (const HeadField* f = msg->firstHeader; f; f = f->next) {
        if (f->name && std::strcmp(f->name, name) == 0) {
            *value = f->value;
            return 0;
        }
    }
    return ERR_VSCP_NO_FIELD;
}

// The method pointer stays the message's own and ends with the next SetMethod, Clear or Destroy.
std::int32_t ZU_VSCP_DataProc_Msg_GetStartLine(const MctpMessage* msg, std::int32_t* kind, const char** method) {
    if (!msg || !kind || !method) return ERR_VSCP_NULL_ARG;
    *kind = msg->kind;
    *method = msg->method;
    return 0;
}

std::int32_t ZU_VSCP_DataProc_Msg_SetBody(MctpMessage* msg, const void* data, std::uint32_t length) {
    if (!msg) return ERR_VSCP_NULL_ARG;
    // Null data removes the body, whatever length says.
    if (!data) {
        std::free(msg->body);
        msg->body = nullptr;
        msg->bodyLength = 0;
        return 0;
    }
    // The extra byte holds the zero written at copy[length]. The old body is freed only after the
    // copy, so data may point into it.
    auto* copy = static_cast<unsigned char*>(Dataproc_AllocPlusOne(length));
    if (!copy) return ERR_VSCP_NO_MEMORY;
    std::memcpy(copy, data, length);
    copy[length] = 0;
    std::free(msg->body);
    msg->body = copy;
    msg->bodyLength = length;
    return 0;
}

std::int32_t ZU_VSCP_DataProc_Msg_ToText(MctpMessage* msg, char** text, unsigned char** body,
                                         std::uint32_t* bodyLength) {
    if (!msg || !text || (!body && !bodyLength)) return ERR_VSCP_NULL_ARG;
    *text = nullptr;
    if (body) *body = nullptr;
    if (bodyLength) *bodyLength = 0;

    auto* buffer = static_cast<char*>(std::calloc(1, kMessageTextRoom));
    if (!buffer) return ERR_VSCP_NO_MEMORY;
    TextWriter w{buffer};
    // For a response the method field holds the status text, hence the different order. Parse
    // assigns its tokens in the same two orders.
    if (msg->kind == kMsgRequest) {
        w.Put(msg->method), w.Put(" "), w.Put(msg->target), w.Put(" "), w.Put(msg->version);
    } else {
        w.Put(msg->version), w.Put(" "), w.Put(msg->method), w.Put(" "), w.Put(msg->target);
    }
    w.Put("\r\n");
    for (const HeadField* f = msg->firstHeader; f; f = f->next) {
        w.Put(f->name), w.Put(":"), w.Put(f->value), w.Put("\r\n");
    }
    w.Put("\r\n");
    if (w.overflow) {
        std::free(buffer);
        return ERR_VSCP_TEXT_TOO_LONG;
    }

    // Two texts result: the caller gets the full-size buffer, the message keeps this copy of just
    // the written length.
    char* copy = Dataproc_DupN(buffer, w.length);
    unsigned char* bodyCopy = nullptr;
    // The length is reported only together with a body; a caller that passes bodyLength alone gets
    // 0.
    bool wantBody = body && msg->body && msg->bodyLength > 0;
    if (wantBody) {
        bodyCopy = static_cast<unsigned char*>(Dataproc_AllocPlusOne(msg->bodyLength));
        if (bodyCopy) {
            std::memcpy(bodyCopy, msg->body, msg->bodyLength);
            bodyCopy[msg->bodyLength] = 0;
        }
    }
    // Every allocation is settled before msg->text is replaced, so a failure leaves the message as
    // it was.
    if (!copy || (wantBody && !bodyCopy)) {
        std::free(copy);
        std::free(bodyCopy);
        std::free(buffer);
        return ERR_VSCP_NO_MEMORY;
    }
    std::free(msg->text);
    msg->text = copy;
    *text = buffer;
    if (wantBody) {
        *body = bodyCopy;
        if (bodyLength) *bodyLength = msg->bodyLength;
    }
    return 0;
}

std::int32_t ZU_VSCP_DataProc_Msg_Parse(const char* headerText, unsigned char* body, std::uint32_t bodyLength,
                                        const PeerAddress* peer, const char* version, MctpMessage* msg) {
    if (!headerText || !version || !msg) return ERR_VSCP_NULL_ARG;
    // Frees what the message holds, so msg must come from Create or otherwise be properly
    // initialised. Without a peer argument the earlier peer stays.
    ZU_VSCP_DataProc_Msg_Clear(msg);
    if (peer) msg->peer = *peer;

    LineList lines;
    std::int32_t r = Dataproc_SplitLines(headerText, &lines);
    if (r != 0) return r;
    const char* line = nullptr;
    r = Dataproc_NextLine(&lines, &line);
    if (r != 0) {
        Dataproc_FreeLines(&lines);
        return r;
    }
    char* tokens[3] = {nullptr, nullptr, nullptr};
    r = Dataproc_SplitStartLine(line, tokens);
    auto same = [version](const char* token) { return token && std::strcmp(token, version) == 0; };
    if (r == 0) {
        char** fields[3];
        // The place of the version decides the kind: third means request, first means response.
        // With version "MCTP/1.0", the tokens MCTP/1.0, 200, OK make a response with method 200
        // and target OK. If both places match, it is a request.
        if (same(tokens[2])) {
            msg->kind = kMsgRequest;
            fields[0] = &msg->method, fields[1] = &msg->target, fields[2] = &msg->version;
        } else if (same(tokens[0])) {
            msg->kind = kMsgResponse;
            fields[0] = &msg->version, fields[1] = &msg->method, fields[2] = &msg->target;
        } else {
            r = ERR_VSCP_BAD_START_LINE;
        }
        if (r == 0) {
            for (int i = 0; i < 3; ++i) {
                *fields[i] = tokens[i];
                // Ownership moves to the message; the null keeps the clean-up loop below from
                // freeing the string.
                tokens[i] = nullptr;
            }
        }
    }
    for (char* t : tokens) std::free(t);

    while (r == 0) {
        std::int32_t next = Dataproc_NextLine(&lines, &line);
        // Any code other than 0 is taken as the end of the lines, and r stays 0.
        if (next != 0) break;
        char* name = nullptr;
        char* value = nullptr;
        r = Dataproc_SplitHeaderField(line, &name, &value);
        // SetHeadField makes its own copies, so both strings are freed below on success and on
        // failure.
        if (r == 0) r = ZU_VSCP_DataProc_Msg_SetHeadField(msg, name, value);
        std::free(name);
        std::free(value);
    }
    Dataproc_FreeLines(&lines);
    if (r != 0) {
        ZU_VSCP_DataProc_Msg_Clear(msg);
        return r;
    }
    // Taken over last: the Clear on the failure path would otherwise free a buffer that still
    // belongs to the caller.
    msg->body = body;
    msg->bodyLength = body ? bodyLength : 0;
    return 0;
}

std::int32_t ZU_VSCP_DataProc_Msg_ParseBytes(const void* header, std::size_t headerLength, const char* version,
                                             MctpMessage* msg) {
    if ((!header && headerLength) || !version || !msg) return ERR_VSCP_NULL_ARG;
    // The copy supplies the zero byte that Parse relies on; a zero byte inside the input ends the
    // text early.
    char* text = Dataproc_DupN(static_cast<const char*>(header), headerLength);
    if (!text) return ERR_VSCP_NO_MEMORY;
    std::int32_t r = ZU_VSCP_DataProc_Msg_Parse(text, nullptr, 0, nullptr, version, msg);
    std::free(text);
    return r;
}

}  // namespace zu::vscp

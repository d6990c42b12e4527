#include "results.h"

#include <cstdio>

#include "ZuDvrNet.h"

namespace zudvr {

namespace {
struct Name {
    std::int32_t code;
    const char* text;
};
const Name kNames[] = {
    {ERR_INVALID_ARG, "invalid argument"},
    {ERR_NO_RESOURCES, "out of resources"},
    {ERR_NO_CONTROL_SOCKET, "no control connection"},
    {ERR_CONNECT_PROBE, "identification connection failed"},
    {ERR_CONNECT, "connection failed"},
    {ERR_SEND, "request not sent"},
    {ERR_BAD_ADDRESS, "host text refused"},
    {ERR_RESOLVE, "host name not resolvable"},
    {ERR_RECEIVE, "response missing, short or malformed"},
    {ERR_ALREADY_STARTED, "already started"},
    {ERR_STREAM_NOT_STARTED, "stream not started"},
    {ERR_NOT_STARTED, "not started"},
    {ERR_UNSUPPORTED_DEVICE, "recorder of another type"},
    {ERR_NOT_SUPPORTED, "not supported"},
};
}  // namespace

std::string DescribeResult(std::int32_t code) {
    char text[96];
    for (const Name& n : kNames)
        if (n.code == code) {
            std::snprintf(text, sizeof text, "0x%08X (%s)", static_cast<unsigned>(code), n.text);
            return text;
        }
    std::snprintf(text, sizeof text, "%d (the recorder's answer)", code);
    return text;
}

}  // namespace zudvr

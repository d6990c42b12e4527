/*
 * Turns failures into the API's JSON answers. StatusForResult maps a library result to an HTTP
 * status, ErrorWord maps that status to a short word, and Body joins both with the message.
 * SendError and SendResultError both finish through SendJson, so the status in the body and the
 * one on the response agree.
 */
#include "http/json_error.h"

#include <nlohmann/json.hpp>

namespace zugw {

namespace {

const char* ErrorWord(int status) {
    switch (status) {
        case 400: return "bad_request";
        case 401: return "unauthorized";
        case 403: return "forbidden";
        case 404: return "not_found";
        case 405: return "method_not_allowed";
        case 408: return "request_timeout";
        case 409: return "busy";
        case 413: return "payload_too_large";
        case 414: return "uri_too_long";
        case 501: return "not_supported";
        case 502: return "recorder_refused";
        case 503: return "unavailable";
        case 504: return "recorder_timeout";
        // Statuses without a word of their own still get one: 500 gives "internal_error", 418
        // gives "error".
        default: return status >= 500 ? "internal_error" : "error";
    }
}

nlohmann::json Body(int status, const std::string& message) {
    return {{"status", status}, {"error", ErrorWord(status)}, {"message", message}};
}

}  // namespace

// Meant for failures only: a result of 0 would fall through to 502, so callers test for success
// first. A new library code also lands on 502 until it is given a case here.
int StatusForResult(ZuResult rc) {
    switch (rc) {
        case ERR_INVALID_ARG:
        case ERR_MCTP_INVALID_ARG:
        case ERR_BAD_ADDRESS:
            return 400;
        case ERR_BUSY:
        case ERR_ALREADY_STARTED:
        case ERR_TALK_ACTIVE:
        case ERR_UPGRADE_BUSY:
            return 409;
        case ERR_NOT_SUPPORTED:
        case ERR_MCTP_NOT_FOUND:
            return 501;
        case ERR_CONNECT:
        case ERR_CONNECT_PROBE:
        case ERR_SEND:
        case ERR_RECEIVE:
        case ERR_RESOLVE:
        case ERR_SOCK_SEND_TIMEOUT:
        case ERR_SOCK_SEND_FAILED:
        case ERR_VSCP_RECV_TIMEOUT:
        case ERR_VSCP_RECV_FAILED:
        case -1:
            return 504;
        case ERR_NO_RESOURCES:
        case ERR_THREAD_START:
            return 503;
        default:
            return 502;  // the recorder's own refusal, or a broken answer
    }
}

void SendJson(httplib::Response& res, const std::string& json, int status) {
    res.status = status;
    res.set_content(json, "application/json");
}

void SendError(httplib::Response& res, int status, const std::string& message) {
    SendJson(res, Body(status, message).dump(), status);
}

// Many results share one status, so the exact code and its name are added for the client to tell
// them apart.
void SendResultError(httplib::Response& res, ZuResult rc, const std::string& message) {
    const int status = StatusForResult(rc);
    nlohmann::json j = Body(status, message);
    j["result"] = ResultName(rc);
    j["code"] = rc;
    SendJson(res, j.dump(), status);
}

}  // namespace zugw

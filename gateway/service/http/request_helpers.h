// The checks every handler makes on what the client sent: the recorder and
// channel named in the path, bounded query values, a JSON body.  Each
// failing check has already answered with its JSON error.
#pragma once
#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "http/http_context.h"

namespace zugw {

std::shared_ptr<Recorder> PathRecorder(HttpContext& ctx, const httplib::Request& req, httplib::Response& res);
// The channel in path match 2, one the recorder is configured with.
bool PathChannel(const Recorder& r, const httplib::Request& req, httplib::Response& res, int* channel);
// An optional integer query value; false (answered 400) when malformed.
bool QueryInt(const httplib::Request& req, httplib::Response& res, const char* key, long long min, long long max,
              long long* out);
// A JSON object body; an empty body is {} when allowed.
bool JsonBody(const httplib::Request& req, httplib::Response& res, nlohmann::json* out, bool emptyOk = false);
// An integer field of a JSON body; false (answered 400) when malformed.
bool BodyInt(const nlohmann::json& body, httplib::Response& res, const char* key, long long min, long long max,
             bool required, long long* out);

// Serves a file of the work folder, removed once sent (or abandoned).
void ServeWorkFile(httplib::Response& res, const std::string& path, const char* contentType,
                   const std::string& downloadName);

}  // namespace zugw

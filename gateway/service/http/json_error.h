// Every error the API gives: JSON with the HTTP status, a short error word,
// a message and, when the library's call failed, the result code's name.
#pragma once
#include <httplib.h>

#include <string>

#include "recorders/recorder.h"

namespace zugw {

// The HTTP status that fits a failed library call.
int StatusForResult(ZuResult rc);

void SendError(httplib::Response& res, int status, const std::string& message);
void SendResultError(httplib::Response& res, ZuResult rc, const std::string& message);
void SendJson(httplib::Response& res, const std::string& json, int status = 200);

}  // namespace zugw

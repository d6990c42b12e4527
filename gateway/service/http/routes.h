// The API's handlers, by family; each adds its routes to the server.
#pragma once
#include <httplib.h>

#include "http/http_context.h"

namespace zugw {

void AddRecorderRoutes(httplib::Server& server, HttpContext& ctx);   // recorders, device commands
void AddRecordingRoutes(httplib::Server& server, HttpContext& ctx);  // search, download, record by time
void AddSettingRoutes(httplib::Server& server, HttpContext& ctx);    // the settings catalogue
void AddLiveRoutes(httplib::Server& server, HttpContext& ctx);       // live fragmented MP4
void AddServiceRoutes(httplib::Server& server, HttpContext& ctx);    // events, OpenAPI, metrics

}  // namespace zugw

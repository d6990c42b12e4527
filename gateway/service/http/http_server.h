// The HTTP API on cpp-httplib: TLS when a certificate is configured, the
// bearer token for writes (and reads when asked), bounded bodies, query
// values and waits, JSON errors, a thread pool sized for many live tiles,
// and the web console's files from the web root at /.
#pragma once
#include <memory>
#include <string>
#include <thread>

#include "http/http_context.h"

namespace httplib {
class Server;
}

namespace zugw {

class HttpServer {
public:
    explicit HttpServer(HttpContext& ctx);
    ~HttpServer();
    bool Start(std::string* error);  // binds, then serves on a thread of its own
    void Stop();                     // stops accepting; returns when every handler has returned

private:
    void Install();

    HttpContext& ctx_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
};

}  // namespace zugw

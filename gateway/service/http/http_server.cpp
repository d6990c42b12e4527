/*
 * Sets up and runs the HTTP server. Start picks a TLS or plain server, lets Install add the
 * limits, token check, error forms and routes, then binds and listens on its own thread. A request
 * passes the pre-routing check first, then its route or the web files, and is counted by the
 * logger. Handlers share the one context by reference, so it must outlive the server. Stop raises
 * the context's stopping flag before it joins the thread.
 */
#include "http/http_server.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <sys/stat.h>

#include "http/json_error.h"
#include "http/routes.h"

namespace zugw {

namespace {

constexpr size_t kMaxQueryValue = 256;

// The sizes are compared first because CRYPTO_memcmp reads token.size() bytes from both sides. Its
// running time does not depend on where the bytes differ, so timing does not tell how much of a
// guess was right.
bool TokenMatches(const std::string& given, const std::string& token) {
    return given.size() == token.size() && CRYPTO_memcmp(given.data(), token.data(), token.size()) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

HttpServer::HttpServer(HttpContext& ctx) : ctx_(ctx) {}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Install() {
    httplib::Server& s = *server_;
    const GatewayConfig& c = ctx_.config;
    // Copied into the lambda by value, because the server calls the factory later, when Install
    // has returned.
    const int threads = c.httpThreads;
    s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    s.set_payload_max_length(c.maxBody);
    s.set_read_timeout(5, 0);
    s.set_write_timeout(5, 0);
    s.set_keep_alive_timeout(5);
    s.set_keep_alive_max_count(100);

    // Runs before any route is looked up: Handled ends the request with the answer already set,
    // Unhandled lets it go on.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        for (const auto& [key, value] : req.params)
            if (value.size() > kMaxQueryValue || key.size() > 64) {
                SendError(res, 400, "query value '" + key.substr(0, 64) + "' is too long");
                return httplib::Server::HandlerResponse::Handled;
            }
        const bool api = req.path.rfind("/api/", 0) == 0 || req.path == "/metrics";
        // The web files and the OpenAPI document pass without a token, so the console can load
        // before the user has given one.
        if (!api || req.path == "/api/openapi.json") return httplib::Server::HandlerResponse::Unhandled;
        const bool write = req.method != "GET" && req.method != "HEAD";
        const std::string& token = ctx_.config.token;
        // With no token configured there is nothing to compare a write against, so it is refused
        // with 403 rather than 401: no credentials could make it succeed.
        if (write && token.empty()) {
            SendError(res, 403, "writes are refused: the gateway has no token (set [http] token_env)");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (write || ctx_.config.readToken) {
            const std::string auth = req.get_header_value("Authorization");
            if (auth.rfind("Bearer ", 0) != 0 || !TokenMatches(auth.substr(7), token)) {
                res.set_header("WWW-Authenticate", "Bearer realm=\"zudvr-gateway\"");
                SendError(res, 401, auth.empty() ? "a bearer token is required" : "the bearer token is not valid");
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // httplib's own refusals (a body too large, one cut short, no route) in
    // the API's JSON form.
    s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
        // httplib calls this handler for every error status, including those the routes set
        // themselves. A response that already has a body or a content length keeps it.
        if (!res.body.empty() || res.content_length_ > 0) return httplib::Server::HandlerResponse::Unhandled;
        switch (res.status) {
            case 404: SendError(res, 404, "no such path: " + req.path.substr(0, 200)); break;
            case 413: SendError(res, 413, "the body is larger than the gateway takes"); break;
            case 400: SendError(res, 400, "the request could not be read whole"); break;
            default: SendError(res, res.status, "the request was refused"); break;
        }
        return httplib::Server::HandlerResponse::Handled;
    }));
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        SendError(res, 500, "the request failed inside the gateway");
    });
    s.set_logger([this](const httplib::Request&, const httplib::Response& res) {
        ctx_.metrics->Add("zudvr_gateway_http_requests_total", {{"status", std::to_string(res.status)}});
    });

    AddRecorderRoutes(s, ctx_);
    AddRecordingRoutes(s, ctx_);
    AddSettingRoutes(s, ctx_);
    AddLiveRoutes(s, ctx_);
    AddServiceRoutes(s, ctx_);
    // The console's files (the installed ones unless the file names a
    // root); httplib keeps every path inside the root.
    const std::string root = c.webRoot.empty() ? ZUGW_DEFAULT_WEB_ROOT : c.webRoot;
    // Without the folder the server still starts and serves the API alone.
    if (IsDirectory(root)) s.set_mount_point("/", root);
}

bool HttpServer::Start(std::string* error) {
    const GatewayConfig& c = ctx_.config;
    if (!c.tlsCert.empty()) {
        auto tls = std::make_unique<httplib::SSLServer>(c.tlsCert.c_str(), c.tlsKey.c_str());
        if (!tls->is_valid()) {
            *error = "cannot load the TLS certificate " + c.tlsCert + " or its key";
            return false;
        }
        server_ = std::move(tls);
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    Install();
    std::string host;
    int port;
    // Binding here, on the caller's thread, lets a bad address or a port in use be reported
    // through error. The new thread only has to listen.
    if (!SplitHostPort(c.httpListen, &host, &port) || !server_->bind_to_port(host.c_str(), port)) {
        *error = "cannot listen on " + c.httpListen;
        return false;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return true;
}

void HttpServer::Stop() {
    // There is no server yet when Start was not called or the certificate failed to load.
    if (!server_) return;
    // Must be set before the join: a live stream's loop ends on this flag, looking at it at least
    // every 500 ms while no data comes, and would otherwise keep its pool thread busy.
    ctx_.stopping = true;
    server_->stop();
    if (thread_.joinable()) thread_.join();  // the pool's threads are joined before listen returns
}

}  // namespace zugw

/*
 * Serves channel hubs over RTSP: each mount is a media factory that builds an appsrc-and-payloader
 * pipeline per client. A DESCRIBE first passes OnPreDescribe, which joins the hub with a throwaway
 * viewer to learn whether video comes; CreateViewerElement then joins with a lasting viewer and
 * attaches it to the new appsrc. When that pipeline is disposed of, the viewer leaves the hub.
 * Callbacks reach their settings through pointers to options_, so the RtspServer must outlive
 * them. Start comes before Mount, since Mount, Unmount and Stop do nothing while server_ is null.
 */
#include "rtsp_server.h"

#include <gst/app/gstappsrc.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <atomic>

#include "gst_util.h"

namespace zugw::media {

namespace {

// Start puts this role into the login's token and Mount grants it on the factory; the two must
// match or a correct login is still refused.
constexpr char kRole[] = "viewer";
constexpr char kMountKey[] = "zugw-mount";

// Deleted together with the factory it hangs on. The hub is held weakly, so a mount does not keep
// a channel alive; viewers is atomic because clients are handled on several threads.
struct MountContext {
    std::weak_ptr<ChannelHub> hub;
    const RtspServer::Options* options;
    std::atomic<unsigned> viewers{0};
};

// Removes a viewer from its hub once its media's pipeline is gone.
struct ViewerLink {
    std::weak_ptr<ChannelHub> hub;
    Viewer* viewer;
};

// Owns the link from here and frees it even when the hub is already gone. The viewer pointer only
// tells the hub which one to remove.
void OnViewerPipelineGone(gpointer data, GObject*) {
    std::unique_ptr<ViewerLink> link(static_cast<ViewerLink*>(data));
    if (auto hub = link->hub.lock()) hub->RemoveViewer(link->viewer);
}

// A viewer of the mount's hub, counted from now; false (logged) when the hub
// cannot serve it.
bool JoinHub(MountContext& mount, const std::shared_ptr<ChannelHub>& hub, const std::shared_ptr<Viewer>& viewer,
             std::string* caps) {
    // The viewer joins before the wait, so the hub has someone to start the stream for. On any
    // state but Ready it is taken out again, and caps then holds the reason, not caps.
    hub->AddViewer(viewer);
    if (hub->WaitForCaps(mount.options->capsWait, caps) == ChannelHub::CapsState::Ready) return true;
    hub->RemoveViewer(viewer.get());
    if (mount.options->log) mount.options->log(viewer->Name() + " refused: " + *caps);
    return false;
}

// The probe in OnPreDescribe uses up a number too, so a first client can be viewer 1 while probing
// and viewer 2 while playing.
std::shared_ptr<Viewer> NewViewer(MountContext& mount, const ChannelHub& hub) {
    return std::make_shared<Viewer>(hub.Name() + " rtsp viewer " + std::to_string(++mount.viewers),
                                    mount.options->viewerQueueBytes, Viewer::Timing::Arrival, mount.options->log);
}

// May block its thread for up to capsWait. After a successful join, every way out must remove the
// viewer or leave that to the weak reference on the bin.
GstElement* CreateViewerElement(GstRTSPMediaFactory* factory, const GstRTSPUrl*) {
    auto* mount = static_cast<MountContext*>(g_object_get_data(G_OBJECT(factory), kMountKey));
    auto hub = mount ? mount->hub.lock() : nullptr;
    if (!hub) return nullptr;
    auto viewer = NewViewer(*mount, *hub);
    std::string caps;
    if (!JoinHub(*mount, hub, viewer, &caps)) return nullptr;
    const auto& options = *mount->options;
    CapsPtr parsed(gst_caps_from_string(caps.c_str()));
    const bool h265 = g_str_has_prefix(caps.c_str(), "video/x-h265");
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* source = gst_element_factory_make("appsrc", "src");
    // The server finds a bin's streams by the payloader names pay0, pay1 and so on, so this name
    // is required.
    GstElement* pay = gst_element_factory_make(h265 ? "rtph265pay" : "rtph264pay", "pay0");
    if (!source || !pay) {
        // The bin does not own the elements yet, so whichever was made is released by itself.
        if (source) gst_object_unref(source);
        if (pay) gst_object_unref(pay);
        gst_object_unref(bin);
        hub->RemoveViewer(viewer.get());
        if (options.log) options.log(viewer->Name() + " refused: GStreamer lacks appsrc or the payloader");
        return nullptr;
    }
    // An Arrival viewer strips the times from its buffers, so do-timestamp has appsrc stamp them
    // as they come in. With block off, a push does not hold up the hub's fan-out thread.
    g_object_set(source, "caps", parsed.get(), "is-live", TRUE, "do-timestamp", TRUE, "format", GST_FORMAT_TIME,
                 "block", FALSE, nullptr);
    // Parameter sets are in the stream before every key frame already (the ingest puts them there).
    g_object_set(pay, "pt", 96, nullptr);
    gst_bin_add_many(GST_BIN(bin), source, pay, nullptr);
    gst_element_link(source, pay);
    // Units offered since the join were skipped for want of a source; Attach resyncs the gate, so
    // the pipeline begins at a key frame.
    hub->Attach(*viewer, GST_APP_SRC(source));
    g_object_weak_ref(G_OBJECT(bin), OnViewerPipelineGone, new ViewerLink{hub, viewer.get()});
    return bin;
}

// Before a DESCRIBE is answered: a channel that cannot be served (format
// refused, recorder not starting) answers 503 instead of the server's
// generic "could not create" 400. The stream this starts lingers on for the media.
GstRTSPStatusCode OnPreDescribe(GstRTSPClient* client, GstRTSPContext* ctx, gpointer data) {
    const auto* options = static_cast<const RtspServer::Options*>(data);
    // Whoever is not let in gets the server's 401 later and starts nothing.
    if (!options->user.empty() &&
        (!ctx->token || !gst_rtsp_token_get_string(ctx->token, GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE)))
        return GST_RTSP_STS_OK;
    GstRTSPMountPoints* mounts = gst_rtsp_client_get_mount_points(client);
    if (!mounts) return GST_RTSP_STS_OK;
    gchar* path = gst_rtsp_mount_points_make_path(mounts, ctx->uri);
    gint matched = 0;
    GstRTSPMediaFactory* factory = path ? gst_rtsp_mount_points_match(mounts, path, &matched) : nullptr;
    g_free(path);
    g_object_unref(mounts);
    if (!factory) return GST_RTSP_STS_OK;  // the server answers 404
    auto* mount = static_cast<MountContext*>(g_object_get_data(G_OBJECT(factory), kMountKey));
    auto hub = mount ? mount->hub.lock() : nullptr;
    g_object_unref(factory);
    if (!hub) return GST_RTSP_STS_OK;
    // Never attached to a source, this viewer takes no units; it is there only to make the hub
    // wait for caps.
    auto viewer = NewViewer(*mount, *hub);
    std::string caps;
    if (!JoinHub(*mount, hub, viewer, &caps)) return GST_RTSP_STS_SERVICE_UNAVAILABLE;
    hub->RemoveViewer(viewer.get());
    return GST_RTSP_STS_OK;
}

void OnClientConnected(GstRTSPServer*, GstRTSPClient* client, gpointer options) {
    // A client that does not read blocks its own pipeline instead of losing
    // packets at random; its viewer then drops whole groups of pictures.
    g_object_set(client, "drop-backlog", FALSE, nullptr);
    g_signal_connect(client, "pre-describe-request", G_CALLBACK(OnPreDescribe), options);
}

// Runs every 2 seconds on the loop thread, because the pool does not drop timed-out sessions by
// itself.
gboolean CleanupSessions(gpointer server) {
    GstRTSPSessionPool* pool = gst_rtsp_server_get_session_pool(GST_RTSP_SERVER(server));
    gst_rtsp_session_pool_cleanup(pool);
    g_object_unref(pool);
    return G_SOURCE_CONTINUE;
}

// The library also matches a media whose path is just a leading part of the wanted one, hence the
// length check: for /lobby/0, a media at /lobby gives 6 against 8 and is kept. REF puts a
// referenced entry into the result list, which the caller must release.
GstRTSPFilterResult MatchMedia(GstRTSPSession*, GstRTSPSessionMedia* media, gpointer path) {
    gint matched = 0;
    const std::string& wanted = *static_cast<const std::string*>(path);
    if (gst_rtsp_session_media_matches(media, wanted.c_str(), &matched) &&
        static_cast<size_t>(matched) == wanted.size())
        return GST_RTSP_FILTER_REF;
    return GST_RTSP_FILTER_KEEP;
}

GstRTSPFilterResult MatchSession(GstRTSPClient*, GstRTSPSession* session, gpointer path) {
    GList* matches = gst_rtsp_session_filter(session, MatchMedia, path);
    const bool found = matches != nullptr;
    g_list_free_full(matches, g_object_unref);
    return found ? GST_RTSP_FILTER_REF : GST_RTSP_FILTER_KEEP;
}

// Outermost of three nested filters: clients, their sessions, the sessions' media. A null path
// selects every client. REMOVE closes the whole connection, even if it plays other paths too.
GstRTSPFilterResult CloseMatchingClient(GstRTSPServer*, GstRTSPClient* client, gpointer path) {
    if (!path) return GST_RTSP_FILTER_REMOVE;
    GList* matches = gst_rtsp_client_session_filter(client, MatchSession, path);
    const bool found = matches != nullptr;
    g_list_free_full(matches, g_object_unref);
    return found ? GST_RTSP_FILTER_REMOVE : GST_RTSP_FILTER_KEEP;
}

}  // namespace

// A media factory whose pipelines come from the channel hub, one per client.
struct ZugwMediaFactory {
    // Must stay the first member, since GObject casts between this struct and its parent type.
    GstRTSPMediaFactory parent;
};
struct ZugwMediaFactoryClass {
    GstRTSPMediaFactoryClass parent_class;
};
G_DEFINE_TYPE(ZugwMediaFactory, zugw_media_factory, GST_TYPE_RTSP_MEDIA_FACTORY)
static void zugw_media_factory_class_init(ZugwMediaFactoryClass* klass) {
    GST_RTSP_MEDIA_FACTORY_CLASS(klass)->create_element = CreateViewerElement;
}
static void zugw_media_factory_init(ZugwMediaFactory*) {}

// Cuts at the last colon, so [::1]:8554 gives host ::1 and port 8554. The port is checked for
// digits, not for range, and the outputs may be written even when the result is false.
bool SplitListen(const std::string& listen, std::string* host, std::string* port) {
    const size_t colon = listen.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == listen.size()) return false;
    *host = listen.substr(0, colon);
    *port = listen.substr(colon + 1);
    if (host->front() == '[' && host->back() == ']') *host = host->substr(1, host->size() - 2);
    return port->find_first_not_of("0123456789") == std::string::npos;
}

RtspServer::~RtspServer() { Stop(); }

bool RtspServer::Start(Options options, std::string* error) {
    EnsureGst();
    options_ = std::move(options);
    std::string host, port;
    if (!SplitListen(options_.listen, &host, &port)) {
        if (error) *error = "RTSP listen address is not host:port: " + options_.listen;
        return false;
    }
    server_ = gst_rtsp_server_new();
    gst_rtsp_server_set_address(server_, host.c_str());
    gst_rtsp_server_set_service(server_, port.c_str());
    // Clients wait in their own threads for a channel to start, not behind each other.
    GstRTSPThreadPool* pool = gst_rtsp_server_get_thread_pool(server_);
    gst_rtsp_thread_pool_set_max_threads(pool, 64);
    g_object_unref(pool);
    if (!options_.user.empty()) {
        // Basic and Digest logins lead to the same token. Without a user neither this nor the role
        // in Mount is set, and the mounts are open to all.
        GstRTSPAuth* auth = gst_rtsp_auth_new();
        GstRTSPToken* token =
            gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, kRole, nullptr);
        gchar* basic = gst_rtsp_auth_make_basic(options_.user.c_str(), options_.password.c_str());
        gst_rtsp_auth_add_basic(auth, basic, token);
        g_free(basic);
        gst_rtsp_auth_add_digest(auth, options_.user.c_str(), options_.password.c_str(), token);
        gst_rtsp_auth_set_supported_methods(
            auth, static_cast<GstRTSPAuthMethod>(GST_RTSP_AUTH_BASIC | GST_RTSP_AUTH_DIGEST));
        gst_rtsp_token_unref(token);
        gst_rtsp_server_set_auth(server_, auth);
        g_object_unref(auth);
    }
    g_signal_connect(server_, "client-connected", G_CALLBACK(OnClientConnected), &options_);
    GError* gerror = nullptr;
    // Opens the listening socket, so a port in use shows up here, before there is a thread to
    // stop.
    GSource* source = gst_rtsp_server_create_source(server_, nullptr, &gerror);
    if (!source) {
        if (error) *error = "cannot listen for RTSP on " + options_.listen + ": " + TakeError(gerror);
        g_object_unref(server_);
        server_ = nullptr;
        return false;
    }
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    g_source_attach(source, context_);
    g_source_unref(source);
    GSource* cleanup = g_timeout_source_new_seconds(2);
    g_source_set_callback(cleanup, CleanupSessions, server_, nullptr);
    g_source_attach(cleanup, context_);
    g_source_unref(cleanup);
    // The thread reads context_ and loop_ through this, so they must stay set until it is joined.
    thread_ = std::thread([this] {
        g_main_context_push_thread_default(context_);
        g_main_loop_run(loop_);
        g_main_context_pop_thread_default(context_);
    });
    return true;
}

void RtspServer::CloseClients(const std::string* path) {
    if (server_) gst_rtsp_server_client_filter(server_, CloseMatchingClient, const_cast<std::string*>(path));
}

void RtspServer::Stop() {
    if (!server_) return;
    // The order matters: clients are closed while the loop still runs, and the join comes before
    // loop and context are released. Clearing server_ makes a second Stop, such as the
    // destructor's, return at once.
    CloseClients(nullptr);
    // Quit from inside the loop: a quit before the loop runs would be lost.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; },
        loop_, nullptr);
    g_source_attach(quit, context_);
    g_source_unref(quit);
    if (thread_.joinable()) thread_.join();
    // Sources hold the server; destroying them with the context frees it.
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
    g_object_unref(server_);
    loop_ = nullptr;
    context_ = nullptr;
    server_ = nullptr;
}

void RtspServer::Mount(const std::string& path, const std::shared_ptr<ChannelHub>& hub) {
    if (!server_) return;
    auto* factory = GST_RTSP_MEDIA_FACTORY(g_object_new(zugw_media_factory_get_type(), nullptr));
    auto* mount = new MountContext;
    mount->hub = hub;
    mount->options = &options_;
    g_object_set_data_full(G_OBJECT(factory), kMountKey, mount,
                           [](gpointer data) { delete static_cast<MountContext*>(data); });
    // Not shared, so that each client gets a pipeline, viewer and queue of its own.
    gst_rtsp_media_factory_set_shared(factory, FALSE);
    if (!options_.user.empty())
        gst_rtsp_media_factory_add_role(factory, kRole, GST_RTSP_PERM_MEDIA_FACTORY_ACCESS, G_TYPE_BOOLEAN, TRUE,
                                        GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT, G_TYPE_BOOLEAN, TRUE, nullptr);
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server_);
    // Takes over the factory's reference, so there is no unref here; a factory already at this
    // path is replaced.
    gst_rtsp_mount_points_add_factory(mounts, path.c_str(), factory);
    g_object_unref(mounts);
}

void RtspServer::Unmount(const std::string& path) {
    if (!server_) return;
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server_);
    // The mount goes before its clients, so one that reconnects at once finds nothing to play.
    gst_rtsp_mount_points_remove_factory(mounts, path.c_str());
    g_object_unref(mounts);
    CloseClients(&path);
}

}  // namespace zugw::media

// zudvr-gateway: every recorder channel as an RTSP stream, every call over
// HTTP, every alarm as an event.
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <vector>

#include "config/gateway_config.h"
#include "log/log.h"
#include "main/gateway.h"
#include "main/options.h"

// Works in stages: options and configuration are settled first, the signals are blocked next, and
// only then is the gateway built and started. The exit code comes from ParseOptions for the
// command line, is 1 for a bad configuration or a failed start, and 0 after a stop by signal.
int main(int argc, char** argv) {
    zugw::Options options;
    bool exitNow = false;
    const int code = zugw::ParseOptions(argc, argv, &options, &exitNow);
    if (exitNow) return code;

    zugw::GatewayConfig config;
    std::vector<zugw::ConfigError> errors;
    if (!zugw::LoadConfig(options.config, &config, &errors)) {
        for (const zugw::ConfigError& e : errors)
            std::fprintf(stderr, "%s:%d: %s\n", options.config.c_str(), e.line, e.message.c_str());
        std::fprintf(stderr, "zudvr-gateway: %zu error%s in %s\n", errors.size(), errors.size() == 1 ? "" : "s",
                     options.config.c_str());
        return 1;
    }
    // An address from the command line replaces the file's before the gateway is built from
    // config; an option left out keeps the file's value.
    if (!options.httpListen.empty()) config.httpListen = options.httpListen;
    if (!options.rtspListen.empty()) config.rtspListen = options.rtspListen;
    if (options.checkConfig) {
        std::printf("%s: valid (%zu recorders)\n", options.config.c_str(), config.recorders.size());
        return 0;
    }

    // The signals are taken by this thread alone, with sigwait: every thread
    // started from here on has them blocked.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // With SIGPIPE ignored, a write to a socket whose peer has gone fails with EPIPE instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    zugw::Gateway gateway(config, options.config, options.shard);
    std::string error;
    if (!gateway.Start(&error)) {
        zugw::LogLine("cannot start: " + error);
        gateway.Stop();
        return 1;
    }
    zugw::LogLine("started");
    // A signal that arrives while Start or Reload runs stays pending until the next sigwait, and
    // several SIGHUPs in that time lead to one reload.
    for (;;) {
        int sig = 0;
        if (sigwait(&signals, &sig) != 0) continue;
        if (sig == SIGHUP) {
            zugw::LogLine("SIGHUP: reloading " + options.config);
            gateway.Reload();
            continue;
        }
        zugw::LogLine(std::string(sig == SIGTERM ? "SIGTERM" : "SIGINT") + ": stopping");
        break;
    }
    gateway.Stop();
    zugw::LogLine("stopped");
    return 0;
}

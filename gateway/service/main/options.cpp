/*
 * Reads the command line into an Options, or settles that the process should exit at once.
 * ParseOptions goes through the arguments once, left to right, and the first one that prints an
 * answer or fails ends the walk by setting *exitNow and returning the exit code. The caller has to
 * look at *exitNow rather than at the code, because help and version return 0 just as a normal run
 * does.
 */
#include "main/options.h"

#include <cstdio>
#include <cstring>

#include "ZuDvrNet.h"

namespace zugw {

// The exit statuses in this text are the ones ParseOptions and main return, so a change to either
// belongs here too.
const char* HelpText() {
    return "Usage: zudvr-gateway --config FILE [OPTION]...\n"
           "Serves the recorders of FILE (TOML) as RTSP streams, an HTTP/JSON API,\n"
           "MQTT, webhook and server-sent events, until SIGTERM or SIGINT; SIGHUP\n"
           "reads FILE again and restarts only the recorders whose entry changed.\n"
           "\n"
           "Options:\n"
           "  --config FILE    the configuration (see zudvr-gateway(1) and docs/gateway.md)\n"
           "  --check-config   check FILE, print every error with its line, and exit\n"
           "                   (0: valid, 1: errors)\n"
           "  --shard I/N      serve only the recorders of shard I of N (0 <= I < N): a\n"
           "                   stable hash of each recorder's name, or its own 'shard'\n"
           "  --http-listen HOST:PORT  the HTTP API there instead of [http] listen\n"
           "  --rtsp-listen HOST:PORT  RTSP there instead of [rtsp] listen (several\n"
           "                   instances of one file)\n"
           "  --version        print the version and exit\n"
           "  --help           print this help and exit\n"
           "\n"
           "Passwords and tokens come from the environment variables (or files) the\n"
           "configuration names, never from the file itself, and are never logged.\n"
           "One line per event goes to standard error.\n"
           "\n"
           "Exit status: 0 after a clean stop, 1 when the configuration is invalid or\n"
           "a listener cannot start, 2 for bad arguments.\n";
}

// Values go into *o as they are read, so it may be partly filled when *exitNow comes back true,
// and a repeated option keeps its last value. Order matters for help: --help before an unknown
// option returns 0, but after it the unknown option has already returned 2.
int ParseOptions(int argc, char** argv, Options* o, bool* exitNow) {
    *exitNow = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(HelpText(), stdout);
            *exitNow = true;
            return 0;
        }
        if (a == "--version") {
            std::printf("zudvr-gateway %s (ZuDvrNet %s)\n", ZUGW_VERSION, ZU_DVR_NET_GetSDKVersion());
            *exitNow = true;
            return 0;
        }
        if (a == "--check-config") {
            o->checkConfig = true;
            continue;
        }
        if (a == "--config" || a == "--shard" || a == "--http-listen" || a == "--rtsp-listen") {
            // Only the end of the command line counts as a missing value. The next argument is
            // taken whatever it looks like, so --config --shard makes --shard the file name.
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zudvr-gateway: %s needs a value\n", a.c_str());
                *exitNow = true;
                return 2;
            }
            const std::string v = argv[++i];
            // These two only serve to check the form of an address; Options keeps the text as
            // given.
            std::string host;
            int port;
            if (a == "--config") {
                o->config = v;
            } else if (a == "--http-listen" || a == "--rtsp-listen") {
                if (!SplitHostPort(v, &host, &port)) {
                    std::fprintf(stderr, "zudvr-gateway: %s takes HOST:PORT, not %s\n", a.c_str(), v.c_str());
                    *exitNow = true;
                    return 2;
                }
                (a == "--http-listen" ? o->httpListen : o->rtspListen) = v;
            } else if (!ParseShard(v, &o->shard)) {
                std::fprintf(stderr, "zudvr-gateway: --shard takes I/N with 0 <= I < N <= 1024, not %s\n", v.c_str());
                *exitNow = true;
                return 2;
            }
            continue;
        }
        std::fprintf(stderr, "zudvr-gateway: unknown option %s (see --help)\n", a.c_str());
        *exitNow = true;
        return 2;
    }
    // Checked after the loop because --config may stand anywhere on the line; --check-config needs
    // it as well.
    if (o->config.empty()) {
        std::fprintf(stderr, "zudvr-gateway: --config FILE is required (see --help)\n");
        *exitNow = true;
        return 2;
    }
    return 0;
}

}  // namespace zugw

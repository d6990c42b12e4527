// zudvr-sim: runs a recorder simulator (the media protocol on the given
// port, remote configuration on port 8000 of the same address) until it is
// interrupted (Ctrl-C, SIGTERM) or --seconds have passed.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/interrupt.h"
#include "sim/app/request_log.h"
#include "sim/app/sim_settings.h"
#include "sim/capture/capture_recorder.h"
#include "sim/media/h264_access_units.h"
#include "sim/media/h264_frame_rate.h"
#include "sim/configuration/config_store.h"
#include "sim/recorder/recorder_sim.h"
#include "sim/recordings/recording_service.h"
#include "sim/recordings/recordings_folder.h"
#include "sim/replay/replay_run.h"
#include "sim/server/loopback.h"
#include "sim/server/mctp_server.h"

namespace {

// Pictures a second of an H.264 channel file that declares no rate.
constexpr double kDefaultFps = 25;

// Returns the status it is given, so a caller can print the text and leave in one statement: help
// goes to stdout with 0, a bad command line to stderr with 2. The text is a printf format, so a
// literal percent sign in it has to be doubled.
int Usage(std::FILE* to, int status) {
    std::fprintf(to,
        "usage: zudvr-sim [--settings FILE] [--address A] [--port P] [--type T] [--subtype S]\n"
        "                 [--user NAME[:ANSWER]]... [--rate BYTES_PER_SECOND]\n"
        "                 [--drop-after BYTES] [--channel-file N:FILE]... [--fps N]\n"
        "                 [--recordings DIR] [--config-port P] [--store FOLDER] [--log FILE]\n"
        "                 [--record DIR] [--record-max-bytes N] [--record-secrets] [--seconds N]\n"
        "       zudvr-sim --replay FILE [--address A] [--replay-ignore FIELDS] [--seconds N]\n"
        "       zudvr-sim --version | --help\n"
        "Runs a recorder simulator: the media protocol on --port, remote\n"
        "configuration on --config-port (8000; 0 for none) of the same address.\n"
        "Every day holds generated recorded files to search, download and replay\n"
        "(channel c half an hour every four hours from hour c %% 4).\n"
        "The password of every --user is read from the environment variable\n"
        "ZUDVR_SIM_PASSWORD (empty when unset); ANSWER is the answer to a right\n"
        "password (default 9).  --settings reads a recorder from a file (users,\n"
        "type, channels with a file to serve or a fault, the store and the log);\n"
        "options after it override it.  --channel-file serves FILE on channel N\n"
        "over and over instead of the test pattern; an H.264 file goes out picture\n"
        "by picture at --fps pictures a second (default: the rate the file's\n"
        "sequence parameter set declares, else 25; 0: at --rate like any file).\n"
        "--recordings serves the recordings and pictures of DIR instead of the\n"
        "generated files: chCC_YYYYMMDD_HHMMSS-HHMMSS.264 is channel CC's H.264\n"
        "recording of that day from the first time to the second, chCC.jpg the\n"
        "snapshot of channel CC; search, download, record data by time and the\n"
        "video calendar all answer from them (record data: the part of each file\n"
        "recorded in the span, cut at whole pictures).  Without a picture a\n"
        "snapshot is a JPEG made by the simulator.\n"
        "--store keeps the remote configuration in FOLDER across restarts (made\n"
        "if missing).  --log appends every request received as a JSON line to\n"
        "FILE (- for standard output), passwords masked.  --record keeps every\n"
        "connection of the run in one pcap file in DIR (made if missing), at most\n"
        "--record-max-bytes (default 256 MiB; later traffic is left out), with\n"
        "the password of a password check masked unless --record-secrets is given.\n"
        "It runs until Ctrl-C or SIGTERM, or for --seconds.\n"
        "--replay plays the recorder's side of a captured session back and checks\n"
        "the client's bytes against it, leaving out FIELDS (default seq,CSeq,time;\n"
        "none for byte-exact) and any password the capture masked; it ends when\n"
        "every connection was replayed or at the first difference (exit code 1).\n"
        "--version prints the simulator's version.\n");
    return status;
}

// Range-checked parsing for the settings held as long. On a missing, malformed or out-of-range
// value it returns false and leaves *out as it was.
bool Number(const char* v, long long min, long long max, long* out) {
    long long n = 0;
    if (!v || !sim::ParseNumber(v, min, max, &n)) return false;
    *out = static_cast<long>(n);
    return true;
}

}  // namespace

// Reads the options from left to right into one settings object, then either hands over to the
// replay or sets up the recorder and the configuration server, starts them and waits. Startup
// failures such as an unreadable file or a taken port end with 1, a bad command line with 2, a
// normal run with 0.
int main(int argc, char** argv) {
    sim::SimSettings s;
    // Below zero stands for no time limit. The option itself accepts only 0 and up, and 0 ends the
    // run as soon as the servers are started.
    long seconds = -1;
    std::string error, recordDir;
    sim::CaptureRecorder::Options captureOptions;
    sim::ReplayOptions replay;
    // Kept apart from s.users because the password comes from elsewhere: those users each name
    // their own environment variable, while these all share ZUDVR_SIM_PASSWORD.
    std::vector<std::pair<std::string, std::int32_t>> cliUsers;  // name, answer
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") return Usage(stdout, 0);
        // The comma operator drops printf's character count, so the exit status is 0.
        if (a == "--version") return std::printf("zudvr-sim %s\n", ZUDVR_VERSION), 0;
        // Has to be handled before the value lookup below, since it takes no value and may be the
        // last argument.
        if (a == "--record-secrets") {
            captureOptions.keepSecrets = true;
            continue;
        }
        // Every option from here on takes a value, so a missing one is reported before the
        // option's name is even looked at.
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) {
            std::fprintf(stderr, "zudvr-sim: %s needs a value\n", a.c_str());
            return Usage(stderr, 2);
        }
        // Steps over the value, which is therefore taken as it is even when it begins with dashes.
        ++i;
        bool ok = true;
        long long n = 0;
        if (a == "--settings") {
            // Writes into the same object as the other options, which is why their order on the
            // command line matters. When it fails with a text in error, that text replaces the
            // general message after the chain.
            ok = sim::ReadSettingsFile(v, &s, &error);
        } else if (a == "--address") {
            s.address = v;
        } else if (a == "--port") {
            ok = Number(v, 0, 65535, &s.port);
        } else if (a == "--type") {
            ok = Number(v, 0, 255, &s.type);
        } else if (a == "--subtype") {
            ok = Number(v, 0, 255, &s.subType);
        } else if (a == "--user") {
            // "ann:7" gives the name ann and the answer 7, and plain "ann" gets 9. An empty name,
            // as in ":7", is refused. The entry is added before that check, which does no harm
            // because a refused value ends the program below.
            std::string given = v;
            std::size_t colon = given.find(':');
            if (colon != std::string::npos) ok = sim::ParseNumber(given.substr(colon + 1), INT32_MIN, INT32_MAX, &n);
            cliUsers.emplace_back(given.substr(0, colon), colon == std::string::npos ? 9 : static_cast<std::int32_t>(n));
            ok = ok && colon != 0 && !given.empty();
        } else if (a == "--rate") {
            ok = Number(v, 0, UINT32_MAX, &s.rate);
        } else if (a == "--drop-after") {
            ok = sim::ParseNumber(v, 0, INT64_MAX, &n);
            // Adds an entry for each of the channels 0 to 16. Testing ok in the loop condition
            // keeps a bad number from adding any.
            for (int channel = 0; ok && channel < 17; ++channel) {
                s.channels.emplace_back();
                s.channels.back().number = channel;
                s.channels.back().script.dropAfter = static_cast<std::uint64_t>(n);
            }
        } else if (a == "--channel-file") {
            std::string given = v;
            // Splits at the first colon only, so a path may contain more of them: "3:C:/a.264" is
            // channel 3 with the file C:/a.264. A missing colon, a channel above 31 or an empty
            // file name is refused.
            const std::size_t colon = given.find(':');
            ok = colon != std::string::npos && sim::ParseNumber(given.substr(0, colon), 0, 31, &n) &&
                 colon + 1 < given.size();
            if (ok) {
                // Only notes the name. The file is loaded after all options have been read, so an
                // unreadable one is reported there and with exit status 1, not 2.
                s.channels.emplace_back();
                s.channels.back().number = static_cast<int>(n);
                s.channels.back().file = given.substr(colon + 1);
            }
        } else if (a == "--fps") {
            ok = Number(v, 0, 240, &s.fps);
        } else if (a == "--recordings") {
            s.recordingsFolder = v;
        } else if (a == "--record-max-bytes") {
            ok = sim::ParseNumber(v, 1024, INT64_MAX, &n);
            captureOptions.maxBytes = static_cast<std::uint64_t>(n);
        } else if (a == "--config-port") {
            ok = Number(v, 0, 65535, &s.configPort);
        } else if (a == "--store") {
            s.store = v;
        } else if (a == "--log") {
            s.log = v;
        } else if (a == "--record") {
            recordDir = v;
        } else if (a == "--replay") {
            replay.file = v;
        } else if (a == "--replay-ignore") {
            replay.ignore = v;
        } else if (a == "--seconds") {
            ok = Number(v, 0, 86400L * 365, &seconds);
        } else {
            std::fprintf(stderr, "zudvr-sim: unknown option %s\n", a.c_str());
            return Usage(stderr, 2);
        }
        if (!ok) {
            // The text built for a bad value is a temporary. It lives until the end of this
            // statement, so the pointer into it must not be kept for later.
            std::fprintf(stderr, "zudvr-sim: %s\n", error.empty() ? ("bad value for " + a + ": " + v).c_str() : error.c_str());
            return 2;
        }
    }

    // A replay takes over the whole run: of the general settings only the address and the time
    // limit are passed on, and its result becomes the exit status. No recorder, log or store is
    // created on this path.
    if (!replay.file.empty()) {
        replay.address = s.address;
        replay.seconds = seconds;
        return sim::RunReplay(replay);
    }
    // Declared ahead of the services and the log that are connected to it. Locals are destroyed in
    // reverse order, so the recorder outlives them.
    sim::RecorderSim recorder;
    sim::RecordingService recordings;  // recorded files on every day
    if (!s.recordingsFolder.empty()) {
        sim::RecordingsFolder folder;
        if (!sim::ReadRecordingsFolder(s.recordingsFolder, &folder, &error)) {
            std::fprintf(stderr, "zudvr-sim: %s\n", error.c_str());
            return 1;
        }
        // Files whose names fit neither pattern are only reported; they do not stop the run.
        for (const std::string& name : folder.ignored)
            std::fprintf(stderr, "zudvr-sim: %s/%s is neither a recording nor a picture; left out\n",
                         s.recordingsFolder.c_str(), name.c_str());
        std::fprintf(stderr, "zudvr-sim: serving %lu recordings and %lu pictures of %s\n",
                     static_cast<unsigned long>(folder.files.size()),
                     static_cast<unsigned long>(folder.pictures.size()), s.recordingsFolder.c_str());
        recordings.Serve(folder);
    }
    // Naming a folder is enough to attach the service, even when the settings switch recordings
    // off.
    if (s.recordings || !s.recordingsFolder.empty()) recordings.Attach(recorder);
    for (const sim::SimUser& u : s.users) {
        // The settings carry the name of a variable, not the password. When that variable is not
        // set, the user gets an empty password.
        const char* password = std::getenv(u.passwordEnv.c_str());
        recorder.AddUser(u.name, password ? password : "", u.answer);
    }
    const char* envPassword = std::getenv("ZUDVR_SIM_PASSWORD");
    for (const auto& [name, answer] : cliUsers) recorder.AddUser(name, envPassword ? envPassword : "", answer);
    // A negative rate is not passed on, which leaves the recorder's own rate in force; 0 is passed
    // on like any other value.
    if (s.rate >= 0) recorder.SetStreamRate(static_cast<std::uint32_t>(s.rate));
    // Taken by reference because the script is completed in place before it is handed to the
    // recorder. Entries go over in list order.
    for (sim::SimChannel& c : s.channels) {
        // Loads and tests in one expression: a null result is a failure and ends the run before
        // any port is opened. Entries without a file, such as those of --drop-after, skip the
        // loading.
        if (!c.file.empty() && !(c.script.source = sim::LoadChannelFile(c.file, &error))) {
            std::fprintf(stderr, "zudvr-sim: channel %d: %s\n", c.number, error.c_str());
            return 1;
        }
        // The source is null for a channel without a file, so it must be tested before it is
        // dereferenced below. With 0 pictures a second the script gets no picture list.
        if (c.script.source && s.fps != 0) {
            const std::vector<unsigned char>& file = *c.script.source;
            // The units hold offsets and sizes, not bytes, so they make sense only together with
            // this very file; both travel in the same script.
            auto pictures =
                std::make_shared<std::vector<sim::AccessUnit>>(sim::FindAccessUnits(file.data(), file.size()));
            // A file without pictures (no NAL units, or just one) is no video.
            if (pictures->size() > 1) {
                const double declared = sim::DeclaredFrameRate(file.data(), file.size());
                c.script.pictures = std::move(pictures);
                // An explicit rate wins, then the declared one, then the default. Without --fps, a
                // file that declares 30 goes out at 30, and one for which DeclaredFrameRate
                // returned 0 goes out at 25.
                c.script.picturesPerSecond = s.fps > 0 ? s.fps : declared > 0 ? declared : kDefaultFps;
            }
        }
        recorder.ScriptStream(c.number, c.script);
    }
    // The options limit both numbers to 0 to 255, so the casts lose nothing given on the command
    // line.
    recorder.SetIdentity(static_cast<std::uint8_t>(s.type), static_cast<std::uint8_t>(s.subType));
    // A simulator that runs for days keeps no list of what it received.
    recorder.KeepRequests(false);

    sim::RequestLog log;
    if (!s.log.empty()) {
        // The message below reads errno, so nothing that could change it may come between a failed
        // Open and that line.
        if (!log.Open(s.log)) {
            std::fprintf(stderr, "zudvr-sim: cannot write %s: %s\n", s.log.c_str(), std::strerror(errno));
            return 1;
        }
        // Connected before the recorder starts, so the first request is already covered. The
        // configuration server is connected to the same log below, which puts the requests of both
        // into one file.
        log.Watch(recorder);
    }
    sim::MctpServer config;
    sim::ConfigStore store;
    config.KeepRequests(false);
    if (!s.log.empty()) log.Watch(config);
    // Done before any port is opened, so an unusable folder ends the run without a client ever
    // having connected.
    if (!s.store.empty() && !store.PersistTo(s.store, &error)) {
        std::fprintf(stderr, "zudvr-sim: cannot keep the configuration in %s: %s\n", s.store.c_str(), error.c_str());
        return 1;
    }

    // Shared between both servers and this function, which asks it at the end whether it filled
    // up. It stays null without --record.
    std::shared_ptr<sim::CaptureRecorder> capture;
    if (!recordDir.empty()) {
        if (!(capture = sim::CaptureRecorder::Create(recordDir, captureOptions, &error))) {
            std::fprintf(stderr, "zudvr-sim: %s\n", error.c_str());
            return 1;
        }
        // Both servers get the same object, and before either starts, so one file holds the
        // traffic of both from the first connection on.
        recorder.SetTap(capture);
        config.SetTap(capture);
        std::printf("zudvr-sim: recording to %s\n", capture->Path().c_str());
    }
    std::string address = s.address;
    // The choice is made with the configuration port in hand. The result may still be empty, and
    // the message below then shows a placeholder instead of an address.
    if (address.empty()) address = sim::PickLoopbackAddress(static_cast<std::uint16_t>(s.configPort));
    if (!recorder.Start(address, static_cast<std::uint16_t>(s.port))) {
        std::fprintf(stderr, "zudvr-sim: cannot listen on %s:%ld\n", address.empty() ? "(loopback)" : address.c_str(),
                     s.port);
        return 1;
    }
    // Asks the recorder rather than the settings, which may hold an empty address or port 0.
    std::printf("zudvr-sim: recorder listening on %s:%u\n", recorder.Address().c_str(), recorder.Port());
    if (s.configPort != 0) {
        // Uses the address the recorder reports, so both servers share it even when it was picked
        // automatically. This is why the recorder has to start first.
        if (!config.Start(recorder.Address(), static_cast<std::uint16_t>(s.configPort))) {
            std::fprintf(stderr, "zudvr-sim: cannot listen on %s:%ld\n", recorder.Address().c_str(), s.configPort);
            // The recorder is already running here. Without this stop, the log and the recordings
            // would be destroyed while it was still at work, because it is the last of them to go.
            recorder.Stop();
            return 1;
        }
        store.Attach(config);
        std::printf("zudvr-sim: remote configuration on %s:%u\n", config.Address().c_str(), config.Port());
    }
    // Output to a pipe or file is buffered in blocks, so without this a program waiting for the
    // lines above would not see them while the simulator runs.
    std::fflush(stdout);
    plat::CatchInterrupts();
    const std::uint32_t start = plat::TickMs();
    while (!plat::Interrupted()) {
        if (seconds >= 0 && plat::TickMs() - start >= static_cast<std::uint32_t>(seconds) * 1000u) break;
        // Returns after at most about 200 ms so that the time limit is looked at again; a timed
        // run can last that much longer than asked.
        plat::WaitForInterrupt(200);
    }
    // Also reached when the configuration port is 0, so Stop has to accept a server that was never
    // started.
    config.Stop();
    recorder.Stop();
    // Asked only after both servers have stopped, so traffic at the very end counts too.
    if (capture && capture->Full())
        std::fprintf(stderr, "zudvr-sim: %s reached %llu bytes; the traffic after that is not in it\n",
                     capture->Path().c_str(), static_cast<unsigned long long>(captureOptions.maxBytes));
    return 0;
}

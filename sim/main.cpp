// zudvr-sim: runs a recorder simulator (the media protocol on the given
// port, remote configuration on port 8000 of the same address) until stdin
// ends (or Ctrl-C, or --seconds).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/thread.h"
#include "sim/capture_recorder.h"
#include "sim/config_store.h"
#include "sim/loopback.h"
#include "sim/mctp_server.h"
#include "sim/recorder_sim.h"
#include "sim/recording_service.h"
#include "sim/replay_run.h"

namespace {

int Usage() {
    std::printf(
        "usage: zudvr-sim [--address A] [--port P] [--type T] [--subtype S]\n"
        "                 [--user NAME[:ANSWER]]... [--rate BYTES_PER_SECOND]\n"
        "                 [--drop-after BYTES] [--config-port P] [--seconds N]\n"
        "                 [--record DIR]\n"
        "       zudvr-sim --replay FILE [--address A] [--replay-ignore FIELDS] [--seconds N]\n"
        "Runs a recorder simulator: the media protocol on --port, remote\n"
        "configuration on --config-port (8000; 0 for none) of the same address.\n"
        "Every day holds recorded files to search, download and replay.\n"
        "The password of every --user is read from the\n"
        "environment variable ZUDVR_SIM_PASSWORD (empty when unset); ANSWER is the\n"
        "answer to a right password (default 9).  Without --seconds it runs until\n"
        "stdin ends or Ctrl-C.  --record DIR keeps every connection of the run in\n"
        "one pcap file in DIR.  --replay FILE plays the recorder's side of a captured\n"
        "session back and checks the client's bytes against it, leaving out FIELDS\n"
        "(default seq,CSeq,time; none for byte-exact); it ends when every connection\n"
        "was replayed or at the first difference (exit code 1).\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string address, recordDir;
    sim::ReplayOptions replay;
    long port = 0, seconds = -1, type = 150, subType = 2, configPort = 8000;
    sim::RecorderSim recorder;
    sim::MctpServer config;
    sim::ConfigStore store;
    sim::RecordingService recordings;  // recorded files on every day
    recordings.Attach(recorder);
    const char* envPassword = std::getenv("ZUDVR_SIM_PASSWORD");
    const std::string password = envPassword ? envPassword : "";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--help") return Usage(), 0;
        if (!v) return Usage();
        ++i;
        if (a == "--address") {
            address = v;
        } else if (a == "--port") {
            port = std::strtol(v, nullptr, 10);
        } else if (a == "--type") {
            type = std::strtol(v, nullptr, 10);
        } else if (a == "--subtype") {
            subType = std::strtol(v, nullptr, 10);
        } else if (a == "--user") {
            std::string given = v;
            std::size_t colon = given.find(':');
            std::int32_t answer = colon == std::string::npos ? 9 : std::atoi(given.c_str() + colon + 1);
            recorder.AddUser(given.substr(0, colon), password, answer);
        } else if (a == "--rate") {
            recorder.SetStreamRate(static_cast<std::uint32_t>(std::strtoul(v, nullptr, 10)));
        } else if (a == "--drop-after") {
            sim::StreamScript drop;
            drop.dropAfter = std::strtoull(v, nullptr, 10);
            for (int channel = 0; channel < 17; ++channel) recorder.ScriptStream(channel, drop);
        } else if (a == "--config-port") {
            configPort = std::strtol(v, nullptr, 10);
        } else if (a == "--record") {
            recordDir = v;
        } else if (a == "--replay") {
            replay.file = v;
        } else if (a == "--replay-ignore") {
            replay.ignore = v;
        } else if (a == "--seconds") {
            seconds = std::strtol(v, nullptr, 10);
        } else {
            return Usage();
        }
    }
    if (!replay.file.empty()) {
        replay.address = address;
        replay.seconds = seconds;
        return sim::RunReplay(replay);
    }
    recorder.SetIdentity(static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(subType));
    std::shared_ptr<sim::CaptureRecorder> capture;
    if (!recordDir.empty()) {
        capture = sim::CaptureRecorder::Create(recordDir);
        if (!capture) {
            std::fprintf(stderr, "zudvr-sim: cannot create a capture file in %s\n", recordDir.c_str());
            return 1;
        }
        recorder.SetTap(capture);
        config.SetTap(capture);
        std::printf("zudvr-sim: recording to %s\n", capture->Path().c_str());
    }
    if (configPort < 0 || configPort > 65535) return Usage();
    if (address.empty()) address = sim::PickLoopbackAddress(static_cast<std::uint16_t>(configPort));
    if (port < 0 || port > 65535 || !recorder.Start(address, static_cast<std::uint16_t>(port))) {
        std::fprintf(stderr, "zudvr-sim: cannot listen on %s:%ld\n", address.empty() ? "(loopback)" : address.c_str(),
                     port);
        return 1;
    }
    std::printf("zudvr-sim: recorder listening on %s:%u\n", recorder.Address().c_str(), recorder.Port());
    if (configPort != 0) {
        if (!config.Start(recorder.Address(), static_cast<std::uint16_t>(configPort))) {
            std::fprintf(stderr, "zudvr-sim: cannot listen on %s:%ld\n", recorder.Address().c_str(), configPort);
            recorder.Stop();
            return 1;
        }
        store.Attach(config);
        std::printf("zudvr-sim: remote configuration on %s:%u\n", config.Address().c_str(), config.Port());
    }
    std::fflush(stdout);
    if (seconds >= 0) {
        plat::SleepMs(static_cast<std::uint32_t>(seconds) * 1000u);
    } else {
        while (std::fgetc(stdin) != EOF) {
        }
    }
    config.Stop();
    recorder.Stop();
    return 0;
}

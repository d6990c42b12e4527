// Runs one example program against a simulated recorder started here: the
// media protocol on a loopback address of its own, remote configuration on
// port 8000 of the same address.
//
//   run_example NAME PROGRAM    (PROGRAM: how the shell here starts it)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/configuration/config_store.h"
#include "sim/lan/lan_responder.h"
#include "sim/server/mctp_server.h"
#include "sim/recorder/recorder_sim.h"
#include "sim/recordings/recording_service.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string name = argv[1], program = argv[2];
    sim::RecorderSim recorder;
    recorder.AddUser("admin", "example-password", 9);
    sim::RecordingService recordings;  // recorded files on every day
    recordings.Attach(recorder);
    sim::MctpServer config;
    sim::ConfigStore store;
    if (!recorder.Start() || !config.Start(recorder.Address(), 8000)) {
        std::fprintf(stderr, "run_example: cannot start the simulator\n");
        return 1;
    }
    store.Attach(config);
    // A recorder on the group of this (private) network, for the discovery.
    sim::LanResponder lan;
    if (name == "lan_discovery" && !lan.Start()) {
        std::fprintf(stderr, "run_example: cannot start the LAN responder\n");
        return 1;
    }
    const std::string host = recorder.Address(), port = std::to_string(recorder.Port());
    std::string command;
    if (name == "live_to_file") {
        command = program + " " + host + " " + port + " admin example-password 2 2 example_live.bin";
    } else if (name == "search_download") {
        command = program + " " + host + " " + port + " admin example-password example_download.bin";
    } else if (name == "lan_discovery") {
        command = program + " 2";
    } else if (name == "cpp_wrapper_tour") {
        command = program + " " + host + " " + port + " admin example-password";
    } else if (name == "config_edit") {
        command = program + " " + host;
    } else {
        std::fprintf(stderr, "run_example: no example %s\n", name.c_str());
        return 2;
    }
    std::printf("run_example: %s\n", command.c_str());
    std::fflush(stdout);
    const int rc = std::system(command.c_str());
    config.Stop();
    recorder.Stop();
    return rc == 0 ? 0 : 1;
}

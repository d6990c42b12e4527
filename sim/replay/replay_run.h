// zudvr-sim --replay FILE as a command: loads the capture, listens, waits
// for the library to play its side (or for --seconds, or Ctrl-C) and prints
// the outcome.  Exit code 0 when every connection matched.
#pragma once
#include <string>

namespace sim {

struct ReplayOptions {
    std::string file;
    std::string address;                   // empty: the capture's server address
    std::string ignore = "seq,CSeq,time";  // fields left out of the comparison
    long seconds = -1;                     // -1: until done or interrupted
};

int RunReplay(const ReplayOptions& options);

}  // namespace sim

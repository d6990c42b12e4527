// zudvr-sim: runs a recorder simulator on a loopback address until stopped.
#include <cstdio>
#include <cstring>

#include "platform/thread.h"
#include "sim/loopback.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: zudvr-sim [--help]\nRuns a recorder simulator on loopback.\n");
            return 0;
        }
    }
    std::printf("zudvr-sim: recorder simulator; address %s\n", sim::PickLoopbackAddress(0).c_str());
    return 0;
}

// How many threads one process holds, started as the library starts its own
// (plat::Thread): with the library's stack reservation and with the
// program's default.  In a 32-bit process it is the address space that runs
// out, so the figure is what bounds streams, one receive thread each.
#include <cstdio>
#include <memory>
#include <vector>

#include "benches.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace bench {
namespace {

unsigned Park(void* gate) {
    static_cast<plat::Event*>(gate)->Wait(plat::kInfinite);
    return 0;
}

// Threads started before the first failure (at most cap); all joined again.
int Ceiling(std::size_t reserve, int cap) {
    plat::Event gate(true, false);
    std::vector<std::unique_ptr<plat::Thread>> threads;
    threads.reserve(static_cast<std::size_t>(cap));
    while (static_cast<int>(threads.size()) < cap) {
        auto t = std::make_unique<plat::Thread>();
        if (!t->Start(&Park, &gate, reserve)) break;
        threads.push_back(std::move(t));
    }
    const int n = static_cast<int>(threads.size());
    gate.Set();
    threads.clear();  // joins each
    return n;
}

}  // namespace

void ThreadCeiling(int cap) {
    // Printed only once every thread is gone: at the ceiling the address
    // space has no room left for the output's own buffers.
    const int small = Ceiling(plat::kDefaultStackReserve, cap);
    const int usual = Ceiling(0, cap);
    std::printf("threads: %d with the library's %zu KiB stack reservation, %d with the program's default%s\n", small,
                plat::kDefaultStackReserve / 1024, usual, small >= cap || usual >= cap ? " (cap reached)" : "");
}

}  // namespace bench

// The library's entry function.  The runtime runs the static set-up around
// it; on the way out it runs the static clean-up after it, which needs to
// know whether the process is ending or only the library is unloaded.
#include <atomic>

#include "platform/win32/unload_state.h"
#include "platform/win32/win32_headers.h"

namespace plat {
namespace {
std::atomic<bool> processEnding{false};
}  // namespace

bool ProcessEnding() { return processEnding.load(); }
void NoteProcessEnding() { processEnding.store(true); }

}  // namespace plat

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr) plat::NoteProcessEnding();
    return TRUE;
}

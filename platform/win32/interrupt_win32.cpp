#include "platform/interrupt.h"

#include <atomic>

#include "platform/win32/win32_headers.h"

namespace plat {

namespace {
std::atomic<bool> g_interrupted{false};
HANDLE g_event = nullptr;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (g_interrupted.exchange(true)) return FALSE;  // the second one ends the process
    ::SetEvent(g_event);
    return TRUE;
}
}  // namespace

void CatchInterrupts() {
    if (!g_event) g_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

bool Interrupted() { return g_interrupted.load(); }

bool WaitForInterrupt(std::uint32_t ms) {
    if (Interrupted() || !g_event) {
        if (!g_event) ::Sleep(ms);
        return Interrupted();
    }
    ::WaitForSingleObject(g_event, ms);
    return Interrupted();
}

}  // namespace plat

// The library's entry function: nothing to do at load or unload beyond the
// static set-up the runtime runs around it.
#include "platform/win32/win32_headers.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

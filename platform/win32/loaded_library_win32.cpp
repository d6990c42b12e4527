/*
 * Owns one loaded DLL, looks up its symbols and frees it on destruction at the latest.
 */
#include "platform/loaded_library.h"

#include "platform/win32/win32_headers.h"

namespace plat {

LoadedLibrary::LoadedLibrary(const std::string& path) : handle_(::LoadLibraryA(path.c_str())) {}

LoadedLibrary::~LoadedLibrary() { Unload(); }

void* LoadedLibrary::Symbol(const char* name) const {
    return handle_ ? reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name)) : nullptr;
}

// True only if the module is gone afterwards: another reference keeps it loaded and gives false.
// The path is read first, since the handle cannot be used after FreeLibrary.
bool LoadedLibrary::Unload() {
    if (!handle_) return false;
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(static_cast<HMODULE>(handle_), path, sizeof path);
    ::FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
    return ::GetModuleHandleA(path) == nullptr;
}

}  // namespace plat

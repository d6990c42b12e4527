/*
 * Owns one dlopen handle; Unload clears it, so the destructor's call after an explicit Unload does
 * nothing.
 */
#include "platform/loaded_library.h"

#include <dlfcn.h>

namespace plat {

LoadedLibrary::LoadedLibrary(const std::string& path) : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}

LoadedLibrary::~LoadedLibrary() { Unload(); }

void* LoadedLibrary::Symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

bool LoadedLibrary::Unload() {
    if (!handle_) return false;
    std::string path;
    Dl_info info{};
    void* any = ::dlsym(handle_, "ZU_DVR_NET_SearchServer");
    // Copied before the dlclose, since the name's memory may go with the library. The loader's own
    // name for the file serves the check below.
    if (any && ::dladdr(any, &info) && info.dli_fname) path = info.dli_fname;
    ::dlclose(handle_);
    handle_ = nullptr;
    // Still mapped if something keeps it: a load without loading tells.
    void* still = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (still) ::dlclose(still);
    return still == nullptr;
}

}  // namespace plat

// A shared library loaded at run time, so that a test can unload it again.
// For the tests; not part of the library.
#pragma once
#include <string>

namespace plat {

class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::string& path);
    ~LoadedLibrary();  // Unload
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    bool Loaded() const { return handle_ != nullptr; }
    void* Symbol(const char* name) const;
    // True when the library is gone from the process (not only released).
    bool Unload();

private:
    void* handle_ = nullptr;
};

}  // namespace plat

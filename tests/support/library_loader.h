// Loads the product library at run time, so a test can unload it again.
#pragma once
#include <string>

namespace test {

class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::string& path);
    ~LoadedLibrary();  // Unload
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    bool Loaded() const { return handle_ != nullptr; }
    void* Symbol(const char* name) const;
    // True when the library was unloaded (and not only released).
    bool Unload();

private:
    void* handle_ = nullptr;
};

}  // namespace test

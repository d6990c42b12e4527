// The configuration store on disk: one line per stored value,
//   NAME KEY COUNT DATA
// with KEY and DATA in hexadecimal ("-" for an empty key).  Written to a
// temporary file and renamed over the old one, so a crash leaves the last
// whole store.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "sim/configuration/config_store.h"

namespace sim {

namespace {

std::string Hex(const Bytes& b) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : b) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out.empty() ? "-" : out;
}

bool Unhex(const std::string& text, Bytes* out) {
    out->clear();
    if (text == "-") return true;
    if (text.size() % 2) return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int v = 0;
        for (std::size_t k = i; k < i + 2; ++k) {
            const char c = text[k];
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) return false;
            v = v * 16 + d;
        }
        out->push_back(static_cast<unsigned char>(v));
    }
    return true;
}

}  // namespace

bool ConfigStore::PersistTo(const std::string& folder, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::u8path(folder), ec);
    if (ec) return *error = "cannot create the store folder " + folder + ": " + ec.message(), false;
    std::lock_guard<std::mutex> g(lock_);
    const std::string file = folder + "/config-store.txt";
    // Closed again before the store is rewritten: Windows renames no open file.
    const bool exists = static_cast<bool>(std::ifstream(file));
    if (exists && !Load(file)) return *error = file + " does not read as a configuration store", false;
    persistFile_ = file;
    errno = 0;
    if (!Save()) {
        *error = "cannot write the configuration store in " + folder;
        if (errno) *error += ": " + std::generic_category().message(errno);
        return false;
    }
    return true;
}

bool ConfigStore::Load(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::map<Key, Value> loaded;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        std::string name, key, data;
        long long count = -1;
        fields >> name >> key >> count >> data;
        Value v;
        Bytes k;
        // Only functions of the catalogue, with sizes it allows, come back.
        const ConfigFunction* e = Find(name);
        if (!e || count < 0 || count > 1 << 20 || !Unhex(key, &k) || !Unhex(data, &v.data)) return false;
        v.count = static_cast<std::int32_t>(count);
        loaded[Key(name, k)] = std::move(v);
    }
    values_ = std::move(loaded);
    return true;
}

bool ConfigStore::Save() const {
    const std::string temporary = persistFile_ + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const auto& [key, value] : values_)
            out << key.first << ' ' << Hex(key.second) << ' ' << value.count << ' ' << Hex(value.data) << '\n';
        if (!out.flush()) return false;
    }
    std::remove(persistFile_.c_str());  // rename does not replace a file everywhere
    return std::rename(temporary.c_str(), persistFile_.c_str()) == 0;
}

}  // namespace sim

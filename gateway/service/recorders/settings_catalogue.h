// The recorder's settings by their function names (the names zudvr config
// takes), from the library's public catalogue: each function's argument
// shape and the size of its structure.  The documentation gives sizes, not
// fields, so a setting travels as its raw entries.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ZuDvrNetCatalogue.h"
#include "recorders/recorder.h"

namespace zugw {

struct SettingFunction {
    const char* name;
    const char* shape;  // as the catalogue names it
    std::uint32_t size; // bytes of one structure
    void (*function)();
    bool get;           // reads from the recorder
};

const std::vector<SettingFunction>& SettingFunctions();
const SettingFunction* FindSetting(const std::string& name);

struct SettingRequest {
    std::int32_t index = 0;
    std::int32_t count = 16;          // room, for the array gets
    std::string netdev;               // the pair calls' network device
    std::vector<std::vector<std::uint8_t>> entries;  // what a set writes
    std::int32_t value = 0;           // delete's value, or a port
};

constexpr std::int32_t kMaxSettingEntries = 1024;
constexpr size_t kNetdevSize = ZU_SRDK_NETDEV_BLOCK_SIZE;

// Runs the function.  On success *answer holds its JSON (entries as hex and
// little-endian words); *error says what was wrong with the request
// (ERR_INVALID_ARG) before anything is sent.
ZuResult CallSetting(Recorder& r, const SettingFunction& f, const SettingRequest& request, nlohmann::json* answer,
                     std::string* error);

// The request's entries from a PUT body: each {"hex": ...}, {"base64": ...}
// or {"words": [...]}, of exactly the function's size.
bool ParseSettingBody(const SettingFunction& f, const nlohmann::json& body, SettingRequest* request,
                      std::string* error);

nlohmann::json SettingEntryJson(const std::uint8_t* data, size_t size);

}  // namespace zugw

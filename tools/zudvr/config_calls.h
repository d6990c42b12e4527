// The remote-configuration functions called by their exported names, with
// argument blocks from files and results as a dump or as JSON.
#pragma once
#include <cstdint>
#include <string>

#include "ZuDvrNet.h"
#include "config_catalogue.h"

namespace zudvr {

struct ConfigRequest {
    std::int32_t index = 0;
    std::int32_t count = 1;
    bool haveValue = false;
    std::int32_t value = 0;
    std::string file;    // set: the argument blocks, as a get's --out wrote them
    std::string out;     // get: where the result blocks go
    std::string netdev;  // the network device of the pair calls
    std::string address;  // the recorder's, for messages
    int port = 0;
};

const ConfigFunction* FindConfigFunction(const std::string& name);
bool IsGetFunction(const ConfigFunction& f);

// Each returns the exit code.
int ConfigList();
int ConfigGet(DeviceHandle device, const ConfigFunction& f, const ConfigRequest& request);
int ConfigSet(DeviceHandle device, const ConfigFunction& f, const ConfigRequest& request);

}  // namespace zudvr

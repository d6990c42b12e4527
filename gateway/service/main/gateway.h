// The whole service wired together: recorders, media engine, HTTP, events;
// started in order, stopped in the reverse order (viewers told, streams
// stopped, devices closed), and the recorders reloaded on request.
#pragma once
#include <memory>
#include <string>

#include "config/gateway_config.h"
#include "config/shard.h"

namespace zugw {

class Gateway {
public:
    Gateway(GatewayConfig config, std::string configPath, Shard shard);
    ~Gateway();
    bool Start(std::string* error);
    void Reload();  // the recorders of the file as it is now
    void Stop();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace zugw

// Every request the simulator receives as one JSON line: the time, the
// protocol, the command or remote function and the bytes that matter, with
// passwords masked (sim/recorder/secrets.h).
#pragma once
#include <cstdio>
#include <mutex>
#include <string>

#include "sim/recorder/recorder_sim.h"
#include "sim/server/mctp_server.h"

namespace sim {

class RequestLog {
public:
    RequestLog() = default;
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // Appends to path ("-": standard output).  False when it cannot be opened.
    bool Open(const std::string& path);
    // Logs what these servers receive from now on; the log must outlive them.
    void Watch(RecorderSim& recorder);
    void Watch(MctpServer& server);

    void Media(const Request& request);
    void Remote(const MctpRequest& request);

private:
    void Write(const std::string& line);

    std::FILE* out_ = nullptr;
    bool owned_ = false;
    std::mutex lock_;
};

// A JSON string of any bytes: quotes, backslashes, control characters and
// bytes above 127 escaped, so any request text gives valid JSON.
std::string JsonString(const std::string& text);

}  // namespace sim

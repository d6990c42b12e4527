// Opening a recorder through ZU_DVR_NET_Open_Device: a failure as a message
// and an exit code, a success as a report.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "ZuDvrNet.h"

namespace zudvr {

class JsonWriter;

struct Opened {
    std::string address;
    int port = 0;
    std::string user;
    DeviceHandle device = nullptr;
    std::int32_t type = 0;
    std::int32_t subType = 0;
    std::int32_t result = 0;
    int exitCode = 0;  // when device is null
};

Opened OpenDevice(const std::string& address, int port, const std::string& user, const std::string& password);

// The device type, the sub-type and the answer to the password check (the
// password itself is never printed).
void PrintOpened(std::FILE* out, const Opened& opened);
// The same as one note on standard error, with --verbose.
void NoteOpened(const Opened& opened);
// The same as fields of the JSON object being written.
void WriteOpened(JsonWriter& json, const Opened& opened);

}  // namespace zudvr

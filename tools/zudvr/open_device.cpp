/*
 * Turns one library open call into an Opened value that carries either the device handle or the
 * exit code to end with. OpenDevice reports a failure itself through EmitFailure, so its caller
 * only has to test device and pass exitCode on. The remaining functions render an Opened as text,
 * as a verbose note or as JSON fields.
 */
#include "open_device.h"

#include "connection.h"
#include "exit_codes.h"
#include "json_writer.h"
#include "output.h"
#include "results.h"

namespace zudvr {

Opened OpenDevice(const std::string& address, int port, const std::string& user, const std::string& password) {
    Opened o;
    o.address = address;
    o.port = port;
    o.user = user;
    o.device = ZU_DVR_NET_Open_Device(address.c_str(), port, user.c_str(), password.c_str(), &o.type, &o.subType,
                                      &o.result, 0);
    if (o.device) return o;
    // A recorder's answer to the password check is not negative.
    char text[160];
    if (o.result >= 0) {
        std::snprintf(text, sizeof text, "open %s:%d: the recorder did not accept %s (answer %d)", address.c_str(),
                      port, user.c_str(), static_cast<int>(o.result));
        o.exitCode = kExitRefused;
    } else {
        std::snprintf(text, sizeof text, "open %s:%d as %s failed: ", address.c_str(), port, user.c_str());
        o.exitCode = ExitForResult(o.result);
    }
    // With a negative result the text so far ends in "failed: " and the description is appended
    // outside the fixed buffer, so a long address or user name cannot cut it short.
    EmitFailure(o.result, text + (o.result >= 0 ? std::string() : DescribeResult(o.result)));
    return o;
}

void PrintOpened(std::FILE* out, const Opened& o) {
    std::fprintf(out, "opened %s:%d as %s\n", o.address.c_str(), o.port, o.user.c_str());
    std::fprintf(out, "device type 0x%08X\n", static_cast<unsigned>(o.type));
    if (o.subType)
        std::fprintf(out, "sub-type    0x%08X\n", static_cast<unsigned>(o.subType));
    else
        std::fprintf(out, "sub-type    not in the library's table\n");
    std::fprintf(out, "password answer %d\n", static_cast<int>(o.result));
    std::fflush(out);
}

void NoteOpened(const Opened& o) {
    Detail("opened %s:%d as %s: device type 0x%08X, sub-type 0x%08X, password answer %d", o.address.c_str(), o.port,
           o.user.c_str(), static_cast<unsigned>(o.type), static_cast<unsigned>(o.subType),
           static_cast<int>(o.result));
}

void WriteOpened(JsonWriter& json, const Opened& o) {
    json.Field("address", o.address).Field("port", o.port).Field("user", o.user);
    json.Field("deviceType", static_cast<std::uint32_t>(o.type));
    // The key is written apart from its value because the value is either a number or null: zero
    // means the library's table has no such sub-type.
    json.Key("subType");
    // Going through the unsigned type keeps a value with its top bit set positive: -1 is written
    // as 4294967295.
    if (o.subType) json.Number(static_cast<std::int64_t>(static_cast<std::uint32_t>(o.subType)));
    else json.Null();
    json.Field("passwordAnswer", o.result);
}

}  // namespace zudvr

#include "platform/guid.h"

#include <cstring>

#include "platform/win32/win32_headers.h"
#include <rpc.h>

namespace plat {

static_assert(sizeof(Guid) == sizeof(UUID), "GUID layout");

bool CreateGuid(Guid* out) {
    UUID u{};
    // A GUID that is unique only on this machine still names this load.
    RPC_STATUS s = ::UuidCreate(&u);
    if (s != RPC_S_OK && s != RPC_S_UUID_LOCAL_ONLY) return false;
    out->data1 = u.Data1;
    out->data2 = u.Data2;
    out->data3 = u.Data3;
    std::memcpy(out->data4, u.Data4, sizeof out->data4);
    return true;
}

}  // namespace plat

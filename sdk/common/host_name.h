// A host text (dotted IPv4 address or host name) to the dotted address that
// the connections use.
#pragma once
#include "ZuDvrNet.h"

namespace zu {

// out must hold 65 bytes.
ZuResult GetHostByName(const char* host, char* out);

}  // namespace zu

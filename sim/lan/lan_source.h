// The source address that receivers on this host see for a datagram socket:
// the address it is bound to, unless the socket layer substitutes another
// (Wine binds a datagram socket to all addresses of the interface instead).
#pragma once
#include <string>

#include "platform/net.h"

namespace sim {

// Sends one datagram from s to a receiver of its own, straight to 127.0.0.1
// or through the group, and tells what the receiver saw; empty on failure.
std::string SourceSeenFor(plat::SocketHandle s, bool throughGroup);

}  // namespace sim

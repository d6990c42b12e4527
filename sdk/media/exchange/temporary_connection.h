// The connection of one operation to the device's address.
#pragma once
#include "platform/deadline.h"
#include "sdk/device/dev_socket.h"

namespace zu {

// Made from the control connection's address and port; its connect, sends
// and waits end by end and never past the control connection's own
// deadline (an open sets one there).  Closed when it goes, on every path.
class TemporaryConnection {
public:
    TemporaryConnection(const DevSocket* control, const plat::Deadline& end);
    TemporaryConnection(const TemporaryConnection&) = delete;
    TemporaryConnection& operator=(const TemporaryConnection&) = delete;

    // False when the device has no control connection to take them from.
    bool Aimed() const { return aimed_; }
    DevSocket& Socket() { return socket_; }

private:
    DevSocket socket_;
    bool aimed_;
};

}  // namespace zu

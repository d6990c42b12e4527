// The calls in progress on a device, and its close.  Every export that
// works on a device passes the gate for the length of its work; the close
// shuts the gate, wakes every call inside (their sockets are shut down, so
// each fails at its next wait), and waits until the last has left.  From
// then on no call starts: each is refused at the gate.
#pragma once
#include "platform/sync.h"
#include "platform/wake_scope.h"

namespace zu {

class CallGate {
public:
    CallGate() = default;
    CallGate(const CallGate&) = delete;
    CallGate& operator=(const CallGate&) = delete;

    class Pass {
    public:
        explicit Pass(CallGate& gate);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        // False once the close has begun: the call must not touch the device.
        bool Admitted() const { return admitted_; }

    private:
        CallGate& gate_;
        plat::WakeScope scope_;  // the sockets the call makes, for the wake
        bool admitted_;
    };

    // Shuts the gate, wakes the calls inside and waits for them to leave.
    // False, with no effect, when the calling thread is itself inside a call
    // of this device (it would wait for itself), or when another close has
    // shut the gate already.
    bool Close();
    bool Closing() const;
    // The group the close wakes: a worker of the device joins it, so that
    // the close ends the worker's exchanges as it ends the calls'.
    plat::WakeGroup& Wakes() { return wakes_; }

private:
    mutable plat::CriticalSection section_;
    plat::Condition left_;
    int inside_ = 0;
    bool closing_ = false;
    plat::WakeGroup wakes_;
};

}  // namespace zu

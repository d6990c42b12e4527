// What the remote-configuration tests share: every catalogue export as an
// application reaches it (its address and argument list), and a recorder
// stand-in (the MCTP simulator with a configuration store) with a handle
// opened on it by ZU_SRDK_Open_Device.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ZuDvrNet.h"
#include "sdk/srdk/catalogue.h"
#include "sdk/srdk/export_table.h"
#include "sim/configuration/config_store.h"
#include "sim/server/mctp_server.h"

namespace srdktest {

using zu::srdk::Shape;
using namespace zu::srdk;  // the shapes' argument lists
using Bytes = sim::Bytes;


using Export = ExportEntry;

// A loopback address and port where nothing listens any more: an unreachable recorder.
inline std::pair<std::string, std::uint16_t> UnreachableRecorder() {
    sim::MctpServer closed;
    // Port 0 leaves the choice of a free port to the system, which is why Port() is read back.
    closed.Start(0);
    // Read while the server still runs; only afterwards is it stopped and the port given up.
    std::pair<std::string, std::uint16_t> at{closed.Address(), closed.Port()};
    closed.Stop();
    return at;
}

inline const std::vector<Export>& Exports() {
    // Built once on the first call and kept until the program ends, so references to its entries
    // stay valid.
    static const std::vector<Export> table(std::begin(kExports), std::end(kExports));
    return table;
}

inline const Export& ExportNamed(const std::string& name) {
    for (const Export& e : Exports())
        if (name == e.name) return e;
    // An unknown name gives this entry instead of an error. Only its empty name tells it apart,
    // because Shape::None is also a shape that CallWithValidArgs calls with just the handle.
    static const Export none{"", Shape::None, 0, nullptr};
    return none;
}

inline bool IsSet(Shape s) {
    switch (s) {
        case Shape::IndexedArraySet:
        case Shape::ArraySet:
        case Shape::RecordSet:
        case Shape::IndexedRecordSet:
        case Shape::PortSet:
        case Shape::PairSet:
        case Shape::Delete:
        case Shape::None:
            return true;
        // The get shapes end up here, and so does Shape::Add. A shape added later also counts as
        // no set until it is listed above.
        default:
            return false;
    }
}

inline Bytes Pattern(std::size_t n, unsigned seed) {
    Bytes b(n);
    // The i >> 8 term keeps the pattern from repeating every 256 bytes: with seed 3, byte 0 is 3
    // and byte 256 is 4, so data shifted by a whole 256 is noticed.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(seed + i * 7 + (i >> 8));
    return b;
}

inline Bytes Word(std::int32_t v) {
    // Shifting the unsigned value gives the low byte first on every host: -5 becomes FB FF FF FF.
    auto u = static_cast<std::uint32_t>(v);
    return {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u >> 16),
            static_cast<unsigned char>(u >> 24)};
}

inline std::vector<Bytes> Segments(const sim::MctpRequest& r) {
    std::vector<Bytes> out;
    for (const auto& s : r.segments) out.push_back(s.data);
    return out;
}

// Calls an export with valid arguments: one entry (room for 16), index 0.
inline ZuResult CallWithValidArgs(const Export& e, DeviceHandle h) {
    // Room for 16 entries even though count is 1, because the FixedCount shape may fill 16
    // regardless. An entry size of 0 is taken as 4, so the buffer is never empty.
    std::vector<unsigned char> buffer(16u * (e.size ? e.size : 4u), 0);
    Bytes netdev(64, 0);
    void* p = buffer.data();
    std::int32_t count = 1;
    std::uint16_t port = 0;
    switch (e.shape) {
        case Shape::IndexedArraySet: return e.As<ZuSrdkIndexedArraySetFn>()(h, 0, p, 1);
        case Shape::IndexedArrayGet:
        case Shape::BoundedCopy:
        case Shape::FixedCount: return e.As<ZuSrdkIndexedArrayGetFn>()(h, 0, p, &count);
        case Shape::ArraySet: return e.As<ZuSrdkArraySetFn>()(h, p, 1);
        case Shape::ArrayGet:
        case Shape::ListGetNoCount: return e.As<ZuSrdkArrayGetFn>()(h, p, &count);
        case Shape::RecordSet: return e.As<ZuSrdkRecordSetFn>()(h, p);
        case Shape::RecordGet: return e.As<ZuSrdkRecordGetFn>()(h, p);
        case Shape::IndexedRecordSet: return e.As<ZuSrdkIndexedRecordSetFn>()(h, 0, p);
        case Shape::IndexedRecordGet: return e.As<ZuSrdkIndexedRecordGetFn>()(h, 0, p);
        case Shape::PortSet: return e.As<ZuSrdkPortSetFn>()(h, 80);
        case Shape::PortGet: return e.As<ZuSrdkPortGetFn>()(h, &port);
        case Shape::PairSet: return e.As<ZuSrdkPairSetFn>()(h, netdev.data(), p);
        case Shape::PairGet: return e.As<ZuSrdkPairGetFn>()(h, netdev.data(), p);
        case Shape::Add: return e.As<ZuSrdkAddFn>()(h, p, &count);
        case Shape::Delete: return e.As<ZuSrdkDeleteFn>()(h, 1);
        case Shape::None: return e.As<ZuSrdkNoneFn>()(h);
    }
    // Reached only by a shape that has no case above.
    return -1;
}

// The MCTP simulator serving a configuration store, and a handle on it.
struct Recorder {
    // Declared before the server it is attached to, so it is destroyed after it.
    sim::ConfigStore store;
    sim::MctpServer server;
    DeviceHandle handle = nullptr;

    explicit Recorder(std::uint16_t port = 0, std::size_t known = sim::kConfigFunctionCount)
        : store(sim::kConfigFunctions, known) {
        // When the start fails the handle stays null, and the destructor then skips the close.
        if (!server.Start(port)) return;
        // Attached before the open, so the store is in place by the time a caller has a handle.
        store.Attach(server);
        handle = ZU_SRDK_Open_Device(server.Address().c_str(), server.Port(), "admin", "secret", 0);
    }
    ~Recorder() {
        // The handle is closed while the server still runs.
        if (handle) ZU_SRDK_Close_Device(handle);
        server.Stop();
    }
    // A copy would close the same handle a second time.
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    sim::MctpRequest Last() const {
        auto all = server.Requests();
        // Before the first request this gives an empty one, as back() on an empty list is
        // undefined.
        return all.empty() ? sim::MctpRequest{} : all.back();
    }
    void Script(const char* function, sim::ConfigFault fault) { store.Script(function, std::move(fault)); }
    // Sets only the segments, so the return code stays at its default; use Script to make the
    // recorder report a failure.
    void Reply(const char* function, std::vector<Bytes> segments) {
        sim::ConfigFault f;
        f.segments = std::move(segments);
        store.Script(function, std::move(f));
    }
};

}  // namespace srdktest

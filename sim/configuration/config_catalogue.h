// The configuration functions as the recorder knows them: name, the shape
// of their argument and result blocks, and the size of one structure.  Kept
// apart from the client's catalogue so that a client that sends a block of
// the wrong size meets a recorder that refuses it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sim {

enum class ConfigShape {
    IndexedArraySet,   // (index, 4) (array, n x S) (n, 4)
    IndexedArrayGet,   // (index, 4) (count, 4) -> (array, count x S) (count, 4)
    ArraySet,          // (array, n x S) (n, 4)
    ArrayGet,          // (count, 4) -> (array, count x S) (count, 4)
    RecordSet,         // (record, S)
    RecordGet,         // -> (record, S)
    IndexedRecordSet,  // (index, 4) (record, S)
    IndexedRecordGet,  // (index, 4) -> (record, S)
    BoundedCopy,       // as an indexed array get; the client asks for at most 16
    FixedCount,        // as an indexed array get; the client always asks for 16
    PortSet,           // (port, 2)
    PairSet,           // (network device, 64) (attributes, S)
    PairGet,           // (network device, 64) -> (attributes, S)
    Add,               // (record, S) -> (value, 4)
    Delete,            // (value, 4)
    ListGetNoCount,    // nothing sent -> (array, count x S) (count, 4)
    None,              // nothing either way
};

struct ConfigFunction {
    const char* name;
    ConfigShape shape;
    std::uint32_t size;  // S; the word for a delete, 0 for none
};

constexpr std::uint32_t kNetdevBlockBytes = 64;

extern const ConfigFunction kConfigFunctions[];
extern const std::size_t kConfigFunctionCount;

}  // namespace sim

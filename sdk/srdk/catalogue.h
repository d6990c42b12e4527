// The remote-configuration catalogue as data.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zu::srdk {

enum class Shape {
    IndexedArraySet,
    IndexedArrayGet,
    ArraySet,
    ArrayGet,
    RecordSet,
    RecordGet,
    IndexedRecordSet,
    IndexedRecordGet,
    BoundedCopy,     // capped count, copy through a buffer of the call
    FixedCount,      // always asks for 16 entries
    PortSet,         // 16-bit port by value
    PortGet,         // a record get whose record is a 16-bit port
    PairSet,         // network device block (64) and attributes
    PairGet,
    Add,             // record in, a 32-bit value out
    Delete,          // 32-bit value by value
    ListGetNoCount,  // array and count out, nothing sent
    None,
};

struct CatalogueEntry {
    const char* name;
    Shape shape;
    std::uint32_t size;
};

enum class Fn : std::size_t {
#define ZU_SRDK_ENTRY(name, shape, size) name,
#include "sdk/srdk/catalogue.def"
#undef ZU_SRDK_ENTRY
    Count
};

constexpr CatalogueEntry kCatalogue[] = {
#define ZU_SRDK_ENTRY(name, shape, size) {#name, Shape::shape, size},
#include "sdk/srdk/catalogue.def"
#undef ZU_SRDK_ENTRY
};
static_assert(sizeof kCatalogue / sizeof kCatalogue[0] == static_cast<std::size_t>(Fn::Count));

constexpr const CatalogueEntry& Entry(Fn fn) { return kCatalogue[static_cast<std::size_t>(fn)]; }

constexpr std::uint32_t kNetdevBlockSize = 64;
constexpr std::int32_t kMaxBoundedEntries = 16;

const char* ShapeName(Shape shape);

}  // namespace zu::srdk

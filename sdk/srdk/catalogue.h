// The remote-configuration catalogue as data; its rows are the public
// catalogue beside the header.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ZuDvrNetCatalogue.h"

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
#include "ZuDvrNetCatalogue.def"
#undef ZU_SRDK_ENTRY
    Count
};

constexpr CatalogueEntry kCatalogue[] = {
#define ZU_SRDK_ENTRY(name, shape, size) {#name, Shape::shape, size},
#include "ZuDvrNetCatalogue.def"
#undef ZU_SRDK_ENTRY
};
static_assert(sizeof kCatalogue / sizeof kCatalogue[0] == static_cast<std::size_t>(Fn::Count));

constexpr const CatalogueEntry& Entry(Fn fn) { return kCatalogue[static_cast<std::size_t>(fn)]; }

constexpr std::uint32_t kNetdevBlockSize = ZU_SRDK_NETDEV_BLOCK_SIZE;
constexpr std::int32_t kMaxBoundedEntries = ZU_SRDK_MAX_BOUNDED_ENTRIES;
// The buffers of the two calls that receive into memory of their own.
constexpr std::size_t kStreamEncryptBufferBytes =
    kMaxBoundedEntries * Entry(Fn::ZU_SRDK_MEDIA_GetStreamEncryptAttr).size;
constexpr std::size_t kVideoAttrBufferBytes = kMaxBoundedEntries * Entry(Fn::ZU_SRDK_MEDIA_GetVideoAttr).size;
static_assert(kStreamEncryptBufferBytes == 768 && kVideoAttrBufferBytes == 1152);

// Names as the catalogue gives them; inline, so tools that use only the
// exports can print them too.
constexpr const char* ShapeName(Shape shape) {
    switch (shape) {
        case Shape::IndexedArraySet: return "indexed array set";
        case Shape::IndexedArrayGet: return "indexed array get";
        case Shape::ArraySet: return "array set";
        case Shape::ArrayGet: return "array get";
        case Shape::RecordSet: return "record set";
        case Shape::RecordGet: return "record get";
        case Shape::IndexedRecordSet: return "indexed record set";
        case Shape::IndexedRecordGet: return "indexed record get";
        case Shape::BoundedCopy: return "bounded copy";
        case Shape::FixedCount: return "fixed count";
        case Shape::PortSet: return "port set";
        case Shape::PortGet: return "record get";  // its record is the 16-bit port
        case Shape::PairSet: return "pair set";
        case Shape::PairGet: return "pair get";
        case Shape::Add: return "add";
        case Shape::Delete: return "delete";
        case Shape::ListGetNoCount: return "list get without count";
        case Shape::None: return "none";
    }
    return "?";
}

}  // namespace zu::srdk

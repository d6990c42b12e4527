// The remote-configuration functions as the public catalogue lists them
// (ZuDvrNetCatalogue.def): name, shape of the arguments and structure size,
// with the export to call through its shape's type (ZuDvrNetCatalogue.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ZuDvrNet.h"
#include "ZuDvrNetCatalogue.h"

namespace zudvr {

enum class Shape {
    IndexedArraySet, IndexedArrayGet, ArraySet, ArrayGet, RecordSet, RecordGet, IndexedRecordSet,
    IndexedRecordGet, BoundedCopy, FixedCount, PortSet, PortGet, PairSet, PairGet, Add, Delete,
    ListGetNoCount, None,
};
const char* ShapeName(Shape shape);

constexpr std::size_t kNetdevBlockSize = ZU_SRDK_NETDEV_BLOCK_SIZE;
constexpr std::int32_t kMaxBoundedEntries = ZU_SRDK_MAX_BOUNDED_ENTRIES;

struct ConfigFunction {
    const char* name;
    Shape shape;
    std::uint32_t size;
    void (*fn)();
    template <typename F>
    F As() const {
        return reinterpret_cast<F>(fn);
    }
};

// Every row, in the catalogue's order.
const std::vector<ConfigFunction>& ConfigFunctions();

}  // namespace zudvr

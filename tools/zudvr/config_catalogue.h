// The remote-configuration functions as the public catalogue lists them
// (ZuDvrNetCatalogue.def): name, shape of the arguments and structure size,
// with the export to call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ZuDvrNet.h"

namespace zudvr {

enum class Shape {
    IndexedArraySet, IndexedArrayGet, ArraySet, ArrayGet, RecordSet, RecordGet, IndexedRecordSet,
    IndexedRecordGet, BoundedCopy, FixedCount, PortSet, PortGet, PairSet, PairGet, Add, Delete,
    ListGetNoCount, None,
};
const char* ShapeName(Shape shape);

// The catalogue's fixed sizes: the network-device block of the pair calls,
// and the entries a bounded or fixed-count get asks for.
constexpr std::size_t kNetdevBlockSize = 64;
constexpr std::int32_t kMaxBoundedEntries = 16;

// The argument lists, one per shape, after the device handle.
using IndexedArraySetFn = ZuResult(ZU_STDCALL*)(DeviceHandle, int32_t, const void*, int32_t);
using IndexedArrayGetFn = ZuResult(ZU_STDCALL*)(DeviceHandle, int32_t, void*, int32_t*);
using ArraySetFn = ZuResult(ZU_STDCALL*)(DeviceHandle, const void*, int32_t);
using ArrayGetFn = ZuResult(ZU_STDCALL*)(DeviceHandle, void*, int32_t*);
using RecordSetFn = ZuResult(ZU_STDCALL*)(DeviceHandle, const void*);
using RecordGetFn = ZuResult(ZU_STDCALL*)(DeviceHandle, void*);
using IndexedRecordSetFn = ZuResult(ZU_STDCALL*)(DeviceHandle, int32_t, const void*);
using IndexedRecordGetFn = ZuResult(ZU_STDCALL*)(DeviceHandle, int32_t, void*);
using PortSetFn = ZuResult(ZU_STDCALL*)(DeviceHandle, uint16_t);
using PortGetFn = ZuResult(ZU_STDCALL*)(DeviceHandle, uint16_t*);
using PairSetFn = ZuResult(ZU_STDCALL*)(DeviceHandle, const void*, const void*);
using PairGetFn = ZuResult(ZU_STDCALL*)(DeviceHandle, const void*, void*);
using AddFn = ZuResult(ZU_STDCALL*)(DeviceHandle, const void*, int32_t*);
using DeleteFn = ZuResult(ZU_STDCALL*)(DeviceHandle, int32_t);
using NoneFn = ZuResult(ZU_STDCALL*)(DeviceHandle);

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

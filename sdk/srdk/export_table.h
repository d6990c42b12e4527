// The configuration exports as a table, and their argument lists one per
// shape, for code that calls them through the catalogue (tests, the
// command-line client).
#pragma once
#include <cstdint>

#include "ZuDvrNet.h"
#include "sdk/srdk/catalogue.h"

namespace zu::srdk {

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

struct ExportEntry {
    const char* name;
    Shape shape;
    std::uint32_t size;
    void (*fn)();
    template <typename F>
    F As() const {
        return reinterpret_cast<F>(fn);
    }
};

inline const ExportEntry kExports[] = {
#define ZU_SRDK_ENTRY(name, shape, size) {#name, Shape::shape, size, reinterpret_cast<void (*)()>(&name)},
#include "ZuDvrNetCatalogue.def"
#undef ZU_SRDK_ENTRY
};

}  // namespace zu::srdk

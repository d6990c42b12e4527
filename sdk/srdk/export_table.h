// The configuration exports as a table, for code that calls them through
// the catalogue (tests); each row's address passes through its shape's
// public function type, so a row whose shape disagrees with its
// declaration does not compile.
#pragma once
#include <cstdint>

#include "ZuDvrNet.h"
#include "ZuDvrNetCatalogue.h"
#include "sdk/srdk/catalogue.h"

namespace zu::srdk {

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
#define ZU_SRDK_ENTRY(name, shape, size) \
    {#name, Shape::shape, size, reinterpret_cast<void (*)()>(static_cast<ZuSrdk##shape##Fn>(&name))},
#include "ZuDvrNetCatalogue.def"
#undef ZU_SRDK_ENTRY
};

}  // namespace zu::srdk

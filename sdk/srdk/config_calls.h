// One remote-configuration call per shape of the catalogue: fills the
// device's call descriptor with the entry's name and blocks and runs it.
#pragma once
#include <cstdint>

#include "ZuDvrNet.h"
#include "sdk/device/device_base.h"
#include "sdk/srdk/catalogue.h"

namespace zu::srdk {

// These calls take the device first and the catalogue entry second, and the remaining parameters
// follow the entry's shape. Records and arrays travel as untyped pointers, so the compiler cannot
// notice a struct that does not belong to the entry; whoever calls must pair the two. The
// signature shows the direction: input blocks are const and an input count comes by value, while
// blocks and counts to be filled come as plain pointers.
ZuResult IndexedArraySet(DeviceBase& d, const CatalogueEntry& e, std::int32_t index, const void* array,
                         std::int32_t count);
ZuResult IndexedArrayGet(DeviceBase& d, const CatalogueEntry& e, std::int32_t index, void* array,
                         std::int32_t* count);
ZuResult ArraySet(DeviceBase& d, const CatalogueEntry& e, const void* array, std::int32_t count);
ZuResult ArrayGet(DeviceBase& d, const CatalogueEntry& e, void* array, std::int32_t* count);
ZuResult RecordSet(DeviceBase& d, const CatalogueEntry& e, const void* record);
ZuResult RecordGet(DeviceBase& d, const CatalogueEntry& e, void* record);
ZuResult IndexedRecordSet(DeviceBase& d, const CatalogueEntry& e, std::int32_t index, const void* record);
ZuResult IndexedRecordGet(DeviceBase& d, const CatalogueEntry& e, std::int32_t index, void* record);
ZuResult BoundedCopy(DeviceBase& d, const CatalogueEntry& e, std::int32_t index, void* array, std::int32_t* count);
ZuResult FixedCount(DeviceBase& d, const CatalogueEntry& e, std::int32_t index, void* array, std::int32_t* count);
// The port is handed over as a 16-bit value rather than as a block, so its type already limits it
// to 0..65535.
ZuResult PortSet(DeviceBase& d, const CatalogueEntry& e, std::uint16_t port);
ZuResult PortGet(DeviceBase& d, const CatalogueEntry& e, std::uint16_t* port);
ZuResult PairSet(DeviceBase& d, const CatalogueEntry& e, const void* netdev, const void* attributes);
// netdev is input in the read as well, as its const shows; only attributes can be written to.
ZuResult PairGet(DeviceBase& d, const CatalogueEntry& e, const void* netdev, void* attributes);
ZuResult Add(DeviceBase& d, const CatalogueEntry& e, const void* record, std::int32_t* result);
ZuResult Delete(DeviceBase& d, const CatalogueEntry& e, std::int32_t value);
ZuResult ListGetNoCount(DeviceBase& d, const CatalogueEntry& e, void* array, std::int32_t* count);
ZuResult None(DeviceBase& d, const CatalogueEntry& e);

}  // namespace zu::srdk

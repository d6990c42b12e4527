#include "sdk/srdk/config_calls.h"

namespace zu::srdk {

// The remote-call client arrives with remote configuration; until then the
// recorder cannot be asked.
ZuResult IndexedArraySet(DeviceBase&, const CatalogueEntry&, std::int32_t, const void*, std::int32_t) { return ERR_NOT_SUPPORTED; }
ZuResult IndexedArrayGet(DeviceBase&, const CatalogueEntry&, std::int32_t, void*, std::int32_t*) { return ERR_NOT_SUPPORTED; }
ZuResult ArraySet(DeviceBase&, const CatalogueEntry&, const void*, std::int32_t) { return ERR_NOT_SUPPORTED; }
ZuResult ArrayGet(DeviceBase&, const CatalogueEntry&, void*, std::int32_t*) { return ERR_NOT_SUPPORTED; }
ZuResult RecordSet(DeviceBase&, const CatalogueEntry&, const void*) { return ERR_NOT_SUPPORTED; }
ZuResult RecordGet(DeviceBase&, const CatalogueEntry&, void*) { return ERR_NOT_SUPPORTED; }
ZuResult IndexedRecordSet(DeviceBase&, const CatalogueEntry&, std::int32_t, const void*) { return ERR_NOT_SUPPORTED; }
ZuResult IndexedRecordGet(DeviceBase&, const CatalogueEntry&, std::int32_t, void*) { return ERR_NOT_SUPPORTED; }
ZuResult BoundedCopy(DeviceBase&, const CatalogueEntry&, std::int32_t, void*, std::int32_t*) { return ERR_NOT_SUPPORTED; }
ZuResult FixedCount(DeviceBase&, const CatalogueEntry&, std::int32_t, void*, std::int32_t*) { return ERR_NOT_SUPPORTED; }
ZuResult PortSet(DeviceBase&, const CatalogueEntry&, std::uint16_t) { return ERR_NOT_SUPPORTED; }
ZuResult PortGet(DeviceBase&, const CatalogueEntry&, std::uint16_t*) { return ERR_NOT_SUPPORTED; }
ZuResult PairSet(DeviceBase&, const CatalogueEntry&, const void*, const void*) { return ERR_NOT_SUPPORTED; }
ZuResult PairGet(DeviceBase&, const CatalogueEntry&, const void*, void*) { return ERR_NOT_SUPPORTED; }
ZuResult Add(DeviceBase&, const CatalogueEntry&, const void*, std::int32_t*) { return ERR_NOT_SUPPORTED; }
ZuResult Delete(DeviceBase&, const CatalogueEntry&, std::int32_t) { return ERR_NOT_SUPPORTED; }
ZuResult ListGetNoCount(DeviceBase&, const CatalogueEntry&, void*, std::int32_t*) { return ERR_NOT_SUPPORTED; }
ZuResult None(DeviceBase&, const CatalogueEntry&) { return ERR_NOT_SUPPORTED; }

}  // namespace zu::srdk

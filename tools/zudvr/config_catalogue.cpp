/*
 * Gives argument shapes their printed names and builds the table of catalogue rows once, from the
 * entry macro expanded over the .def file.
 */
#include "config_catalogue.h"

namespace zudvr {

// There is no default case, so a value outside the enum falls through to "?". Two shapes share the
// text "record get", so the text cannot be mapped back to one shape.
const char* ShapeName(Shape shape) {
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

const std::vector<ConfigFunction>& ConfigFunctions() {
    // Built on the first call and shared afterwards. The static_cast compiles only if the export
    // matches its shape's function type; the pointer is then stored untyped, so As must be given
    // that same type.
    static const std::vector<ConfigFunction> table = {
#define ZU_SRDK_ENTRY(name, shape, size) \
    {#name, Shape::shape, size, reinterpret_cast<void (*)()>(static_cast<ZuSrdk##shape##Fn>(&name))},
#include "ZuDvrNetCatalogue.def"
#undef ZU_SRDK_ENTRY
    };
    return table;
}

}  // namespace zudvr

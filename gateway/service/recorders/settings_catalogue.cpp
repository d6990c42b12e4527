/*
 * Offers a table of recorder setting functions that can be looked up by name and called with JSON
 * in and out. The table is generated from a catalogue definition, and each entry carries a shape
 * that stands for its function's signature. A caller finds the entry with FindSetting, lets
 * ParseSettingBody turn a JSON body into a SettingRequest, and passes both to CallSetting. There
 * the shape decides how the stored pointer is cast, which buffers are prepared and what goes into
 * the answer.
 */
#include "recorders/settings_catalogue.h"

#include <cstring>

namespace zugw {

namespace {

// The enumerators must match the shape words of the catalogue, because Build uses the same word as
// an enumerator and as text. A new shape also needs a row in ShapeOf and a case in CallSetting.
enum class Shape {
    IndexedArraySet, BoundedCopy, FixedCount, IndexedArrayGet, ArraySet, ArrayGet, ListGetNoCount, RecordSet,
    RecordGet, IndexedRecordSet, IndexedRecordGet, PortSet, PortGet, PairSet, PairGet, Add, Delete, None, Unknown
};

Shape ShapeOf(const std::string& s) {
    static const std::pair<const char*, Shape> names[] = {
        {"IndexedArraySet", Shape::IndexedArraySet}, {"BoundedCopy", Shape::BoundedCopy},
        {"FixedCount", Shape::FixedCount},           {"IndexedArrayGet", Shape::IndexedArrayGet},
        {"ArraySet", Shape::ArraySet},               {"ArrayGet", Shape::ArrayGet},
        {"ListGetNoCount", Shape::ListGetNoCount},   {"RecordSet", Shape::RecordSet},
        {"RecordGet", Shape::RecordGet},             {"IndexedRecordSet", Shape::IndexedRecordSet},
        {"IndexedRecordGet", Shape::IndexedRecordGet}, {"PortSet", Shape::PortSet},
        {"PortGet", Shape::PortGet},                 {"PairSet", Shape::PairSet},
        {"PairGet", Shape::PairGet},                 {"Add", Shape::Add},
        {"Delete", Shape::Delete},                   {"None", Shape::None}};
    for (const auto& [name, shape] : names)
        if (s == name) return shape;
    // Text without a row above ends here, and CallSetting then answers ERR_NOT_SUPPORTED.
    return Shape::Unknown;
}

// Tells the shapes that read from a recorder from those that change something; Build stores the
// result with each entry.
bool IsGet(Shape s) {
    switch (s) {
        case Shape::BoundedCopy: case Shape::FixedCount: case Shape::IndexedArrayGet: case Shape::ArrayGet:
        case Shape::ListGetNoCount: case Shape::RecordGet: case Shape::IndexedRecordGet: case Shape::PortGet:
        case Shape::PairGet:
            return true;
        default:
            return false;
    }
}

// The table keeps all functions under one pointer type, and calling through that type would be
// undefined. Fn must be the signature that belongs to the entry's shape.
template <typename Fn>
Fn As(const SettingFunction& f) {
    return reinterpret_cast<Fn>(f.function);
}

std::string Hex(const std::uint8_t* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Takes digits of either case, two for each byte: "1F" gives 1 << 4 | 15 = 31. An empty text is
// valid and gives no bytes. After a failure out may hold the bytes decoded so far.
bool FromHex(const std::string& s, std::vector<std::uint8_t>* out) {
    if (s.size() % 2) return false;
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    out->clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        const int hi = nibble(s[i]), lo = nibble(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return true;
}

// Accepts only complete groups of four characters, without line breaks or spaces. "TWE=" gives the
// values 19, 22, 4 and a padding 0, together 0x4D6100, of which the bytes 4D and 61 are kept.
bool FromBase64(const std::string& s, std::vector<std::uint8_t>* out) {
    auto value = [](char c) {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    out->clear();
    if (s.size() % 4) return false;
    for (size_t i = 0; i < s.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s[i + k];
            // Padding counts only as the third or fourth character of the last group; the branch
            // below refuses any other character once padding has begun, as in "TW=E".
            if (c == '=' && i + 4 == s.size() && k >= 2) {
                v[k] = 0;
                ++pad;
            } else if (pad || (v[k] = value(c)) < 0) {
                return false;
            }
        }
        const std::uint32_t n = std::uint32_t(v[0]) << 18 | std::uint32_t(v[1]) << 12 | std::uint32_t(v[2]) << 6 | v[3];
        out->push_back(static_cast<std::uint8_t>(n >> 16));
        // Each padding character takes away one of the group's three bytes.
        if (pad < 2) out->push_back(static_cast<std::uint8_t>(n >> 8));
        if (pad < 1) out->push_back(static_cast<std::uint8_t>(n));
    }
    return true;
}

std::vector<SettingFunction> Build() {
    std::vector<SettingFunction> all;
// One catalogue line becomes one table entry. The static_cast makes the compiler check the
// function against the signature type of its shape, so a wrong shape word fails the build instead
// of the call.
#define ZU_SRDK_ENTRY(name, shape, size) \
    all.push_back({#name, #shape, size, reinterpret_cast<void (*)()>(static_cast<ZuSrdk##shape##Fn>(&name)), \
                   IsGet(Shape::shape)});
#include ZUGW_CATALOGUE_DEF  // the public catalogue, beside the header
#undef ZU_SRDK_ENTRY
    return all;
}

}  // namespace

const std::vector<SettingFunction>& SettingFunctions() {
    // Built once, on the first call, and not changed afterwards, so the pointers that FindSetting
    // returns into it stay valid.
    static const std::vector<SettingFunction> all = Build();
    return all;
}

// Compares the exact name, entry by entry; null when the catalogue has no such function.
const SettingFunction* FindSetting(const std::string& name) {
    for (const SettingFunction& f : SettingFunctions())
        if (name == f.name) return &f;
    return nullptr;
}

nlohmann::json SettingEntryJson(const std::uint8_t* data, size_t size) {
    nlohmann::json e = {{"hex", Hex(data, size)}};
    // The words are a second view of the same bytes, least significant byte first: 01 02 00 00
    // gives 513. They are left out when the size is not a multiple of four.
    if (size % 4 == 0) {
        nlohmann::json words = nlohmann::json::array();
        for (size_t i = 0; i < size; i += 4)
            words.push_back(std::uint32_t(data[i]) | std::uint32_t(data[i + 1]) << 8 |
                            std::uint32_t(data[i + 2]) << 16 | std::uint32_t(data[i + 3]) << 24);
        e["words"] = words;
    }
    return e;
}

// Checks the body by the function's shape: a port or a delete value is enough for those two, None
// needs no entries, and the rest must bring a list. Entries are appended to the request, so it
// should come in empty. After a failure the request may be partly filled.
bool ParseSettingBody(const SettingFunction& f, const nlohmann::json& body, SettingRequest* request,
                      std::string* error) {
    if (!body.is_object()) {
        *error = "the body must be a JSON object";
        return false;
    }
    // A missing key is accepted and leaves the request's value as it was, which is why required
    // keys are tested with contains before this is called.
    auto integer = [&](const char* key, long long min, long long max, std::int32_t* out) {
        if (!body.contains(key)) return true;
        const auto& v = body[key];
        if (!v.is_number_integer() || v.get<long long>() < min || v.get<long long>() > max) {
            *error = std::string("'") + key + "' must be an integer from " + std::to_string(min) + " to " +
                     std::to_string(max);
            return false;
        }
        *out = static_cast<std::int32_t>(v.get<long long>());
        return true;
    };
    if (!integer("index", INT32_MIN, INT32_MAX, &request->index)) return false;
    const Shape shape = ShapeOf(f.shape);
    if (shape == Shape::PortSet) {
        if (!body.contains("port")) {
            *error = "'port' is required";
            return false;
        }
        // The range lets CallSetting narrow the value to 16 bits without loss.
        return integer("port", 0, 65535, &request->value);
    }
    if (shape == Shape::Delete) {
        if (!body.contains("value")) {
            *error = "'value' is required";
            return false;
        }
        return integer("value", INT32_MIN, INT32_MAX, &request->value);
    }
    if (body.contains("netdev")) {
        // The text must stay shorter than the buffer, because CallSetting keeps the last byte as
        // the terminating zero.
        if (!body["netdev"].is_string() || body["netdev"].get<std::string>().size() >= kNetdevSize) {
            *error = "'netdev' must be a text of at most 63 characters";
            return false;
        }
        request->netdev = body["netdev"].get<std::string>();
    }
    if (shape == Shape::None) return true;
    if (!body.contains("entries") || !body["entries"].is_array()) {
        *error = "'entries' must be a list of entries, each {\"hex\"}, {\"base64\"} or {\"words\"}";
        return false;
    }
    const auto& entries = body["entries"];
    if (entries.size() > static_cast<size_t>(kMaxSettingEntries)) {
        *error = "at most " + std::to_string(kMaxSettingEntries) + " entries";
        return false;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        std::vector<std::uint8_t> bytes;
        bool ok = false;
        // If an entry has several forms, the first one with the right JSON type counts, in the
        // order hex, base64, words. A bad hex text is an error even when a valid base64 stands
        // beside it.
        if (e.is_object() && e.contains("hex") && e["hex"].is_string()) {
            ok = FromHex(e["hex"].get<std::string>(), &bytes);
        } else if (e.is_object() && e.contains("base64") && e["base64"].is_string()) {
            ok = FromBase64(e["base64"].get<std::string>(), &bytes);
        } else if (e.is_object() && e.contains("words") && e["words"].is_array()) {
            ok = true;
            for (const auto& w : e["words"]) {
                // Signed and unsigned spellings of a word are both taken: -1 and 4294967295 give
                // the same four FF bytes.
                if (!w.is_number_unsigned() && !(w.is_number_integer() && w.get<long long>() >= INT32_MIN)) {
                    ok = false;
                    break;
                }
                const long long v = w.get<long long>();
                if (v > 0xFFFFFFFFll) {
                    ok = false;
                    break;
                }
                const auto u = static_cast<std::uint32_t>(v);
                for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
            }
        }
        if (!ok) {
            *error = "entry " + std::to_string(i) + ": give \"hex\", \"base64\" or \"words\" (32-bit, little-endian)";
            return false;
        }
        // An exact size is needed because CallSetting joins the entries without separators and the
        // function receives only a pointer, for arrays with a count.
        if (bytes.size() != f.size) {
            *error = "entry " + std::to_string(i) + " has " + std::to_string(bytes.size()) + " bytes; " + f.name +
                     " takes " + std::to_string(f.size);
            return false;
        }
        request->entries.push_back(std::move(bytes));
    }
    // Only the array shapes take a list of another length, and it may be empty.
    const bool array = shape == Shape::ArraySet || shape == Shape::IndexedArraySet;
    if (!array && request->entries.size() != 1) {
        *error = std::string(f.name) + " takes exactly one entry";
        return false;
    }
    return true;
}

// Prepares the buffers for the shape and makes the device call inside r.Call. The entries must
// already have f.size bytes each; that is checked in ParseSettingBody, not here. The get shapes
// leave the switch to share the loop at the end, while the others return from their case.
ZuResult CallSetting(Recorder& r, const SettingFunction& f, const SettingRequest& q, nlohmann::json* answer,
                     std::string* error) {
    const Shape shape = ShapeOf(f.shape);
    const size_t s = f.size;
    *answer = {{"name", f.name}, {"shape", f.shape}, {"size", f.size}};
    std::vector<std::uint8_t> data, netdev(kNetdevSize, 0);
    // Copies at most one byte less than the zero-filled buffer holds, so the text stays terminated
    // even if q.netdev is too long.
    std::memcpy(netdev.data(), q.netdev.data(), std::min(q.netdev.size(), kNetdevSize - 1));
    std::int32_t count = -1;
    auto flat = [&]() {
        for (const auto& e : q.entries) data.insert(data.end(), e.begin(), e.end());
        if (data.empty()) data.push_back(0);  // a pointer even for no entries
    };
    ZuResult rc = -1;
    switch (shape) {
        case Shape::IndexedArrayGet: case Shape::BoundedCopy: case Shape::FixedCount: case Shape::ArrayGet:
        case Shape::ListGetNoCount: {
            // The fixed-count get always asks for 16 entries, whatever the count.
            const std::int32_t room = shape == Shape::FixedCount ? ZU_SRDK_MAX_BOUNDED_ENTRIES : q.count;
            // Tested before the buffer is sized, since a negative count would turn into a huge
            // size_t.
            if (room < 0 || room > kMaxSettingEntries) {
                *error = "'count' must be 0 to " + std::to_string(kMaxSettingEntries);
                return ERR_INVALID_ARG;
            }
            // The extra byte keeps the buffer from being empty when no entries are asked for, so
            // data() can be passed on: 2 entries of 8 bytes take 17.
            data.assign(static_cast<size_t>(room) * s + 1, 0);
            // Goes in as the number of entries there is room for and comes back as the number the
            // function reports.
            count = room;
            rc = r.Call(f.name, [&](DeviceHandle d) {
                // Two signatures serve these five shapes: ArrayGet and ListGetNoCount take no
                // index, the other three do.
                return shape == Shape::ArrayGet || shape == Shape::ListGetNoCount
                           ? As<ZuSrdkArrayGetFn>(f)(d, data.data(), &count)
                           : As<ZuSrdkIndexedArrayGetFn>(f)(d, q.index, data.data(), &count);
            });
            // A recorder may claim more than the room it was offered.
            if (rc == 0) {
                (*answer)["count"] = count;
                // The answer's count keeps the reported number, while the limited one bounds the
                // loop below. With room for 4 and a report of 9, count says 9 and entries lists 4.
                if (count < 0) count = 0;
                if (count > room) count = room;
            }
            break;
        }
        case Shape::RecordGet:
            data.assign(s, 0);
            rc = r.Call(f.name, [&](DeviceHandle d) { return As<ZuSrdkRecordGetFn>(f)(d, data.data()); });
            // Makes the loop below deliver the single record as a list of one entry.
            count = 1;
            break;
        case Shape::IndexedRecordGet:
            data.assign(s, 0);
            rc = r.Call(f.name, [&](DeviceHandle d) { return As<ZuSrdkIndexedRecordGetFn>(f)(d, q.index, data.data()); });
            count = 1;
            break;
        case Shape::PairGet:
            data.assign(s, 0);
            rc = r.Call(f.name, [&](DeviceHandle d) { return As<ZuSrdkPairGetFn>(f)(d, netdev.data(), data.data()); });
            count = 1;
            break;
        case Shape::PortGet: {
            std::uint16_t port = 0;
            rc = r.Call(f.name, [&](DeviceHandle d) { return As<ZuSrdkPortGetFn>(f)(d, &port); });
            // A port is a plain number, so the answer gets this field and no entries list.
            if (rc == 0) (*answer)["port"] = port;
            return rc;
        }
        case Shape::IndexedArraySet: case Shape::ArraySet: {
            // Counted before flat runs, which adds a byte for an empty list; the function then
            // gets a valid pointer and a count of 0.
            const auto n = static_cast<std::int32_t>(q.entries.size());
            flat();
            rc = r.Call(f.name, [&](DeviceHandle d) {
                return shape == Shape::ArraySet ? As<ZuSrdkArraySetFn>(f)(d, data.data(), n)
                                                : As<ZuSrdkIndexedArraySetFn>(f)(d, q.index, data.data(), n);
            });
            return rc;
        }
        case Shape::RecordSet: case Shape::IndexedRecordSet: case Shape::PairSet: case Shape::Add: {
            // Checked here as well, since the function reads one record from the pointer, whoever
            // filled the request.
            if (q.entries.size() != 1) {
                *error = std::string(f.name) + " takes exactly one entry";
                return ERR_INVALID_ARG;
            }
            flat();
            // Filled in by the Add function and reported only when the call succeeded.
            std::int32_t value = 0;
            rc = r.Call(f.name, [&](DeviceHandle d) {
                switch (shape) {
                    case Shape::RecordSet: return As<ZuSrdkRecordSetFn>(f)(d, data.data());
                    case Shape::IndexedRecordSet: return As<ZuSrdkIndexedRecordSetFn>(f)(d, q.index, data.data());
                    case Shape::PairSet: return As<ZuSrdkPairSetFn>(f)(d, netdev.data(), data.data());
                    default: return As<ZuSrdkAddFn>(f)(d, data.data(), &value);
                }
            });
            if (rc == 0 && shape == Shape::Add) (*answer)["value"] = value;
            return rc;
        }
        case Shape::PortSet:
            return r.Call(f.name, [&](DeviceHandle d) { return As<ZuSrdkPortSetFn>(f)(d, static_cast<std::uint16_t>(q.value)); });
        case Shape::Delete:
            return r.Call(f.name, [&](DeviceHandle d) { return As<ZuSrdkDeleteFn>(f)(d, q.value); });
        case Shape::None:
            return r.Call(f.name, [&](DeviceHandle d) { return As<ZuSrdkNoneFn>(f)(d); });
        case Shape::Unknown:
            *error = "the catalogue gives this function a shape the gateway does not know";
            return ERR_NOT_SUPPORTED;
    }
    // A failed get returns without entries; the answer then holds just the name, shape and size
    // set at the start.
    if (rc != 0) return rc;
    nlohmann::json entries = nlohmann::json::array();
    for (std::int32_t i = 0; i < count; ++i) {
        // Entries lie back to back, so entry 2 of an 8-byte setting starts at byte 16.
        nlohmann::json e = SettingEntryJson(data.data() + static_cast<size_t>(i) * s, s);
        e["entry"] = i;
        entries.push_back(std::move(e));
    }
    (*answer)["entries"] = std::move(entries);
    return 0;
}

}  // namespace zugw

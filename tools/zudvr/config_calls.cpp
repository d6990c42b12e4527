/*
 * Carries out one configuration call on an open device, or lists the calls there are. The shape of
 * a ConfigFunction decides which signature its pointer is cast to, which arguments it takes and
 * how much data goes with it. A get fills a buffer that PrintBlocks writes to a file, to standard
 * output, as JSON or as a dump; a set checks its input first and ends in PrintOutcome. Both turn
 * the call's result into a message and an exit code through Report.
 */
#include "config_calls.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "exit_codes.h"
#include "data_sink.h"
#include "json_writer.h"
#include "output.h"
#include "results.h"

namespace zudvr {

namespace {

using Bytes = std::vector<unsigned char>;

// Bounds the room a get offers and the number of entries a set sends.
constexpr std::int32_t kMaxEntries = 65536;

// Appends to out, which the caller passes in empty. On a read error it returns false, and out may
// then hold the part read before.
bool ReadFile(const std::string& path, Bytes* out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out->insert(out->end(), chunk, chunk + n);
    // fread gives 0 both at the end and on an error; ferror tells them apart, and has to be asked
    // before the file is closed.
    bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

// The answer is that of Commit, so true means the data was written and put in place.
bool WriteFile(const std::string& path, const Bytes& data) {
    DataSink sink;
    if (!sink.Open(path)) return false;
    sink.Write(data.data(), data.size());
    return sink.Commit();
}

// Copies the text into a block of fixed size filled with zeros. At most size - 1 characters are
// taken, so the last byte stays zero and a longer name is cut off.
Bytes NetdevBlock(const std::string& text) {
    Bytes b(kNetdevBlockSize, 0);
    std::memcpy(b.data(), text.data(), text.size() < b.size() - 1 ? text.size() : b.size() - 1);
    return b;
}

// Two digits for each byte, the high half first: 0x3f gives "3f".
std::string Hex(const unsigned char* p, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Prints 16 bytes to a row after their offset in hex: 20 bytes give a full row 0000 and a row 0010
// with four.
void PrintDump(std::FILE* out, const unsigned char* p, std::size_t n) {
    for (std::size_t off = 0; off < n; off += 16) {
        std::fprintf(out, "  %04lx ", static_cast<unsigned long>(off));
        for (std::size_t i = off; i < off + 16 && i < n; ++i) std::fprintf(out, " %02x", p[i]);
        std::fprintf(out, "\n");
    }
}

// The start of every JSON answer: the function and its result.
std::string Failure(const ConfigFunction& f, const ConfigRequest& o, ZuResult rc) {
    return std::string(f.name) + " failed: " + DescribeRemoteResult(rc, o.address, o.port);
}

// Leaves the object open so that the caller can add its own fields; the caller has to end it.
void BeginResult(JsonWriter& json, const ConfigFunction& f, const ConfigRequest& o, ZuResult rc) {
    json.BeginObject().Field("function", f.name).Field("resultName", ZuResultName(rc)).Field("result", rc);
    if (rc != 0) json.Field("error", Failure(f, o, rc));
}

// A success prints nothing here, so the print functions can end with this call whatever the result
// was.
int Report(const ConfigFunction& f, const ConfigRequest& o, ZuResult rc) {
    if (rc == 0) return kExitOk;
    Complain("%s", Failure(f, o, rc).c_str());
    return ExitForRemoteCall(rc);
}

// Prints the entries a get brought back; count < 0: one record, no count.
int PrintBlocks(const ConfigFunction& f, const ConfigRequest& o, ZuResult rc, const Bytes& data, std::int32_t count,
                std::size_t entrySize) {
    const bool counted = count >= 0;
    const std::size_t entries = counted ? static_cast<std::size_t>(count) : 1;
    // Keeps the entries that came back and drops the unused room: 3 entries of 100 bytes out of a
    // room for 10 give 300 bytes.
    const Bytes blocks(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(entries * entrySize));
    // Written before any output, so no answer names a file that could not be written; a failed
    // call leaves --out untouched.
    if (rc == 0 && !o.out.empty() && !WriteFile(o.out, blocks)) return kExitFailure;
    std::FILE* out = Results();
    // The blocks have just gone to standard output through WriteFile, so only a note follows; a
    // listing or JSON would mix with them.
    if (DataSink::IsStandardOutput(o.out)) {
        if (rc == 0) Note("%s: %lu bytes to standard output", f.name, static_cast<unsigned long>(blocks.size()));
        return Report(f, o, rc);
    }
    if (Mode().json) {
        JsonWriter json(out);
        BeginResult(json, f, o, rc);
        // A failed call still gets a whole JSON object, with the error from BeginResult in place
        // of the entries.
        if (rc == 0) {
            if (counted) json.Field("count", count);
            json.Field("size", entrySize).Key("entries").BeginArray();
            for (std::size_t i = 0; i < entries; ++i) json.String(Hex(blocks.data() + i * entrySize, entrySize));
            json.EndArray();
        }
        json.EndObject().Finish();
        return Report(f, o, rc);
    }
    if (rc != 0) return Report(f, o, rc);
    if (counted)
        std::fprintf(out, "%s: %d entries of %lu bytes\n", f.name, static_cast<int>(count),
                     static_cast<unsigned long>(entrySize));
    else
        std::fprintf(out, "%s: %lu bytes\n", f.name, static_cast<unsigned long>(entrySize));
    // With the blocks in a file, the dump is left out.
    if (!o.out.empty()) {
        std::fprintf(out, "written to %s\n", o.out.c_str());
        return kExitOk;
    }
    for (std::size_t i = 0; i < entries; ++i) {
        if (counted) std::fprintf(out, "entry %lu:\n", static_cast<unsigned long>(i));
        PrintDump(out, blocks.data() + i * entrySize, entrySize);
    }
    return kExitOk;
}

// A set's or a port's plain outcome.
int PrintOutcome(const ConfigFunction& f, const ConfigRequest& o, ZuResult rc, const char* key, long long value,
                 bool haveValue) {
    // JSON is written for failures too; as text, a failure prints nothing here and is left to
    // Report. The key and value count only when haveValue is set and the call succeeded.
    std::FILE* out = Results();
    if (Mode().json) {
        JsonWriter json(out);
        BeginResult(json, f, o, rc);
        if (rc == 0 && haveValue) json.Field(key, value);
        json.EndObject().Finish();
    } else if (rc == 0) {
        if (haveValue) std::fprintf(out, "%s: %s %lld\n", f.name, key, value);
        else std::fprintf(out, "%s: done\n", f.name);
    }
    return Report(f, o, rc);
}

}  // namespace

// The name has to match exactly, including its case. The result is null if there is no such
// function, so the caller has to test it.
const ConfigFunction* FindConfigFunction(const std::string& name) {
    for (const ConfigFunction& f : ConfigFunctions())
        if (name == f.name) return &f;
    return nullptr;
}

// Names the same shapes that ConfigGet handles; a new get shape has to be added in both places, or
// ConfigList will call it a set.
bool IsGetFunction(const ConfigFunction& f) {
    switch (f.shape) {
        case Shape::IndexedArrayGet:
        case Shape::ArrayGet:
        case Shape::RecordGet:
        case Shape::IndexedRecordGet:
        case Shape::BoundedCopy:
        case Shape::FixedCount:
        case Shape::PortGet:
        case Shape::PairGet:
        case Shape::ListGetNoCount:
            return true;
        default:
            return false;
    }
}

// Picks the call by shape, makes room for its answer and hands both to PrintBlocks. A shape that
// is not a get is refused before any call is made.
int ConfigGet(DeviceHandle h, const ConfigFunction& f, const ConfigRequest& o) {
    const std::size_t s = f.size;
    ZuResult rc = -1;
    Bytes data;
    // Stays -1 for the single-record shapes, which tells PrintBlocks that there is one record and
    // no count.
    std::int32_t count = -1;
    switch (f.shape) {
        case Shape::IndexedArrayGet:
        case Shape::BoundedCopy:
        case Shape::FixedCount:
        case Shape::ArrayGet:
        case Shape::ListGetNoCount: {
            // FixedCount takes its room from kMaxBoundedEntries and ignores --count; the other
            // array shapes offer what the user asked for. The range is checked before the buffer
            // is sized from it.
            std::int32_t room = f.shape == Shape::FixedCount ? kMaxBoundedEntries : o.count;
            if (room < 0 || room > kMaxEntries) {
                Complain("--count must be 0 .. %d", kMaxEntries);
                return kExitUsage;
            }
            data.assign(static_cast<std::size_t>(room) * s, 0);
            // Goes in as the room offered and comes back as the number of entries: with entries of
            // 64 bytes and a room of 10, the call gets 640 zeroed bytes and a count of 10.
            count = room;
            if (f.shape == Shape::ArrayGet || f.shape == Shape::ListGetNoCount)
                rc = f.As<ZuSrdkArrayGetFn>()(h, data.data(), &count);
            else
                rc = f.As<ZuSrdkIndexedArrayGetFn>()(h, o.index, data.data(), &count);
            // A recorder may claim more than the room it was offered.
            if (rc == 0 && (count < 0 || count > room)) count = count < 0 ? 0 : room;
            break;
        }
        case Shape::RecordGet:
            data.assign(s, 0);
            rc = f.As<ZuSrdkRecordGetFn>()(h, data.data());
            break;
        case Shape::IndexedRecordGet:
            data.assign(s, 0);
            rc = f.As<ZuSrdkIndexedRecordGetFn>()(h, o.index, data.data());
            break;
        case Shape::PortGet: {
            std::uint16_t port = 0;
            rc = f.As<ZuSrdkPortGetFn>()(h, &port);
            // Without --out the port is shown as a number. With it, the port becomes two bytes,
            // low one first: 8000 is 0x1F40 and is written as 40 1f, the order ConfigSet reads
            // back.
            if (o.out.empty()) return PrintOutcome(f, o, rc, "port", port, true);
            data = {static_cast<unsigned char>(port & 0xFF), static_cast<unsigned char>(port >> 8)};
            break;
        }
        case Shape::PairGet: {
            Bytes netdev = NetdevBlock(o.netdev);
            data.assign(s, 0);
            rc = f.As<ZuSrdkPairGetFn>()(h, netdev.data(), data.data());
            break;
        }
        default:
            Complain("%s is not a get function (try config set)", f.name);
            return kExitUsage;
    }
    // A port's data is the two bytes built above, whatever size the table gives for the function.
    return PrintBlocks(f, o, rc, data, count, f.shape == Shape::PortGet ? 2 : s);
}

// Checks all input before calling the device, so a missing option, an unreadable file or a wrong
// size ends with kExitUsage and nothing is sent. The shape then picks the signature, as in
// ConfigGet.
int ConfigSet(DeviceHandle h, const ConfigFunction& f, const ConfigRequest& o) {
    const std::size_t s = f.size;
    Bytes blob;
    auto needFile = [&]() {
        if (o.file.empty()) {
            Complain("%s needs --file BLOCKS", f.name);
            return false;
        }
        if (!ReadFile(o.file, &blob)) {
            Complain("cannot read %s", o.file.c_str());
            return false;
        }
        return true;
    };
    // Compares what needFile has read, so needFile has to come first; the || in the conditions
    // below keeps that order and stops at the first failure.
    auto needSize = [&](std::size_t want) {
        if (blob.size() == want) return true;
        Complain("%s takes %lu bytes, the file has %lu", f.name, static_cast<unsigned long>(want),
                 static_cast<unsigned long>(blob.size()));
        return false;
    };
    ZuResult rc = -1;
    switch (f.shape) {
        case Shape::IndexedArraySet:
        case Shape::ArraySet: {
            if (!needFile()) return kExitUsage;
            // The file has to be a whole number of entries: at 100 bytes each, 300 bytes are 3
            // entries and 250 are refused. An empty file passes and means no entries.
            if (blob.size() % s != 0 || blob.size() / s > static_cast<std::size_t>(kMaxEntries)) {
                Complain("%s takes entries of %lu bytes; the file has %lu bytes", f.name,
                         static_cast<unsigned long>(s), static_cast<unsigned long>(blob.size()));
                return kExitUsage;
            }
            // Counted before the filler byte is added below, so an empty file still sends a count
            // of 0.
            auto n = static_cast<std::int32_t>(blob.size() / s);
            if (blob.empty()) blob.push_back(0);  // a pointer even for no entries
            rc = f.shape == Shape::ArraySet ? f.As<ZuSrdkArraySetFn>()(h, blob.data(), n)
                                            : f.As<ZuSrdkIndexedArraySetFn>()(h, o.index, blob.data(), n);
            break;
        }
        case Shape::RecordSet:
            if (!needFile() || !needSize(s)) return kExitUsage;
            rc = f.As<ZuSrdkRecordSetFn>()(h, blob.data());
            break;
        case Shape::IndexedRecordSet:
            if (!needFile() || !needSize(s)) return kExitUsage;
            rc = f.As<ZuSrdkIndexedRecordSetFn>()(h, o.index, blob.data());
            break;
        case Shape::PairSet: {
            if (!needFile() || !needSize(s)) return kExitUsage;
            Bytes netdev = NetdevBlock(o.netdev);
            rc = f.As<ZuSrdkPairSetFn>()(h, netdev.data(), blob.data());
            break;
        }
        case Shape::PortSet: {
            std::int32_t port = o.value;
            // If both are given, --file wins over --value.
            if (!o.file.empty()) {
                // The two little-endian bytes a get's --out wrote.
                if (!needFile() || !needSize(2)) return kExitUsage;
                // The reverse of a get's --out: 40 1f gives 0x40 | 0x1F << 8, which is 8000.
                port = blob[0] | blob[1] << 8;
            } else if (!o.haveValue || o.value < 0 || o.value > 65535) {
                Complain("%s needs --value PORT (0 .. 65535) or --file", f.name);
                return kExitUsage;
            }
            rc = f.As<ZuSrdkPortSetFn>()(h, static_cast<std::uint16_t>(port));
            break;
        }
        case Shape::Delete:
            // Any number is passed on, negative ones included, but it has to be given explicitly
            // so that a default is not used for a deletion.
            if (!o.haveValue) {
                Complain("%s needs --value V", f.name);
                return kExitUsage;
            }
            rc = f.As<ZuSrdkDeleteFn>()(h, o.value);
            break;
        case Shape::Add: {
            if (!needFile() || !needSize(s)) return kExitUsage;
            // Filled in by the call and printed as its answer, which is why Add returns from here
            // instead of sharing the plain outcome below.
            std::int32_t value = 0;
            rc = f.As<ZuSrdkAddFn>()(h, blob.data(), &value);
            return PrintOutcome(f, o, rc, "value", value, true);
        }
        case Shape::None:
            rc = f.As<ZuSrdkNoneFn>()(h);
            break;
        default:
            Complain("%s is not a set function (try config get)", f.name);
            return kExitUsage;
    }
    // There is no value to show, so the key is not used.
    return PrintOutcome(f, o, rc, "", 0, false);
}

int ConfigList() {
    const bool asJson = Mode().json;
    std::FILE* out = Results();
    JsonWriter json(out);
    if (asJson) json.BeginArray();
    for (const ConfigFunction& f : ConfigFunctions()) {
        const bool pair = f.shape == Shape::PairSet || f.shape == Shape::PairGet;
        // Delete and None take no data block, so their size is shown as null in JSON and as "-" in
        // the text.
        const bool sized = f.shape != Shape::Delete && f.shape != Shape::None;
        if (asJson) {
            json.BeginObject().Field("name", f.name).Field("call", IsGetFunction(f) ? "get" : "set");
            json.Field("shape", ShapeName(f.shape)).Key("size");
            if (sized) json.Number(static_cast<std::int64_t>(f.size));
            else json.Null();
            if (pair) json.Field("netdevSize", kNetdevBlockSize);
            json.EndObject();
            continue;
        }
        // The size column as the catalogue writes it: the network-device
        // block and the attributes for the pair calls.
        std::string size = sized ? std::to_string(f.size) : "-";
        // Two blocks travel with a pair call, so a function whose size is 64 is listed as the
        // network-device block's size, then " + 64".
        if (pair) size = std::to_string(kNetdevBlockSize) + " + " + size;
        std::fprintf(out, "%-42s %-24s %s\n", f.name, ShapeName(f.shape), size.c_str());
    }
    if (asJson) json.EndArray().Finish();
    std::fflush(out);
    return kExitOk;
}

}  // namespace zudvr

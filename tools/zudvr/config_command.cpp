// zudvr config list | get NAME | set NAME: every remote-configuration
// function by its exported name, as an application calls it.
#include "config_command.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ZuDvrNet.h"
#include "sdk/srdk/catalogue.h"
#include "sdk/srdk/export_table.h"
#include "sim/config_store.h"
#include "sim/mctp_server.h"

namespace zudvr {

namespace {

using zu::srdk::Shape;
using namespace zu::srdk;  // the shapes' argument lists
using Bytes = std::vector<unsigned char>;

using Function = ExportEntry;

// Upper limit, inclusive, for --count in a get and for the entries of a file in a set. It is
// checked before room is multiplied by the structure size, and it keeps the entry count within the
// 32-bit argument of the calls.
constexpr std::int32_t kMaxEntries = 65536;

// Exact, case-sensitive match by linear scan. The result points at the table's own entry, and null
// means that no export has this name.
const Function* Find(const std::string& name) {
    for (const Function& f : kExports)
        if (name == f.name) return &f;
    return nullptr;
}

// These are the shapes that Get has a case for, and the two lists must stay in step. A shape
// missing here is refused before a device is opened; one listed here but not in Get ends in Get's
// default branch.
bool IsGet(Shape s) {
    switch (s) {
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

// The parsed command line, with the values used when an option is absent. haveValue tells an
// explicit --value 0 from no --value at all, which matters because 0 is passed on as a valid
// argument. words collects what is not an option: the verb, then the function name.
struct Options {
    std::string host = "127.0.0.1";
    std::int32_t port = 8000;
    std::string user = "admin";
    std::string password;
    std::int32_t index = 0;
    std::int32_t count = 1;
    bool haveValue = false;
    std::int32_t value = 0;
    std::string file;
    std::string netdev;
    bool json = false;
    bool sim = false;
    std::vector<std::string> words;
};

// Accepts a whole string as a 32-bit number and leaves *out alone on failure. Base 0 means the
// prefix decides: "16" and "0x10" both give 16, while "010" gives 8.
bool ParseInt(const char* text, std::int32_t* out) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    long long v = std::strtoll(text, &end, 0);
    // end == text catches input without digits, and a character left at end catches "12x". The
    // range check is needed because 3000000000 fits a long long but not the 32-bit result.
    if (errno != 0 || end == text || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<std::int32_t>(v);
    return true;
}

// False (with a message) on an unknown option or a missing value.
bool Parse(int argc, char** argv, Options* o) {
    // Read before the arguments so that --password replaces it.
    if (const char* p = std::getenv("ZUDVR_PASSWORD")) o->password = p;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves the loop's own i past it, so the value is not parsed
        // again as an option. It is taken whatever it looks like: "--index -1" gives -1.
        auto value = [&](const char** out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zudvr: %s needs a value\n", a.c_str());
                return false;
            }
            *out = argv[++i];
            return true;
        };
        // Both ways to fail, a missing value and text that is no number, have printed their
        // message by the time this returns false.
        auto number = [&](std::int32_t* out) {
            const char* v = nullptr;
            if (!value(&v)) return false;
            if (!ParseInt(v, out)) {
                std::fprintf(stderr, "zudvr: %s wants a number, not '%s'\n", a.c_str(), v);
                return false;
            }
            return true;
        };
        const char* v = nullptr;
        if (a == "--host") {
            if (!value(&v)) return false;
            o->host = v;
        } else if (a == "--port") {
            if (!number(&o->port)) return false;
        } else if (a == "--user") {
            if (!value(&v)) return false;
            o->user = v;
        } else if (a == "--password") {
            if (!value(&v)) return false;
            o->password = v;
        } else if (a == "--index") {
            if (!number(&o->index)) return false;
        } else if (a == "--count") {
            if (!number(&o->count)) return false;
        } else if (a == "--value") {
            if (!number(&o->value)) return false;
            o->haveValue = true;
        } else if (a == "--file") {
            if (!value(&v)) return false;
            o->file = v;
        } else if (a == "--netdev") {
            if (!value(&v)) return false;
            o->netdev = v;
        } else if (a == "--json") {
            o->json = true;
        } else if (a == "--sim") {
            // Tested after the known options, so a leading dash here means an unknown one. A lone
            // "-" is refused too, while an empty argument counts as a word.
            o->sim = true;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "zudvr: unknown option %s\n", a.c_str());
            return false;
        } else {
            o->words.push_back(a);
        }
    }
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: zudvr config list [--json]\n"
                 "       zudvr config get NAME [--index I] [--count N] [--netdev TEXT] [--json]\n"
                 "       zudvr config set NAME [--index I] [--file BLOB] [--value V] [--netdev TEXT]\n"
                 "  connection: --host ADDRESS (dotted IPv4) --port P (8000) --user U (admin)\n"
                 "              password from ZUDVR_PASSWORD or --password\n"
                 "  --sim       run against an embedded configuration simulator on loopback\n");
    return 2;
}

// Appends to *out, so the caller passes an empty buffer. After a failed read the bytes that did
// arrive stay in it, and only the return value tells.
bool ReadFile(const std::string& path, Bytes* out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out->insert(out->end(), chunk, chunk + n);
    // fread returns 0 both at the end of the file and on an error; ferror separates the two and
    // must be asked before fclose.
    bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

// The network device name as a block of fixed size, padded with zeros. At most one byte less than
// the block is copied, so longer text is cut and the last byte stays zero as terminator. Empty
// text gives a block of zeros.
Bytes NetdevBlock(const std::string& text) {
    Bytes b(zu::srdk::kNetdevBlockSize, 0);
    std::memcpy(b.data(), text.data(), text.size() < b.size() - 1 ? text.size() : b.size() - 1);
    return b;
}

// Two lower-case digits a byte, high half first: 0xAF gives index 10 and then 15, so "af".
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

void PrintDump(const unsigned char* p, std::size_t n) {
    for (std::size_t off = 0; off < n; off += 16) {
        std::printf("  %04lx ", static_cast<unsigned long>(off));
        for (std::size_t i = off; i < off + 16 && i < n; ++i) std::printf(" %02x", p[i]);
        std::printf("\n");
    }
}

// Prints the entries a get brought back; count < 0: one record, no count.
void PrintBlocks(const Function& f, const Options& o, ZuResult rc, const Bytes& data, std::int32_t count,
                 std::size_t entrySize) {
    const bool counted = count >= 0;
    const std::size_t entries = counted ? static_cast<std::size_t>(count) : 1;
    if (o.json) {
        std::printf("{\"function\":\"%s\",\"result\":%d", f.name, static_cast<int>(rc));
        // A failed call still yields a complete JSON object, with function and result only; the
        // buffer and count are used only after success.
        if (rc == 0) {
            if (counted) std::printf(",\"count\":%d", static_cast<int>(count));
            std::printf(",\"size\":%lu,\"entries\":[", static_cast<unsigned long>(entrySize));
            // Entries lie back to back, entry i at i * entrySize. With a count of 0 the loop is
            // skipped and the array stays empty.
            for (std::size_t i = 0; i < entries; ++i)
                std::printf("%s\"%s\"", i ? "," : "", Hex(data.data() + i * entrySize, entrySize).c_str());
            std::printf("]");
        }
        std::printf("}\n");
        return;
    }
    // In text mode a failure prints nothing on standard output; Report writes the message to
    // standard error.
    if (rc != 0) return;
    if (counted) std::printf("%s: %d entries of %lu bytes\n", f.name, static_cast<int>(count), static_cast<unsigned long>(entrySize));
    else std::printf("%s: %lu bytes\n", f.name, static_cast<unsigned long>(entrySize));
    for (std::size_t i = 0; i < entries; ++i) {
        if (counted) std::printf("entry %lu:\n", static_cast<unsigned long>(i));
        PrintDump(data.data() + i * entrySize, entrySize);
    }
}

// Turns a call's result into the exit code, 0 or 1. The result is shown as unsigned hex, so -1
// appears as 0xFFFFFFFF.
int Report(const Function& f, ZuResult rc) {
    if (rc != 0) std::fprintf(stderr, "zudvr: %s failed: 0x%08X\n", f.name, static_cast<unsigned>(rc));
    return rc == 0 ? 0 : 1;
}

// Sizes a zeroed buffer from the function's shape, calls the export through that shape's type and
// hands the bytes to PrintBlocks. Returns 0 on success, 1 when the call fails and 2 when the
// request itself is wrong.
int Get(const Function& f, DeviceHandle h, const Options& o) {
    const std::size_t s = f.size;
    ZuResult rc = -1;
    Bytes data;
    // Stays -1 for the shapes that return one record, which tells PrintBlocks to print no count.
    std::int32_t count = -1;
    switch (f.shape) {
        case Shape::IndexedArrayGet:
        case Shape::BoundedCopy:
        case Shape::FixedCount:
        case Shape::ArrayGet:
        case Shape::ListGetNoCount: {
            // The fixed-count shape gets room for its full set of entries and ignores --count; the
            // others offer what the user asked for, 1 by default.
            std::int32_t room = f.shape == Shape::FixedCount ? zu::srdk::kMaxBoundedEntries : o.count;
            if (room < 0 || room > kMaxEntries) {
                std::fprintf(stderr, "zudvr: --count must be 0 .. %d\n", kMaxEntries);
                return 2;
            }
            data.assign(static_cast<std::size_t>(room) * s, 0);
            // Goes in as the room in entries, not bytes, and is read back as the number returned.
            // With room 4, a returned 9 is cut to 4 and a returned -1 becomes 0, so printing stays
            // inside the buffer.
            count = room;
            if (f.shape == Shape::ArrayGet || f.shape == Shape::ListGetNoCount)
                rc = f.As<ArrayGetFn>()(h, data.data(), &count);
            else
                rc = f.As<IndexedArrayGetFn>()(h, o.index, data.data(), &count);
            // A recorder may claim more than the room it was offered.
            if (rc == 0 && (count < 0 || count > room)) count = count < 0 ? 0 : room;
            break;
        }
        case Shape::RecordGet:
            data.assign(s, 0);
            rc = f.As<RecordGetFn>()(h, data.data());
            break;
        case Shape::IndexedRecordGet:
            data.assign(s, 0);
            rc = f.As<IndexedRecordGetFn>()(h, o.index, data.data());
            break;
        case Shape::PortGet: {
            std::uint16_t port = 0;
            rc = f.As<PortGetFn>()(h, &port);
            // Text output shows the port as a plain decimal and returns here. JSON and failures go
            // on to the common printing below.
            if (rc == 0 && !o.json) {
                std::printf("%s: %u\n", f.name, static_cast<unsigned>(port));
                return 0;
            }
            // Low byte first whatever the host's byte order: port 8000 is 0x1F40 and prints as
            // "401f".
            data = {static_cast<unsigned char>(port & 0xFF), static_cast<unsigned char>(port >> 8)};
            break;
        }
        case Shape::PairGet: {
            // The pair calls take two blocks: this one names the network device, the other
            // receives the attributes.
            Bytes netdev = NetdevBlock(o.netdev);
            data.assign(s, 0);
            rc = f.As<PairGetFn>()(h, netdev.data(), data.data());
            break;
        }
        default:
            std::fprintf(stderr, "zudvr: %s is not a get function (try config set)\n", f.name);
            return 2;
    }
    // Printed before the report, so with --json a failed call gives both the JSON object and the
    // message on standard error.
    PrintBlocks(f, o, rc, data, count, s);
    return Report(f, rc);
}

// Checks the file or value that the shape needs, makes the call and reports it. Input is checked
// before the export is called, and wrong input returns 2 with nothing sent.
int Set(const Function& f, DeviceHandle h, const Options& o) {
    const std::size_t s = f.size;
    Bytes blob;
    // Fills blob, so it has to run before needSize; the || chains below keep that order and stop
    // at the first failure, which has printed its own message.
    auto needFile = [&]() {
        if (o.file.empty()) {
            std::fprintf(stderr, "zudvr: %s needs --file BLOB\n", f.name);
            return false;
        }
        if (!ReadFile(o.file, &blob)) {
            std::fprintf(stderr, "zudvr: cannot read %s\n", o.file.c_str());
            return false;
        }
        return true;
    };
    // Single records must match the structure size exactly; a shorter file would let the call read
    // past the end of blob.
    auto needSize = [&](std::size_t want) {
        if (blob.size() == want) return true;
        std::fprintf(stderr, "zudvr: %s takes %lu bytes, the file has %lu\n", f.name, static_cast<unsigned long>(want),
                     static_cast<unsigned long>(blob.size()));
        return false;
    };
    ZuResult rc = -1;
    switch (f.shape) {
        case Shape::IndexedArraySet:
        case Shape::ArraySet: {
            if (!needFile()) return 2;
            // The file must hold whole entries. With entries of 100 bytes, 300 bytes make 3
            // entries, while 250 leave a remainder of 50 and are refused. An empty file passes as
            // 0 entries.
            if (blob.size() % s != 0 || blob.size() / s > static_cast<std::size_t>(kMaxEntries)) {
                std::fprintf(stderr, "zudvr: %s takes entries of %lu bytes; the file has %lu bytes\n", f.name,
                             static_cast<unsigned long>(s), static_cast<unsigned long>(blob.size()));
                return 2;
            }
            // Counted before the padding byte below is added, so an empty file is still sent as 0
            // entries.
            auto n = static_cast<std::int32_t>(blob.size() / s);
            if (blob.empty()) blob.push_back(0);  // a pointer even for no entries
            rc = f.shape == Shape::ArraySet ? f.As<ArraySetFn>()(h, blob.data(), n)
                                            : f.As<IndexedArraySetFn>()(h, o.index, blob.data(), n);
            break;
        }
        case Shape::RecordSet:
            if (!needFile() || !needSize(s)) return 2;
            rc = f.As<RecordSetFn>()(h, blob.data());
            break;
        case Shape::IndexedRecordSet:
            if (!needFile() || !needSize(s)) return 2;
            rc = f.As<IndexedRecordSetFn>()(h, o.index, blob.data());
            break;
        case Shape::PairSet: {
            if (!needFile() || !needSize(s)) return 2;
            Bytes netdev = NetdevBlock(o.netdev);
            rc = f.As<PairSetFn>()(h, netdev.data(), blob.data());
            break;
        }
        case Shape::PortSet:
            // The range is checked before the cast to 16 bits, which would turn 65536 into 0.
            if (!o.haveValue || o.value < 0 || o.value > 65535) {
                std::fprintf(stderr, "zudvr: %s needs --value PORT (0 .. 65535)\n", f.name);
                return 2;
            }
            rc = f.As<PortSetFn>()(h, static_cast<std::uint16_t>(o.value));
            break;
        case Shape::Delete:
            // Tests the flag and not the number, since 0 and negative values are passed on as
            // given.
            if (!o.haveValue) {
                std::fprintf(stderr, "zudvr: %s needs --value V\n", f.name);
                return 2;
            }
            rc = f.As<DeleteFn>()(h, o.value);
            break;
        case Shape::Add: {
            if (!needFile() || !needSize(s)) return 2;
            // Filled in by the call and printed for the user. Success returns here because its
            // output carries this value; a failure leaves through the common report below.
            std::int32_t value = 0;
            rc = f.As<AddFn>()(h, blob.data(), &value);
            if (rc == 0) {
                if (o.json) std::printf("{\"function\":\"%s\",\"result\":0,\"value\":%d}\n", f.name, value);
                else std::printf("%s: value %d\n", f.name, value);
                return 0;
            }
            break;
        }
        // Only the handle is passed; --file, --index and --value have no effect on this shape.
        case Shape::None:
            rc = f.As<NoneFn>()(h);
            break;
        // Reached when a get function is named with set. The caller has opened the device by then
        // and closes it after this returns.
        default:
            std::fprintf(stderr, "zudvr: %s is not a set function (try config get)\n", f.name);
            return 2;
    }
    // JSON is printed for success and failure alike, text only for success.
    if (o.json) std::printf("{\"function\":\"%s\",\"result\":%d}\n", f.name, static_cast<int>(rc));
    else if (rc == 0) std::printf("%s: done\n", f.name);
    return Report(f, rc);
}

// The size column as the catalogue writes it: the network-device block and
// the attributes for the pair calls, none for the calls without a structure.
std::string SizeText(const Function& f) {
    switch (f.shape) {
        case Shape::PairSet:
        case Shape::PairGet:
            return std::to_string(zu::srdk::kNetdevBlockSize) + " + " + std::to_string(f.size);
        case Shape::Delete:
        case Shape::None:
            return "-";
        default:
            return std::to_string(f.size);
    }
}

// Works from the export table alone and needs no device.
int List(const Options& o) {
    if (o.json) std::printf("[");
    bool first = true;
    for (const Function& f : kExports) {
        const std::string size = SizeText(f);
        if (o.json)
            std::printf("%s\n{\"name\":\"%s\",\"shape\":\"%s\",\"size\":\"%s\"}", first ? "" : ",", f.name,
                        zu::srdk::ShapeName(f.shape), size.c_str());
        else
            std::printf("%-42s %-24s %s\n", f.name, zu::srdk::ShapeName(f.shape), size.c_str());
        first = false;
    }
    if (o.json) std::printf("\n]\n");
    return 0;
}

}  // namespace

// Verb, name and get shape are checked first, so a mistyped command returns 2 without starting a
// simulator or connecting. After that, 1 means that the simulator, the connection or the call
// failed.
int ConfigCommand(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, &o) || o.words.empty()) return Usage();
    const std::string& verb = o.words[0];
    if (verb == "list") return List(o);
    if ((verb != "get" && verb != "set") || o.words.size() != 2) return Usage();
    const Function* f = Find(o.words[1]);
    if (!f) {
        std::fprintf(stderr, "zudvr: no function %s (see zudvr config list)\n", o.words[1].c_str());
        return 2;
    }
    if (verb == "get" && !IsGet(f->shape)) {
        std::fprintf(stderr, "zudvr: %s is not a get function (try config set)\n", f->name);
        return 2;
    }

    // An embedded recorder for trying the commands out, on loopback only.
    std::unique_ptr<sim::ConfigStore> store;
    // Declared after store and so destroyed before it, which keeps the store alive for as long as
    // the server it is attached to.
    std::unique_ptr<sim::MctpServer> server;
    if (o.sim) {
        store = std::make_unique<sim::ConfigStore>();
        server = std::make_unique<sim::MctpServer>();
        if (!server->Start(0)) {
            std::fprintf(stderr, "zudvr: cannot start the simulator\n");
            return 1;
        }
        store->Attach(*server);
        // Replaces any --host and --port with the server's own. They are read after Start, which
        // was given port 0 and not the port to connect to; user and password stay as parsed.
        o.host = server->Address();
        o.port = server->Port();
    }

    DeviceHandle h = ZU_SRDK_Open_Device(o.host.c_str(), o.port, o.user.c_str(), o.password.c_str(), 0);
    if (!h) {
        std::fprintf(stderr, "zudvr: cannot open %s:%d\n", o.host.c_str(), static_cast<int>(o.port));
        return 1;
    }
    // The code is kept rather than returned at once, so that the device is closed whatever the
    // outcome.
    int code = verb == "get" ? Get(*f, h, o) : Set(*f, h, o);
    // Closed before the simulator stops, while the other end of the connection is still there.
    ZU_SRDK_Close_Device(h);
    if (server) server->Stop();
    return code;
}

}  // namespace zudvr

/*
 * Answers configuration calls from memory. Handle looks the function up and holds the lock while
 * Answer checks the argument blocks by the function's shape, stores or reads, and passes the
 * result to Apply, which bends it to any scripted fault. Sets are filed under their own name and a
 * key block; a get turns its name into the set's name to find them. values_ holds what gets return
 * and what goes to disk, blocks_ the raw arguments for Stored.
 */
#include "sim/configuration/config_store.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

using Shape = ConfigShape;

constexpr std::size_t kWord = 4;
constexpr std::size_t kPort = 2;
constexpr std::size_t kHeldAfterHeader = 1024;
constexpr unsigned kBodyPauseMs = 20;

// Little-endian, with missing bytes counted as zero: 05 01 00 00 gives 261. Word is the inverse.
std::int32_t Int32(const Bytes& b) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4 && i < b.size(); ++i) v |= static_cast<std::uint32_t>(b[i]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

Bytes Word(std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 24)};
}

// Replaces only the last occurrence and minds case: with "Set" to "Get", "SetRuleSet" becomes
// "SetRuleGet". A name without the word gives an empty string.
std::string SwapLast(const std::string& name, const char* from, const char* to) {
    std::size_t at = name.rfind(from);
    if (at == std::string::npos) return std::string();
    std::string out = name;
    out.replace(at, std::strlen(from), to);
    return out;
}

// Lengths the arguments of a call must have; 0 stands for "any".
bool Lengths(const std::vector<Bytes>& args, std::initializer_list<std::size_t> want) {
    if (args.size() != want.size()) return false;
    std::size_t i = 0;
    for (std::size_t w : want) {
        if (w != 0 && args[i].size() != w) return false;
        ++i;
    }
    return true;
}

}  // namespace

std::string MatchingGet(const std::string& setFunction) { return SwapLast(setFunction, "Set", "Get"); }

// Keeps the catalogue pointer without copying the table, so the table must outlive the store.
ConfigStore::ConfigStore(const ConfigFunction* catalogue, std::size_t count, std::int32_t defaultEntries)
    : catalogue_(catalogue), count_(count), defaultEntries_(defaultEntries) {}

void ConfigStore::Attach(MctpServer& server) {
    server.SetHandler([this](const MctpRequest& r) { return Handle(r); });
}

// The fault stays for every later call of exactly this function until it is replaced or cleared;
// scripting a set leaves its get alone.
void ConfigStore::Script(const std::string& function, ConfigFault fault) {
    std::lock_guard<std::mutex> g(lock_);
    faults_[function] = std::move(fault);
}

void ConfigStore::ClearScripts() {
    std::lock_guard<std::mutex> g(lock_);
    faults_.clear();
}

// Reads blocks_, which Load does not fill: settings read back from disk show up in gets, but here
// only after a new call.
std::optional<std::vector<Bytes>> ConfigStore::Stored(const std::string& setFunction, const Bytes& key) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = blocks_.find(Key(setFunction, key));
    if (it == blocks_.end()) return std::nullopt;
    return it->second;
}

const ConfigFunction* ConfigStore::Find(const std::string& name) const {
    for (std::size_t i = 0; i < count_; ++i)
        if (name == catalogue_[i].name) return &catalogue_[i];
    return nullptr;
}

MctpReply ConfigStore::Handle(const MctpRequest& request) {
    const ConfigFunction* e = Find(request.target);
    if (!e) return MctpReply::Status(404, "Not Found");
    if (!request.bodyIsHdp) return MctpReply::Status(400, "Bad Request");
    std::vector<Bytes> args;
    for (const MctpSegment& s : request.segments) args.push_back(s.data);
    // Held to the end of the call, and std::mutex is not recursive: nothing called from here may
    // use Script, ClearScripts or Stored, which lock it again.
    std::lock_guard<std::mutex> g(lock_);
    // Reset for each call, so only a call that stored a value rewrites the file, and does so
    // before its reply is returned.
    changed_ = false;
    MctpReply reply = Answer(*e, args);
    if (changed_ && !persistFile_.empty()) Save();
    return reply;
}

MctpReply ConfigStore::Answer(const ConfigFunction& e, const std::vector<Bytes>& args) {
    const std::string name = e.name;
    const std::size_t s = e.size;
    const std::string setName = SwapLast(name, "Get", "Set");
    std::vector<Bytes> results;
    bool ok = true;

    // Files the call under its own name: the value for later gets, and the untouched argument
    // blocks for Stored.
    auto store = [&](Bytes key, Bytes data, std::int32_t count) {
        Key k(name, std::move(key));
        values_[k] = Value{std::move(data), count};
        changed_ = true;
        blocks_[k] = args;
    };

    switch (e.shape) {
        case Shape::IndexedArraySet:
            // The sign is tested before the cast, which would turn a negative count into a huge
            // size. With S = 8 a count of 3 needs 24 bytes. A count of 0 with an empty array is
            // valid and is stored, so later gets return no entries instead of the defaults.
            ok = Lengths(args, {kWord, 0, kWord}) && Int32(args[2]) >= 0 &&
                 args[1].size() == static_cast<std::size_t>(Int32(args[2])) * s;
            if (ok) store(args[0], args[1], Int32(args[2]));
            break;
        case Shape::ArraySet:
            ok = Lengths(args, {0, kWord}) && Int32(args[1]) >= 0 &&
                 args[0].size() == static_cast<std::size_t>(Int32(args[1])) * s;
            if (ok) store({}, args[0], Int32(args[1]));
            break;
        case Shape::RecordSet:
            ok = Lengths(args, {s});
            if (ok) store({}, args[0], 1);
            break;
        case Shape::PortSet:
            ok = Lengths(args, {kPort});
            if (ok) store({}, args[0], 1);
            break;
        case Shape::IndexedRecordSet:
            ok = Lengths(args, {kWord, s});
            if (ok) store(args[0], args[1], 1);
            break;
        case Shape::PairSet:
            ok = Lengths(args, {kNetdevBlockBytes, s});
            if (ok) store(args[0], args[1], 1);
            break;
        // Delete, None and Add only note their blocks: values_ and changed_ stay as they are, so
        // no get changes and nothing is written to disk.
        case Shape::Delete:
            ok = Lengths(args, {s});
            if (ok) blocks_[Key(name, {})] = args;
            break;
        case Shape::None:
            ok = Lengths(args, {});
            if (ok) blocks_[Key(name, {})] = args;
            break;
        // These three differ only in the count the client sends, so one answer serves them all.
        case Shape::IndexedArrayGet:
        case Shape::BoundedCopy:
        case Shape::FixedCount:
            ok = Lengths(args, {kWord, kWord});
            if (ok) results = ArrayResult(e, Key(setName, args[0]), Int32(args[1]));
            break;
        case Shape::ArrayGet:
            ok = Lengths(args, {kWord});
            if (ok) results = ArrayResult(e, Key(setName, {}), Int32(args[0]));
            break;
        case Shape::ListGetNoCount:
            ok = Lengths(args, {});
            if (ok) results = ArrayResult(e, Key(setName, {}), defaultEntries_);
            break;
        case Shape::RecordGet:
            ok = Lengths(args, {});
            if (ok) results = {RecordResult(Key(setName, {}), e.size)};
            break;
        case Shape::IndexedRecordGet:
            ok = Lengths(args, {kWord});
            if (ok) results = {RecordResult(Key(setName, args[0]), e.size)};
            break;
        case Shape::PairGet:
            ok = Lengths(args, {kNetdevBlockBytes});
            if (ok) results = {RecordResult(Key(setName, args[0]), e.size)};
            break;
        case Shape::Add:
            ok = Lengths(args, {s});
            if (ok) {
                blocks_[Key(name, {})] = args;
                // The first add returns 1, the next 2; the number is used up even when a fault
                // replaces the reply.
                results = {Word(nextId_++)};
            }
            break;
    }
    // Wrong blocks get their 400 before any fault is looked up. A set has already stored its value
    // by then, so a scripted failure changes only the reply, not what the next get reads.
    if (!ok) return MctpReply::Status(400, "Bad Request");
    auto fault = faults_.find(name);
    return Apply(fault == faults_.end() ? ConfigFault{} : fault->second, std::move(results));
}

// Returns the smaller of the entries held and the entries asked for. With 3 stored entries of 8
// bytes, asking for 2 gives 16 bytes and the count 2, asking for 10 gives 24 bytes and 3. With
// nothing stored and one default entry, asking for 10 gives 8 zero bytes and 1.
std::vector<Bytes> ConfigStore::ArrayResult(const ConfigFunction& e, const Key& key, std::int32_t asked) const {
    if (asked < 0) asked = 0;
    auto it = values_.find(key);
    std::int32_t n = it == values_.end() ? defaultEntries_ : it->second.count;
    n = std::min(n, asked);
    Bytes data(static_cast<std::size_t>(n) * e.size, 0);
    if (it != values_.end()) std::copy_n(it->second.data.begin(), data.size(), data.begin());
    return {data, Word(n)};
}

Bytes ConfigStore::RecordResult(const Key& key, std::uint32_t size) const {
    auto it = values_.find(key);
    if (it == values_.end()) return Bytes(size, 0);
    return it->second.data;
}

// The order matters: another status ends it at once, then own segments replace the results, then
// the cut, then the extra block. Two own segments with keepSegments 1 and extraSegment leave the
// first one and four bytes of EE.
MctpReply ConfigStore::Apply(const ConfigFault& fault, std::vector<Bytes> segments) {
    if (fault.status != 200) return MctpReply::Status(fault.status);
    if (fault.segments) segments = *fault.segments;
    // Only ever shortens: resize to a larger number would add empty segments.
    if (fault.keepSegments >= 0 && static_cast<std::size_t>(fault.keepSegments) < segments.size())
        segments.resize(static_cast<std::size_t>(fault.keepSegments));
    if (fault.extraSegment) segments.push_back(Bytes(kWord, 0xEE));
    MctpReply reply = MctpReply::Ok(0, std::move(segments));
    // Advances by hand because erase already returns the header after the removed one.
    for (auto it = reply.headers.begin(); it != reply.headers.end();) {
        if (it->first != "Return-Code") {
            ++it;
        } else if (fault.omitReturnCode) {
            it = reply.headers.erase(it);
        } else {
            if (fault.returnCode) it->second = *fault.returnCode;
            ++it;
        }
    }
    reply.noBody = fault.noBody;
    // The client takes at most 1024 bytes after the header from the read
    // that brings the header; a longer body follows in a later write.
    Bytes wire = reply.Serialize();
    // The search leaves out the literal's closing NUL and stops at the first blank line, so the
    // same bytes inside the body do no harm.
    static const char kBlank[] = "\r\n\r\n";
    auto end = std::search(wire.begin(), wire.end(), kBlank, kBlank + 4);
    if (end != wire.end()) {
        std::size_t headerBytes = static_cast<std::size_t>(end - wire.begin()) + 4;
        // A body of exactly 1024 bytes stays in one write; with 1025 bytes after a 200-byte header
        // the split is set at 200.
        if (wire.size() - headerBytes > kHeldAfterHeader) {
            reply.splitAt = {headerBytes};
            reply.pauseMs = kBodyPauseMs;
        }
    }
    return reply;
}

}  // namespace sim

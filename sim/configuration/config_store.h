// A recorder's configuration on the MCTP simulator.  A set call stores its
// argument blocks under its function; the matching get (the same name with
// "Get" for "Set") returns them, or zeroed defaults of the catalogue's sizes
// when nothing was set.  The sizes are the recorder's own (config_catalogue.h):
// a call whose blocks have other sizes is answered 400, a function outside
// the catalogue 404.
// Per function, a fault can be scripted: another status, another
// "Return-Code", fewer or more segments, no body, segments of one's own.
//
//   sim::MctpServer server;  server.Start(0);
//   sim::ConfigStore store;  store.Attach(server);
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/configuration/config_catalogue.h"
#include "sim/server/mctp_server.h"

namespace sim {

struct ConfigFault {
    int status = 200;                         // another status: that status line, no body
    std::optional<std::string> returnCode;    // "Return-Code" text instead of "0"
    bool omitReturnCode = false;              // no "Return-Code" header at all
    int keepSegments = -1;                    // 0 or more: only the first N result segments
    bool extraSegment = false;                // one segment more than the call expects
    bool noBody = false;                      // a 200 reply without a body
    std::optional<std::vector<Bytes>> segments;  // these result segments instead
};

class ConfigStore {
public:
    // The catalogue the store serves; entries with array shapes return at
    // most defaultEntries zeroed entries while nothing was set.
    explicit ConfigStore(const ConfigFunction* catalogue = kConfigFunctions,
                         std::size_t count = kConfigFunctionCount, std::int32_t defaultEntries = 1);

    // Makes this store the server's handler; the store must outlive the server's use.
    void Attach(MctpServer& server);
    MctpReply Handle(const MctpRequest& request);

    void Script(const std::string& function, ConfigFault fault);
    void ClearScripts();

    // The blocks the last set of this function stored under key (the index
    // or network-device block of the call; empty for the others).
    std::optional<std::vector<Bytes>> Stored(const std::string& setFunction, const Bytes& key = {}) const;

    // Keeps what sets store in folder/config-store.txt (the folder made
    // first, with its parents), read back now and rewritten after every set,
    // so settings survive a restart.  False with the reason when the folder
    // cannot be made or written or the file does not read as a store.
    bool PersistTo(const std::string& folder, std::string* error = nullptr);

private:
    struct Value {
        Bytes data;              // the array or the record
        std::int32_t count = 0;  // entries of an array
    };
    using Key = std::pair<std::string, Bytes>;

    const ConfigFunction* Find(const std::string& name) const;
    MctpReply Answer(const ConfigFunction& e, const std::vector<Bytes>& args);
    std::vector<Bytes> ArrayResult(const ConfigFunction& e, const Key& key, std::int32_t asked) const;
    Bytes RecordResult(const Key& key, std::uint32_t size) const;
    static MctpReply Apply(const ConfigFault& fault, std::vector<Bytes> segments);

    const ConfigFunction* catalogue_;
    std::size_t count_;
    std::int32_t defaultEntries_;
    mutable std::mutex lock_;
    std::map<Key, Value> values_;
    std::map<Key, std::vector<Bytes>> blocks_;
    std::map<std::string, ConfigFault> faults_;
    std::int32_t nextId_ = 1;
    std::string persistFile_;  // empty: in memory only
    bool changed_ = false;     // the call being answered stored a value

    bool Load(const std::string& file);  // under lock_
    bool Save() const;                   // under lock_
};

// The get that reads what a set writes: "Get" for the last "Set" in the name.
std::string MatchingGet(const std::string& setFunction);

}  // namespace sim

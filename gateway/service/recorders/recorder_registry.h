// The recorders this gateway serves, by name.  A reload replaces only the
// recorders whose configuration changed; the others keep their device and
// their streams.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "recorders/recorder.h"

namespace zugw {

class RecorderRegistry {
public:
    using Hook = std::function<void(const std::shared_ptr<Recorder>&)>;
    // added: after a recorder started; removing: before one is stopped.
    RecorderRegistry(RecorderHooks hooks, Hook added, Hook removing);
    ~RecorderRegistry();

    struct Change {
        std::vector<std::string> added, removed, changed, kept;
    };
    Change Apply(const std::vector<RecorderConfig>& wanted);
    void StopAll();

    std::shared_ptr<Recorder> Find(const std::string& name) const;
    std::vector<std::shared_ptr<Recorder>> All() const;  // by name

private:
    RecorderHooks hooks_;
    Hook added_, removing_;
    std::mutex applyLock_;  // one reload at a time
    mutable std::mutex lock_;
    std::map<std::string, std::shared_ptr<Recorder>> recorders_;
};

}  // namespace zugw

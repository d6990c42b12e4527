/*
 * Keeps the running recorders in a map by name and brings that map in line with a wanted list of
 * configurations. Apply takes out what is gone or differs, stops it, then creates and starts what
 * is missing. lock_ guards the map alone and is let go before hooks, Start and Stop run, while
 * applyLock_ is held through a whole Apply.
 */
#include "recorders/recorder_registry.h"

namespace zugw {

RecorderRegistry::RecorderRegistry(RecorderHooks hooks, Hook added, Hook removing)
    : hooks_(std::move(hooks)), added_(std::move(added)), removing_(std::move(removing)) {}

RecorderRegistry::~RecorderRegistry() { StopAll(); }

std::shared_ptr<Recorder> RecorderRegistry::Find(const std::string& name) const {
    std::lock_guard<std::mutex> l(lock_);
    auto it = recorders_.find(name);
    return it == recorders_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Recorder>> RecorderRegistry::All() const {
    std::lock_guard<std::mutex> l(lock_);
    std::vector<std::shared_ptr<Recorder>> all;
    for (const auto& [name, r] : recorders_) all.push_back(r);
    return all;
}

RecorderRegistry::Change RecorderRegistry::Apply(const std::vector<RecorderConfig>& wanted) {
    std::lock_guard<std::mutex> one(applyLock_);
    Change change;
    std::map<std::string, const RecorderConfig*> byName;
    for (const RecorderConfig& c : wanted) byName[c.name] = &c;

    // Holds its own references, so a recorder erased from the map stays alive until it has been
    // stopped below.
    std::vector<std::shared_ptr<Recorder>> going;
    {
        std::lock_guard<std::mutex> l(lock_);
        for (auto it = recorders_.begin(); it != recorders_.end();) {
            auto w = byName.find(it->first);
            if (w == byName.end() || *w->second != it->second->Config()) {
                (w == byName.end() ? change.removed : change.changed).push_back(it->first);
                going.push_back(it->second);
                it = recorders_.erase(it);
            } else {
                change.kept.push_back(it->first);
                ++it;
            }
        }
    }
    // Outside the lock: a stop waits for calls in progress.
    for (const auto& r : going) {
        if (removing_) removing_(r);
        r->Stop();
    }
    for (const RecorderConfig& c : wanted) {
        // Passes over the kept recorders; a changed one was erased above, so it is built anew
        // here.
        if (Find(c.name)) continue;
        auto r = std::make_shared<Recorder>(c, hooks_);
        {
            std::lock_guard<std::mutex> l(lock_);
            recorders_[c.name] = r;
        }
        // A replaced recorder is already listed in change.changed, so it is not reported as added
        // too.
        bool changed = false;
        for (const std::string& n : change.changed) changed |= n == c.name;
        if (!changed) change.added.push_back(c.name);
        r->Start();
        if (added_) added_(r);
    }
    return change;
}

void RecorderRegistry::StopAll() {
    std::map<std::string, std::shared_ptr<Recorder>> all;
    {
        std::lock_guard<std::mutex> l(lock_);
        // The swap empties the registry in one step, so a second call, such as the destructor's
        // after an explicit StopAll, finds nothing left to stop.
        all.swap(recorders_);
    }
    for (const auto& [name, r] : all) {
        if (removing_) removing_(r);
        r->Stop();
    }
}

}  // namespace zugw

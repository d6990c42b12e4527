/*
 * Keeps one recorder's device open from a thread of its own and lets other threads use it through
 * Call. Run opens the device, checks it at intervals, and closes and reopens it when a check
 * fails. deviceLock_ guards the handle: calls share it, while opening and closing take it alone.
 * lock_ guards the status and the stop and poke flags. A failed call that suggests a lost
 * connection sets poke_, which cuts Run's wait short so that the check happens at once.
 */
#include "recorders/recorder.h"

#include <algorithm>
#include <chrono>

#include "recorders/live_channels.h"

namespace zugw {

namespace {

// For CheckAdminPwd these answers count as success although they are not 0: Call records no
// failure for them, and Run keeps the device open.
bool Accepted(ZuResult answer) { return answer == 9 || answer == 10 || answer == 11; }

}  // namespace

std::string ResultName(ZuResult rc) {
    const char* name = ZuResultName(rc);
    return name ? name : "RECORDER_" + std::to_string(rc);
}

// The outcome steers two places: NoteFailure wakes Run only for these results, and Run logs a
// refused login only for others.
bool IsUnreachable(ZuResult rc) {
    switch (rc) {
        case ERR_CONNECT:
        case ERR_CONNECT_PROBE:
        case ERR_SEND:
        case ERR_RECEIVE:
        case ERR_RESOLVE:
        case ERR_SOCK_SEND_TIMEOUT:
        case ERR_SOCK_SEND_FAILED:
        case ERR_VSCP_RECV_TIMEOUT:
        case ERR_VSCP_RECV_FAILED:
        case -1:
            return true;
        default:
            return false;
    }
}

Recorder::Recorder(RecorderConfig config, RecorderHooks hooks)
    : config_(std::move(config)), hooks_(std::move(hooks)), live_(std::make_unique<LiveChannels>(*this)) {
    status_.state = "connecting";
    status_.since = UtcNow();
}

Recorder::~Recorder() { Stop(); }

void Recorder::Start() {
    std::lock_guard<std::mutex> l(lock_);
    // A second Start while the thread exists does nothing. After Stop the thread is joined and no
    // longer joinable, so the recorder can be started again.
    if (thread_.joinable()) return;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
}

// The thread is joined before the device is closed, since Run could otherwise open a new one
// afterwards; an open still in progress is waited out. A second Stop, as from the destructor,
// finds no thread and no device. It must not be called from a hook that runs on Run's thread,
// which would then join itself.
void Recorder::Stop() {
    {
        std::lock_guard<std::mutex> l(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    CloseDevice();
}

bool Recorder::HasChannel(int channel) const {
    return std::find(config_.channels.begin(), config_.channels.end(), channel) != config_.channels.end();
}

RecorderStatus Recorder::Status() const {
    std::lock_guard<std::mutex> l(lock_);
    return status_;
}

bool Recorder::WaitFor(std::chrono::milliseconds ms) {
    std::unique_lock<std::mutex> l(lock_);
    // The predicate also covers a stop or poke that came before the wait began, so neither is
    // missed. A poke is used up by the wait it ends.
    wake_.wait_for(l, ms, [this] { return stop_ || poke_; });
    poke_ = false;
    return !stop_;
}

void Recorder::SetState(const std::string& state, bool announce) {
    std::string previous;
    {
        std::lock_guard<std::mutex> l(lock_);
        previous = status_.state;
        // Repeating the current state leaves since as it was and runs no hook, so a recorder that
        // stays down gives one event and not one per attempt.
        if (previous == state) return;
        status_.state = state;
        status_.since = UtcNow();
    }
    // The hooks run after lock_ is released, so they may call Status; the event below does so
    // itself, and std::mutex cannot be locked twice by one thread.
    if (hooks_.metrics) hooks_.metrics->Set("zudvr_gateway_recorder_up", {{"recorder", Name()}}, state == "online");
    if (hooks_.online) hooks_.online(Name(), state == "online");
    if (!announce || !hooks_.event) return;
    Event e;
    e.recorder = Name();
    e.type = state == "online" ? "recorder_back" : "recorder_unreachable";
    if (state != "online") e.fields["result"] = ResultName(Status().lastError);
    hooks_.event(std::move(e));
}

void Recorder::NoteFailure(const char* call, ZuResult rc) {
    std::lock_guard<std::mutex> l(lock_);
    status_.lastError = rc;
    status_.lastErrorCall = call;
    status_.lastErrorAt = UtcNow();
    if (IsUnreachable(rc)) {
        poke_ = true;
        wake_.notify_all();
    }
}

// fn runs under the shared hold, so it must not call Call or Stop on the same recorder: locking a
// shared_mutex again from the same thread is undefined. Calls made while no device is open return
// early, without metrics or a poke, and so do not shorten the backoff between attempts to open.
ZuResult Recorder::Call(const char* name, const std::function<ZuResult(DeviceHandle)>& fn) {
    std::shared_lock<std::shared_mutex> hold(deviceLock_);
    if (!device_) return ERR_CONNECT;
    const auto begin = std::chrono::steady_clock::now();
    const ZuResult rc = fn(device_);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const bool failed = rc != 0 && !(std::string(name) == "CheckAdminPwd" && Accepted(rc));
    // The text must outlive the pointer passed to the metrics, hence a variable outside the
    // condition.
    std::string label;
    if (failed) label = ResultName(rc);
    if (hooks_.metrics) hooks_.metrics->Call(Name(), name, seconds, failed ? label.c_str() : nullptr);
    if (failed) NoteFailure(name, rc);
    return rc;
}

void Recorder::CloseDevice() {
    DeviceHandle old;
    {
        // The handle is taken out under the exclusive lock but closed after it is released. New
        // calls then get ERR_CONNECT at once, and a stream thread that enters Call cannot block
        // the close that is waiting for it.
        std::unique_lock<std::shared_mutex> hold(deviceLock_);  // waits for calls in progress
        old = device_;
        device_ = nullptr;
    }
    if (!old) return;
    ZU_DVR_NET_Close_Device(old);  // ends its streams and waits for their threads
    live_->DeviceClosed(old);
}

void Recorder::Run() {
    std::chrono::milliseconds backoff(1000);
    // A health interval of 0 or less becomes one second, so the loop cannot spin.
    const std::chrono::milliseconds maxBackoff(60000), health(std::max(1, hooks_.healthSeconds) * 1000);
    for (;;) {
        bool open;
        {
            std::shared_lock<std::shared_mutex> hold(deviceLock_);
            open = device_ != nullptr;
        }
        if (!open) {
            std::int32_t type = 0, subType = 0, result = 0;
            const auto begin = std::chrono::steady_clock::now();
            DeviceHandle d = ZU_DVR_NET_Open_Device(config_.host.c_str(), config_.port, config_.user.c_str(),
                                                    config_.password.c_str(), &type, &subType, &result, 0);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            std::string label = d ? "" : ResultName(result);
            if (hooks_.metrics) hooks_.metrics->Call(Name(), "Open_Device", seconds, d ? nullptr : label.c_str());
            if (d) {
                {
                    std::unique_lock<std::shared_mutex> hold(deviceLock_);
                    // The handle is in place before the state becomes online, so a hook told of
                    // the change can already make calls.
                    device_ = d;
                    ++generation_;
                }
                bool again;
                {
                    std::lock_guard<std::mutex> l(lock_);
                    status_.identified = true;
                    status_.type = type;
                    status_.subType = subType;
                    // Only an open after an earlier success counts as a reconnect. The first one
                    // is logged but gives no recorder_back event, even if attempts before it
                    // failed.
                    again = everOnline_;
                    if (again) ++status_.reconnects;
                    everOnline_ = true;
                }
                if (again && hooks_.metrics)
                    hooks_.metrics->Add("zudvr_gateway_recorder_reconnects_total", {{"recorder", Name()}});
                if (!again) hooks_.log("recorder " + Name() + ": open (" + config_.host + ":" +
                                       std::to_string(config_.port) + ")");
                SetState("online", again);
                backoff = std::chrono::milliseconds(1000);
                continue;
            }
            // An unreachable result sets poke_ here, which would end the wait below at once;
            // clearing the flag keeps the backoff in force.
            NoteFailure("Open_Device", result);
            {
                std::lock_guard<std::mutex> l(lock_);
                poke_ = false;  // this failure is what a poke would have asked to check
            }
            // The first failure is news; later ones of a recorder still
            // unreachable are not.
            SetState("unreachable", true);
            if (!WaitFor(backoff)) return;
            // The waits run 1, 2, 4, 8, 16 and 32 seconds, then stay at 60 because 64 is capped. A
            // successful open sets the wait back to 1.
            backoff = std::min(backoff * 2, maxBackoff);
            continue;
        }
        // If Stop came during the open, this returns false at once and leaves the device for Stop
        // to close.
        if (!WaitFor(health)) return;
        const ZuResult answer = Call("CheckAdminPwd", [this](DeviceHandle d) {
            return ZU_DVR_NET_CheckAdminPwd(d, config_.user.c_str(), config_.password.c_str(), 0);
        });
        if (Accepted(answer)) continue;
        if (!IsUnreachable(answer)) {
            hooks_.log("recorder " + Name() + ": the recorder refused the login (" + ResultName(answer) + ")");
        }
        // Closed before the state changes, so no call can still get the old handle once
        // unreachable is announced. The loop then tries to open again without waiting first.
        CloseDevice();
        SetState("unreachable", true);
    }
}

}  // namespace zugw

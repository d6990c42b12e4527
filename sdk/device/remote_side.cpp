#include "sdk/device/remote_side.h"

#include <cstring>
#include <new>

#include "ZuDvrNet.h"
#include "sdk/common/text_field.h"
#include "sdk/device/scoped_lock.h"

namespace zu {

RemoteSide::RemoteSide() noexcept {
    // The client signals a failed construction with an exception; here it
    // leaves the device without a client, which its open refuses.
    try {
        client_.reset(new vscp::MctpClient());
    } catch (...) {
        client_.reset();
    }
}

// A device destroyed while still prepared (an open that fails after the
// preparation) ends the client's use too, so the transfer layer's count of
// users stays balanced.
RemoteSide::~RemoteSide() {
    if (client_ && prepared_) client_->Deinit();
}

void RemoteSide::Prepare(const vscp::MctpClientConfig& config) {
    closing_.store(false);
    drained_.Reset();
    if (client_ && client_->Init(&config) == 0) prepared_ = true;
}

void RemoteSide::Release() {
    closing_.store(true);
    if (inFlight_.load() != 0) drained_.Wait(plat::kInfinite);
    ScopedLock hold(&lock_);
    if (client_) client_->Deinit();
    prepared_ = false;
}

namespace {
// Counts a call in Invoke for the close that waits for the calls to drain.
class InFlight {
public:
    InFlight(std::atomic<int>& count, const std::atomic<bool>& closing, plat::Event& drained)
        : count_(count), closing_(closing), drained_(drained) {
        count_.fetch_add(1);
    }
    ~InFlight() {
        if (count_.fetch_sub(1) == 1 && closing_.load()) drained_.Set();
    }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    std::atomic<int>& count_;
    const std::atomic<bool>& closing_;
    plat::Event& drained_;
};
}  // namespace

CallOutcome RemoteSide::Invoke(const char* name, const vscp::ArgSegment* args, std::size_t argCount,
                               const vscp::ArgSegment* results, std::size_t resultCount) {
    InFlight counted(inFlight_, closing_, drained_);
    // Once the close has begun no call starts, also one that waited for the lock.
    if (closing_.load()) return {ERR_MCTP_NOT_READY, 0, false};
    if (!client_) return {ERR_MCTP_NO_MEMORY, 0, false};
    if (argCount > kCallSlots || resultCount > kCallSlots) return {ERR_INVALID_ARG, 0, false};

    ScopedLock hold(&lock_);
    if (closing_.load()) return {ERR_MCTP_NOT_READY, 0, false};
    vscp::RemoteRequest& request = call_.request;
    vscp::RemoteReply& reply = call_.reply;
    request.funcVersion = kFuncVersion;
    request.argCount = static_cast<std::uint32_t>(argCount);
    request.args = call_.args;
    request.lastWord = 0;
    reply.resultCount = static_cast<std::int32_t>(resultCount);
    reply.results = call_.results;
    reply.addedDataLength = 0;
    reply.returnCode = 0;
    reply.statusRead = 0;
    std::memset(request.funcName, 0, sizeof request.funcName);
    CopyTextField(request.funcName, name);
    for (std::size_t i = 0; i < argCount; ++i) call_.args[i] = args[i];
    for (std::size_t i = 0; i < resultCount; ++i) call_.results[i] = results[i];

    CallOutcome outcome{};
    outcome.callCode = client_->Call(&request, &call_.connWord, &reply);
    outcome.returnCode = reply.returnCode;
    outcome.statusRead = outcome.callCode == 0 || reply.statusRead != 0;

    // The slots named the caller's memory only for this call.
    std::memset(call_.args, 0, sizeof call_.args);
    std::memset(call_.results, 0, sizeof call_.results);
    return outcome;
}

}  // namespace zu

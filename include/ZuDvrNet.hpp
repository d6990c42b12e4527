// ZuDvrNet.hpp: a header-only C++17 wrapper over the C API of ZuDvrNet.h
// (examples: bindings/cpp/README.md).
//
//   zudvrnet::Device dvr = zudvrnet::Device::Open("127.0.0.9", 5000, "admin", password);
//   zudvrnet::LiveStream live = dvr.Live(0, [&](zudvrnet::ByteView block) { out.write(block); });
//   std::vector<zudvrnet::RecordFile> files = dvr.Search(zudvrnet::Date{2026, 12, 24});
//
// - Ownership: Device, LiveStream, RecordStream, Talk, DownloadTask and
//   AlarmListener are move-only and end what they own when destroyed.  A
//   stream must not outlive its device, and must not be destroyed from
//   inside its own callback.
// - Errors: every failure throws a zudvrnet::Error (or a subclass) carrying the
//   export's name, the result and the result's name.  No error is ever
//   made of a result of 0.
// - Callbacks: std::function, run on the library's threads as ZuDvrNet.h
//   says for each.  An exception a callback throws never reaches the
//   library: it is caught and rethrown by the next call of the object the
//   callback belongs to (its stream, task, listener or device).  The state a
//   callback uses lives until the library can no longer call it (the
//   device's close; for the LAN listeners, the process).
// - Times: the recorder's wall clock, carried in a
//   std::chrono::system_clock::time_point read as UTC (no time zone is
//   applied either way); zudvrnet::Date is a civil date.
#ifndef ZUDVRNET_HPP
#define ZUDVRNET_HPP

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <thread>
#include <vector>

#include "ZuDvrNet.h"
#include "ZuDvrNetCatalogue.h"

namespace zudvrnet {

// ---- views and values -------------------------------------------------------

// A read-only view of bytes the library lends for the length of one call.
class ByteView {
public:
    constexpr ByteView() = default;
    constexpr ByteView(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    constexpr const unsigned char* data() const { return data_; }
    constexpr std::size_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }
    constexpr const unsigned char* begin() const { return data_; }
    constexpr const unsigned char* end() const { return data_ + size_; }
    constexpr unsigned char operator[](std::size_t i) const { return data_[i]; }
    std::vector<unsigned char> ToVector() const { return {begin(), end()}; }

private:
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

using Bytes = std::vector<unsigned char>;
using TimePoint = std::chrono::system_clock::time_point;

struct Date {
    int year = 2000, month = 1, day = 1;
    friend bool operator==(const Date& a, const Date& b) {
        return a.year == b.year && a.month == b.month && a.day == b.day;
    }
    friend bool operator<(const Date& a, const Date& b) {
        return a.year != b.year ? a.year < b.year : a.month != b.month ? a.month < b.month : a.day < b.day;
    }
};

struct TimeOfDay {
    int hour = 0, minute = 0, second = 0;
};

namespace detail {
// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
constexpr long long DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
constexpr Date CivilFromDays(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return Date{static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}
inline int DaysInMonth(int year, int month) {
    return static_cast<int>(DaysFromCivil(month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1, 1) -
                            DaysFromCivil(year, month, 1));
}
}  // namespace detail

// A wall-clock time of the recorder as a time_point (read as UTC).
inline TimePoint MakeTime(const Date& day, const TimeOfDay& at = {}, std::chrono::milliseconds ms = {}) {
    using namespace std::chrono;
    const long long seconds = detail::DaysFromCivil(day.year, day.month, day.day) * 86400LL + at.hour * 3600LL +
                              at.minute * 60LL + at.second;
    return TimePoint(duration_cast<system_clock::duration>(std::chrono::seconds(seconds) + ms));
}

struct CivilTime {
    Date date;
    TimeOfDay time;
    int milliseconds = 0;
    int weekday = 0;  // 0 Sunday
};

inline CivilTime SplitTime(TimePoint t) {
    using namespace std::chrono;
    const long long ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
    long long days = ms / 86400000LL, rest = ms % 86400000LL;
    if (rest < 0) rest += 86400000LL, --days;
    CivilTime c;
    c.date = detail::CivilFromDays(days);
    c.time = TimeOfDay{static_cast<int>(rest / 3600000), static_cast<int>(rest / 60000 % 60),
                       static_cast<int>(rest / 1000 % 60)};
    c.milliseconds = static_cast<int>(rest % 1000);
    c.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    return c;
}

// ---- errors -----------------------------------------------------------------

// The header's name of a result code, or its value in hexadecimal.
inline std::string ResultName(ZuResult code) {
    if (const char* name = ZuResultName(code)) return name;
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

class Error : public std::runtime_error {
public:
    Error(std::string function, ZuResult code, const std::string& message)
        : std::runtime_error(message), function_(std::move(function)), code_(code) {}
    Error(const std::string& function, ZuResult code)
        : Error(function, code,
                function + " failed: " + ResultName(code) +
                    (ZuResultName(code) ? std::string(" (") + ZuResultText(code) + ")" : " (the recorder's code)")) {}
    const std::string& function() const { return function_; }
    ZuResult code() const { return code_; }
    std::string name() const { return ResultName(code_); }

private:
    std::string function_;
    ZuResult code_;
};

// The recorder could not be reached, or the exchange broke off.
struct ConnectError : Error { using Error::Error; };
// A bounded wait of a remote call ran out.
struct Timeout : Error { using Error::Error; };
// The recorder or the library does not offer the operation.
struct NotSupported : Error { using Error::Error; };
// The library refused an argument; nothing was sent.
struct InvalidArgument : Error { using Error::Error; };
// The operation already runs, or was asked from where it cannot run.
struct Busy : Error { using Error::Error; };
// The recorder ran the request and answered with its own code.
struct RecorderError : Error { using Error::Error; };
// The recorder refused the login; answer() is its reply (0 included).
struct LoginRefused : Error {
    explicit LoginRefused(std::int32_t answer)
        : Error("ZU_DVR_NET_Open_Device", answer,
                "ZU_DVR_NET_Open_Device: the recorder refused the login (its answer: " + std::to_string(answer) + ")") {}
    std::int32_t answer() const { return code(); }
};

// Throws the exception of a non-zero result.  minusOneIsConnect: the
// function's -1 means its connection could not be made.
[[noreturn]] inline void Throw(const std::string& function, ZuResult code, bool minusOneIsConnect = false) {
    switch (code) {
        case ERR_CONNECT: case ERR_CONNECT_PROBE: case ERR_SEND: case ERR_RECEIVE: case ERR_BAD_ADDRESS:
        case ERR_RESOLVE: case ERR_NO_CONTROL_SOCKET: case ERR_VSCP_RECV_FAILED: case ERR_SOCK_SEND_FAILED:
            throw ConnectError(function, code);
        case ERR_VSCP_RECV_TIMEOUT: case ERR_SOCK_SEND_TIMEOUT: throw Timeout(function, code);
        case ERR_NOT_SUPPORTED: case ERR_UNSUPPORTED_DEVICE: case ERR_MCTP_NOT_FOUND: throw NotSupported(function, code);
        case ERR_INVALID_ARG: case ERR_MCTP_INVALID_ARG: throw InvalidArgument(function, code);
        case ERR_BUSY: case ERR_TALK_ACTIVE: case ERR_UPGRADE_BUSY: case ERR_ALREADY_STARTED: throw Busy(function, code);
        default: break;
    }
    if (code == -1 && minusOneIsConnect) throw ConnectError(function, code);
    if (ZuResultName(code)) throw Error(function, code);
    throw RecorderError(function, code);
}

inline void Check(const char* function, ZuResult code, bool minusOneIsConnect = false) {
    if (code != ZU_OK) Throw(function, code, minusOneIsConnect);
}

namespace detail {
// The first exception a callback threw, until the owner's next call rethrows it.
class Failures {
public:
    template <typename F, typename... A>
    bool Call(F& f, A&&... a) noexcept {
        try {
            if (f) f(std::forward<A>(a)...);
            return true;
        } catch (...) {
            std::lock_guard<std::mutex> g(lock_);
            if (!error_) error_ = std::current_exception();
            return false;
        }
    }
    void Rethrow() {
        std::exception_ptr e;
        {
            std::lock_guard<std::mutex> g(lock_);
            std::swap(e, error_);
        }
        if (e) std::rethrow_exception(e);
    }

private:
    std::mutex lock_;
    std::exception_ptr error_;
};

// A flag that callers wait on.
class Signal {
public:
    void Set() {
        std::lock_guard<std::mutex> g(lock_);
        set_ = true;
        changed_.notify_all();
    }
    bool IsSet() {
        std::lock_guard<std::mutex> g(lock_);
        return set_;
    }
    template <typename Rep, typename Period>
    bool WaitFor(std::chrono::duration<Rep, Period> limit) {
        std::unique_lock<std::mutex> g(lock_);
        return changed_.wait_for(g, limit, [&] { return set_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool set_ = false;
};

// What the device keeps for the library's callbacks until it is closed.
struct DeviceCore {
    DeviceHandle handle = nullptr;
    std::mutex lock, search, download;
    std::vector<std::shared_ptr<void>> kept;
    std::shared_ptr<void> Keep(std::shared_ptr<void> state) {
        std::lock_guard<std::mutex> g(lock);
        kept.push_back(state);
        return state;
    }
};
}  // namespace detail

// ---- a window for the library's messages --------------------------------------

#if defined(_WIN32)
// On Windows the library posts to a real HWND: give the upgrade and the LAN
// listeners a window of the application (zudvrnet::WindowTarget{hwnd, message})
// and handle its messages in its window procedure.
struct WindowTarget {
    ZuWindowHandle window = nullptr;
    std::uint32_t message = 0;
};
#else
// Where there are no windows, a ZuWindow record whose procedure calls a
// std::function on the library's delivery thread.
class MessageWindow {
public:
    using Handler = std::function<void(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)>;
    explicit MessageWindow(Handler handler) : handler_(std::move(handler)) {
        window_.proc = &MessageWindow::Proc;
        window_.user = reinterpret_cast<std::uintptr_t>(this);
    }
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;
    ZuWindowHandle Handle() { return &window_; }

private:
    static std::intptr_t Proc(ZuWindow* window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
        auto* self = reinterpret_cast<MessageWindow*>(window->user);
        try {
            self->handler_(message, wParam, lParam);
        } catch (...) {
        }
        return 0;
    }
    ZuWindow window_{};
    Handler handler_;
};
#endif

// ---- records of the recorder ------------------------------------------------

// One recorded file of a search.  words are the record's four words as they
// lie on the wire (network byte order read as numbers), which a download
// names the file with; the served recorders fill them as kind, channel,
// start second of the day and size.
struct RecordFile {
    std::string name;
    std::array<std::uint32_t, 4> words{};
    Date day;
    std::uint32_t Kind() const { return words[0]; }
    int Channel() const { return static_cast<int>(words[1]); }
    TimePoint Start() const { return MakeTime(day) + std::chrono::seconds(words[2]); }
    std::uint32_t Size() const { return words[3]; }
};

// A datagram of a recorder from a LAN listener: the sender, the first two
// words (kind, ZU_LAN_MARK) and the bytes after the address field.
struct LanMessage {
    std::string address;
    std::uint16_t port = 0;
    std::uint32_t kind = 0, mark = 0;
    Bytes body, data;
};

using BlockHandler = std::function<void(ByteView)>;
using ProgressHandler = std::function<void(std::int64_t received, std::int64_t total)>;

class Device;

// ---- live streams -----------------------------------------------------------

// A channel's live stream (Device::Live); stops the channel when destroyed.
class LiveStream {
public:
    LiveStream() = default;
    LiveStream(LiveStream&& o) noexcept : core_(std::exchange(o.core_, nullptr)), state_(std::move(o.state_)) {}
    LiveStream& operator=(LiveStream&& o) noexcept {
        if (this != &o) {
            Stop();
            core_ = std::exchange(o.core_, nullptr);
            state_ = std::move(o.state_);
        }
        return *this;
    }
    ~LiveStream() { Stop(); }

    int Channel() const { return state_ ? state_->channel : -1; }
    // The recorder ended the stream (closed, or silent for about 5 s).
    bool Lost() const { return state_ && state_->lost.load(); }
    void Sound(bool on) {
        Rethrow();
        Check(on ? "ZU_DVR_NET_OpenStreamSound" : "ZU_DVR_NET_CloseStreamSound",
              on ? ZU_DVR_NET_OpenStreamSound(core_->handle, state_->channel)
                 : ZU_DVR_NET_CloseStreamSound(core_->handle, state_->channel));
    }
    void SetVolume(int volume) {
        Rethrow();
        Check("ZU_DVR_NET_SetStreamVolume", ZU_DVR_NET_SetStreamVolume(core_->handle, state_->channel, volume));
    }
    // Rethrows what a callback of the stream threw.
    void Rethrow() {
        if (!state_) throw std::logic_error("the stream is stopped");
        state_->failures.Rethrow();
    }
    // Stops the channel; no callback of the stream runs once it returns.
    void Stop() noexcept {
        if (!core_ || !state_) return;
        if (core_->handle) {  // a closed device has ended its streams
            ZU_DVR_NET_StopRealAV(core_->handle, state_->channel);
            ZU_DVR_NET_SetRealDataCallBack(core_->handle, state_->channel, 0, nullptr);
        }
        core_ = nullptr;
    }

private:
    friend class Device;
    struct State {
        int channel = 0;
        BlockHandler onBlock;
        std::function<void()> onLost;
        std::atomic<bool> lost{false};
        detail::Failures failures;
    };
    static void ZU_STDCALL Trampoline(DeviceHandle, int32_t, int32_t, unsigned char* data, int32_t length,
                                      ZuUserWord user) {
        auto* s = reinterpret_cast<State*>(user);
        if (length == STREAM_LOST) {
            s->lost = true;
            s->failures.Call(s->onLost);
        } else if (length > 0) {
            s->failures.Call(s->onBlock, ByteView(data, static_cast<std::size_t>(length)));
        }
    }
    std::shared_ptr<detail::DeviceCore> core_;
    std::shared_ptr<State> state_;
};

// ---- record data by time ------------------------------------------------------

// A channel's recording between two times (Device::RecordData); stops when destroyed.
class RecordStream {
public:
    RecordStream() = default;
    RecordStream(RecordStream&& o) noexcept : core_(std::exchange(o.core_, nullptr)), state_(std::move(o.state_)) {}
    RecordStream& operator=(RecordStream&& o) noexcept {
        if (this != &o) {
            Stop();
            core_ = std::exchange(o.core_, nullptr);
            state_ = std::move(o.state_);
        }
        return *this;
    }
    ~RecordStream() { Stop(); }

    // Waits for the end: the status (0 all came, 1 no connection, 5 silent),
    // or -1 when the limit passed first.
    template <typename Rep, typename Period>
    int Wait(std::chrono::duration<Rep, Period> limit) {
        const bool ended = state_->ended.WaitFor(limit);
        state_->failures.Rethrow();
        return ended ? state_->status.load() : -1;
    }
    void Stop() noexcept {
        if (!core_ || !state_) return;
        if (core_->handle) ZU_DVR_NET_StopRecordData(core_->handle, state_->channel);
        core_ = nullptr;
    }

private:
    friend class Device;
    struct State {
        int channel = 0;
        BlockHandler onBlock;
        std::atomic<int> status{-1};
        detail::Signal ended;
        detail::Failures failures;
    };
    static void ZU_STDCALL Trampoline(int32_t, unsigned char* data, int32_t count, ZuUserWord user) {
        auto* s = reinterpret_cast<State*>(user);
        if (!data) {
            s->status = count;
            s->ended.Set();
        } else if (count > 0) {
            s->failures.Call(s->onBlock, ByteView(data, static_cast<std::size_t>(count)));
        }
    }
    std::shared_ptr<detail::DeviceCore> core_;
    std::shared_ptr<State> state_;
};

// ---- downloads ----------------------------------------------------------------

namespace detail {
struct Transfer {
    BlockHandler onBlock;
    ProgressHandler progress;
    std::atomic<std::int64_t> received{0}, total{0};
    std::atomic<bool> failed{false};
    Signal ended;
    Failures failures;
    static void ZU_STDCALL Trampoline(ZuUserWord user, DownloadBlock* block) {
        auto* t = reinterpret_cast<Transfer*>(user);
        if (block->length == -1 && block->totalLength == -3) {
            t->ended.Set();
            return;
        }
        if (block->length <= 0 || t->failed) return;
        t->received += block->length;
        t->total = block->totalLength > 0 ? block->totalLength : 0;
        if (!t->failures.Call(t->onBlock, ByteView(block->data, static_cast<std::size_t>(block->length))) ||
            !t->failures.Call(t->progress, t->received.load(), t->total.load())) {
            t->failed = true;
        }
    }
    std::int64_t Finish(const char* function) {
        failures.Rethrow();
        if (total > 0 && received < total) {
            throw ConnectError(function, ERR_RECEIVE,
                               std::string(function) + ": the recorder stopped after " + std::to_string(received) +
                                   " of " + std::to_string(total) + " bytes");
        }
        return received;
    }
};
}  // namespace detail

// A download task (Device::BeginDownload): its own connection and thread,
// independent of the device; ended (EndDownloadTask) when destroyed.
class DownloadTask {
public:
    DownloadTask() = default;
    DownloadTask(DownloadTask&& o) noexcept : task_(std::exchange(o.task_, nullptr)), state_(std::move(o.state_)) {}
    DownloadTask& operator=(DownloadTask&& o) noexcept {
        if (this != &o) {
            End();
            task_ = std::exchange(o.task_, nullptr);
            state_ = std::move(o.state_);
        }
        return *this;
    }
    ~DownloadTask() { End(); }

    bool Done() { return state_->ended.IsSet(); }
    std::int64_t Received() const { return state_->received; }
    // Waits until the recorder has sent the file; the bytes received.
    template <typename Rep, typename Period>
    std::int64_t Wait(std::chrono::duration<Rep, Period> limit) {
        if (!state_->ended.WaitFor(limit)) {
            throw Timeout("ZU_DVR_NET_BeginDownloadTask", ERR_RECEIVE, "the download task did not end in time");
        }
        End();
        return state_->Finish("ZU_DVR_NET_BeginDownloadTask");
    }
    // Ends the task; no callback follows once it returns.
    void End() noexcept {
        if (task_) ZU_DVR_NET_EndDownloadTask(std::exchange(task_, nullptr));
    }

private:
    friend class Device;
    void* task_ = nullptr;
    std::shared_ptr<detail::Transfer> state_;
};

// ---- talk -----------------------------------------------------------------------

// An open talk (Device::Talk): Send() audio; the recorder's audio goes to
// the callback.  Closed when destroyed.
class Talk {
public:
    Talk() = default;
    Talk(Talk&& o) noexcept : core_(std::exchange(o.core_, nullptr)), state_(std::move(o.state_)) {}
    Talk& operator=(Talk&& o) noexcept {
        if (this != &o) {
            Close();
            core_ = std::exchange(o.core_, nullptr);
            state_ = std::move(o.state_);
        }
        return *this;
    }
    ~Talk() { Close(); }

    void Send(ByteView audio) {
        state_->failures.Rethrow();
        if (audio.empty()) return;
        Check("ZU_DVR_NET_SendAudioData", ZU_DVR_NET_SendAudioData(core_->handle, audio.data(),
                                                                   static_cast<int32_t>(audio.size()), 0, 0));
    }
    void Close() noexcept {
        if (!core_) return;
        if (core_->handle) ZU_DVR_NET_CloseTalk(core_->handle, &state_->param);
        core_ = nullptr;
    }

private:
    friend class Device;
    struct State {
        TalkParam param{};
        BlockHandler onAudio;
        detail::Failures failures;
    };
    static void ZU_STDCALL Trampoline(ZuUserWord user, TalkAudioBlock* block) {
        auto* s = reinterpret_cast<State*>(user);
        if (block->count > 0) s->failures.Call(s->onAudio, ByteView(block->data, static_cast<std::size_t>(block->count)));
    }
    std::shared_ptr<detail::DeviceCore> core_;
    std::shared_ptr<State> state_;
};

// ---- firmware upgrade ------------------------------------------------------------

#if !defined(_WIN32)
// A firmware upload (Device::Upgrade); Wait() returns the file's size once
// the recorder has had it (12 s after its last byte).
class Upgrade {
public:
    static constexpr std::uint32_t kMessage = 0x8000 + 0x55;

    template <typename Rep, typename Period>
    std::int64_t Wait(std::chrono::duration<Rep, Period> limit) {
        if (!state_->done.WaitFor(limit)) {
            throw Timeout("ZU_DVR_NET_UpdateFiletoDvr", ERR_RECEIVE, "the upgrade did not end in time");
        }
        state_->failures.Rethrow();
        std::lock_guard<std::mutex> g(state_->lock);
        if (state_->failure) std::rethrow_exception(state_->failure);
        return state_->size;
    }

private:
    friend class Device;
    struct State {
        ProgressHandler progress;
        std::mutex lock;
        std::int64_t size = 0;
        std::exception_ptr failure;
        detail::Signal done;
        detail::Failures failures;
        std::unique_ptr<MessageWindow> window;
        void On(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
            if (message != kMessage || done.IsSet()) return;
            const auto status = static_cast<std::uint32_t>(wParam);
            if (status == STATUS_FILE_SIZE) {
                std::lock_guard<std::mutex> g(lock);
                size = lParam;
            } else if (status == STATUS_UPGRADE_PROGRESS) {
                failures.Call(progress, static_cast<std::int64_t>(lParam), size);
            } else if (status == STATUS_UPGRADE_DONE) {
                done.Set();
            } else {
                try {
                    if (status == STATUS_FILE_OPEN_FAILED || status == STATUS_CONNECT_FAILED ||
                        status == STATUS_NO_MEMORY || status == STATUS_FAILED || status == STATUS_SEND_FAILED) {
                        throw ConnectError("ZU_DVR_NET_UpdateFiletoDvr", ERR_SEND, "the firmware upload failed");
                    }
                    Throw("ZU_DVR_NET_UpdateFiletoDvr", static_cast<ZuResult>(status));
                } catch (...) {
                    std::lock_guard<std::mutex> g(lock);
                    failure = std::current_exception();
                }
                done.Set();
            }
        }
    };
    std::shared_ptr<State> state_;
};
#endif

// ---- the device ------------------------------------------------------------------

// A recorder opened with the media protocol (also serves the settings).
class Device {
public:
    static constexpr int kChannels = CHANNEL_SLOTS;

    // Opens a recorder: LoginRefused when it refuses the user (answer() is
    // its reply), ConnectError when it cannot be reached.
    static Device Open(const std::string& host, int port, const std::string& user, const std::string& password) {
        int32_t type = 0, subType = 0, result = 0;
        DeviceHandle h = ZU_DVR_NET_Open_Device(host.c_str(), port, user.c_str(), password.c_str(), &type, &subType,
                                                &result, 0);
        if (!h) {
            if (result != ZU_OK && ZuResultName(result)) Throw("ZU_DVR_NET_Open_Device", result);
            throw LoginRefused(result);
        }
        Device d;
        d.core_ = std::make_shared<detail::DeviceCore>();
        d.core_->handle = h;
        d.type_ = type;
        d.subType_ = subType;
        d.answer_ = result;
        return d;
    }
    // Opens a recorder for the settings only (port 8000 on the served
    // recorders); nothing travels until the first call.
    static Device OpenConfig(const std::string& address, int port = 8000, const std::string& user = {},
                             const std::string& password = {}) {
        DeviceHandle h = ZU_SRDK_Open_Device(address.c_str(), port, user.c_str(), password.c_str(), 0);
        if (!h) Throw("ZU_SRDK_Open_Device", ERR_INVALID_ARG);
        Device d;
        d.core_ = std::make_shared<detail::DeviceCore>();
        d.core_->handle = h;
        return d;
    }

    Device() = default;
    Device(Device&&) noexcept = default;
    Device& operator=(Device&& o) noexcept {
        if (this != &o) {
            Close();
            core_ = std::move(o.core_);
            type_ = o.type_, subType_ = o.subType_, answer_ = o.answer_;
        }
        return *this;
    }
    ~Device() {
        try {
            Close();
        } catch (...) {  // destroyed inside its own callback: the library refused
        }
    }

    DeviceHandle Handle() const {
        if (!core_) throw std::logic_error("the device is closed");
        return core_->handle;
    }
    explicit operator bool() const { return core_ != nullptr; }
    std::int32_t Type() const { return type_; }
    std::int32_t SubType() const { return subType_; }
    std::int32_t LoginAnswer() const { return answer_; }

    // Closes the device: its streams end; download tasks go on.  Refused
    // (Busy) from inside one of its callbacks.
    void Close() {
        if (!core_) return;
        const ZuResult r = ZU_DVR_NET_Close_Device(core_->handle);
        if (r == ERR_BUSY) Throw("ZU_DVR_NET_Close_Device", r);
        core_->handle = nullptr;  // streams still held see the device closed
        core_.reset();
    }

    // The recorder's answer to a user and password (9, 10 or 11 accept).
    std::int32_t CheckPassword(const std::string& user, const std::string& password) {
        Pending();
        const ZuResult r = ZU_DVR_NET_CheckAdminPwd(Handle(), user.c_str(), password.c_str(), 0);
        if (r != ZU_OK && ZuResultName(r)) Throw("ZU_DVR_NET_CheckAdminPwd", r);
        return r;
    }

    LiveStream Live(int channel, BlockHandler onBlock, std::function<void()> onLost = {},
                    std::int32_t streamWord1 = 0, std::int32_t streamWord2 = 0) {
        Pending();
        auto s = std::make_shared<LiveStream::State>();
        s->channel = channel;
        s->onBlock = std::move(onBlock);
        s->onLost = std::move(onLost);
        core_->Keep(s);
        const auto user = reinterpret_cast<ZuUserWord>(s.get());
        Check("ZU_DVR_NET_SetRealDataCallBack",
              ZU_DVR_NET_SetRealDataCallBack(Handle(), channel, user, &LiveStream::Trampoline));
        const ZuResult r = ZU_DVR_NET_StartRealAV(Handle(), 0, channel, 0, 0, streamWord1, streamWord2, nullptr, nullptr);
        if (r != ZU_OK) {
            ZU_DVR_NET_SetRealDataCallBack(Handle(), channel, 0, nullptr);
            Throw("ZU_DVR_NET_StartRealAV", r);
        }
        LiveStream stream;
        stream.core_ = core_;
        stream.state_ = std::move(s);
        return stream;
    }

    // The files recorded on day between from and to; channelMask bit n is
    // channel n (0: every channel), kinds a mask of record kinds (0: all).
    std::vector<RecordFile> Search(const Date& day, TimeOfDay from = {0, 0, 0}, TimeOfDay to = {23, 59, 59},
                                   std::uint32_t channelMask = 0, std::int32_t kinds = 0) {
        Pending();
        std::tm start{}, end{};
        start.tm_year = day.year - 1900;
        start.tm_mon = day.month - 1;
        start.tm_mday = day.day;
        start.tm_isdst = -1;
        end = start;
        start.tm_hour = from.hour, start.tm_min = from.minute, start.tm_sec = from.second;
        end.tm_hour = to.hour, end.tm_min = to.minute, end.tm_sec = to.second;
        std::lock_guard<std::mutex> g(core_->search);
        RecordFileResult found{};
        Check("ZU_DVR_NET_SearchAVFileList",
              ZU_DVR_NET_SearchAVFileList(Handle(), static_cast<int32_t>(channelMask), &start, &end, nullptr, 0, kinds,
                                          &found));
        std::vector<RecordFile> files;
        for (int32_t i = 0; i < found.count; ++i) {
            const RecordFileInfo& r = found.records[i];
            RecordFile f;
            f.name.assign(r.fileName, strnlen(r.fileName, sizeof r.fileName));
            const std::uint32_t* words[] = {&r.word1, &r.word2, &r.word3, &r.word4};
            for (int w = 0; w < 4; ++w) {
                unsigned char b[4];
                std::memcpy(b, words[w], 4);
                f.words[w] = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
            }
            f.day = day;
            files.push_back(std::move(f));
        }
        return files;
    }

    // Downloads a file on the device's download connection, each block to
    // onBlock; the bytes received.  ConnectError when the recorder stops
    // short of the size it announced, Timeout after limit.
    std::int64_t Download(const RecordFile& file, BlockHandler onBlock, ProgressHandler progress = {},
                          std::chrono::milliseconds limit = std::chrono::minutes(10)) {
        Pending();
        std::lock_guard<std::mutex> g(core_->download);
        auto t = std::make_shared<detail::Transfer>();
        t->onBlock = std::move(onBlock);
        t->progress = std::move(progress);
        core_->Keep(t);
        Check("ZU_DVR_NET_SetFileDataCallBackVMS",
              ZU_DVR_NET_SetFileDataCallBackVMS(Handle(), reinterpret_cast<ZuUserWord>(t.get()),
                                                &detail::Transfer::Trampoline));
        const ZuResult r = ZU_DVR_NET_VodDownloadClipVMS(Handle(), file.name.c_str(), Word(file, 0), Word(file, 1),
                                                         Word(file, 2), Word(file, 3));
        if (r != ZU_OK) {
            ZU_DVR_NET_SetFileDataCallBackVMS(Handle(), 0, nullptr);
            Throw("ZU_DVR_NET_VodDownloadClipVMS", r);
        }
        const bool ended = t->ended.WaitFor(limit);
        if (!ended) ZU_DVR_NET_StopDownLoadVideoFile(Handle());
        ZU_DVR_NET_SetFileDataCallBackVMS(Handle(), 0, nullptr);
        if (!ended) throw Timeout("ZU_DVR_NET_VodDownloadClipVMS", ERR_RECEIVE, "the download did not end in time");
        return t->Finish("ZU_DVR_NET_VodDownloadClipVMS");
    }

    // Starts a download task (its own connection and thread).
    DownloadTask BeginDownload(const RecordFile& file, BlockHandler onBlock, ProgressHandler progress = {}) {
        Pending();
        auto t = std::make_shared<detail::Transfer>();
        t->onBlock = std::move(onBlock);
        t->progress = std::move(progress);
        DownloadTask task;
        task.task_ = ZU_DVR_NET_BeginDownloadTask(Handle(), file.name.c_str(), Word(file, 0), Word(file, 1),
                                                  Word(file, 2), Word(file, 3), &detail::Transfer::Trampoline,
                                                  reinterpret_cast<ZuUserWord>(t.get()));
        if (!task.task_) Throw("ZU_DVR_NET_BeginDownloadTask", ERR_INVALID_ARG);
        task.state_ = std::move(t);
        return task;
    }

    // The recording of channel from start to end (a time of the start's day).
    RecordStream RecordData(int channel, TimePoint start, TimePoint end, BlockHandler onBlock) {
        Pending();
        auto s = std::make_shared<RecordStream::State>();
        s->channel = channel;
        s->onBlock = std::move(onBlock);
        core_->Keep(s);
        Check("ZU_DVR_NET_SetRecordDataCallBack",
              ZU_DVR_NET_SetRecordDataCallBack(Handle(), channel, &RecordStream::Trampoline,
                                               reinterpret_cast<ZuUserWord>(s.get())));
        Check("ZU_DVR_NET_GetRecordDataByTime",
              ZU_DVR_NET_GetRecordDataByTime(Handle(), channel, SystemTime(start), SystemTime(end)));
        RecordStream stream;
        stream.core_ = core_;
        stream.state_ = std::move(s);
        return stream;
    }

    // Opens a talk with the recorder's six parameter words.
    zudvrnet::Talk Talk(BlockHandler onAudio, const std::array<std::int32_t, 6>& params = {}) {
        Pending();
        auto s = std::make_shared<zudvrnet::Talk::State>();
        for (int i = 0; i < 6; ++i) s->param.words[i] = params[static_cast<std::size_t>(i)];
        s->onAudio = std::move(onAudio);
        core_->Keep(s);
        Check("ZU_DVR_NET_OpenTalk",
              ZU_DVR_NET_OpenTalk(Handle(), &s->param, &zudvrnet::Talk::Trampoline, reinterpret_cast<ZuUserWord>(s.get())),
              true);
        zudvrnet::Talk talk;
        talk.core_ = core_;
        talk.state_ = std::move(s);
        return talk;
    }

    // ---- device commands ----
    void Ptz(int channel, std::int32_t action, std::int32_t value = 0) {
        Pending();
        int32_t words[2] = {action, value};
        Check("ZU_DVR_NET_PZTAction", ZU_DVR_NET_PZTAction(Handle(), words, channel, 0));
    }
    Bytes ReadConfigBlock(std::int32_t* textNumber = nullptr) {
        Pending();
        ConfigBlock b{};
        Check("ZU_DVR_NET_GetAllConfigParaEx", ZU_DVR_NET_GetAllConfigParaEx(Handle(), &b));
        if (textNumber) *textNumber = b.textNumber;
        const auto* p = static_cast<const unsigned char*>(b.data);
        return b.size > 0 && p ? Bytes(p, p + b.size) : Bytes();
    }
    void WriteConfigBlock(ByteView data) {
        Pending();
        Bytes copy(data.begin(), data.end());
        ConfigBlock b{0, static_cast<int32_t>(copy.size()), 0, copy.data()};
        Check("ZU_DVR_NET_SetAllConfigParaEx", ZU_DVR_NET_SetAllConfigParaEx(Handle(), &b));
    }
    void Shutdown(std::int32_t mode = 0) {
        Pending();
        Check("ZU_DVR_NET_ShutDownMachine", ZU_DVR_NET_ShutDownMachine(Handle(), mode));
    }
    // A channel's 32-byte colour block; request names the channel.
    Bytes ChannelColour(ByteView request) { return Exchange("ZU_DVR_NET_GetChannelColor", &ZU_DVR_NET_GetChannelColor, request, 32, 32); }
    void SetChannelColour(ByteView block) { Exchange("ZU_DVR_NET_SetChannelColor", &ZU_DVR_NET_SetChannelColor, block, 32, 32); }
    // Access rights: 480 bytes read, 96 written.
    Bytes AccessRights(ByteView request = {}) { return Exchange("ZU_DVR_NET_GetAccessRight", &ZU_DVR_NET_GetAccessRight, request, 480, 480); }
    void SetAccessRights(ByteView block) { Exchange("ZU_DVR_NET_SetAccessRight", &ZU_DVR_NET_SetAccessRight, block, 96, 96); }
    // The recorder's date and time (its 16-byte block read as the platform's
    // date-time record).
    TimePoint Time() {
        const Bytes b = Exchange("ZU_DVR_NET_GetDeviceDataTime", &ZU_DVR_NET_GetDeviceDataTime, {}, 16, 16);
        ZuSystemTime t;
        std::memcpy(&t, b.data(), sizeof t);
        return MakeTime(Date{t.wYear, t.wMonth, t.wDay}, TimeOfDay{t.wHour, t.wMinute, t.wSecond},
                        std::chrono::milliseconds(t.wMilliseconds));
    }
    void SetTime(TimePoint when) {
        const ZuSystemTime t = SystemTime(when);
        Exchange("ZU_DVR_NET_SetDeviceDataTime", &ZU_DVR_NET_SetDeviceDataTime,
                 ByteView(reinterpret_cast<const unsigned char*>(&t), sizeof t), 16, 16);
    }
    // A picture of channel, as the recorder encodes it.
    Bytes Snapshot(int channel) {
        Pending();
        std::vector<char> buffer(204792, 0);
        int32_t length = 0;
        Check("ZU_DVR_NET_Snapshot", ZU_DVR_NET_Snapshot(Handle(), channel, buffer.data(), &length));
        return Bytes(buffer.begin(), buffer.begin() + length);
    }
    // The days of a month with recordings (bit n - 1 of the recorder's word: day n).
    std::set<Date> VideoCalendar(int year, int month) {
        Pending();
        if (year < 2000 || year > 2099 || month < 1 || month > 12) Throw("ZU_DVR_NET_GetVideoFileCalendar", ERR_INVALID_ARG);
        DvrDate d{};
        d.year = static_cast<uint8_t>(year - 2000);
        d.month = static_cast<uint8_t>(month);
        d.day = 1;
        int32_t word = 0;
        Check("ZU_DVR_NET_GetVideoFileCalendar", ZU_DVR_NET_GetVideoFileCalendar(Handle(), d, 0, &word));
        std::set<Date> days;
        for (int day = 1; day <= detail::DaysInMonth(year, month); ++day) {
            if (static_cast<std::uint32_t>(word) >> (day - 1) & 1u) days.insert(Date{year, month, day});
        }
        return days;
    }
    void FormatDisk(std::int32_t argument = 0, std::int32_t second = 0) {
        Pending();
        int32_t words[2] = {argument, second};
        Check("ZU_DVR_NET_FormatHdd", ZU_DVR_NET_FormatHdd(Handle(), words));
    }
#if !defined(_WIN32)
    // Starts a firmware upload with its progress.
    zudvrnet::Upgrade Upgrade(const std::string& path, ProgressHandler progress = {}) {
        Pending();
        auto s = std::make_shared<zudvrnet::Upgrade::State>();
        s->progress = std::move(progress);
        auto* raw = s.get();
        s->window = std::make_unique<MessageWindow>(
            [raw](std::uint32_t m, std::uintptr_t w, std::intptr_t l) { raw->On(m, w, l); });
        core_->Keep(s);  // the worker may post until the device is closed
        Check("ZU_DVR_NET_UpdateFiletoDvr",
              ZU_DVR_NET_UpdateFiletoDvr(Handle(), path.c_str(), s->window->Handle(), zudvrnet::Upgrade::kMessage));
        zudvrnet::Upgrade u;
        u.state_ = std::move(s);
        return u;
    }
#else
    // Starts a firmware upload; its progress is posted to target's window.
    void Upgrade(const std::string& path, WindowTarget target) {
        Check("ZU_DVR_NET_UpdateFiletoDvr", ZU_DVR_NET_UpdateFiletoDvr(Handle(), path.c_str(), target.window, target.message));
    }
#endif

    // ---- settings by name, from the public catalogue ----
    // Record gets and sets (bytes of the catalogue's size).
    Bytes GetRecord(std::string_view name, std::int32_t index = 0);
    void SetRecord(std::string_view name, ByteView record, std::int32_t index = 0);
    // Array gets (up to count entries) and sets.
    std::vector<Bytes> GetArray(std::string_view name, std::int32_t count, std::int32_t index = 0);
    void SetArray(std::string_view name, const std::vector<Bytes>& entries, std::int32_t index = 0);
    std::uint16_t GetPort(std::string_view name);
    void SetPort(std::string_view name, std::uint16_t port);
    std::int32_t Add(std::string_view name, ByteView record);
    void Delete(std::string_view name, std::int32_t value);
    void Call(std::string_view name);

private:
    void Pending() const { Handle(); }

    static int32_t Word(const RecordFile& f, int i) { return static_cast<int32_t>(f.words[static_cast<std::size_t>(i)]); }
    static ZuSystemTime SystemTime(TimePoint t) {
        const CivilTime c = SplitTime(t);
        ZuSystemTime s{};
        s.wYear = static_cast<uint16_t>(c.date.year);
        s.wMonth = static_cast<uint16_t>(c.date.month);
        s.wDayOfWeek = static_cast<uint16_t>(c.weekday);
        s.wDay = static_cast<uint16_t>(c.date.day);
        s.wHour = static_cast<uint16_t>(c.time.hour);
        s.wMinute = static_cast<uint16_t>(c.time.minute);
        s.wSecond = static_cast<uint16_t>(c.time.second);
        s.wMilliseconds = static_cast<uint16_t>(c.milliseconds);
        return s;
    }
    Bytes Exchange(const char* function, ZuResult(ZU_STDCALL* fn)(DeviceHandle, void*), ByteView in, std::size_t room,
                   std::size_t size) {
        Pending();
        if (in.size() > room) Throw(function, ERR_INVALID_ARG);
        Bytes buffer(room, 0);
        if (!in.empty()) std::memcpy(buffer.data(), in.data(), in.size());
        Check(function, fn(Handle(), buffer.data()));
        buffer.resize(size);
        return buffer;
    }

    std::shared_ptr<detail::DeviceCore> core_;
    std::int32_t type_ = 0, subType_ = 0, answer_ = 0;
};

// ---- the settings catalogue --------------------------------------------------------

// One function of the catalogue (include/ZuDvrNetCatalogue.def).
struct Setting {
    const char* name;
    const char* shape;
    std::uint32_t size;
    void (*fn)();
};

inline const std::vector<Setting>& Catalogue() {
    static const std::vector<Setting> table = {
#define ZU_SRDK_ENTRY(name, shape, size) \
        {#name, #shape, size, reinterpret_cast<void (*)()>(static_cast<ZuSrdk##shape##Fn>(&name))},
#include "ZuDvrNetCatalogue.def"
#undef ZU_SRDK_ENTRY
    };
    return table;
}

// The catalogue's entry of name (with or without its ZU_SRDK_ prefix).
inline const Setting& FindSetting(std::string_view name) {
    const std::string full = name.substr(0, 8) == "ZU_SRDK_" ? std::string(name) : "ZU_SRDK_" + std::string(name);
    for (const Setting& s : Catalogue()) {
        if (full == s.name) return s;
    }
    throw std::out_of_range("no setting " + full);
}

namespace detail {
inline const Setting& Shaped(std::string_view name, std::initializer_list<std::string_view> shapes) {
    const Setting& s = FindSetting(name);
    for (std::string_view shape : shapes) {
        if (shape == s.shape) return s;
    }
    throw std::invalid_argument(std::string(s.name) + " has the shape " + s.shape);
}
template <typename F>
F As(const Setting& s) { return reinterpret_cast<F>(s.fn); }
}  // namespace detail

inline Bytes Device::GetRecord(std::string_view name, std::int32_t index) {
    const Setting& s = detail::Shaped(name, {"RecordGet", "IndexedRecordGet"});
    Bytes record(s.size, 0);
    const ZuResult r = std::string_view(s.shape) == "RecordGet"
        ? detail::As<ZuSrdkRecordGetFn>(s)(Handle(), record.data())
        : detail::As<ZuSrdkIndexedRecordGetFn>(s)(Handle(), index, record.data());
    Check(s.name, r, true);
    return record;
}

inline void Device::SetRecord(std::string_view name, ByteView record, std::int32_t index) {
    const Setting& s = detail::Shaped(name, {"RecordSet", "IndexedRecordSet"});
    if (record.size() > s.size) Throw(s.name, ERR_INVALID_ARG);
    Bytes padded(s.size, 0);
    std::copy(record.begin(), record.end(), padded.begin());
    const ZuResult r = std::string_view(s.shape) == "RecordSet"
        ? detail::As<ZuSrdkRecordSetFn>(s)(Handle(), padded.data())
        : detail::As<ZuSrdkIndexedRecordSetFn>(s)(Handle(), index, padded.data());
    Check(s.name, r, true);
}

inline std::vector<Bytes> Device::GetArray(std::string_view name, std::int32_t count, std::int32_t index) {
    const Setting& s = detail::Shaped(name, {"ArrayGet", "IndexedArrayGet", "BoundedCopy", "FixedCount", "ListGetNoCount"});
    const std::string_view shape = s.shape;
    std::int32_t room = shape == "FixedCount"    ? ZU_SRDK_MAX_BOUNDED_ENTRIES
                       : shape == "BoundedCopy" ? std::min(count, ZU_SRDK_MAX_BOUNDED_ENTRIES)
                                                : count;
    if (room < 0) Throw(s.name, ERR_INVALID_ARG);
    Bytes buffer(static_cast<std::size_t>(room) * s.size + 1, 0);
    int32_t got = shape == "BoundedCopy" ? room : count;
    ZuResult r;
    if (shape == "ArrayGet" || shape == "ListGetNoCount") {
        r = detail::As<ZuSrdkArrayGetFn>(s)(Handle(), buffer.data(), &got);
    } else {
        r = detail::As<ZuSrdkIndexedArrayGetFn>(s)(Handle(), index, buffer.data(), &got);
    }
    Check(s.name, r, true);
    std::vector<Bytes> entries;
    for (std::int32_t i = 0; i < std::min(got, room); ++i) {
        const auto* p = buffer.data() + static_cast<std::size_t>(i) * s.size;
        entries.emplace_back(p, p + s.size);
    }
    return entries;
}

inline void Device::SetArray(std::string_view name, const std::vector<Bytes>& entries, std::int32_t index) {
    const Setting& s = detail::Shaped(name, {"ArraySet", "IndexedArraySet"});
    Bytes blob(entries.size() * s.size + 1, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].size() > s.size) Throw(s.name, ERR_INVALID_ARG);
        std::copy(entries[i].begin(), entries[i].end(), blob.begin() + static_cast<std::ptrdiff_t>(i * s.size));
    }
    const auto n = static_cast<int32_t>(entries.size());
    const ZuResult r = std::string_view(s.shape) == "ArraySet"
        ? detail::As<ZuSrdkArraySetFn>(s)(Handle(), blob.data(), n)
        : detail::As<ZuSrdkIndexedArraySetFn>(s)(Handle(), index, blob.data(), n);
    Check(s.name, r, true);
}

inline std::uint16_t Device::GetPort(std::string_view name) {
    const Setting& s = detail::Shaped(name, {"PortGet"});
    uint16_t port = 0;
    Check(s.name, detail::As<ZuSrdkPortGetFn>(s)(Handle(), &port), true);
    return port;
}

inline void Device::SetPort(std::string_view name, std::uint16_t port) {
    const Setting& s = detail::Shaped(name, {"PortSet"});
    Check(s.name, detail::As<ZuSrdkPortSetFn>(s)(Handle(), port), true);
}

inline std::int32_t Device::Add(std::string_view name, ByteView record) {
    const Setting& s = detail::Shaped(name, {"Add"});
    if (record.size() > s.size) Throw(s.name, ERR_INVALID_ARG);
    Bytes padded(s.size, 0);
    std::copy(record.begin(), record.end(), padded.begin());
    int32_t id = 0;
    Check(s.name, detail::As<ZuSrdkAddFn>(s)(Handle(), padded.data(), &id), true);
    return id;
}

inline void Device::Delete(std::string_view name, std::int32_t value) {
    const Setting& s = detail::Shaped(name, {"Delete"});
    Check(s.name, detail::As<ZuSrdkDeleteFn>(s)(Handle(), value), true);
}

inline void Device::Call(std::string_view name) {
    const Setting& s = detail::Shaped(name, {"None"});
    Check(s.name, detail::As<ZuSrdkNoneFn>(s)(Handle()), true);
}

// ---- what needs no recorder --------------------------------------------------------

inline std::string SdkVersion() { return ZU_DVR_NET_GetSDKVersion(); }
inline std::string SrdkVersion() { return ZU_DVR_NET_GetSRDKVersion(); }

inline std::string HostByName(const std::string& host) {
    char out[65] = {};
    Check("ZU_DVR_NET_GetHostByName", ZU_DVR_NET_GetHostByName(host.c_str(), out));
    return out;
}

namespace detail {
inline std::mutex& Md5Lock() {
    static std::mutex lock;
    return lock;
}
}  // namespace detail

// The MD5 digest (32 lower-case hex digits) of a memory block.
inline std::string Md5(ByteView data) {
    // The library reads a length of 0 as a path; the digest of no bytes is RFC 1321's.
    if (data.empty()) return "d41d8cd98f00b204e9800998ecf8427e";
    std::lock_guard<std::mutex> g(detail::Md5Lock());  // the library's text is one static buffer
    const char* text = ZU_DVR_NET_GetMD5Code(reinterpret_cast<const char*>(data.data()), static_cast<int32_t>(data.size()));
    if (!text) Throw("ZU_DVR_NET_GetMD5Code", ERR_INVALID_ARG);
    return text;
}

// The MD5 digest of a file.
inline std::string Md5File(const std::string& path) {
    std::lock_guard<std::mutex> g(detail::Md5Lock());
    const char* text = ZU_DVR_NET_GetMD5Code(path.c_str(), 0);
    if (!text) Throw("ZU_DVR_NET_GetMD5Code", ERR_FILE_OPEN);
    return text;
}

#if !defined(_WIN32)
namespace detail {
inline LanMessage DecodeLan(std::uintptr_t wParam, std::intptr_t lParam) {
    const auto* buffer = reinterpret_cast<const unsigned char*>(wParam);
    const auto* sender = reinterpret_cast<const unsigned char*>(lParam);
    std::size_t length = ZU_LAN_BUFFER_SIZE;
    while (length > 0 && buffer[length - 1] == 0) --length;
    LanMessage m;
    m.data.assign(buffer, buffer + length);
    const char* text = reinterpret_cast<const char*>(buffer) + ZU_LAN_SENDER_OFFSET;
    m.address.assign(text, strnlen(text, 16));
    m.port = static_cast<std::uint16_t>(sender[2] << 8 | sender[3]);
    m.kind = std::uint32_t(buffer[0]) | std::uint32_t(buffer[1]) << 8 | std::uint32_t(buffer[2]) << 16 |
             std::uint32_t(buffer[3]) << 24;
    m.mark = std::uint32_t(buffer[4]) | std::uint32_t(buffer[5]) << 8 | std::uint32_t(buffer[6]) << 16 |
             std::uint32_t(buffer[7]) << 24;
    if (length > 24) m.body.assign(buffer + 24, buffer + length);
    return m;
}

// A LAN listener's window: the library keeps it until a later call replaces
// it, so it lives as long as the process.
struct LanSink {
    std::mutex lock;
    std::function<void(const LanMessage&)> onMessage;
    std::uint32_t message = 0;
    Failures failures;
    MessageWindow window{[this](std::uint32_t m, std::uintptr_t w, std::intptr_t l) {
        if (m != message || !w || !l) return;
        std::lock_guard<std::mutex> g(lock);
        failures.Call(onMessage, DecodeLan(w, l));
    }};
};
inline LanSink& Sink(bool alarms) {
    static LanSink* sinks = new LanSink[2];
    return sinks[alarms ? 1 : 0];
}
}  // namespace detail

// Receives the recorders' alarms into onAlarm (on the library's listener
// thread) until destroyed; one listener delivers at a time.
class AlarmListener {
public:
    explicit AlarmListener(std::function<void(const LanMessage&)> onAlarm) {
        detail::LanSink& sink = detail::Sink(true);
        {
            std::lock_guard<std::mutex> g(sink.lock);
            sink.onMessage = std::move(onAlarm);
            sink.message = 0x8000 + 0x4D;
        }
        Check("ZU_DVR_NET_SetAlarmMsg", ZU_DVR_NET_SetAlarmMsg(sink.window.Handle(), sink.message));
        active_ = true;
    }
    AlarmListener(AlarmListener&& o) noexcept : active_(std::exchange(o.active_, false)) {}
    AlarmListener& operator=(AlarmListener&&) = delete;
    ~AlarmListener() {
        if (!active_) return;
        ZU_DVR_NET_SetAlarmMsg(nullptr, 0);
        detail::LanSink& sink = detail::Sink(true);
        std::lock_guard<std::mutex> g(sink.lock);
        sink.onMessage = nullptr;
    }
    // Rethrows what the callback threw.
    void Rethrow() { detail::Sink(true).failures.Rethrow(); }

private:
    bool active_ = false;
};

// Sends one search probe and returns the recorders that answered within
// limit: one message per address (its first answer).
inline std::vector<LanMessage> Discover(std::chrono::milliseconds limit) {
    struct Found {
        std::mutex lock;
        std::vector<LanMessage> list;
    };
    auto found = std::make_shared<Found>();
    detail::LanSink& sink = detail::Sink(false);
    {
        std::lock_guard<std::mutex> g(sink.lock);
        sink.message = 0x8000 + 0x4C;
        sink.onMessage = [found](const LanMessage& m) {
            std::lock_guard<std::mutex> held(found->lock);
            for (const LanMessage& seen : found->list) {
                if (seen.address == m.address) return;
            }
            found->list.push_back(m);
        };
    }
    Check("ZU_DVR_NET_SearchServer", ZU_DVR_NET_SearchServer(sink.window.Handle(), sink.message));
    std::this_thread::sleep_for(limit);  // answers come for as long as the caller listens
    {
        std::lock_guard<std::mutex> g(sink.lock);
        sink.onMessage = nullptr;
    }
    std::lock_guard<std::mutex> g(found->lock);
    return found->list;
}
#else
// The LAN listeners deliver to the application's window (see ZuDvrNet.h).
inline void SearchServer(WindowTarget target) {
    Check("ZU_DVR_NET_SearchServer", ZU_DVR_NET_SearchServer(target.window, target.message));
}
inline void ListenForAlarms(WindowTarget target) {
    Check("ZU_DVR_NET_SetAlarmMsg", ZU_DVR_NET_SetAlarmMsg(target.window, target.message));
}
#endif

}  // namespace zudvrnet

#endif  // ZUDVRNET_HPP

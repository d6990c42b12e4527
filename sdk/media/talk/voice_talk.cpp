/*
 * Runs the two directions of a talk, each on its own TCP connection. Open announces both, hands
 * the receive socket to the thread as runSocket_ and leaves the send socket to Send; if either
 * direction fails, both are undone. Turn reads audio and calls the application until a stop, after
 * which Stopped closes the run's socket. receiveSocket_ and sendSocket_ tell the callers which
 * direction is open, while callbackLock_, runLock_ and sendLock_ each guard one piece of state
 * shared between threads.
 */
#include "sdk/media/talk/voice_talk.h"

#include <cstring>

#include "platform/clock.h"
#include "sdk/common/library_settings.h"
#include "sdk/common/trace.h"
#include "sdk/device/callback_guard.h"
#include "sdk/device/dev_socket.h"
#include "sdk/device/device_base.h"
#include "sdk/device/scoped_lock.h"
#include "sdk/media/wire/command_layouts.h"
#include "sdk/media/wire/talk_answer_reader.h"
#include "sdk/media/exchange/exact_read.h"
#include "sdk/media/exchange/temporary_connection.h"
#include "sdk/media/exchange/tcp_io.h"

namespace zu {

namespace {
constexpr std::int32_t kBlock = static_cast<std::int32_t>(kRequestFrameSize);

// Start and stop bodies differ only in the start flag, so a stop must be built from the same
// parameters as its start.
void BuildTalkRequest(unsigned char (&block)[kRequestFrameSize], Command command, const TalkParam& param,
                      bool start) {
    std::memset(block, 0, sizeof block);
    BuildHeader(block, command);
    BuildTalkBody(block + kMsgHeaderSize, param, start);
}

// A stop request on a connection of its own; nothing is read back.
void SendStop(const DevSocket& control, Command command, const TalkParam& param) {
    TemporaryConnection temporary(&control, plat::Deadline::Never());
    // A stop is a best effort: when the connect fails, it is dropped without a report.
    if (!temporary.Socket().Connect()) return;
    unsigned char block[kRequestFrameSize];
    BuildTalkRequest(block, command, param, false);
    temporary.Socket().SendAll(block, kBlock);
}
}  // namespace

// thread_ is the last member, so all that its turns use is built before it and destroyed after it.
VoiceTalk::VoiceTalk(DeviceBase& device)
    : device_(device), thread_(*this, static_cast<const void*>(&device)) {}

VoiceTalk::~VoiceTalk() {
    EndReceiving();
    CloseSendSocket();
}

std::int32_t VoiceTalk::OpenDirection(Command command, const TalkParam& param,
                                      std::atomic<plat::SocketHandle>& socket) {
    const DevSocket* control = device_.ControlSocket();
    if (!control) return ERR_NO_CONTROL_SOCKET;
    // The opening exchange is bounded as a whole; the audio that follows is not.
    const plat::Deadline end = CallDeadline();
    const plat::SocketHandle s = Tcp_Connect(control->Address(), control->Port(), end);
    if (s == plat::kInvalidSocket) return ERR_CONNECT;
    // Stored before the exchange: if a later step fails, the socket stays here, and the undo in
    // Open finds it, sends the stop on it and closes it.
    socket.store(s);
    unsigned char block[kRequestFrameSize];
    BuildTalkRequest(block, command, param, true);
    if (!Tcp_Send(s, block, kBlock, end)) return ERR_SEND;
    // Exact reads of what the reader asks for: the head, then the body's
    // pieces.
    TalkAnswerReader answer;
    ReadRule rule{kTcpWaitSeconds};
    for (;;) {
        // The reader sets the size of each read, so no byte of the audio behind the answer is
        // taken along with it.
        const std::size_t n = answer.Missing();
        if (ReadExact(s, answer.Next(), n, rule, end) != ReadEnd::Full) return ERR_RECEIVE;
        if (answer.Got(n) == TalkAnswerReader::Step::Done) return answer.Result();
    }
}

std::int32_t VoiceTalk::Open(const TalkParam* param, TalkDataCallback callback, ZuUserWord user) {
    // Only a talk with both directions open is refused; with one open, the steps below open just
    // the other.
    if (receiveSocket_.load() != plat::kInvalidSocket && sendSocket_.load() != plat::kInvalidSocket)
        return ERR_TALK_ACTIVE;
    if (!param || !callback) return ERR_INVALID_ARG;
    {
        ScopedLock hold(&callbackLock_);
        callback_ = callback;
        user_ = user;
    }
    const TalkParam copy = *param;

    std::int32_t receiveResult = 0;
    if (receiveSocket_.load() == plat::kInvalidSocket) {
        receiveResult = OpenDirection(kCmdTalkReceive, copy, receiveSocket_);
        if (receiveResult == 0) {
            // A run that a stop from inside a callback left behind is joined first.
            if (thread_.Held()) thread_.Stop(kStopBoundMs);
            if (thread_.Held()) {
                receiveResult = ERR_THREAD_START;
            } else {
                {
                    ScopedLock hold(&runLock_);
                    // Set before the start, because Turn ends the run at once when it finds no
                    // socket here.
                    runSocket_ = receiveSocket_.load();
                }
                if (!thread_.Start()) {
                    ScopedLock hold(&runLock_);
                    // No run took this socket, so it must not stay here, where a later Wake could
                    // shut down a number that has passed to another connection.
                    runSocket_ = plat::kInvalidSocket;
                    receiveResult = ERR_THREAD_START;
                }
            }
        }
        if (receiveResult != 0) Trace("Recv failed: 0x%08X in Line %d \n", receiveResult, __LINE__);
    }
    std::int32_t sendResult = 0;
    if (sendSocket_.load() == plat::kInvalidSocket) {
        // Held through the whole announcement, so that a Send on another thread cannot put audio
        // between the request and its answer.
        ScopedLock hold(&sendLock_);
        sendResult = OpenDirection(kCmdTalkSend, copy, sendSocket_);
        if (sendResult != 0) Trace("Send failed: 0x%08X in Line %d \n", sendResult, __LINE__);
    }
    if (receiveResult == 0 && sendResult == 0) return 0;

    // Undo: each open connection is told to stop on itself, then closed.
    unsigned char block[kRequestFrameSize];
    // Also ends a direction that was already open before this call. The stop has to go out before
    // EndReceiving, which shuts the connection down.
    const plat::SocketHandle receive = receiveSocket_.load();
    if (receive != plat::kInvalidSocket) {
        BuildTalkRequest(block, kCmdTalkReceive, copy, false);
        Tcp_Send(receive, block, kBlock);
        EndReceiving();
    }
    {
        ScopedLock hold(&sendLock_);
        const plat::SocketHandle send = sendSocket_.load();
        if (send != plat::kInvalidSocket) {
            BuildTalkRequest(block, kCmdTalkSend, copy, false);
            Tcp_Send(send, block, kBlock);
        }
    }
    CloseSendSocket();
    // The caller gets -1 whichever direction failed; the separate codes go only to the trace.
    return -1;
}

// Each stop travels on a new connection, unlike the undo in Open, which uses the talk's own.
// Without a control connection there is no address to send to, and only the local side ends. The 0
// does not tell whether the recorder got the stops.
std::int32_t VoiceTalk::Close(const TalkParam* param) {
    EndReceiving();
    if (const DevSocket* control = device_.ControlSocket()) {
        SendStop(*control, kCmdTalkReceive, *param);
        SendStop(*control, kCmdTalkSend, *param);
    }
    CloseSendSocket();
    return 0;
}

std::int32_t VoiceTalk::Send(const void* data, std::int32_t length) {
    // Sending depends on the receive direction too: once EndReceiving has taken that socket, audio
    // is refused even if the send connection is still open.
    if (receiveSocket_.load() == plat::kInvalidSocket) return ERR_CONNECT;
    // Covers the whole send, so blocks from two threads do not mix on the connection.
    ScopedLock hold(&sendLock_);
    return Tcp_Send(sendSocket_.load(), data, length) ? 0 : ERR_SEND;
}

void VoiceTalk::EndReceiving() {
    // The exchange gives the socket to one caller only, so two closes at once cannot both close
    // it.
    const plat::SocketHandle s = receiveSocket_.exchange(plat::kInvalidSocket);
    if (thread_.Held()) {
        // Joined, or (from inside a callback) ended once the callback
        // returns: either way the run closes its connection itself.
        thread_.Stop(kStopBoundMs);
        return;
    }
    // Reached only when no run holds the connection, for instance after a failed announcement.
    if (s != plat::kInvalidSocket) Tcp_Close(s);
}

void VoiceTalk::CloseSendSocket() {
    ScopedLock hold(&sendLock_);
    const plat::SocketHandle s = sendSocket_.exchange(plat::kInvalidSocket);
    if (s != plat::kInvalidSocket) Tcp_Close(s);
}

bool VoiceTalk::Turn(ReceiverThread& thread) {
    if (runSocket_ == plat::kInvalidSocket) return false;
    std::int32_t n = kReadSize;
    const bool read = Tcp_Recv(runSocket_, buffer_, &n);
    // A stop makes the read return early; whatever it brought is dropped.
    if (thread.StopAsked()) return false;
    // A failed or empty read does not end the run: it pauses 5 ms and the next turn reads again.
    if (read && n > 0) {
        TalkDataCallback callback;
        ZuUserWord user;
        {
            // Copied under the lock but called without it, so a callback that takes long does not
            // hold up an Open that registers another.
            ScopedLock hold(&callbackLock_);
            callback = callback_;
            user = user_;
        }
        if (callback) {
            TalkAudioBlock block;
            std::memset(&block, 0, sizeof block);
            block.count = n;
            // Points into buffer_, which the next turn overwrites: the application copies what it
            // wants to keep.
            block.data = buffer_;
            CallApplication(callback, user, &block);
        }
    }
    return thread.Pause(kReadPauseMs);
}

void VoiceTalk::Stopped() {
    {
        ScopedLock hold(&callbackLock_);
        callback_ = nullptr;
        user_ = 0;
    }
    // Closing and clearing under one lock keeps Wake from shutting down a number that is already
    // released.
    ScopedLock hold(&runLock_);
    Tcp_Close(runSocket_);
    runSocket_ = plat::kInvalidSocket;
}

// The read of a turn returns at once; the socket stays open until the run
// closes it, so its number is never reused under a read.
void VoiceTalk::Wake() {
    ScopedLock hold(&runLock_);
    if (runSocket_ != plat::kInvalidSocket) plat::ShutdownBoth(runSocket_);
}

}  // namespace zu

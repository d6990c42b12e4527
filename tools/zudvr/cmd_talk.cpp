// zudvr talk --send FILE --receive FILE --seconds S: two-way audio, the
// recorder's into one file, another file's to the recorder.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "command.h"
#include "data_sink.h"
#include "device_session.h"
#include "json_writer.h"
#include "exit_codes.h"
#include "output.h"

namespace zudvr {

namespace {
// The most that one ZU_DVR_NET_SendAudioData call is given; the last piece of a file may be
// shorter.
constexpr std::size_t kSendChunk = 1024;

struct TalkOptions {
    TargetOptions target;
    std::string send;
    std::string receive;
    double seconds = 5.0;
};

// Shared by OnAudio and the command's own thread: the lock guards both the sink and the count, so
// the two stay in step.
struct Received {
    std::mutex lock;
    DataSink sink;
    long long bytes = 0;
};

// Called by the library for each block of the recorder's audio. The user word is the address of
// the Received that the command passed to ZU_DVR_NET_OpenTalk, so that object has to outlive the
// talk.
void ZU_STDCALL OnAudio(ZuUserWord user, TalkAudioBlock* block) {
    auto* r = reinterpret_cast<Received*>(user);
    std::lock_guard<std::mutex> g(r->lock);
    r->sink.Write(block->data, static_cast<std::size_t>(block->count));
    r->bytes += block->count;
}
}  // namespace

Runner SetupTalk(CLI::App& command) {
    command.description("talks with the recorder: sends one file's audio and keeps what the recorder sends");
    auto o = std::make_shared<TalkOptions>();
    AddTargetOptions(command, &o->target);
    command.add_option("--send", o->send, "the audio to send, as it is")->required()->check(CLI::ExistingFile);
    command.add_option("--receive", o->receive, "the file for the recorder's audio; - for standard output")
        ->required();
    command.add_option("--seconds", o->seconds, "how long the talk lasts")
        ->capture_default_str()
        ->check(CLI::Range(0.001, 86400.0));
    return [o] {
        // Opened before the sink and the recorder, so an unreadable file ends the command with
        // nothing else started. Each return after this point has to close it.
        std::FILE* in = std::fopen(o->send.c_str(), "rb");
        if (!in) {
            Complain("cannot read %s", o->send.c_str());
            return static_cast<int>(kExitFailure);
        }
        if (DataSink::IsStandardOutput(o->receive) && Mode().json) {
            std::fclose(in);
            Complain("--receive - carries the audio on standard output; --json cannot share it");
            return static_cast<int>(kExitUsage);
        }
        // Declared outside the device function, so it is still there when that function has
        // returned and the callback's pointer to it stays valid for the whole session.
        Received received;
        if (!received.sink.Open(o->receive)) {
            std::fclose(in);
            return static_cast<int>(kExitFailure);
        }
        // The function's return value is the command's exit code, unless RunOnDevice fails before
        // calling it.
        const int r = RunOnDevice(o->target, [&](DeviceHandle d) {
            TalkParam param{};
            if (ZU_DVR_NET_OpenTalk(d, &param, &OnAudio, reinterpret_cast<ZuUserWord>(&received)) != 0) {
                EmitFailure(-1, "talk: the recorder did not open both directions");
                return static_cast<int>(kExitRecorder);
            }
            // The file goes out spread over the talk's time, the rest of which
            // is spent listening.
            const auto start = std::chrono::steady_clock::now();
            // Counted in fractions of a second, so a --seconds of 0.5 is not rounded down to
            // nothing.
            const auto end = start + std::chrono::duration<double>(o->seconds);
            long long sent = 0;
            int code = 0;
            unsigned char chunk[kSendChunk];
            // Ends at the end of the file, at the first failed send, or when the time is up. A
            // file of 2,500 bytes goes out as 1,024, 1,024 and 452.
            for (std::size_t n; code == 0 && (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
                code = Outcome("talk send",
                               ZU_DVR_NET_SendAudioData(d, chunk, static_cast<std::int32_t>(n), 0, 0));
                sent += static_cast<long long>(n);
                // Tested after a send, so at least one piece goes out even in a very short talk,
                // and a file too long for the time is cut off here.
                if (std::chrono::steady_clock::now() >= end) break;
            }
            // Keeps the talk open for listening when the file ran out early; returns at once if
            // the end has already passed.
            std::this_thread::sleep_until(end);
            // Closed before the lock is taken: OnAudio needs the same lock, and a close that waits
            // for a running callback would otherwise never return.
            ZU_DVR_NET_CloseTalk(d, &param);
            std::lock_guard<std::mutex> g(received.lock);
            // The received audio is committed only if the sending went well; a failed commit ends
            // the command without a result.
            if (code == 0 && !received.sink.Commit()) return static_cast<int>(kExitFailure);
            EmitResult("talk sent " + std::to_string(sent) + " bytes, received " + std::to_string(received.bytes) +
                           " bytes into " + received.sink.Name(),
                       [&](JsonWriter& j) {
                           j.Field("sent", sent).Field("received", received.bytes).Field("file", o->receive);
                       },
                       received.sink.ToStandardOutput());
            return code;
        });
        std::fclose(in);
        return r;
    };
}

}  // namespace zudvr

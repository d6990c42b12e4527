// zudvr download: a recorded file into a local file, through the device
// download, with its progress.
#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "command.h"
#include "exit_codes.h"
#include "output.h"
#include "progress.h"
#include "recorder_target.h"
#include "results.h"
#include "sim/recordings/recording_service.h"

namespace zudvr {

namespace {

struct DownloadOptions {
    TargetOptions target;
    std::string name, out;
    std::vector<std::int32_t> words{0, 0, 0, 0};
};

struct Receiver {
    std::FILE* file = nullptr;
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<std::int64_t> announced{-1};
    std::atomic<bool> ended{false};
    std::atomic<bool> writeFailed{false};
    sim::Digest digest;  // checked against the embedded simulator's file

    static void ZU_STDCALL OnBlock(ZuUserWord user, DownloadBlock* block) {
        auto* self = reinterpret_cast<Receiver*>(user);
        if (block->length == -1) {
            self->ended = true;
            return;
        }
        if (block->length <= 0) return;
        self->announced = block->totalLength;
        const auto n = static_cast<std::size_t>(block->length);
        if (std::fwrite(block->data, 1, n, self->file) != n) self->writeFailed = true;
        self->digest.Add(block->data, n);
        self->bytes += n;
    }
};

int Run(DownloadOptions& o) {
    if (o.words.size() != 4) {
        Complain("--words takes four numbers");
        return kExitUsage;
    }
    RecorderTarget target;
    if (int code = target.Open(o.target)) return code;
    Receiver receiver;
    receiver.file = std::fopen(o.out.c_str(), "wb");
    if (!receiver.file) {
        Complain("cannot write %s", o.out.c_str());
        return kExitFailure;
    }
    ZU_DVR_NET_SetFileDataCallBackVMS(target.Device(), reinterpret_cast<ZuUserWord>(&receiver), &Receiver::OnBlock);
    Progress progress(o.name, 0);
    const ZuResult r =
        ZU_DVR_NET_VodDownloadClipVMS(target.Device(), o.name.c_str(), o.words[0], o.words[1], o.words[2], o.words[3]);
    if (r != 0) {
        std::fclose(receiver.file);
        Complain("download of %s failed: %s", o.name.c_str(), DescribeResult(r).c_str());
        return ExitForResult(r);
    }
    // The download thread ends by itself once the recorder has closed.
    while (!receiver.ended.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (receiver.announced.load() > 0) progress.SetTotal(static_cast<std::uint64_t>(receiver.announced.load()));
        progress.Update(receiver.bytes.load());
    }
    ZU_DVR_NET_StopDownLoadVideoFile(target.Device());
    const bool closed = std::fclose(receiver.file) == 0;
    const std::uint64_t bytes = receiver.bytes.load();
    if (receiver.announced.load() > 0) progress.SetTotal(static_cast<std::uint64_t>(receiver.announced.load()));
    progress.Finish(bytes);

    std::FILE* out = Results();
    std::fprintf(out, "%s: %llu bytes to %s in %.1f s, %.1f KiB/s", o.name.c_str(),
                 static_cast<unsigned long long>(bytes), o.out.c_str(), progress.Seconds(), progress.Rate(bytes));
    int code = kExitOk;
    const std::int64_t announced = receiver.announced.load();
    if (announced >= 0 && bytes != static_cast<std::uint64_t>(announced)) {
        std::fprintf(out, ", %lld announced: cut short", static_cast<long long>(announced));
        code = kExitLost;
    }
    if (sim::RecordingService* s = target.Simulated()) {
        sim::RecordedFile file;
        const bool same = s->Catalogue().Find(o.name, &file) &&
                          receiver.digest.Value() == sim::RecordCatalogue::ContentDigest(file.name, bytes);
        std::fprintf(out, ", %s", same ? "every byte as the recorder sent it" : "bytes DIFFER from the recorder's");
        if (!same) code = kExitFailure;
    }
    std::fprintf(out, "\n");
    std::fflush(out);
    if (!closed || receiver.writeFailed.load()) {
        Complain("writing %s failed", o.out.c_str());
        return kExitFailure;
    }
    return code;
}

}  // namespace

Runner SetupDownload(CLI::App& command) {
    command.description("downloads a recorded file (a name that zudvr search lists) into a local file");
    auto o = std::make_shared<DownloadOptions>();
    AddTargetOptions(command, &o->target);
    command.add_option("name", o->name, "the recorded file's name")->required();
    command.add_option("--out", o->out, "the file to write")->required();
    command.add_option("--words", o->words, "the four words of the file's record (zudvr search), e.g. --words 0 3 36000 40960")
        ->expected(4);
    return [o] { return Run(*o); };
}

}  // namespace zudvr

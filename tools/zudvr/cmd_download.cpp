// zudvr download: a recorded file into a local file (or standard output),
// through the device download, with its progress; or every file of a
// channel's day into a folder, with one progress line for them all.
#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "command.h"
#include "data_sink.h"
#include "day_time.h"
#include "exit_codes.h"
#include "json_writer.h"
#include "output.h"
#include "progress.h"
#include "recorder_target.h"
#include "recordings.h"
#include "results.h"
#include "sim/recordings/recording_service.h"

namespace zudvr {

namespace {

// Serves both forms of the command: NAME with words for one file, date with channel for a whole
// day. The channel's -1 means not given; it lies outside the range that the option accepts.
struct DownloadOptions {
    TargetOptions target;
    std::string name, out, date;
    int channel = -1;
    std::vector<std::int32_t> words{0, 0, 0, 0};
    SinkOptions sink;
};

// Links the library's data callback with the loop in FetchOne that waits for it. The counters and
// the end flag are atomic because that loop reads them while blocks arrive; the digest is not, and
// is read after the download has been stopped.
struct Receiver {
    DataSink* sink = nullptr;
    std::atomic<std::uint64_t> bytes{0};
    // Stays at -1 until a block with data arrives, so the verdict can tell no announcement from a
    // size.
    std::atomic<std::int64_t> announced{-1};
    std::atomic<bool> ended{false};
    sim::Digest digest;  // checked against the embedded simulator's file

    // Static because the library takes a plain function pointer; the user word carries the address
    // of the Receiver.
    static void ZU_STDCALL OnBlock(ZuUserWord user, DownloadBlock* block) {
        auto* self = reinterpret_cast<Receiver*>(user);
        // A length of -1 is the end mark and carries no data. Other lengths below 1 are skipped a
        // few lines further on without ending the download.
        if (block->length == -1) {
            self->ended = true;
            return;
        }
        if (block->length <= 0) return;
        self->announced = block->totalLength;
        const auto n = static_cast<std::size_t>(block->length);
        self->sink->Write(block->data, n);
        self->digest.Add(block->data, n);
        // Counts what was received, which after --continue includes the bytes already held, as the
        // recorder sends the file from its start. That is why the sum can be compared with the
        // announced total.
        self->bytes += n;
    }
};

// The outcome of one file. code decides between commit and abandon in the callers; note adds the
// reason where there is one to tell.
struct Fetched {
    std::uint64_t bytes = 0;
    double seconds = 0;
    std::string note;  // what went wrong, for the result line
    int code = kExitOk;
};

// One file into sink; progress counts on from done bytes of the whole run.
Fetched FetchOne(RecorderTarget& target, const Recording& file, DataSink& sink, Progress& progress,
                 std::uint64_t done, bool totalFromAnnounce) {
    Fetched f;
    Receiver receiver;
    receiver.sink = &sink;
    // Registered before the download is started, so that the first block already finds its
    // receiver.
    ZU_DVR_NET_SetFileDataCallBackVMS(target.Device(), reinterpret_cast<ZuUserWord>(&receiver), &Receiver::OnBlock);
    const auto start = std::chrono::steady_clock::now();
    // The record's words are unsigned, the call takes signed ones.
    const auto w = [&](int i) { return static_cast<std::int32_t>(file.words[i]); };
    const ZuResult r = ZU_DVR_NET_VodDownloadClipVMS(target.Device(), file.name.c_str(), w(0), w(1), w(2), w(3));
    if (r != 0) {
        // The failure is reported here, and the result goes back with no bytes and no note. RunOne
        // recognises that pattern and prints no second line.
        EmitFailure(r, "download of " + file.name + " failed: " + DescribeResult(r));
        f.code = ExitForResult(r);
        return f;
    }
    // The download thread ends by itself once the recorder has closed, or
    // is stopped when standard output's reader has gone.
    while (!receiver.ended.load() && !sink.Failed()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // One file on its own learns its total from the blocks. In a day's run the total is
        // already the sum of the searched sizes, and a single file's size must not replace it.
        if (totalFromAnnounce && receiver.announced.load() > 0)
            progress.SetTotal(static_cast<std::uint64_t>(receiver.announced.load()));
        // done is the sum of the earlier files: with 1000 bytes finished and 200 of the next
        // received, the line shows 1200.
        progress.Update(done + receiver.bytes.load());
    }
    ZU_DVR_NET_StopDownLoadVideoFile(target.Device());
    // The registration holds the address of a local variable, so it is taken back before the
    // function ends.
    ZU_DVR_NET_SetFileDataCallBackVMS(target.Device(), 0, nullptr);
    f.bytes = receiver.bytes.load();
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::int64_t announced = receiver.announced.load();
    // Tested ahead of Failed, so a reader that closes the pipe early leaves the code at kExitOk
    // and is not judged by the size checks below.
    if (sink.ReaderGone()) return f;
    // The first matching case wins: a local write failure, then no data at all, then a size that
    // differs from the announced one, and last the content check. With 1000 announced and 600
    // received, the result is kExitLost.
    if (sink.Failed()) {
        f.code = kExitFailure;
    } else if (announced < 0 && f.bytes == 0) {
        f.note = "the recorder sent nothing";
        f.code = kExitLost;
    } else if (announced >= 0 && f.bytes != static_cast<std::uint64_t>(announced)) {
        f.note = std::to_string(announced) + " announced: cut short";
        f.code = kExitLost;
    } else if (sim::RecordingService* s = target.Simulated()) {
        // Possible with the embedded recorder alone, whose catalogue can give the digest expected
        // for a name and length. A difference counts as a failure even though the size was right.
        sim::RecordedFile known;
        const bool same = s->Catalogue().Find(file.name, &known) &&
                          receiver.digest.Value() == sim::RecordCatalogue::ContentDigest(known.name, f.bytes);
        f.note = same ? "every byte as the recorder sent it" : "bytes DIFFER from the recorder's";
        if (!same) f.code = kExitFailure;
    }
    return f;
}

std::string Line(const std::string& name, const Fetched& f, const std::string& where) {
    char rate[64];
    // The rate is in units of 1024 bytes: 4096 bytes in 2 s give 2.0 KiB/s. A time of zero gives a
    // rate of 0 instead of a division by it.
    std::snprintf(rate, sizeof rate, " in %.1f s, %.1f KiB/s", f.seconds,
                  f.seconds > 0 ? static_cast<double>(f.bytes) / 1024.0 / f.seconds : 0.0);
    return name + ": " + std::to_string(f.bytes) + " bytes to " + where + rate + (f.note.empty() ? "" : ", " + f.note);
}

void Fields(JsonWriter& j, const std::string& name, const Fetched& f, const std::string& file) {
    j.Field("name", name).Field("file", file).Field("bytes", f.bytes).Field("seconds", f.seconds);
    j.Field("complete", f.code == kExitOk);
    if (!f.note.empty()) j.Field("note", f.note);
}

// Downloads a single file. The option checks come first, so a usage error costs no connection;
// then the target and the sink are opened, FetchOne fills the sink, and its code decides whether
// the sink is committed or abandoned.
int RunOne(DownloadOptions& o) {
    if (o.words.size() != 4) {
        Complain("--words takes four numbers");
        return kExitUsage;
    }
    const bool toStdout = DataSink::IsStandardOutput(o.out);
    if (toStdout && Mode().json) {
        Complain("--out - carries the file on standard output; --json cannot share it");
        return kExitUsage;
    }
    if (toStdout && o.sink.resume) {
        Complain("--continue needs a file to go on with, not standard output");
        return kExitUsage;
    }
    RecorderTarget target;
    if (int code = target.Open(o.target)) return code;
    DataSink sink;
    // Set before the sink is opened, so a download that breaks off leaves its bytes for a later
    // --continue.
    o.sink.keepPartial = true;
    if (!sink.Open(o.out, o.sink)) return kExitFailure;
    if (sink.Held()) Note("going on from the %llu bytes in %s.part", static_cast<unsigned long long>(sink.Held()),
                          o.out.c_str());
    Recording file;
    file.name = o.name;
    for (int i = 0; i < 4; ++i) file.words[i] = static_cast<std::uint32_t>(o.words[i]);
    // The total starts at 0 as unknown; FetchOne sets it once a block has announced the size.
    Progress progress(o.name, 0);
    const Fetched f = FetchOne(target, file, sink, progress, 0, true);
    // Commit is tried for a whole file alone. If it fails, the command ends here and prints no
    // result line.
    if (f.code == kExitOk && !sink.Commit()) return kExitFailure;
    if (f.code != kExitOk) sink.Abandon();
    if (sink.ReaderGone()) return kExitOk;
    progress.Finish(f.bytes);
    // A download that could not be started has been reported by FetchOne already. A failure with a
    // note, or with some bytes received, still gets its result line.
    if (f.code != kExitOk && f.bytes == 0 && f.note.empty()) return f.code;
    EmitResult(Line(o.name, f, sink.Name()), [&](JsonWriter& j) { Fields(j, o.name, f, o.out); }, toStdout);
    return f.code;
}

// Every file of a channel's day, into the folder --out.
int RunDay(DownloadOptions& o) {
    Day day;
    // The result can be ignored because the option's CheckDay validator has already looked at the
    // text.
    ParseDay(o.date, &day);
    if (DataSink::IsStandardOutput(o.out)) {
        Complain("a whole day goes into a folder: --out names it");
        return kExitUsage;
    }
    RecorderTarget target;
    if (int code = target.Open(o.target)) return code;
    std::vector<Recording> files;
    const ZuResult r = SearchDay(target.Device(), day, ClockTime{0, 0, 0}, ClockTime{23, 59, 59}, o.channel, &files);
    if (r != 0) {
        EmitFailure(r, "search failed: " + DescribeResult(r));
        return ExitForResult(r);
    }
    std::uint64_t total = 0;
    for (const Recording& f : files) total += f.Size();
    Progress progress("channel " + std::to_string(o.channel) + " " + o.date, total);
    // A copy, so that the two settings forced below do not alter the parsed options.
    SinkOptions options = o.sink;
    options.createDirs = true;  // the folder is the command's to make
    options.keepPartial = true;
    std::uint64_t done = 0;
    int code = kExitOk;
    std::vector<std::pair<std::string, Fetched>> fetched;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string path = o.out + "/" + files[i].name;
        progress.SetLabel("channel " + std::to_string(o.channel) + " " + o.date + " (file " + std::to_string(i + 1) +
                          " of " + std::to_string(files.size()) + ")");
        DataSink sink;
        // A sink that cannot be opened ends the whole run, unlike a failed download, which is
        // recorded before the loop goes on.
        if (!sink.Open(path, options)) return kExitFailure;
        Fetched f = FetchOne(target, files[i], sink, progress, done, false);
        if (f.code == kExitOk && !sink.Commit()) f.code = kExitFailure;
        if (f.code != kExitOk) sink.Abandon();
        // Advances by the bytes received, not by the searched size, so a broken file adds just its
        // part.
        done += f.bytes;
        // The first failure sets the exit code and later ones leave it: kExitOk, kExitLost,
        // kExitFailure ends as kExitLost.
        if (f.code != kExitOk && code == kExitOk) code = f.code;
        // One entry is added for each file, failed or not, which keeps fetched[i] in step with
        // files[i] for the output below.
        fetched.emplace_back(path, f);
    }
    progress.Finish(done);
    if (Mode().json) {
        JsonWriter j(Results());
        // The outcome of each file is in its own complete field; the first failure is carried by
        // the exit code.
        j.BeginObject().Field("result", 0).Field("channel", o.channel).Field("date", o.date);
        j.Field("bytes", done).Key("files").BeginArray();
        for (std::size_t i = 0; i < files.size(); ++i) {
            j.BeginObject();
            Fields(j, files[i].name, fetched[i].second, fetched[i].first);
            j.EndObject();
        }
        j.EndArray().EndObject().Finish();
    } else {
        for (std::size_t i = 0; i < files.size(); ++i)
            std::fprintf(Results(), "%s\n", Line(files[i].name, fetched[i].second, fetched[i].first).c_str());
        Note("%lu files of channel %d on %s, %llu bytes", static_cast<unsigned long>(files.size()), o.channel,
             o.date.c_str(), static_cast<unsigned long long>(done));
    }
    std::fflush(Results());
    return code;
}

}  // namespace

Runner SetupDownload(CLI::App& command) {
    command.description(
        "downloads a recorded file (a name that zudvr search lists) into a local file, or with --date and "
        "--channel every file of that channel's day into the folder --out");
    auto o = std::make_shared<DownloadOptions>();
    AddTargetOptions(command, &o->target,
                     "A file is written as NAME.part and renamed once it is whole; a failed download keeps the "
                     "bytes that arrived in NAME.part, and --continue goes on from them (the recorder sends the "
                     "file from its start again: what is there already is not written twice).");
    auto* name = command.add_option("NAME", o->name, "the recorded file's name");
    command.add_option("--out", o->out, "the file to write (- for standard output); the folder for a whole day")
        ->required();
    command.add_option("--words", o->words, "the four words of the file's record (zudvr search --raw), e.g. --words 0 3 36000 40960")
        ->expected(4);
    // --date rules out NAME, and --date and --channel each demand the other, so CLI11 refuses
    // mixed or half-given forms before the runner is called.
    auto* date = command.add_option("--date", o->date, "every file of this day, YYYY-MM-DD")
                     ->check(CLI::Validator(CheckDay, "DATE"))
                     ->excludes(name);
    command.add_option("--channel", o->channel, "the channel of --date (0 to 15)")
        ->check(CLI::Range(0, RECORD_CHANNEL_SLOTS - 1))
        ->needs(date);
    date->needs("--channel");
    command.add_flag("--create-dirs", o->sink.createDirs, "makes the folders of --out that are missing");
    command.add_flag("-C,--continue", o->sink.resume, "goes on from what an earlier download left in NAME.part");
    return [o] {
        if (!o->date.empty()) return RunDay(*o);
        // The option rules above allow neither form to be given, so that case is caught here.
        if (o->name.empty()) {
            Complain("download takes a file's NAME, or --date and --channel");
            return static_cast<int>(kExitUsage);
        }
        return RunOne(*o);
    };
}

}  // namespace zudvr

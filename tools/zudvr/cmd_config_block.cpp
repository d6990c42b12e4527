// zudvr config-block get --out FILE | set --in FILE: the recorder's whole
// configuration block as a file (- for standard output or input).
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <vector>

#include "command.h"
#include "data_sink.h"
#include "device_session.h"
#include "exit_codes.h"
#include "json_writer.h"
#include "output.h"
#include "platform/console.h"

namespace zudvr {

namespace {
struct BlockFileOptions {
    TargetOptions target;
    std::string file;
    SinkOptions sink;
};

// Appends the whole of a file, or of standard input for "-", to bytes. False means that it could
// not be opened or that a read failed; an empty input is a success that adds nothing.
bool ReadWhole(const std::string& path, std::vector<unsigned char>* bytes) {
    const bool input = path == "-";
    std::FILE* f = input ? stdin : std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // On Windows, text mode would turn CR LF into LF and stop at a Ctrl-Z byte, which would damage
    // a binary block.
    if (input) plat::SetBinaryMode(f);
    unsigned char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes->insert(bytes->end(), chunk, chunk + n);
    // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
    // before the file is closed.
    const bool ok = !std::ferror(f);
    if (!input) std::fclose(f);
    return ok;
}
}  // namespace

Runner SetupConfigBlock(CLI::App& command) {
    command.description("reads the recorder's whole configuration block into a file, or writes it from one");
    command.require_subcommand(1);
    // get and set each have their own options object, so defaults and values of one never reach
    // the other.
    auto get = std::make_shared<BlockFileOptions>();
    CLI::App* g = command.add_subcommand("get", "reads the block into --out");
    AddTargetOptions(*g, &get->target);
    g->add_option("--out", get->file, "the file to write; - for standard output")->required();
    g->add_flag("--create-dirs", get->sink.createDirs, "makes the folders of --out that are missing");
    auto set = std::make_shared<BlockFileOptions>();
    CLI::App* s = command.add_subcommand("set", "writes the block from --in");
    AddTargetOptions(*s, &set->target);
    s->add_option("--in", set->file, "the file to send, as it is; - for standard input")->required();
    return [get, set, g]() -> int {
        if (g->parsed()) {
            if (DataSink::IsStandardOutput(get->file) && Mode().json) {
                Complain("--out - carries the block on standard output; --json cannot share it");
                return kExitUsage;
            }
            return RunOnDevice(get->target, [&](DeviceHandle d) {
                ConfigBlock block{};
                // Leaving here on a failed read happens before the sink is opened, so the output
                // file is not touched.
                if (int code = Outcome("config-block get", ZU_DVR_NET_GetAllConfigParaEx(d, &block))) return code;
                DataSink sink;
                if (!sink.Open(get->file, get->sink)) return static_cast<int>(kExitFailure);
                sink.Write(block.data, static_cast<std::size_t>(block.size));
                // The result is reported only after Commit succeeds.
                if (!sink.Commit()) return static_cast<int>(kExitFailure);
                EmitResult("config-block " + std::to_string(block.size) + " bytes (number " +
                               std::to_string(block.textNumber) + ") in " + sink.Name(),
                           [&](JsonWriter& j) {
                               // JSON repeats the path as the user typed it, while the text line
                               // uses the sink's own name for it.
                               j.Field("bytes", block.size).Field("number", block.textNumber).Field("file", get->file);
                           },
                           sink.ToStandardOutput());
                return 0;
            });
        }
        // Set before RunOnDevice gets the target, since by then standard input has been used up by
        // the block.
        set->target.connection.stdinIsData = set->file == "-";
        std::vector<unsigned char> bytes;
        // 0x7FFFFFFF is 2147483647, the largest std::int32_t; a longer input would not survive the
        // cast to the block's size field. Reading comes first, so an unreadable file never leads
        // to a connection.
        if (!ReadWhole(set->file, &bytes) || bytes.size() > 0x7FFFFFFF) {
            Complain("cannot read %s", set->file == "-" ? "standard input" : set->file.c_str());
            return static_cast<int>(kExitFailure);
        }
        return RunOnDevice(set->target, [&](DeviceHandle d) {
            // The block only points into bytes, which must stay unchanged until the call returns.
            ConfigBlock block{0, static_cast<std::int32_t>(bytes.size()), 0, bytes.data()};
            if (int code = Outcome("config-block set", ZU_DVR_NET_SetAllConfigParaEx(d, &block))) return code;
            EmitResult("config-block " + std::to_string(block.size) + " bytes written",
                       [&](JsonWriter& j) { j.Field("bytes", block.size); });
            return 0;
        });
    };
}

}  // namespace zudvr

// zudvr config-block get --out FILE | set --in FILE: the recorder's whole
// configuration block as a file.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <vector>

#include "command.h"
#include "device_session.h"
#include "exit_codes.h"
#include "output.h"

namespace zudvr {

namespace {
struct BlockFileOptions {
    Connection connection;
    std::string file;
};

bool ReadWhole(const std::string& path, std::vector<unsigned char>* bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes->insert(bytes->end(), chunk, chunk + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}
}  // namespace

Runner SetupConfigBlock(CLI::App& command) {
    command.description("reads the recorder's whole configuration block into a file, or writes it from one");
    command.require_subcommand(1);
    auto get = std::make_shared<BlockFileOptions>();
    CLI::App* g = command.add_subcommand("get", "reads the block into --out");
    AddConnectionOptions(*g, &get->connection, 0);
    g->add_option("--out", get->file, "the file to write")->required();
    auto set = std::make_shared<BlockFileOptions>();
    CLI::App* s = command.add_subcommand("set", "writes the block from --in");
    AddConnectionOptions(*s, &set->connection, 0);
    s->add_option("--in", set->file, "the file to send, as it is")->required()->check(CLI::ExistingFile);
    return [get, set, g]() -> int {
        if (g->parsed()) {
            return RunOnDevice(get->connection, [&](DeviceHandle d) {
                ConfigBlock block{};
                if (int code = Outcome("config-block get", ZU_DVR_NET_GetAllConfigParaEx(d, &block))) return code;
                std::FILE* f = std::fopen(get->file.c_str(), "wb");
                const std::size_t n = static_cast<std::size_t>(block.size);
                if (!f || (n && std::fwrite(block.data, 1, n, f) != n)) {
                    if (f) std::fclose(f);
                    Complain("cannot write %s", get->file.c_str());
                    return static_cast<int>(kExitFailure);
                }
                std::fclose(f);
                std::fprintf(Results(), "config-block %d bytes (number %d) in %s\n", static_cast<int>(block.size),
                             static_cast<int>(block.textNumber), get->file.c_str());
                return 0;
            });
        }
        std::vector<unsigned char> bytes;
        if (!ReadWhole(set->file, &bytes) || bytes.size() > 0x7FFFFFFF) {
            Complain("cannot read %s", set->file.c_str());
            return static_cast<int>(kExitFailure);
        }
        return RunOnDevice(set->connection, [&](DeviceHandle d) {
            ConfigBlock block{0, static_cast<std::int32_t>(bytes.size()), 0, bytes.data()};
            if (int code = Outcome("config-block set", ZU_DVR_NET_SetAllConfigParaEx(d, &block))) return code;
            std::fprintf(Results(), "config-block %d bytes written\n", static_cast<int>(block.size));
            return 0;
        });
    };
}

}  // namespace zudvr

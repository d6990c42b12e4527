// zudvr md5 FILE: the library's file digest.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "ZuDvrNet.h"
#include "command.h"
#include "json_writer.h"
#include "exit_codes.h"
#include "output.h"

namespace zudvr {

Runner SetupMd5(CLI::App& command) {
    command.description("prints the MD5 digest of a file (needs no recorder)");
    auto file = std::make_shared<std::string>();
    command.add_option("FILE", *file, "the file")->required();
    return [file] {
        // The library's own message for a file it cannot open goes to standard
        // output, which is the results': checked here first instead.
        std::FILE* f = std::fopen(file->c_str(), "rb");
        if (!f) {
            Complain("cannot open %s", file->c_str());
            return static_cast<int>(kExitFailure);
        }
        std::fclose(f);
        const char* digest = ZU_DVR_NET_GetMD5Code(file->c_str(), 0);
        if (!digest) {
            Complain("cannot digest %s", file->c_str());
            return static_cast<int>(kExitFailure);
        }
        EmitResult(std::string(digest) + "  " + *file,
                   [&](JsonWriter& j) { j.Field("file", *file).Field("md5", std::string(digest)); });
        return 0;
    };
}

}  // namespace zudvr

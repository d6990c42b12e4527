// zudvr: the library's work from a shell.
#include <cstdio>
#include <cstring>
#include <string>

#include "ZuDvrNet.h"
#include "tools/zudvr/config_command.h"

namespace {

int Usage() {
    std::printf(
        "usage: zudvr COMMAND [options]\n"
        "  version        library and remote-configuration interface versions\n"
        "  demo           run against an embedded recorder simulator\n");
    return 2;
}

int Version() {
    std::printf("library %s, remote configuration %s\n", ZU_DVR_NET_GetSDKVersion(), ZU_DVR_NET_GetSRDKVersion());
    return 0;
}

int Demo() {
    Version();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    if (command == "version") return Version();
    if (command == "demo") return Demo();
    if (command == "config") return zudvr::ConfigCommand(argc - 2, argv + 2);
    return Usage();
}

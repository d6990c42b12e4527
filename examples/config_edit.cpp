// Remote configuration, get-edit-set: reads the recorder's mail settings (a
// 3,376-byte record), changes one byte, writes them back and reads them
// again to see the change.  Remote configuration carries no credentials.
//
//   config_edit HOST [PORT]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ZuDvrNet.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s HOST [PORT]\n", argv[0]);
        return 2;
    }
    DeviceHandle cfg = ZU_SRDK_Open_Device(argv[1], argc > 2 ? std::atoi(argv[2]) : 8000, "", "", 0);
    if (!cfg) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> mail(3376), again(3376);
    ZuResult r = ZU_SRDK_NET_GetEmailAttr(cfg, mail.data());
    if (r == 0) {
        mail[0] = static_cast<unsigned char>(mail[0] + 1);
        r = ZU_SRDK_NET_SetEmailAttr(cfg, mail.data());
    }
    if (r == 0) r = ZU_SRDK_NET_GetEmailAttr(cfg, again.data());
    ZU_SRDK_Close_Device(cfg);
    if (r != 0) {
        std::fprintf(stderr, "remote call failed: 0x%08X\n", static_cast<unsigned>(r));
        return 1;
    }
    const bool same = std::memcmp(mail.data(), again.data(), mail.size()) == 0;
    std::printf("mail settings written and read back: %s\n", same ? "the same" : "different");
    return same ? 0 : 1;
}

// The client's reply handling on raw bytes: a loopback peer writes the input
// and closes, the client's ReadReply reads it (twice, so that bytes held back
// after a first message start the second).  The first input byte chooses the
// result slots, the wait and the holding buffer's size (which bounds each
// header read, so small sizes cut the stream finely); result slots are
// exact-size blocks, so any write past one is an overrun.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_clinet_internal.h"
#include "dvr/modules/vscp/transfer/zu_vscp_transfer.h"
#include "platform/net.h"

using namespace zu::vscp;

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;  // stays within the socket buffers: one write, no reader needed

struct Listener {
    plat::SocketHandle s = plat::kInvalidSocket;
    plat::SockAddrV4 at{};
    Listener() {
        plat::NetStartup();
        std::uint32_t loopback = 0;
        plat::ParseIPv4("127.0.0.1", &loopback);
        s = plat::TcpSocket();
        if (plat::BindAddr(s, plat::MakeAddr(loopback, 0)) != 0 || plat::Listen(s, 16) != 0 ||
            !plat::LocalAddr(s, &at))
            std::abort();
    }
};

Listener& TheListener() {
    static Listener l;
    return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > kMaxInput) return 0;
    const unsigned choice = data[0];
    ++data, --size;

    Listener& l = TheListener();
    plat::SocketHandle c = plat::TcpSocket();
    if (plat::Connect(c, l.at) != 0) std::abort();
    plat::SocketHandle peer = plat::Accept(l.s, nullptr);
    if (peer == plat::kInvalidSocket) std::abort();
    for (std::size_t sent = 0; sent < size;) {
        long n = plat::Send(peer, data + sent, size - sent);
        if (n <= 0) std::abort();
        sent += static_cast<std::size_t>(n);
    }
    plat::CloseSocket(peer);  // the client reads the bytes, then the end

    static const std::uint32_t kSlotSizes[] = {56, 4, 0, 1};
    ArgSegment slots[4];
    for (int i = 0; i < 4; ++i) slots[i] = {kSlotSizes[i] ? std::malloc(kSlotSizes[i]) : nullptr, kSlotSizes[i]};
    RemoteReply reply{};
    reply.resultCount = static_cast<std::int32_t>(choice & 3) + ((choice & 4) ? 1 : 0);
    reply.results = (choice & 8) ? nullptr : slots;

    MctpClientInternal client;
    const WaitLimit limit{(choice & 16) ? 1 : 0, 0};
    static const std::uint32_t kHolding[] = {kCallHoldingBytes, 1, 5, 3000};
    if (ZU_VSCP_Transfer_AddSocket(c, kHolding[(choice >> 5) & 3]) != 0) std::abort();
    client.ReadReply(c, &limit, &reply);
    client.ReadReply(c, &limit, &reply);
    if (ZU_VSCP_Transfer_DelSocket(c) != 0) std::abort();
    plat::CloseSocket(c);
    for (auto& s : slots) std::free(s.data);
    return 0;
}

// The readers of the device commands, the upgrade and voice talk, each run
// as an application runs it against a recorder whose answer is the input.
// The first byte chooses the reader; the rest is what the recorder sends on
// the operation's first connection after the request (further connections,
// such as talk's send direction, get a plain success head).  Every caller
// block is exactly its documented size, so a write past one is an overrun.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/net.h"
#include "platform/thread.h"
#include "sdk/media/device/cdevice26.h"

namespace {

constexpr std::size_t kMaxInput = 48 * 1024;  // within the socket buffers
constexpr long kWaitMs = 2000;

// A loopback recorder: every connection reads its request, gets its script
// and, after the script, the end of the stream.
class Peer {
public:
    Peer() {
        plat::NetStartup();
        std::uint32_t loopback = 0;
        plat::ParseIPv4("127.0.0.1", &loopback);
        listener_ = plat::TcpSocket();
        if (plat::BindAddr(listener_, plat::MakeAddr(loopback, 0)) != 0 || plat::Listen(listener_, 64) != 0 ||
            !plat::LocalAddr(listener_, &at_))
            std::abort();
        port_ = static_cast<std::int32_t>(((at_.portNbo & 0xFF) << 8) | (at_.portNbo >> 8));
    }
    std::int32_t Port() const { return port_; }

    void Serve(const std::uint8_t* data, std::size_t size, std::size_t requestSize) {
        first_.assign(data, data + size);
        requestSize_ = requestSize;
        stop_ = false;
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }
    void End() {
        stop_ = true;
        acceptor_.join();
        for (std::thread& t : sessions_) t.join();
        sessions_.clear();
    }

private:
    void AcceptLoop() {
        for (int n = 0; !stop_;) {
            if (plat::WaitReadyMs(listener_, 5, plat::WaitMode::Read) != 1) continue;
            plat::SocketHandle s = plat::Accept(listener_, nullptr);
            if (s == plat::kInvalidSocket) continue;
            std::vector<unsigned char> script = n++ == 0 ? first_ : std::vector<unsigned char>{8, 0, 0, 0, 0, 0, 0, 0};
            sessions_.emplace_back([this, s, script] { Session(s, script); });
        }
    }
    void Session(plat::SocketHandle s, const std::vector<unsigned char>& script) {
        unsigned char sink[4096];
        for (std::size_t got = 0; got < requestSize_;) {
            if (plat::WaitReadyMs(s, kWaitMs, plat::WaitMode::Read) != 1) break;
            const long n = plat::Recv(s, sink, std::min(sizeof sink, requestSize_ - got));
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        for (std::size_t sent = 0; sent < script.size();) {
            const long n = plat::Send(s, script.data() + sent, script.size() - sent);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        // The end of the answer; the socket stays until the operation is over,
        // so that closing it cannot reset what the client has yet to read.
        plat::ShutdownBoth(s);
        while (!stop_) plat::SleepMs(1);
        plat::CloseSocket(s);
    }

    plat::SocketHandle listener_ = plat::kInvalidSocket;
    plat::SockAddrV4 at_{};
    std::int32_t port_ = 0;
    std::vector<unsigned char> first_;
    std::size_t requestSize_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::vector<std::thread> sessions_;
};

Peer& ThePeer() {
    static Peer p;
    return p;
}

template <std::size_t N>
void Block(zu::CDevice26& d, std::int32_t (zu::DeviceBase::*op)(void*)) {
    std::vector<unsigned char> block(N, 0x5A);
    (d.*op)(block.data());
}

void ZU_STDCALL TalkSink(ZuUserWord user, TalkAudioBlock* block) {
    unsigned sum = 0;
    for (std::int32_t i = 0; i < block->count; ++i) sum += block->data[i];
    *reinterpret_cast<unsigned*>(user) += sum;
}

struct Reader {
    std::size_t requestSize;
    void (*run)(zu::CDevice26& device);
};

const Reader kReaders[] = {
    {500, [](zu::CDevice26& d) { Block<32>(d, &zu::DeviceBase::GetChannelColor); }},
    {500, [](zu::CDevice26& d) { Block<16>(d, &zu::DeviceBase::GetDeviceDataTime); }},
    {1024, [](zu::CDevice26& d) { Block<480>(d, &zu::DeviceBase::GetAccessRight); }},
    {500, [](zu::CDevice26& d) { Block<96>(d, &zu::DeviceBase::SetAccessRight); }},
    {500,
     [](zu::CDevice26& d) {
         std::int32_t word = 0;
         d.GetVideoFileCalendar(DvrDate{}, 0, &word);
     }},
    {500,
     [](zu::CDevice26& d) {
         std::vector<char> picture(204792);
         std::int32_t length = 0;
         if (d.Snapshot(0, picture.data(), &length) == 0 && (length < 0 || length > 204792)) __builtin_trap();
     }},
    {500,
     [](zu::CDevice26& d) {
         ConfigBlock block{};
         if (d.GetAllConfigParaEx(&block) == 0) {
             unsigned sum = 0;
             for (std::int32_t i = 0; i < block.size; ++i) sum += static_cast<unsigned char*>(block.data)[i];
             if (block.size < 0) __builtin_trap();
             std::printf("%u", sum & 0);
         }
     }},
    {500,
     [](zu::CDevice26& d) {
         std::vector<unsigned char> data(3000, 7);
         ConfigBlock block{0, static_cast<std::int32_t>(data.size()), 0, data.data()};
         d.SetAllConfigParaEx(&block);
     }},
    {500, [](zu::CDevice26& d) { d.ShutDownMachine(1); }},
    {500,
     [](zu::CDevice26& d) {
         // The upgrade's two answers; the pause after the data ends with the device.
         static const std::string path = [] {
             std::string p = "/tmp/zudvr-fuzz-firmware.bin";
             std::FILE* f = std::fopen(p.c_str(), "wb");
             std::vector<unsigned char> bytes(3000, 0x33);
             std::fwrite(bytes.data(), 1, bytes.size(), f);
             std::fclose(f);
             return p;
         }();
         d.UpdateFiletoDvr(path.c_str(), nullptr, 0);
         plat::SleepMs(20);
     }},
    {500,
     [](zu::CDevice26& d) {
         TalkParam param{};
         unsigned sum = 0;
         if (d.OpenTalk(&param, &TalkSink, reinterpret_cast<ZuUserWord>(&sum)) == 0) plat::SleepMs(15);
         d.CloseTalk(&param);
     }},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > kMaxInput) return 0;
    const Reader& reader = kReaders[data[0] % (sizeof kReaders / sizeof kReaders[0])];
    Peer& peer = ThePeer();
    peer.Serve(data + 1, size - 1, reader.requestSize);
    {
        zu::CDevice26 device;
        device.SetAddress("127.0.0.1", peer.Port(), "", "");
        reader.run(device);
        device.DropSocket();
    }
    peer.End();
    return 0;
}

// The upgrade's data against a recorder that takes it, but slower than the
// upload's minimum rate: the upload ends with STATUS_FAILED when its time
// (10 s plus the size at 16 KiB/s) is out, not when the file is through.
//
// Loopback lets a sender queue megabytes before it waits, which would hide
// the rate for minutes.  This recorder announces a small segment size and
// a small receive buffer when the connection is made, so the kernel holds
// only some tens of kilobytes and the bound is reached in about 20 s.  The
// worker runs on its own here, so that the recorder's socket is ours to set
// up before the listen.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/net.h"
#include "platform/thread.h"
#include "sdk/device/dev_socket.h"
#include "sdk/device/manage_thread.h"
#include "sdk/device/task_notice.h"
#include "sdk/media/commands/firmware_upgrade.h"
#include "sdk/media/wire/wire.h"
#include "sim/server/loopback.h"
#include "support/recorder_fixture.h"
#include "support/status_window.h"

namespace {

using Status = test::StatusWindow::Status;
constexpr std::size_t kSize = 192 * 1024;
// A quarter of the minimum rate, in steps small enough that every wait for
// room the sender makes is short of its own limit.
constexpr std::size_t kReadStep = 1024;
constexpr std::uint32_t kReadEveryMs = 250;
constexpr std::uint32_t kBoundMs =
    zu::FirmwareUpgrade::kUploadBaseMs +
    static_cast<std::uint32_t>(kSize * 1000 / zu::FirmwareUpgrade::kMinUploadBytesPerSecond);

// The recorder: answers the request and the header block, then reads the
// data at its own slow pace until the upload gives up.
class SlowReceiver {
public:
    SlowReceiver() : address_(sim::PickLoopbackAddress(0)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int mss = 536, room = 2048;
        ::setsockopt(listen_, IPPROTO_TCP, TCP_MAXSEG, &mss, sizeof mss);
        ::setsockopt(listen_, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
        std::uint32_t addr = 0;
        plat::ParseIPv4(address_.c_str(), &addr);
        const plat::SockAddrV4 at = plat::MakeAddr(addr, 0);
        ok_ = plat::BindAddr(listen_, at) == 0 && plat::Listen(listen_, 1) == 0;
        plat::SockAddrV4 bound{};
        ok_ = ok_ && plat::LocalAddr(listen_, &bound);
        port_ = static_cast<std::uint16_t>(reinterpret_cast<const std::uint8_t*>(&bound.portNbo)[0] << 8 |
                                           reinterpret_cast<const std::uint8_t*>(&bound.portNbo)[1]);
        if (ok_) thread_ = std::thread([this] { Run(); });
    }
    ~SlowReceiver() {
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        if (connection_ >= 0) ::shutdown(connection_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        if (connection_ >= 0) ::close(connection_);
        ::close(listen_);
    }
    bool Ok() const { return ok_; }
    const std::string& Address() const { return address_; }
    std::uint16_t Port() const { return port_; }
    std::size_t DataReceived() const { return data_.load(); }
    bool Closed() const { return closed_.load(); }
    bool DataIntact() const { return intact_.load(); }
    // From now on the rest is read at once, down to the end of the stream.
    void Hurry() { hurry_ = true; }

private:
    bool ReadExact(int s, unsigned char* p, std::size_t n) {
        for (std::size_t got = 0; got < n;) {
            const long r = ::recv(s, p + got, n - got, 0);
            if (r <= 0) return false;
            got += static_cast<std::size_t>(r);
        }
        return true;
    }
    void Run() {
        const int s = connection_ = ::accept(listen_, nullptr, nullptr);
        if (s < 0) return;
        unsigned char block[1024];
        const unsigned char ok[8] = {8, 0, 0, 0, 0, 0, 0, 0};
        if (ReadExact(s, block, zu::kRequestFrameSize) && ::send(s, ok, sizeof ok, 0) == 8 &&
            ReadExact(s, block, sizeof block) && ::send(s, ok, sizeof ok, 0) == 8) {
            unsigned char step[kReadStep];
            while (!stop_) {
                if (!hurry_) plat::SleepMs(kReadEveryMs);  // the recorder's pace, not a wait for anything
                const long r = ::recv(s, step, sizeof step, hurry_ ? 0 : MSG_DONTWAIT);
                if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) break;
                if (r < 0) continue;
                for (long i = 0; i < r; ++i)
                    if (step[i] != Byte(data_ + static_cast<std::size_t>(i))) intact_ = false;
                data_ += static_cast<std::size_t>(r);
            }
        }
        closed_ = !stop_;
    }

public:
    static unsigned char Byte(std::size_t i) { return static_cast<unsigned char>(i * 13 + (i >> 9)); }

private:
    std::string address_;
    int listen_ = -1;
    bool ok_ = false;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> data_{0};
    std::atomic<bool> closed_{false};
    std::atomic<bool> hurry_{false};
    std::atomic<int> connection_{-1};
    std::atomic<bool> intact_{true};
    std::thread thread_;
};

TEST(UploadRate, AnUploadSlowerThanTheMinimumRateFailsAtItsBound) {
    test::TempFolder files;
    const std::string path = (files.path / "firmware.bin").string();
    {
        std::vector<char> bytes(kSize);
        for (std::size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<char>(SlowReceiver::Byte(i));
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    SlowReceiver recorder;
    ASSERT_TRUE(recorder.Ok());
    test::StatusWindow window;
    zu::ManageThread worker;
    zu::TaskNotice notice;
    zu::DevSocket connection;
    connection.SetAddress(recorder.Address().c_str(), recorder.Port());
    {
        zu::FirmwareUpgrade upgrade(worker, notice, connection);
        const std::uint32_t start = plat::TickMs();
        ASSERT_EQ(0, upgrade.StartUpload(path.c_str(), window.Handle(), test::StatusWindow::kMessage));
        ASSERT_TRUE(window.WaitFor(STATUS_FAILED, kBoundMs + 30000)) << "the upload outlived its bound";
        const std::uint32_t took = plat::TickMs() - start;
        EXPECT_GE(took, kBoundMs - 1000);
        EXPECT_LT(took, kBoundMs + 5000);
        const std::size_t received = recorder.DataReceived();
        recorder.Hurry();
        ASSERT_TRUE(test::WaitUntil([&] { return recorder.Closed(); })) << "the connection was left open";
        // The recorder was taking data all along, and got less than the file.
        EXPECT_GT(received, 0u);
        EXPECT_LT(recorder.DataReceived(), kSize);
        EXPECT_TRUE(recorder.DataIntact());
        const std::vector<Status> seen = window.Seen();
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(Status(STATUS_FILE_SIZE, kSize), seen.front());
        EXPECT_EQ(Status(STATUS_FAILED, kSize), seen.back());
        for (std::size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_EQ(STATUS_UPGRADE_PROGRESS, seen[i].first);
        EXPECT_EQ(0, notice.busy.load()) << "the next upgrade would be refused";
    }
    window.Flush();
}

}  // namespace

// Writes the seeds of the binary protocol's harnesses from the simulator's
// own answers: it starts a simulated recorder on loopback, sends each request
// as a client would and keeps the bytes that come back.
//   capture_seeds DIR   writes DIR/identify, DIR/password, DIR/live, DIR/transact,
//                       DIR/response
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/net.h"
#include "sim/recorder/recorder_sim.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr std::size_t kBlock = 500;

void PutBE32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// A request block: magic 1, the command, msgLength, and a body.
Bytes Request(std::uint32_t command, std::uint32_t msgLength, const Bytes& body) {
    Bytes block(kBlock, 0);
    PutBE32(block.data(), 1);
    PutBE32(block.data() + 4, command);
    PutBE32(block.data() + 16, msgLength);
    std::copy(body.begin(), body.end(), block.begin() + 20);
    return block;
}

// Sends the request and keeps what arrives within the wait, up to limit bytes.
Bytes Exchange(const sim::RecorderSim& recorder, const Bytes& request, std::size_t limit) {
    std::uint32_t addr = 0;
    plat::ParseIPv4(recorder.Address().c_str(), &addr);
    plat::SocketHandle s = plat::TcpSocket();
    Bytes answer;
    if (plat::Connect(s, plat::MakeAddr(addr, recorder.Port())) != 0 ||
        plat::Send(s, request.data(), request.size()) != static_cast<long>(request.size()))
        std::abort();
    unsigned char chunk[4096];
    while (answer.size() < limit && plat::WaitReadyMs(s, 300, plat::WaitMode::Read) == 1) {
        long n = plat::Recv(s, chunk, std::min(sizeof chunk, limit - answer.size()));
        if (n <= 0) break;
        answer.insert(answer.end(), chunk, chunk + n);
    }
    plat::ShutdownBoth(s);
    plat::CloseSocket(s);
    return answer;
}

void Write(const std::filesystem::path& file, const Bytes& prefix, const Bytes& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Texts(const std::string& user, const std::string& password) {
    Bytes body(64, 0);
    std::copy(user.begin(), user.end(), body.begin());
    std::copy(password.begin(), password.end(), body.begin() + 32);
    return body;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: capture_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    plat::NetStartup();
    sim::RecorderSim recorder;
    recorder.AddUser("admin", "pw", 9);
    recorder.SetStreamRate(0, 64);
    sim::StreamScript refused;
    refused.refuseWith = 5;
    recorder.ScriptStream(4, refused);
    if (!recorder.Start()) return 1;

    const Bytes identify = Exchange(recorder, Request(10, 28, {1, 0, 0, 0, 0, 0, 0, 0}), kBlock);
    const Bytes accepted = Exchange(recorder, Request(25, 84, Texts("admin", "pw")), kBlock);
    const Bytes refusedPassword = Exchange(recorder, Request(25, 84, Texts("admin", "wrong")), kBlock);
    Bytes live(84, 0);
    PutBE32(live.data(), 1);
    PutBE32(live.data() + 4, 16);
    PutBE32(live.data() + 8, 1u << 3);
    const Bytes stream = Exchange(recorder, Request(3, 104, live), 16 + 256);
    PutBE32(live.data() + 8, 1u << 4);
    const Bytes refusedStream = Exchange(recorder, Request(3, 104, live), 64);
    recorder.Stop();

    // The identification block as it came; the other answers behind a byte
    // that chooses the pieces they arrive in.
    Write(dir / "identify" / "answer", {}, identify);
    Write(dir / "password" / "accepted", {0}, accepted);
    Write(dir / "password" / "refused", {7}, refusedPassword);
    Write(dir / "live" / "stream", {0}, stream);
    Write(dir / "live" / "refused", {7}, refusedStream);
    // The exchange's harness: a byte that chooses the buffer and the pieces,
    // then an answer.
    Write(dir / "transact" / "identify", {0}, identify);
    Write(dir / "transact" / "password", {2}, accepted);
    Write(dir / "transact" / "stream", {3}, stream);
    // The reader on bytes: a byte for the buffer (500), a count of piece
    // sizes and the sizes, then an answer.
    Write(dir / "response" / "password", {3, 0}, accepted);
    Write(dir / "response" / "identify_in_pieces", {3, 3, 1, 6, 200}, identify);
    Write(dir / "response" / "stream_refusing_short", {0x83, 1, 3}, refusedStream);
    return 0;
}

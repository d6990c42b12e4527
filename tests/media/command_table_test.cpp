// The binary commands as documented, compared row by row with the library's
// command table and with the simulator's; and the simulator refusing a
// request that breaks its command's layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/net.h"
#include "sdk/media/wire/wire.h"
#include "sim/recorder/command_layout.h"
#include "sim/recorder/recorder_sim.h"

using namespace zu;

namespace {

struct Documented {
    std::uint32_t code;
    std::uint32_t msgLength;
    std::uint32_t body;
    std::uint32_t block;
    const char* reply;
};

// block: the recorder's answer is a fixed 500-byte block; head: response
// head and packSize - 8 bytes; stream: the head, then the recorder goes on
// sending; upload: the head, then the client sends raw data; any: a few
// bytes that are not looked at; none: nothing is read.
constexpr Documented kDocumented[] = {
    {3, 104, 84, 500, "stream"},   {7, 172, 152, 500, "stream"},  {8, 152, 132, 500, "upload"},
    {9, 40, 20, 500, "head"},      {10, 28, 8, 500, "block"},     {14, 20, 0, 500, "stream"},
    {15, 44, 24, 500, "upload"},   {17, 24, 4, 500, "head"},      {18, 28, 8, 500, "any"},
    {20, 28, 8, 500, "any"},       {24, 52, 32, 500, "none"},     {25, 84, 64, 500, "head"},
    {26, 84, 64, 500, "head"},     {27, 44, 24, 500, "stream"},   {28, 44, 24, 500, "upload"},
    {29, 52, 32, 500, "head"},     {30, 36, 16, 500, "head"},     {31, 116, 96, 500, "head"},
    {32, 500, 480, 1024, "head"},  {33, 40, 20, 500, "stream"},   {34, 20, 28, 500, "head"},
    {35, 20, 28, 500, "stream"},   {158, 36, 16, 500, "head"},
};

const Documented* FindDocumented(std::uint32_t code) {
    for (const Documented& d : kDocumented)
        if (d.code == code) return &d;
    return nullptr;
}

std::string Text(Reply r) {
    switch (r) {
        case Reply::Block: return "block";
        case Reply::Head: return "head";
        case Reply::HeadThenStream: return "stream";
        case Reply::HeadThenUpload: return "upload";
        case Reply::AnyBytes: return "any";
        case Reply::None: return "none";
    }
    return "?";
}

TEST(CommandTable, FramingConstantsAreTheDocumentedOnes) {
    EXPECT_EQ(20u, kMsgHeaderSize);
    EXPECT_EQ(500u, kRequestFrameSize);
    EXPECT_EQ(1024u, kLargeRequestFrameSize);
    EXPECT_EQ(8u, kRespHeadSize);
    EXPECT_EQ(204800, kMaxPackSize);
    EXPECT_EQ(10000u, kSeqWrapAbove);
    EXPECT_EQ(20u, sim::kHeaderSize);
}

TEST(CommandTable, LibraryMatchesTheDocumentationRowByRow) {
    ASSERT_EQ(std::size(kDocumented), std::size(kCommandTable));
    for (std::size_t i = 0; i < std::size(kDocumented); ++i) {
        const Documented& d = kDocumented[i];
        const CommandInfo& c = kCommandTable[i];
        SCOPED_TRACE("command " + std::to_string(d.code));
        EXPECT_EQ(d.code, c.code) << "row " << i;
        EXPECT_EQ(d.msgLength, c.msgLength);
        EXPECT_EQ(d.body, c.bodySize);
        EXPECT_EQ(d.reply, Text(c.reply));
        EXPECT_EQ(d.msgLength, MsgLength(d.code));
        EXPECT_LE(kMsgHeaderSize + d.body, d.block == 1024 ? kLargeRequestFrameSize : kRequestFrameSize);
    }
    for (std::uint32_t code = 0; code < 256; ++code)
        EXPECT_EQ(FindDocumented(code) != nullptr, FindCommand(code) != nullptr) << "command " << code;
}

TEST(CommandTable, SimulatorMatchesTheDocumentation) {
    for (std::uint32_t code = 0; code < 256; ++code) {
        SCOPED_TRACE("command " + std::to_string(code));
        const Documented* d = FindDocumented(code);
        const sim::CommandLayout* s = sim::FindCommandLayout(code);
        ASSERT_EQ(d != nullptr, s != nullptr);
        if (!d) continue;
        EXPECT_EQ(d->msgLength, s->msgLength);
        EXPECT_EQ(d->body, s->bodySize);
        EXPECT_EQ(d->block, s->blockSize);
    }
}

// Sends one block as a client would and reads a response head, or what
// comes before the recorder closes (or 5 s pass without a byte).
std::vector<unsigned char> Exchange(const sim::RecorderSim& sim, const unsigned char* block, std::size_t n) {
    std::vector<unsigned char> reply;
    std::uint32_t addr = 0;
    if (!plat::ParseIPv4(sim.Address().c_str(), &addr)) return reply;
    plat::SocketHandle s = plat::TcpSocket();
    if (plat::Connect(s, plat::MakeAddr(addr, sim.Port())) == 0) {
        std::size_t sent = 0;
        while (sent < n) {
            long k = plat::Send(s, block + sent, n - sent);
            if (k <= 0) break;
            sent += static_cast<std::size_t>(k);
        }
        unsigned char buf[kRespHeadSize];
        while (reply.size() < kRespHeadSize && plat::WaitReadyMs(s, 5000, plat::WaitMode::Read) == 1) {
            long k = plat::Recv(s, buf, kRespHeadSize - reply.size());
            if (k <= 0) break;
            reply.insert(reply.end(), buf, buf + k);
        }
    }
    plat::CloseSocket(s);
    return reply;
}

struct BadRequest {
    const char* name;
    std::size_t offset;     // the byte that is changed
    unsigned char value;
    const char* reason;     // in the simulator's account
};

// A password check the simulator answers, then the same request broken in
// one byte each: no answer, the connection closed, the reason kept.
TEST(CommandTable, SimulatorRefusesARequestThatBreaksItsLayout) {
    const BadRequest cases[] = {
        {"sound", 0, 0, nullptr},
        {"msgLength", 19, 88, "msgLength 88, not 84"},
        {"byte behind the body", 84, 1, "byte 84 behind the body"},
        {"last byte of the block", 499, 1, "byte 499 behind the body"},
        {"magic", 3, 2, "magic 2"},
        {"reserved word", 15, 1, "reserved word"},
        {"command field", 6, 1, "command field"},
    };
    for (const BadRequest& c : cases) {
        SCOPED_TRACE(c.name);
        sim::RecorderSim sim;
        sim.SetRefusalAnswer(5);
        ASSERT_TRUE(sim.Start());
        unsigned char block[500] = {};
        BuildHeader(block, kCmdCheckPassword, 84);
        std::memcpy(block + 20, "admin", 5);
        if (c.reason) block[c.offset] = c.value;
        const std::vector<unsigned char> reply = Exchange(sim, block, sizeof block);
        sim.Stop();
        const std::vector<std::string> malformed = sim.Malformed();
        if (!c.reason) {
            ASSERT_EQ(8u, reply.size());
            EXPECT_EQ(5u, GetLE32(reply.data() + 4));
            EXPECT_TRUE(malformed.empty());
        } else {
            EXPECT_TRUE(reply.empty());
            ASSERT_EQ(1u, malformed.size());
            EXPECT_NE(std::string::npos, malformed[0].find(c.reason)) << malformed[0];
        }
    }
}

TEST(CommandTable, SimulatorReadsTheLargeBlockOfCommand32) {
    sim::RecorderSim sim;
    sim.SetHandler(kCmdReadAccess, [](sim::RecorderSim&, sim::Connection& c, const sim::Request&) {
        c.WriteAll(sim::RecorderSim::RespHead(8, 0));
    });
    ASSERT_TRUE(sim.Start());
    std::vector<unsigned char> block(kLargeRequestFrameSize, 0);
    BuildHeader(block.data(), kCmdReadAccess);
    block[20 + 479] = 0xA5;  // last byte of the body
    EXPECT_EQ(8u, Exchange(sim, block.data(), block.size()).size());
    ASSERT_EQ(1u, sim.Requests(kCmdReadAccess).size());
    EXPECT_EQ(kLargeRequestFrameSize, sim.Requests(kCmdReadAccess)[0].raw.size());
    EXPECT_EQ(0xA5, sim.Requests(kCmdReadAccess)[0].raw[499]);
    EXPECT_TRUE(sim.Malformed().empty());
    sim.Stop();
}

}  // namespace

// Binary-protocol exchanges against a recorder that keeps every single read
// short but never finishes its answer: the open as a whole, and a command
// exchange, end at their bound with the protocol's receive code.  An answer
// that comes in pieces but whole within the bound is taken.
#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "support/recorder_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Elapsed {
    std::uint32_t start = plat::TickMs();
    std::uint32_t Ms() const { return plat::TickMs() - start; }
};

Bytes LE32(std::uint32_t v) {
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 24)};
}

// The identification answer of a served recorder: the whole 500-byte block,
// the confirmation word 1 at offset 20, type byte 150 and sub-type 2.
Bytes IdentifyAnswer() {
    Bytes b(500, 0);
    Bytes size = LE32(500), one = LE32(1);
    std::copy(size.begin(), size.end(), b.begin());
    std::copy(one.begin(), one.end(), b.begin() + 20);
    b[26] = 150;
    b[27] = 2;
    return b;
}

// The answer 9 (accepted) to a password check: an 8-byte head and
// bodyBytes more.
Bytes AcceptedAnswer(std::uint32_t bodyBytes = 0) {
    Bytes b = LE32(8 + bodyBytes), answer = LE32(9);
    b.insert(b.end(), answer.begin(), answer.end());
    b.resize(8 + bodyBytes, 0);
    return b;
}

// A handler that writes the answer in pieces of `piece` bytes, pauseMs
// apart: each piece well inside one read's 5 s wait.
sim::RecorderSim::CommandHandler Dribble(Bytes answer, std::size_t piece, std::uint32_t pauseMs) {
    return [answer, piece, pauseMs](sim::RecorderSim& s, sim::Connection& c, const sim::Request&) {
        for (std::size_t at = 0; at < answer.size(); at += piece) {
            if (at) {
                for (std::uint32_t slept = 0; slept < pauseMs && !s.Stopping(); slept += 20) plat::SleepMs(20);
            }
            if (s.Stopping()) return;
            std::size_t n = std::min(piece, answer.size() - at);
            if (!c.WriteAll(answer.data() + at, n)) return;
        }
        s.HoldUntilClosed(c);
    };
}

constexpr std::uint32_t kBound = 10000 + ZU_CALL_BOUND_MS;

class ExchangeBounds : public test::RecorderTest {};

TEST_F(ExchangeBounds, AnOpenWhoseIdentificationTricklesEndsAtItsBound) {
    sim.SetHandler(10, Dribble(IdentifyAnswer(), 1, 1000));
    Elapsed t;
    std::int32_t r = 0;
    EXPECT_EQ(nullptr, Open(sim, &r));
    EXPECT_EQ(ERR_RECEIVE, r);
    EXPECT_GE(t.Ms(), kBound - 1000);
    EXPECT_LT(t.Ms(), kBound + 4000);
}

// Each exchange alone would finish inside the bound; together they do not:
// the open has one bound, not one per exchange.
TEST_F(ExchangeBounds, AnOpenHasOneBoundForBothExchanges) {
    sim.SetHandler(10, Dribble(IdentifyAnswer(), 100, 4000));   // about 16 s
    sim.SetHandler(25, Dribble(AcceptedAnswer(), 1, 3000));     // about 21 s
    Elapsed t;
    std::int32_t r = 0;
    EXPECT_EQ(nullptr, Open(sim, &r));
    EXPECT_EQ(ERR_RECEIVE, r);
    EXPECT_GE(t.Ms(), kBound - 1000);
    EXPECT_LT(t.Ms(), kBound + 4000);
}

TEST_F(ExchangeBounds, ACommandExchangeWhoseAnswerTricklesEndsAtItsBound) {
    OpenDevice();
    sim.SetHandler(25, Dribble(AcceptedAnswer(8), 1, 3000));  // 45 s for 16 bytes
    Elapsed t;
    EXPECT_EQ(ERR_RECEIVE, ZU_DVR_NET_CheckAdminPwd(device, test::kUser, test::kPassword, 0));
    EXPECT_GE(t.Ms(), kBound - 1000);
    EXPECT_LT(t.Ms(), kBound + 4000);
}

// An answer whose head arrives at once and whose announced body then
// trickles.
Bytes HeadThenBody(std::uint32_t bodyBytes) {
    Bytes b = LE32(8 + bodyBytes), zero = LE32(0);
    b.insert(b.end(), zero.begin(), zero.end());
    b.resize(8 + bodyBytes, 0x11);
    return b;
}

TEST_F(ExchangeBounds, AConfigurationBlockReadWhoseAnswerTricklesEndsAtItsBound) {
    OpenDevice();
    sim.SetHandler(14, Dribble(AcceptedAnswer(8), 1, 3000));
    ConfigBlock block{};
    Elapsed t;
    EXPECT_EQ(ERR_RECEIVE, ZU_DVR_NET_GetAllConfigParaEx(device, &block));
    EXPECT_GE(t.Ms(), kBound - 1000);
    EXPECT_LT(t.Ms(), kBound + 4000);
}

void ZU_STDCALL NoAudio(ZuUserWord, TalkAudioBlock*) {}

TEST_F(ExchangeBounds, ATalkOpeningWhoseAnswerTricklesEndsAtItsBound) {
    OpenDevice();
    sim.SetHandler(27, [](sim::RecorderSim& s, sim::Connection& c, const sim::Request& r) {
        Bytes answer = HeadThenBody(1000);
        c.WriteAll(answer.data(), 8);
        Dribble(Bytes(answer.begin() + 8, answer.end()), 1, 3000)(s, c, r);
    });
    TalkParam param{};
    Elapsed t;
    EXPECT_EQ(-1, ZU_DVR_NET_OpenTalk(device, &param, NoAudio, 0));
    EXPECT_GE(t.Ms(), kBound - 1000);
    EXPECT_LT(t.Ms(), kBound + 4000);
}

TEST_F(ExchangeBounds, ATalkOpeningWhoseHeadComesInPiecesOpens) {
    OpenDevice();
    sim.SetHandler(27, Dribble(HeadThenBody(0), 3, 100));
    TalkParam param{};
    EXPECT_EQ(0, ZU_DVR_NET_OpenTalk(device, &param, NoAudio, 0));
    EXPECT_EQ(0, ZU_DVR_NET_CloseTalk(device, &param));
}

}  // namespace

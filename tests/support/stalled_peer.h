// Peers that hold an exchange up without closing it: one that takes a
// connection and never reads, one that answers a byte at a time, slowly.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/thread.h"
#include "support/scripted_peer.h"

namespace test {

// Accepts, then neither reads nor writes until it is destroyed.
class SilentPeer {
public:
    SilentPeer()
        : peer_([this](sim::Connection&) {
              while (!done_.load()) plat::SleepMs(20);
          }) {}
    ~SilentPeer() { done_.store(true); }  // before peer_ joins its handlers
    const char* Address() const { return peer_.Address(); }
    std::int32_t Port() const { return peer_.Port(); }

private:
    std::atomic<bool> done_{false};
    ScriptedPeer peer_;
};

// Reads whatever arrives, then writes the answer one byte every pauseMs,
// each byte well inside any single wait of the library.
class TricklePeer {
public:
    TricklePeer(std::vector<unsigned char> answer, unsigned pauseMs)
        : answer_(std::move(answer)), pauseMs_(pauseMs), peer_([this](sim::Connection& c) {
              unsigned char sink[4096];
              c.ReadSome(sink, sizeof sink, 2000);
              for (unsigned char b : answer_) {
                  for (unsigned slept = 0; slept < pauseMs_ && !done_.load(); slept += 20) plat::SleepMs(20);
                  if (done_.load() || !c.WriteAll(&b, 1)) return;
              }
              while (!done_.load()) plat::SleepMs(20);
          }) {}
    ~TricklePeer() { done_.store(true); }
    const char* Address() const { return peer_.Address(); }
    std::int32_t Port() const { return peer_.Port(); }

private:
    std::atomic<bool> done_{false};
    std::vector<unsigned char> answer_;
    unsigned pauseMs_;
    ScriptedPeer peer_;
};

}  // namespace test

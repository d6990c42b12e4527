/*
 * Overwrites password bytes in recorder requests with kMaskByte, either in a block already in
 * memory or in a client's stream as it passes. The stream masker is a state machine that keeps its
 * mode, offset and remaining length between calls, so a request may be split anywhere. A finished
 * request leads back to Start; data it cannot classify puts it in Raw, where it stays until
 * Answered() resets it.
 */
#include "sim/recorder/secrets.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace sim {

namespace {
constexpr std::size_t kHeader = 20;
constexpr std::uint32_t kMagic = 1;
constexpr std::uint32_t kCmdReadAccess = 32;  // the one command with a 1024-byte block
constexpr std::size_t kRemoteHeaderLimit = 65536;
constexpr std::string_view kMethod = "REMOTE ";

std::uint32_t BE32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
}  // namespace

// A short block is masked as far as it reaches: of 60 bytes, 52 to 59 are overwritten; of 52 or
// fewer, none.
void MaskRequestSecrets(std::uint32_t command, unsigned char* block, std::size_t n) {
    if ((command & 0xFF) != kCmdPasswordCheck || n <= kPasswordOffset) return;
    const std::size_t end = n < kPasswordOffset + kPasswordWidth ? n : kPasswordOffset + kPasswordWidth;
    std::memset(block + kPasswordOffset, kMaskByte, end - kPasswordOffset);
}

// Needs the whole field, so a block under 84 bytes gives false even if the part it holds was
// masked.
bool PasswordMasked(const unsigned char* block, std::size_t n) {
    return n >= kPasswordOffset + kPasswordWidth && AllMasked(block + kPasswordOffset, kPasswordWidth);
}

bool RemoteCarriesSecret(const std::string& function) {
    return function.find("USERMNG_AddUser") != std::string::npos ||
           function.find("USERMNG_ModifyUserInfo") != std::string::npos;
}

bool AllMasked(const unsigned char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (data[i] != kMaskByte) return false;
    return n > 0;
}

void RequestStreamMask::Answered() {
    mode_ = Mode::Start;
    at_ = 0;
    blockSize_ = 0;
    remoteHeader_.clear();
    bodyLeft_ = 0;
}

void RequestStreamMask::RemoteHeaderEnds() {
    // "REMOTE <function> MCTP/1.0", then headers; the body's length is the
    // Content-Length header's.
    const std::size_t eol = remoteHeader_.find("\r\n");
    const std::string start = remoteHeader_.substr(0, eol);
    // In "REMOTE USERMNG_AddUser MCTP/1.0" a is 6 and b is 22, so the function is the 15
    // characters from index 7. Without a second space, substr takes the rest of the line.
    const std::size_t a = start.find(' '), b = start.find(' ', a + 1);
    const std::string function = a == std::string::npos ? std::string() : start.substr(a + 1, b - a - 1);
    const std::size_t length = remoteHeader_.find("\r\nContent-Length:");
    // 17 is the length of the searched text, line break included; strtoull skips blanks after the
    // colon.
    bodyLeft_ = length == std::string::npos ? 0 : std::strtoull(remoteHeader_.c_str() + length + 17, nullptr, 10);
    maskBody_ = RemoteCarriesSecret(function);
    mode_ = bodyLeft_ > 0 ? Mode::RemoteBody : Mode::Start;
    remoteHeader_.clear();
}

void RequestStreamMask::FromClient(unsigned char* data, std::size_t n) {
    for (std::size_t i = 0; i < n && mode_ != Mode::Raw; ++i) {
        switch (mode_) {
        case Mode::Start:
            // Every binary request begins with the magic word's zero byte.
            mode_ = data[i] == 0 ? Mode::Binary : Mode::RemoteHeader;
            // Hands the same byte to the mode just chosen, since it is part of the request. At i =
            // 0 the unsigned index wraps and the loop's ++i brings it back to 0.
            --i;
            break;
        case Mode::RemoteHeader:
            remoteHeader_ += static_cast<char>(data[i]);
            if (remoteHeader_.size() <= kMethod.size() && kMethod.compare(0, remoteHeader_.size(), remoteHeader_) != 0)
                mode_ = Mode::Raw;  // not a remote call: raw data
            else if (remoteHeader_.size() >= 4 && remoteHeader_.compare(remoteHeader_.size() - 4, 4, "\r\n\r\n") == 0)
                RemoteHeaderEnds();
            else if (remoteHeader_.size() > kRemoteHeaderLimit)
                mode_ = Mode::Raw;
            break;
        case Mode::RemoteBody:
            if (maskBody_) data[i] = kMaskByte;
            if (--bodyLeft_ == 0) mode_ = Mode::Start;
            break;
        case Mode::Binary:
            if (at_ < kHeader) {
                header_[at_++] = data[i];
                if (at_ == kHeader) {
                    command_ = BE32(header_ + 4);
                    if (BE32(header_) != kMagic || command_ > 0xFF) mode_ = Mode::Raw;
                    blockSize_ = command_ == kCmdReadAccess ? 1024 : 500;
                }
                break;
            }
            // The field lies beyond the 20-byte header, so command_ is already known when its
            // first byte arrives.
            if (command_ == kCmdPasswordCheck && at_ >= kPasswordOffset && at_ < kPasswordOffset + kPasswordWidth)
                data[i] = kMaskByte;
            if (++at_ == blockSize_) {
                at_ = 0;
                blockSize_ = 0;
                mode_ = Mode::Start;
            }
            break;
        case Mode::Raw:
            break;
        }
    }
}

}  // namespace sim

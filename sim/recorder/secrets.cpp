#include "sim/recorder/secrets.h"

#include <cstring>

namespace sim {

namespace {
constexpr std::size_t kHeader = 20;
constexpr std::uint32_t kMagic = 1;
constexpr std::uint32_t kCmdReadAccess = 32;  // the one command with a 1024-byte block

std::uint32_t BE32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
}  // namespace

void MaskRequestSecrets(std::uint32_t command, unsigned char* block, std::size_t n) {
    if ((command & 0xFF) != kCmdPasswordCheck || n <= kPasswordOffset) return;
    const std::size_t end = n < kPasswordOffset + kPasswordWidth ? n : kPasswordOffset + kPasswordWidth;
    std::memset(block + kPasswordOffset, kMaskByte, end - kPasswordOffset);
}

bool PasswordMasked(const unsigned char* block, std::size_t n) {
    if (n < kPasswordOffset + kPasswordWidth) return false;
    for (std::size_t i = 0; i < kPasswordWidth; ++i)
        if (block[kPasswordOffset + i] != kMaskByte) return false;
    return true;
}

bool RemoteCarriesSecret(const std::string& function) {
    return function.find("USERMNG_AddUser") != std::string::npos ||
           function.find("USERMNG_ModifyUserInfo") != std::string::npos;
}

void RequestStreamMask::Answered() {
    at_ = 0;
    blockSize_ = 0;
    raw_ = false;
}

void RequestStreamMask::FromClient(unsigned char* data, std::size_t n) {
    for (std::size_t i = 0; i < n && !raw_; ++i) {
        if (at_ < kHeader) {
            header_[at_++] = data[i];
            if (at_ == kHeader) {
                command_ = BE32(header_ + 4);
                if (BE32(header_) != kMagic || command_ > 0xFF) raw_ = true;
                blockSize_ = command_ == kCmdReadAccess ? 1024 : 500;
            }
            continue;
        }
        if (command_ == kCmdPasswordCheck && at_ >= kPasswordOffset && at_ < kPasswordOffset + kPasswordWidth)
            data[i] = kMaskByte;
        if (++at_ == blockSize_) {
            at_ = 0;
            blockSize_ = 0;
        }
    }
}

}  // namespace sim

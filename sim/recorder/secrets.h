// Where secrets travel in the requests the recorder receives, and how the
// simulator masks them in what it writes down (the request log, captures):
// the password field of the password check, and the records of the remote
// calls that carry user records, become kMaskByte throughout.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

constexpr std::uint32_t kCmdPasswordCheck = 25;
constexpr std::size_t kPasswordOffset = 52;  // in the request block
constexpr std::size_t kPasswordWidth = 32;
constexpr unsigned char kMaskByte = '*';

// Masks the secrets of a request block of n bytes in place.
void MaskRequestSecrets(std::uint32_t command, unsigned char* block, std::size_t n);
// Whether the password field of this block was masked (every byte kMaskByte).
bool PasswordMasked(const unsigned char* block, std::size_t n);
// Whether n bytes are all kMaskByte (and there is at least one).
bool AllMasked(const unsigned char* data, std::size_t n);

// Remote functions whose request records carry a password (user records).
bool RemoteCarriesSecret(const std::string& function);

// Masks the secrets of a client's byte stream as it passes, in pieces of
// any size.  The client's bytes after each of the recorder's answers begin
// with a binary request block, with a remote call (MCTP text: a call of a
// function that carries a secret has its whole body masked), or are raw
// data (a file, audio), which passes unchanged.
class RequestStreamMask {
public:
    void FromClient(unsigned char* data, std::size_t n);
    // The recorder answered: the client's next bytes start afresh.
    void Answered();

private:
    enum class Mode { Start, Binary, RemoteHeader, RemoteBody, Raw };
    void RemoteHeaderEnds();

    Mode mode_ = Mode::Start;
    unsigned char header_[20] = {};
    std::size_t at_ = 0;         // offset in the current binary block
    std::size_t blockSize_ = 0;  // 0 until its header is complete
    std::uint32_t command_ = 0;
    std::string remoteHeader_;   // a remote call's text so far
    std::uint64_t bodyLeft_ = 0;
    bool maskBody_ = false;
};

}  // namespace sim

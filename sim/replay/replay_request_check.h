// How the replay compares what the library sends with what was captured:
// binary request blocks byte for byte, with each offset named by its field,
// and MCTP requests line by line; fields whose value depends on the moment
// rather than the session (the binary header's seq, the MCTP CSeq, the
// current time a snapshot carries) can be left out of the comparison.  A
// password or a remote call's body that the capture masked
// (sim/recorder/secrets.h) is always left out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct IgnoredFields {
    bool seq = false;   // binary header offset 8
    bool cseq = false;  // MCTP "CSeq" value
    bool time = false;  // the UTC time of the snapshot and picture-stream bodies
};

// "seq,CSeq,time" (any of them, comma-separated; "" or "none" for none).
bool ParseIgnoredFields(const std::string& text, IgnoredFields* out, std::string* error);

// Whether a connection speaks MCTP text (judged from its first client bytes).
bool LooksLikeMctp(const std::vector<unsigned char>& firstClientBytes);

// The captured client bytes of a binary connection laid out as request
// blocks and raw runs, so that an offset can be named and ignored.
class BinaryLayout {
public:
    // A run of client bytes between two answers of the recorder.
    void AddTurn(const unsigned char* data, std::size_t n);
    std::string FieldAt(std::size_t offset) const;
    bool Ignored(std::size_t offset, const IgnoredFields& ignore) const;

private:
    struct Piece {
        std::size_t start = 0, length = 0;
        int request = 0;       // 1-based request number; 0 for raw data
        std::uint32_t code = 0;
        bool passwordMasked = false;
    };
    const Piece* Find(std::size_t offset) const;
    std::vector<Piece> pieces_;
    std::size_t end_ = 0;
    int requests_ = 0;
};

// Size of the request block that starts with this 20-byte header (500, or
// 1024 for the one command that uses it).
std::size_t RequestBlockSize(const unsigned char* header);

// One MCTP message cut from a byte stream: the header through its blank
// line, then Content-Length bytes.  0 while incomplete; -1 when it cannot be
// one (no blank line within 64 KiB, or a length above 16 MiB).
long MctpMessageLength(const unsigned char* data, std::size_t n);

struct MessageDifference {
    bool differs = false;
    std::size_t offset = 0;  // in the library's message
    std::string field;
};
MessageDifference CompareMctp(const std::vector<unsigned char>& captured, const std::vector<unsigned char>& live,
                              const IgnoredFields& ignore);

}  // namespace sim

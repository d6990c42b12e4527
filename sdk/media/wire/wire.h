// Layouts of the binary media protocol: the request header, the request
// block, the response head and the command table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zu {

constexpr std::size_t kMsgHeaderSize = 20;
constexpr std::size_t kRequestFrameSize = 500;    // REQUEST_FRAME_SIZE
constexpr std::size_t kLargeRequestFrameSize = 1024;  // command 32 only
constexpr std::size_t kRespHeadSize = 8;
constexpr std::int32_t kMaxPackSize = 204800;
constexpr std::uint32_t kSeqWrapAbove = 10000;

// Command codes and the msgLength each one carries.
enum Command : std::uint32_t {
    kCmdLiveStream = 3,
    kCmdDownload = 7,
    kCmdUpgrade = 8,
    kCmdSearch = 9,
    kCmdIdentify = 10,
    kCmdReadConfig = 14,
    kCmdWriteConfig = 15,
    kCmdCalendar = 17,
    kCmdShutdown = 18,
    kCmdFormat = 20,
    kCmdPtz = 24,
    kCmdCheckPassword = 25,
    kCmdStreamSound = 26,
    kCmdTalkReceive = 27,
    kCmdTalkSend = 28,
    kCmdColour = 29,
    kCmdSetTime = 30,
    kCmdWriteAccess = 31,
    kCmdReadAccess = 32,
    kCmdRecordData = 33,
    kCmdSnapshot = 34,
    kCmdPictureStream = 35,
    kCmdGetTime = 158,
};

// What the recorder sends back for a command.
enum class Reply : std::uint8_t {
    Block,           // a fixed 500-byte block instead of a response head
    Head,            // vms_resp_head and a body of packSize - 8 bytes
    HeadThenStream,  // the head, then the recorder goes on sending on the connection
    HeadThenUpload,  // the head, then the client sends raw data on the connection
    AnyBytes,        // a few bytes whose content is not looked at
    None,            // nothing is read
};

struct CommandInfo {
    std::uint32_t code;
    std::uint32_t msgLength;
    std::uint32_t bodySize;
    Reply reply;
};

// msgLength is 20 + body, except for 34 and 35 whose 28-byte body is not counted.
constexpr CommandInfo kCommandTable[] = {
    {kCmdLiveStream, 104, 84, Reply::HeadThenStream},
    {kCmdDownload, 172, 152, Reply::HeadThenStream},
    {kCmdUpgrade, 152, 132, Reply::HeadThenUpload},
    {kCmdSearch, 40, 20, Reply::Head},
    {kCmdIdentify, 28, 8, Reply::Block},
    {kCmdReadConfig, 20, 0, Reply::HeadThenStream},
    {kCmdWriteConfig, 44, 24, Reply::HeadThenUpload},
    {kCmdCalendar, 24, 4, Reply::Head},
    {kCmdShutdown, 28, 8, Reply::AnyBytes},
    {kCmdFormat, 28, 8, Reply::AnyBytes},
    {kCmdPtz, 52, 32, Reply::None},
    {kCmdCheckPassword, 84, 64, Reply::Head},
    {kCmdStreamSound, 84, 64, Reply::Head},
    {kCmdTalkReceive, 44, 24, Reply::HeadThenStream},
    {kCmdTalkSend, 44, 24, Reply::HeadThenUpload},
    {kCmdColour, 52, 32, Reply::Head},
    {kCmdSetTime, 36, 16, Reply::Head},
    {kCmdWriteAccess, 116, 96, Reply::Head},
    {kCmdReadAccess, 500, 480, Reply::Head},
    {kCmdRecordData, 40, 20, Reply::HeadThenStream},
    {kCmdSnapshot, 20, 28, Reply::Head},
    {kCmdPictureStream, 20, 28, Reply::HeadThenStream},
    {kCmdGetTime, 36, 16, Reply::Head},
};

constexpr const CommandInfo* FindCommand(std::uint32_t code) {
    for (const CommandInfo& c : kCommandTable)
        if (c.code == code) return &c;
    return nullptr;
}

// msgLength of a command of the table.
constexpr std::uint32_t MsgLength(std::uint32_t code) {
    const CommandInfo* c = FindCommand(code);
    return c ? c->msgLength : static_cast<std::uint32_t>(kMsgHeaderSize);
}

// Byte helpers for bodies: explicit byte order, never the host's by accident.
inline void PutBE32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}
inline void PutLE32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}
inline void PutLE16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline std::uint32_t GetBE32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
inline std::uint32_t GetLE32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline std::uint16_t GetLE16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// A NUL-padded text field of width bytes; a text of exactly width characters
// fills it without a terminator.  The caller has checked the length.
inline void PutText(unsigned char* p, std::size_t width, const char* text) {
    std::memset(p, 0, width);
    if (!text) return;
    std::size_t n = std::strlen(text);
    std::memcpy(p, text, n < width ? n : width);
}

// MsgHeader, 20 bytes: magic 1, command, seq, reserved, msgLength.  All but
// seq in network byte order; seq as the host holds it (little-endian).
struct MsgHeaderView {
    static constexpr std::size_t kMagic = 0, kCommand = 4, kSeq = 8, kReserved = 12, kMsgLength = 16;
};

// vms_resp_head, 8 bytes, little-endian: packSize (head included), errorcode.
struct RespHead {
    std::uint32_t packSize;
    std::int32_t errorcode;
};
inline RespHead ReadRespHead(const unsigned char* p) {
    return RespHead{GetLE32(p), static_cast<std::int32_t>(GetLE32(p + 4))};
}

// Fills a zeroed header.  The sequence counter is shared by the whole library.
void BuildHeader(unsigned char* header, std::uint32_t command, std::uint32_t totalLength);
// The header of a command of the table, with its msgLength.
inline void BuildHeader(unsigned char* header, Command command) { BuildHeader(header, command, MsgLength(command)); }
// For tests: the next seq BuildHeader will write.
void SetNextSequence(std::uint32_t value);

}  // namespace zu

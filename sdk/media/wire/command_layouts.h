// Request bodies and the answer fields of the device commands, the firmware
// upgrade and voice talk: every layout of these commands lives here.  Body
// builders write at the body (offset 20 of a zeroed block); readers take a
// whole response as Transact left it (packSize bytes, head included) and
// refuse one too short for what they read.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ZuDvrNet.h"
#include "sdk/media/wire/wire.h"

namespace zu {

// The commands whose body is the caller's block as it lies, and whose read
// form copies as many bytes back from the answer body.
struct BlockCommand {
    Command command;
    std::size_t frameSize;  // the block that goes out
    std::size_t blockSize;  // the caller's block, sent at the body
    bool copyBack;          // a read: the answer body returns into the block
};
constexpr BlockCommand kGetColourCommand{kCmdColour, kRequestFrameSize, 32, true};
constexpr BlockCommand kSetColourCommand{kCmdColour, kRequestFrameSize, 32, false};
constexpr BlockCommand kGetTimeCommand{kCmdGetTime, kRequestFrameSize, 16, true};
constexpr BlockCommand kSetTimeCommand{kCmdSetTime, kRequestFrameSize, 16, false};
constexpr BlockCommand kGetAccessCommand{kCmdReadAccess, kLargeRequestFrameSize, 480, true};
constexpr BlockCommand kSetAccessCommand{kCmdWriteAccess, kRequestFrameSize, 96, false};

void BuildBlockBody(unsigned char* body, const BlockCommand& command, const void* block);
// The copy-back part of an answer; null when the answer is too short for it.
const unsigned char* BlockAnswer(const unsigned char* response, std::int32_t length, const BlockCommand& command);

// PTZ: the channel's bit, then the caller's two words, all little-endian.
void BuildPtzBody(unsigned char* body, const std::int32_t words[2], std::int32_t channel);
// Shut-down: the mode word in network byte order.
void BuildShutdownBody(unsigned char* body, std::int32_t mode);
// Video calendar of a month: year byte, month byte.
void BuildCalendarBody(unsigned char* body, const DvrDate& date);
bool ReadCalendarAnswer(const unsigned char* response, std::int32_t length, std::int32_t* calendar);
// Snapshot: 1, channel, the UTC time as the platform's date-time record, and
// the body's own length, which the header's msgLength does not count.
void BuildSnapshotBody(unsigned char* body, std::int32_t channel, const ZuSystemTime& utc);
// The picture: the answer body.  Its length, or -1 for an answer shorter
// than its head.
std::int32_t SnapshotPictureLength(const unsigned char* response, std::int32_t length);
constexpr std::size_t kSnapshotPictureOffset = kRespHeadSize;
// Disk format: 1 and the first format argument.
void BuildFormatBody(unsigned char* body, std::int32_t argument);

// Configuration block read (command 14, no body): the answer carries a
// decimal text and the size of the data that follows it.
struct ConfigHead {
    std::int32_t textNumber;
    std::int32_t size;
};
bool ReadConfigHead(const unsigned char* response, std::int32_t length, ConfigHead* head);
// Configuration block write (command 15): the size of the data to come.
void BuildWriteConfigBody(unsigned char* body, std::int32_t size);

// Firmware upgrade (command 8): the file's name on the recorder and the
// local file's size in network byte order.
constexpr std::size_t kUpgradeNameWidth = 128;
constexpr char kUpgradeRemoteName[] = "/stm1/net_romfs.dvr";
void BuildUpgradeBody(unsigned char* body, const char* remoteName, std::uint32_t fileSize);

// Voice talk (commands 27 and 28): the application's parameter block in
// the host's order, with the start flag set by the library.
void BuildTalkBody(unsigned char* body, const TalkParam& param, bool start);

}  // namespace zu

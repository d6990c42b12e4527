/*
 * Converts between the application's values and the bodies of the recorder's commands. The build
 * functions write at fixed offsets and leave the other bytes as the caller had them; the read
 * functions take the whole response, head included, and check its length before reading. Byte
 * order depends on the field: the shutdown mode and the upgrade's file size are big-endian, the
 * other integers written through the Put helpers little-endian.
 */
#include "sdk/media/wire/command_layouts.h"

#include <cstring>

namespace zu {

namespace {
constexpr std::size_t kConfigTextOffset = 8;
constexpr std::size_t kConfigTextWidth = 20;
constexpr std::size_t kConfigSizeOffset = 28;
constexpr std::size_t kCalendarOffset = 8;
constexpr std::size_t kTalkStartFlag = 4;
constexpr std::uint32_t kSnapshotBodySize = 28;

// The decimal text of a fixed field: leading spaces, an optional sign, the
// digits up to the first other byte; saturates instead of overflowing.
std::int32_t FieldNumber(const unsigned char* p, std::size_t width) {
    // A field of "  -12x" gives -12; one without digits gives 0.
    std::size_t i = 0;
    while (i < width && p[i] == ' ') ++i;
    bool negative = false;
    if (i < width && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
    std::int64_t value = 0;
    for (; i < width && p[i] >= '0' && p[i] <= '9'; ++i) {
        value = value * 10 + (p[i] - '0');
        // Stops at 2147483648, one above the largest positive result, so that -2147483648 can
        // still be formed; the next multiplication stays far within 64 bits.
        if (value > 0x80000000LL) value = 0x80000000LL;
    }
    if (negative) return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(value > 0x7FFFFFFF ? 0x7FFFFFFF : value);
}
}  // namespace

// block must hold command.blockSize bytes, and body must have room for them.
void BuildBlockBody(unsigned char* body, const BlockCommand& command, const void* block) {
    std::memcpy(body, block, command.blockSize);
}

const unsigned char* BlockAnswer(const unsigned char* response, std::int32_t length, const BlockCommand& command) {
    // The sign is tested first, as a negative length cast to size_t would become huge and pass. A
    // longer answer is accepted.
    if (length < 0 || static_cast<std::size_t>(length) < kRespHeadSize + command.blockSize) return nullptr;
    return response + kRespHeadSize;
}

void BuildPtzBody(unsigned char* body, const std::int32_t words[2], std::int32_t channel) {
    // Channel modulo 32; a negative channel keeps its low five bits instead of
    // shifting by a negative count.
    PutLE32(body + 0, 1u << (static_cast<std::uint32_t>(channel) & 31u));
    PutLE32(body + 4, static_cast<std::uint32_t>(words[0]));
    PutLE32(body + 8, static_cast<std::uint32_t>(words[1]));
}

void BuildShutdownBody(unsigned char* body, std::int32_t mode) { PutBE32(body, static_cast<std::uint32_t>(mode)); }

void BuildCalendarBody(unsigned char* body, const DvrDate& date) {
    body[0] = date.year;
    body[1] = date.month;
}

bool ReadCalendarAnswer(const unsigned char* response, std::int32_t length, std::int32_t* calendar) {
    // Needs 8 + 4 = 12 bytes; on failure calendar is left as it was.
    if (length < static_cast<std::int32_t>(kCalendarOffset + 4)) return false;
    *calendar = static_cast<std::int32_t>(GetLE32(response + kCalendarOffset));
    return true;
}

void BuildSnapshotBody(unsigned char* body, std::int32_t channel, const ZuSystemTime& utc) {
    PutLE32(body + 0, 1);
    PutLE32(body + 4, static_cast<std::uint32_t>(channel));
    // The day of the week stands before the day, as in a Windows SYSTEMTIME. The eight fields fill
    // bytes 8 to 23, and the size follows at 24.
    const std::uint16_t fields[8] = {utc.wYear, utc.wMonth,  utc.wDayOfWeek, utc.wDay,
                                     utc.wHour, utc.wMinute, utc.wSecond,    utc.wMilliseconds};
    for (int i = 0; i < 8; ++i) PutLE16(body + 8 + 2 * i, fields[i]);
    PutLE32(body + 24, kSnapshotBodySize);
}

std::int32_t SnapshotPictureLength(const unsigned char*, std::int32_t length) {
    // A bare head gives 0, an empty picture; -1 means that not even the head is complete.
    return length < static_cast<std::int32_t>(kRespHeadSize) ? -1
                                                               : length - static_cast<std::int32_t>(kRespHeadSize);
}

void BuildFormatBody(unsigned char* body, std::int32_t argument) {
    PutLE32(body + 0, 1);
    PutLE32(body + 4, static_cast<std::uint32_t>(argument));
}

bool ReadConfigHead(const unsigned char* response, std::int32_t length, ConfigHead* head) {
    // The text takes bytes 8 to 27 and the size 28 to 31, so 32 bytes are needed.
    if (length < static_cast<std::int32_t>(kConfigSizeOffset + 4)) return false;
    head->textNumber = FieldNumber(response + kConfigTextOffset, kConfigTextWidth);
    head->size = static_cast<std::int32_t>(GetLE32(response + kConfigSizeOffset));
    return true;
}

void BuildWriteConfigBody(unsigned char* body, std::int32_t size) {
    PutLE32(body + 20, static_cast<std::uint32_t>(size));
}

void BuildUpgradeBody(unsigned char* body, const char* remoteName, std::uint32_t fileSize) {
    // The name is cut to leave room for the NUL, and the file size starts right behind the full
    // field, however short the name is.
    PutText(body, kUpgradeNameWidth - 1, remoteName);  // always NUL-terminated
    PutBE32(body + kUpgradeNameWidth, fileSize);
}

void BuildTalkBody(unsigned char* body, const TalkParam& param, bool start) {
    TalkParam copy = param;
    // Byte offset 4 is words[1]. The flag replaces whatever the caller had there, in a copy, so
    // the same parameters serve for start and stop.
    copy.words[kTalkStartFlag / 4] = start ? 1 : 0;
    std::memcpy(body, &copy, sizeof copy);
}

}  // namespace zu

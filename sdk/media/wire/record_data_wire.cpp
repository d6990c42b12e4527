/*
 * Fills the request blocks for record data over a time span and for a picture stream from one
 * moment, header first, then the body behind it.
 */
#include "sdk/media/wire/record_data_wire.h"

#include "sdk/media/wire/wire.h"

namespace zu {

namespace {
constexpr std::uint32_t kRecordDataKind = 3;
constexpr std::uint32_t kPictureBodySize = 28;
unsigned char Low(unsigned v) { return static_cast<unsigned char>(v); }
}  // namespace

void BuildRecordDataRequest(unsigned char* block, std::int32_t channel, const ZuSystemTime& start,
                            const ZuSystemTime& end) {
    BuildHeader(block, kCmdRecordData);
    unsigned char* body = block + kMsgHeaderSize;
    PutLE32(body, kRecordDataKind);
    // The channel goes as a bit, so channel 3 sends 8; it must be 0 to 31, since a shift outside
    // that range is undefined.
    PutLE32(body + 4, 1u << channel);
    // Only the start carries a date, and 2024 goes out as 24. The nine bytes end at body offset
    // 16; the last three of the 20-byte body stay zero.
    const unsigned char fields[] = {Low(start.wYear - 2000u), Low(start.wMonth),  Low(start.wDay),
                                    Low(start.wHour),         Low(start.wMinute), Low(start.wSecond),
                                    Low(end.wHour),           Low(end.wMinute),   Low(end.wSecond)};
    for (std::size_t i = 0; i < sizeof fields; ++i) body[8 + i] = fields[i];
}

void BuildPictureRequest(unsigned char* block, std::int32_t mode, std::int32_t channel, const ZuSystemTime& utc) {
    BuildHeader(block, kCmdPictureStream);
    unsigned char* body = block + kMsgHeaderSize;
    PutLE32(body, static_cast<std::uint32_t>(mode));
    PutLE32(body + 4, static_cast<std::uint32_t>(channel));
    const std::uint16_t time[] = {utc.wYear, utc.wMonth,  utc.wDayOfWeek, utc.wDay,
                                  utc.wHour, utc.wMinute, utc.wSecond,    utc.wMilliseconds};
    for (int i = 0; i < 8; ++i) PutLE16(body + 8 + 2 * i, time[i]);
    // 8 bytes of words, 16 of time and these 4 make up the 28.
    PutLE32(body + 24, kPictureBodySize);
}

}  // namespace zu

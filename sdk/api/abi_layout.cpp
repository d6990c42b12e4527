// The application sees these records with the sizes and offsets of the
// 32-bit Windows DLL; in a 32-bit build they must match to the byte.  (The
// 64-bit build widens the pointer fields and is not held to them.)
#include <cstddef>

#include "ZuDvrNet.h"
#include "dvr/modules/vscp/mctp/client/zu_vscp_mctp_client.h"

namespace zu {
namespace {

constexpr bool k32Bit = sizeof(void*) == 4;

template <typename T>
constexpr bool SizeIs(std::size_t n) { return !k32Bit || sizeof(T) == n; }
constexpr bool At(std::size_t offset, std::size_t expected) { return !k32Bit || offset == expected; }

static_assert(SizeIs<RecordFileInfo>(148), "RecordFileInfo");
static_assert(At(offsetof(RecordFileInfo, word1), 4) && At(offsetof(RecordFileInfo, word4), 16) &&
                  At(offsetof(RecordFileInfo, fileName), 20), "RecordFileInfo fields");
static_assert(SizeIs<RecordFileResult>(8) && At(offsetof(RecordFileResult, records), 4), "RecordFileResult");
static_assert(SizeIs<FileNameEntry>(8) && At(offsetof(FileNameEntry, unused), 4), "FileNameEntry");
static_assert(SizeIs<FileNameList>(8) && At(offsetof(FileNameList, entries), 4), "FileNameList");
static_assert(SizeIs<DownloadBlock>(12) && At(offsetof(DownloadBlock, totalLength), 4) &&
                  At(offsetof(DownloadBlock, data), 8), "DownloadBlock");
static_assert(SizeIs<ConfigBlock>(16) && At(offsetof(ConfigBlock, size), 4) &&
                  At(offsetof(ConfigBlock, textNumber), 8) && At(offsetof(ConfigBlock, data), 12), "ConfigBlock");
static_assert(SizeIs<TalkParam>(24) && At(offsetof(TalkParam, words), 0), "TalkParam");
static_assert(SizeIs<TalkAudioBlock>(408) && At(offsetof(TalkAudioBlock, count), 400) &&
                  At(offsetof(TalkAudioBlock, data), 404), "TalkAudioBlock");
static_assert(SizeIs<DvrDate>(8) && At(offsetof(DvrDate, month), 1) && At(offsetof(DvrDate, day), 2),
              "DvrDate");
static_assert(SizeIs<ZuSystemTime>(16) && At(offsetof(ZuSystemTime, wDayOfWeek), 4) &&
                  At(offsetof(ZuSystemTime, wDay), 6) && At(offsetof(ZuSystemTime, wMilliseconds), 14),
              "ZuSystemTime (SYSTEMTIME)");
static_assert(SizeIs<ZuWindowHandle>(4), "ZuWindowHandle");
static_assert(SizeIs<vscp::ArgSegment>(8) && At(offsetof(vscp::ArgSegment, length), 4), "ArgSegment");

}  // namespace
}  // namespace zu

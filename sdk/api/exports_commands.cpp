// Device commands, configuration block, firmware upgrade, file digest.
#include <cstdio>

#include "sdk/api/export_frame.h"
#include "sdk/media/commands/md5_text.h"

using namespace zu;
using namespace zu::api;

namespace {
// The upgrade only needs to know that the file can be read.
bool FileOpensForReading(const char* path) {
    // The file is closed again at once: the device is later given the path, not an open file.
    std::FILE* f = std::fopen(path, "r");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    std::fclose(f);
    return true;
}
}  // namespace

extern "C" {

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_UpdateFiletoDvr(DeviceHandle device, const char* path, ZuWindowHandle window,
                                                      uint32_t message) {
    // Both pointers are tested before the file is touched, so Forward has nothing left to check.
    // The file test runs outside the device's gate: an unreadable path gives ERR_FILE_OPEN even
    // when the device is already closing.
    if (!device || !path) return ERR_INVALID_ARG;
    if (!FileOpensForReading(path)) return ERR_FILE_OPEN;
    return Forward(device, true, [&](DeviceBase& d) { return d.UpdateFiletoDvr(path, window, message); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_PZTAction(DeviceHandle device, int32_t* words, int32_t channel,
                                                int32_t reserved) {
    // Only the pointer is checked; channel and reserved reach the device as the caller gave them.
    return Forward(device, words != nullptr, [&](DeviceBase& d) { return d.PZTAction(words, channel, reserved); });
}

// An empty block may come without data: size 0 with null data passes, size 16 with null data gives
// ERR_INVALID_ARG.
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetAllConfigParaEx(DeviceHandle device, ConfigBlock* block) {
    // The data goes out as it lies: a negative size or a missing block of data is refused.
    return Forward(device, block && block->size >= 0 && (block->size == 0 || block->data),
                   [&](DeviceBase& d) { return d.SetAllConfigParaEx(block); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetAllConfigParaEx(DeviceHandle device, ConfigBlock* block) {
    // Unlike the setter, this checks only the block pointer; its size and data fields go to the
    // device unexamined.
    return Forward(device, block != nullptr, [&](DeviceBase& d) { return d.GetAllConfigParaEx(block); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_ShutDownMachine(DeviceHandle device, int32_t mode) {
    return Forward(device, true, [&](DeviceBase& d) { return d.ShutDownMachine(mode); });
}

// The pointer is untyped here and in the time and access calls below, so the frame can catch a
// null but not a buffer of the wrong size.
ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetChannelColor(DeviceHandle device, void* colour32) {
    return Forward(device, colour32 != nullptr, [&](DeviceBase& d) { return d.SetChannelColor(colour32); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetChannelColor(DeviceHandle device, void* colour32) {
    return Forward(device, colour32 != nullptr, [&](DeviceBase& d) { return d.GetChannelColor(colour32); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetDeviceDataTime(DeviceHandle device, void* dateTime16) {
    return Forward(device, dateTime16 != nullptr, [&](DeviceBase& d) { return d.SetDeviceDataTime(dateTime16); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetDeviceDataTime(DeviceHandle device, void* dateTime16) {
    return Forward(device, dateTime16 != nullptr, [&](DeviceBase& d) { return d.GetDeviceDataTime(dateTime16); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetAccessRight(DeviceHandle device, void* access96) {
    return Forward(device, access96 != nullptr, [&](DeviceBase& d) { return d.SetAccessRight(access96); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetAccessRight(DeviceHandle device, void* access480) {
    return Forward(device, access480 != nullptr, [&](DeviceBase& d) { return d.GetAccessRight(access480); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_FormatHdd(DeviceHandle device, int32_t* arguments) {
    return Forward(device, arguments != nullptr, [&](DeviceBase& d) { return d.FormatHdd(arguments); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetVideoFileCalendar(DeviceHandle device, DvrDate date, int32_t reserved,
                                                           int32_t* result) {
    // The date check covers the year alone: 99 passes and 100 is refused, while month and day go
    // on unchecked.
    return Forward(device, CalendarYear(date) && result,
                   [&](DeviceBase& d) { return d.GetVideoFileCalendar(date, reserved, result); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetLogCalendar(DeviceHandle device, DvrDate date, const char* text) {
    return Forward(device, NonEmpty(text) && CalendarYear(date),
                   [&](DeviceBase& d) { return d.GetLogCalendar(date, text); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_Snapshot(DeviceHandle device, int32_t channel, char* buffer, int32_t* length) {
    // The caller must clear the outputs first: buffer has to start with a zero byte and *length
    // has to be 0. A call with 5000 still in *length gives ERR_INVALID_ARG. The null tests stand
    // before the reads they protect.
    return Forward(device, RecordChannel(channel) && buffer && length && buffer[0] == '\0' && *length == 0,
                   [&](DeviceBase& d) { return d.Snapshot(channel, buffer, length); });
}

// length decides what the pointer means: 0 takes it as a file path, 5 as five bytes in memory, and
// a negative value gives null. An empty memory block therefore cannot be asked for. With no device
// there is no gate to pass, so Guarded is used directly and an exception also gives null.
ZU_API const char* ZU_STDCALL ZU_DVR_NET_GetMD5Code(const char* pathOrData, int32_t length) {
    if (!pathOrData || length < 0) return nullptr;
    return Guarded<const char*>(nullptr, [&] {
        return length == 0 ? Md5TextOfFile(pathOrData)
                           : Md5TextOfMemory(pathOrData, static_cast<std::size_t>(length));
    });
}

}  // extern "C"

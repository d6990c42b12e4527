// Recordings: search, download, record data by time.
#include "sdk/api/export_frame.h"
#include "sdk/media/recordings/download_task.h"
#include "sdk/media/recordings/file_list.h"

using namespace zu;
using namespace zu::api;

extern "C" {

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SearchAVFileList(DeviceHandle device, int32_t selectorA, struct tm* start,
                                                       struct tm* end, FileNameList* names, int32_t /*reserved*/,
                                                       int32_t selectorB, RecordFileResult* result) {
    // The two times and the result must be given, but names is not tested, so a null list reaches
    // SearchAVFileList.
    return Forward(device, start && end && result, [&](DeviceBase& d) {
        return d.SearchAVFileList(selectorA, start, end, names, selectorB, result);
    });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_FreeFileList(FileNameList* list) {
    // The list is freed without a device handle, so this call does not pass a device's gate. A
    // null list is left for FreeFileList to judge.
    return Guarded<ZuResult>(ERR_NO_RESOURCES, [&] { return FreeFileList(list); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetFileDataCallBackVMS(DeviceHandle device, ZuUserWord user,
                                                             FileDataCallback callback) {
    // This callback is set for the device as a whole, whereas ZU_DVR_NET_BeginDownloadTask takes a
    // callback of its own for each task.
    return Forward(device, true, [&](DeviceBase& d) { return d.SetFileDataCallBackVMS(user, callback); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_VodDownloadClipVMS(DeviceHandle device, const char* fileName, int32_t word1,
                                                         int32_t word2, int32_t word3, int32_t word4) {
    // word3 is the one number without a test here. A word1 of 4 or a word2 of -1 fails the
    // condition whatever the other arguments hold.
    return Forward(device, NonEmpty(fileName) && InRange(word1, 0, 3) && word2 >= 0 && word4 >= 0,
                   [&](DeviceBase& d) { return d.VodDownloadClipVMS(fileName, word1, word2, word3, word4); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_StopDownLoadVideoFile(DeviceHandle device) {
    return Forward(device, true, [&](DeviceBase& d) { return d.StopDownLoadVideoFile(); });
}

ZU_API void* ZU_CDECL ZU_DVR_NET_BeginDownloadTask(DeviceHandle device, const char* fileName, int32_t word1,
                                                   int32_t word2, int32_t word3, int32_t word4,
                                                   FileDataCallback callback, ZuUserWord user) {
    // The four words are not range-checked here as they are in ZU_DVR_NET_VodDownloadClipVMS. Each
    // refusal looks the same to the caller: a null task.
    if (!device || !NonEmpty(fileName)) return nullptr;
    return Guarded<void*>(nullptr, [&]() -> void* {
        DeviceBase& d = *static_cast<DeviceBase*>(device);
        // The pass is taken by hand because this export returns a task pointer and not a ZuResult.
        // It lasts until BeginDownloadTask has returned, so a close that starts meanwhile waits
        // for the set-up to finish. If the close came first, Admitted is false and d must not be
        // used.
        CallGate::Pass pass(d.Gate());
        return pass.Admitted() ? BeginDownloadTask(d, fileName, word1, word2, word3, word4, callback, user) : nullptr;
    });
}

ZU_API ZuResult ZU_CDECL ZU_DVR_NET_EndDownloadTask(void* task) {
    if (!task) return ERR_INVALID_ARG;
    // The task pointer is all this call gets, so no gate is passed at this level.
    return Guarded<ZuResult>(ERR_NO_RESOURCES, [&] { return EndDownloadTask(task); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_SetRecordDataCallBack(DeviceHandle device, int32_t channel,
                                                            RecordDataCallback callback, ZuUserWord user) {
    // A null callback is refused, so this export cannot be used to clear a callback set earlier.
    return Forward(device, callback && RecordChannel(channel),
                   [&](DeviceBase& d) { return d.SetRecordDataCallBack(channel, callback, user); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_GetRecordDataByTime(DeviceHandle device, int32_t channel,
                                                          ZuSystemTime start, ZuSystemTime end) {
    // Both times arrive by value, so there are no pointers to test. Their order is not checked
    // here: a start after the end still reaches the device.
    return Forward(device, RecordChannel(channel),
                   [&](DeviceBase& d) { return d.GetRecordDataByTime(channel, start, end); });
}

ZU_API ZuResult ZU_STDCALL ZU_DVR_NET_StopRecordData(DeviceHandle device, int32_t channel) {
    return Forward(device, RecordChannel(channel), [&](DeviceBase& d) { return d.StopRecordData(channel); });
}

}  // extern "C"

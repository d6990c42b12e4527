// The root of the device classes.  Every DeviceHandle points to one of these;
// the exports reach a device's behaviour through the numbered operation slots
// below, declared in slot order.  A slot that a class does not override
// answers ERR_NOT_SUPPORTED without any effect.
#pragma once
#include <cstdint>
#include <ctime>

#include "ZuDvrNet.h"
#include "sdk/device/call_gate.h"
#include "sdk/device/receiver_thread.h"
#include "sdk/device/remote_side.h"

namespace zu {

// A forward declaration is enough for the pointer held here. Code that calls or deletes the object
// must include dev_socket.h, as device_base.cpp does.
class DevSocket;

// Numbers follow declaration order, so a method inserted in the middle would shift the number of
// each one after it; subclasses continue the count, as DvrDevice does with 43 and 44. Slot2 is
// pure, so a class must define it before it can be built, even with an empty body as in
// ProbeDevice. Slots 3 and 40 to 42 have working defaults in device_base.cpp.
class DeviceBase {
public:
    // Has to be spelled out, because declaring the deleted copy constructor suppresses the
    // implicit default one. Copies are barred since two devices would otherwise hold the same
    // controlSocket_ and each could delete it.
    DeviceBase() = default;
    DeviceBase(const DeviceBase&) = delete;
    DeviceBase& operator=(const DeviceBase&) = delete;

    /* 0 */ virtual ~DeviceBase();
    /* 1 */ virtual std::int32_t Slot1(std::int32_t, std::int32_t) { return ERR_NOT_SUPPORTED; }
    /* 2 */ virtual void Slot2() = 0;
    /* 3 */ virtual std::int32_t SetAddress(const char* address, std::int32_t port, const char* user,
                                            const char* password);
    /* 4 */ virtual std::int32_t Logout() { return ERR_NOT_SUPPORTED; }
    /* 5 */ virtual std::int32_t Slot5(std::int32_t) { return ERR_NOT_SUPPORTED; }
    /* 6 */ virtual std::int32_t StartRealAV(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                             std::int32_t, std::int32_t, const char*, const char*) {
        // An override must repeat this parameter list exactly. With a different one and no
        // override keyword it would become a new virtual method, and calls through this slot would
        // still end here.
        return ERR_NOT_SUPPORTED;
    }
    /* 7 */ virtual std::int32_t SetRealDataCallBack(std::int32_t, ZuUserWord, RealDataCallback) {
        // The context comes before the callback here and in slot 29, but after it in slots 12 and
        // 35.
        return ERR_NOT_SUPPORTED;
    }
    /* 8 */ virtual std::int32_t StopRealAV(std::int32_t) { return ERR_NOT_SUPPORTED; }
    /* 9 */ virtual std::int32_t OpenStreamSound(std::int32_t) { return ERR_NOT_SUPPORTED; }
    /* 10 */ virtual std::int32_t CloseStreamSound(std::int32_t) { return ERR_NOT_SUPPORTED; }
    /* 11 */ virtual std::int32_t SetStreamVolume(std::int32_t, std::int32_t) { return ERR_NOT_SUPPORTED; }
    /* 12 */ virtual std::int32_t OpenTalk(TalkParam*, TalkDataCallback, ZuUserWord) { return ERR_NOT_SUPPORTED; }
    /* 13 */ virtual std::int32_t CloseTalk(TalkParam*) { return ERR_NOT_SUPPORTED; }
    /* 14 */ virtual std::int32_t SendAudioData(const void*, std::int32_t, std::int32_t, std::int32_t) {
        return ERR_NOT_SUPPORTED;
    }
    /* 15 */ virtual std::int32_t SearchAVFileList(std::int32_t, std::tm*, std::tm*, FileNameList*,
                                                   std::int32_t, RecordFileResult*) {
        // The list and the result are left as the caller passed them, so the return value must be
        // checked before either is read.
        return ERR_NOT_SUPPORTED;
    }
    /* 16 */ virtual std::int32_t StopDownLoadVideoFile() { return ERR_NOT_SUPPORTED; }
    /* 17 */ virtual std::int32_t FormatHdd(std::int32_t*) { return ERR_NOT_SUPPORTED; }
    /* 18 */ virtual std::int32_t UpdateFiletoDvr(const char*, ZuWindowHandle, std::uint32_t) {
        return ERR_NOT_SUPPORTED;
    }
    /* 19 */ virtual std::int32_t PZTAction(std::int32_t*, std::int32_t, std::int32_t) { return ERR_NOT_SUPPORTED; }
    /* 20 */ virtual std::int32_t SetAllConfigParaEx(ConfigBlock*) { return ERR_NOT_SUPPORTED; }
    /* 21 */ virtual std::int32_t GetAllConfigParaEx(ConfigBlock*) { return ERR_NOT_SUPPORTED; }
    /* 22 */ virtual std::int32_t ShutDownMachine(std::int32_t) { return ERR_NOT_SUPPORTED; }
    /* 23 */ virtual std::int32_t GetChannelColor(void*) { return ERR_NOT_SUPPORTED; }
    /* 24 */ virtual std::int32_t SetChannelColor(void*) { return ERR_NOT_SUPPORTED; }
    /* 25 */ virtual std::int32_t GetDeviceDataTime(void*) { return ERR_NOT_SUPPORTED; }
    /* 26 */ virtual std::int32_t SetDeviceDataTime(void*) { return ERR_NOT_SUPPORTED; }
    /* 27 */ virtual std::int32_t GetAccessRight(void*) { return ERR_NOT_SUPPORTED; }
    /* 28 */ virtual std::int32_t SetAccessRight(void*) { return ERR_NOT_SUPPORTED; }
    /* 29 */ virtual std::int32_t SetFileDataCallBackVMS(ZuUserWord, FileDataCallback) { return ERR_NOT_SUPPORTED; }
    /* 30 */ virtual std::int32_t VodDownloadClipVMS(const char*, std::int32_t, std::int32_t, std::int32_t,
                                                     std::int32_t) {
        return ERR_NOT_SUPPORTED;
    }
    /* 31 */ virtual std::int32_t GetVideoFileCalendar(DvrDate, std::int32_t, std::int32_t*) {
        // The output integer is not written on this path either.
        return ERR_NOT_SUPPORTED;
    }
    /* 32 */ virtual std::int32_t GetLogCalendar(DvrDate, const char*) { return ERR_NOT_SUPPORTED; }
    /* 33 */ virtual std::int32_t CheckAdminPwd(const char*, const char*, std::int32_t) { return ERR_NOT_SUPPORTED; }
    /* 34 */ virtual std::int32_t GetRecordDataByTime(std::int32_t, ZuSystemTime, ZuSystemTime) {
        return ERR_NOT_SUPPORTED;
    }
    /* 35 */ virtual std::int32_t SetRecordDataCallBack(std::int32_t, RecordDataCallback, ZuUserWord) {
        // Nothing is stored, so after this answer the callback will not be called on the base's
        // account.
        return ERR_NOT_SUPPORTED;
    }
    /* 36 */ virtual std::int32_t StopRecordData(std::int32_t) { return ERR_NOT_SUPPORTED; }
    /* 37 */ virtual std::int32_t Snapshot(std::int32_t, char*, std::int32_t*) { return ERR_NOT_SUPPORTED; }
    /* 38 */ virtual std::int32_t SetChannelWord(std::int32_t, std::int32_t, std::uintptr_t) { return ERR_NOT_SUPPORTED; }
    /* 39 */ virtual std::int32_t StartPictureStream(std::int32_t, std::int32_t, ZuUserWord) {
        return ERR_NOT_SUPPORTED;
    }
    /* 40 */ virtual std::int32_t setDisConnect();
    /* 41 */ virtual std::int32_t CloseSocket();
    /* 42 */ virtual std::int32_t DropSocket();

    // Null before slot 3 has first succeeded and again after slot 42. The device keeps ownership,
    // so a pointer taken here must not be used once DropSocket has run.
    DevSocket* ControlSocket() const { return controlSocket_; }
    // True when the caller runs inside one of this device's callbacks (on a
    // receiver thread whose owner is this device).
    bool InOwnCallback() const { return ReceiverThread::CallingFrom(static_cast<const void*>(this)); }
    // Refers to a member, so the reference is valid only as long as the device is.
    RemoteSide& Remote() { return remote_; }
    // Every call on the device passes it; the close shuts it.
    CallGate& Gate() { return gate_; }

protected:
    // Being set says only that the object exists; whether it has a socket is answered by its
    // IsConnected.
    DevSocket* controlSocket_ = nullptr;  // created by slot 3, destroyed by slot 42
    RemoteSide remote_;  // the remote-call client, then the call descriptor
    // DvrDevice hands this gate's wake group to its two workers, so their threads must have ended
    // before the gate is destroyed; its destructor stops them first, while the base members still
    // exist.
    CallGate gate_;
};

}  // namespace zu

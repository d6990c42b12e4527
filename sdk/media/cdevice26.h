// The recorder family that the library serves (identification type byte 150).
//
// Its operations come in families, one class each in sdk/media/<family>.{h,cpp}
// (live streams, stream sound, password check, ...).  CDevice26 owns one
// member per family, and each slot it overrides forwards to its family in
// one line; the family holds the operation's state and its protocol.
//
// Adding a family (say "snapshots", slot 37):
//   1. sdk/media/snapshots.h/.cpp: class Snapshots { explicit
//      Snapshots(DeviceBase& device); std::int32_t Take(...); state... };
//      it reaches the device only through DeviceBase's public interface
//      (ControlSocket() for the address, InOwnCallback(), the handle
//      static_cast<DeviceHandle>(&device) for callbacks).
//   2. here: #include "sdk/media/snapshots.h", a member
//      `Snapshots snapshots_{*this};` below, and the override
//      `std::int32_t Snapshot(std::int32_t ch, char* b, std::int32_t* n) override
//       { return snapshots_.Take(ch, b, n); }`.
//   3. A family that runs callbacks on a thread of its own builds it on
//      ReceiverThread (sdk/device/receiver_thread.h) with the device as the
//      owner, and stops it in its destructor; ~CDevice26 needs no change.
#pragma once
#include <cstdint>

#include "sdk/device/dvr_device.h"
#include "sdk/media/live_streams.h"
#include "sdk/media/password_check.h"
#include "sdk/media/search.h"
#include "sdk/media/stream_sound.h"

namespace zu {

class CDevice26 : public DvrDevice {
public:
    CDevice26();
    ~CDevice26() override;

    // One request/response exchange on a connection (see sdk/media/transact.cpp).
    static std::int32_t Transact(DevSocket& connection, unsigned char* buffer, std::int32_t* length,
                                 std::int32_t bufferSize, bool connectFirst, long waitSeconds);

    bool Valid() const { return search_.Valid(); }

    std::int32_t StartRealAV(std::int32_t, std::int32_t channel, std::int32_t, std::int32_t, std::int32_t word1,
                             std::int32_t word2, const char* text1, const char* text2) override {
        return live_.Start(channel, word1, word2, text1, text2);
    }
    std::int32_t SetRealDataCallBack(std::int32_t channel, ZuUserWord context, RealDataCallback callback) override {
        return live_.SetCallback(channel, context, callback);
    }
    std::int32_t StopRealAV(std::int32_t channel) override { return live_.Stop(channel); }
    std::int32_t OpenStreamSound(std::int32_t channel) override { return sound_.Switch(channel, true); }
    std::int32_t CloseStreamSound(std::int32_t channel) override { return sound_.Switch(channel, false); }
    std::int32_t CheckAdminPwd(const char* user, const char* password, std::int32_t) override {
        return password_.Check(user, password);
    }
    std::int32_t SearchAVFileList(std::int32_t selectorA, std::tm* start, std::tm* end, FileNameList*,
                                  std::int32_t selectorB, RecordFileResult* result) override {
        return search_.Run(selectorA, start, end, selectorB, result);
    }

    // True while the channel holds a stream connection (streaming or lost).
    bool HasStream(std::int32_t channel) const { return live_.Has(channel); }

protected:
    // The operation families, in the order they are built.
    LiveStreams live_{*this};
    StreamSound sound_{*this, live_};
    PasswordCheck password_{*this};
    RecordSearch search_{*this};
};

}  // namespace zu

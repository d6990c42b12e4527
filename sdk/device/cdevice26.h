// The recorder family that the library serves (identification type byte 150).
#pragma once
#include <atomic>
#include <cstdint>

#include "sdk/device/dvr_device.h"
#include "sdk/media/search.h"

namespace zu {

// What a successful live-stream start left for the stream sound switch.  The
// identifiers are kept as the recorder sent them.
struct StreamRecord {
    std::atomic<std::uint32_t> streamId1{0};
    std::atomic<std::uint32_t> streamId2{0};
    std::atomic<std::int32_t> active{0};
};

class CDevice26 : public DvrDevice {
public:
    CDevice26();
    ~CDevice26() override;

    // One request/response exchange on a connection (see sdk/media/transact.cpp).
    static std::int32_t Transact(DevSocket& connection, unsigned char* buffer, std::int32_t* length,
                                 std::int32_t bufferSize, bool connectFirst, long waitSeconds);

    bool Valid() const { return search_.Valid(); }

    // Live audio and video (sdk/media/live_stream.cpp, stream_sound.cpp).
    std::int32_t StartRealAV(std::int32_t a, std::int32_t channel, std::int32_t b, std::int32_t c,
                             std::int32_t streamWord1, std::int32_t streamWord2, const char* text1,
                             const char* text2) override;
    std::int32_t StopRealAV(std::int32_t channel) override;
    std::int32_t OpenStreamSound(std::int32_t channel) override;
    std::int32_t CloseStreamSound(std::int32_t channel) override;
    // Password check (sdk/media/password_check.cpp).
    std::int32_t CheckAdminPwd(const char* user, const char* password, std::int32_t reserved) override;
    // Recordings (sdk/media/search.cpp).
    std::int32_t SearchAVFileList(std::int32_t selectorA, std::tm* start, std::tm* end, FileNameList*,
                                  std::int32_t selectorB, RecordFileResult* result) override {
        return search_.Run(controlSocket_, selectorA, start, end, selectorB, result);
    }

    const StreamRecord& Stream(std::int32_t channel) const { return streams_[channel]; }

protected:
    std::int32_t StreamSound(std::int32_t channel, bool on);

    RecordSearch search_;
    // (the other per-operation state of the later operations joins above)
    StreamRecord streams_[CHANNEL_SLOTS];
};

}  // namespace zu

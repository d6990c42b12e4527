// An opened simulated recorder that serves recorded files, and the time
// records the recording exports take.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "ZuDvrNet.h"
#include "sim/recording_service.h"
#include "support/recorder_fixture.h"

namespace test {

inline std::tm Tm(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

inline ZuSystemTime SysTime(int year, int month, int day, int hour, int minute, int second) {
    ZuSystemTime t{};
    t.wYear = static_cast<std::uint16_t>(year);
    t.wMonth = static_cast<std::uint16_t>(month);
    t.wDay = static_cast<std::uint16_t>(day);
    t.wHour = static_cast<std::uint16_t>(hour);
    t.wMinute = static_cast<std::uint16_t>(minute);
    t.wSecond = static_cast<std::uint16_t>(second);
    return t;
}

inline std::uint64_t DigestOf(const std::vector<unsigned char>& bytes) {
    sim::Digest d;
    d.Add(bytes.data(), bytes.size());
    return d.Value();
}

// A recorded file of the catalogue by hand.
inline sim::RecordedFile File(const std::string& name, int channel, std::uint32_t size, int hour = 10) {
    sim::RecordedFile f;
    f.name = name;
    f.year = 2026;
    f.month = 12;
    f.day = 24;
    f.channel = channel;
    f.start = sim::Clock{static_cast<std::uint8_t>(hour), 0, 0};
    f.end = sim::Clock{static_cast<std::uint8_t>(hour), 59, 59};
    f.size = size;
    return f;
}

class RecordingsTest : public RecorderTest {
protected:
    void SetUp() override {
        recordings.Attach(sim);
        RecorderTest::SetUp();
        if (HasFatalFailure()) return;
        OpenDevice();
    }

    sim::RecordingService recordings;
};

}  // namespace test

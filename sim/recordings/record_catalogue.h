// The simulated recorder's recorded files: per day and channel, with contents
// that are a pure function of the file's name, so a client (or a test) can
// check every byte it downloads against a digest.
//
// Unless turned off, every day holds generated files: channel c records
// half an hour every four hours, from hour c % 4 on (six files a channel,
// 96 a day).  Files added by hand come on top.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct Clock {
    std::uint8_t hour = 0, minute = 0, second = 0;
    std::uint32_t Seconds() const { return hour * 3600u + minute * 60u + second; }
};

struct RecordedFile {
    std::string name;            // at most 127 characters
    int year = 2026, month = 1, day = 1;
    int channel = 0;             // 0..15
    Clock start, end;
    std::uint32_t size = 0;      // bytes
    std::uint32_t kind = 0;      // 0 regular, 1 motion, 2 alarm, 3 manual
    std::string path;            // its bytes on disk; empty: ContentByte(name, i)
};

// FNV-1a, 64 bits: the digest the catalogue gives for every file.
class Digest {
public:
    void Add(const unsigned char* data, std::size_t n);
    std::uint64_t Value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

class RecordCatalogue {
public:
    void SetGenerated(bool on);
    void Add(const RecordedFile& file);
    void Clear();  // hand-added files only

    // Every file of a day (generated ones first, by channel and time).
    std::vector<RecordedFile> Day(int year, int month, int day) const;
    // Whether a day of the month holds any file (one bit per day, bit 0 the 1st).
    std::uint32_t MonthDays(int year, int month) const;
    // The file of this name on any day; false when there is none.
    bool Find(const std::string& name, RecordedFile* out) const;

    // Byte index of the contents of any stream named by seed.
    static unsigned char ContentByte(const std::string& seed, std::uint64_t index);
    static void Fill(const std::string& seed, std::uint64_t from, unsigned char* out, std::size_t n);
    static std::uint64_t ContentDigest(const std::string& seed, std::uint64_t size);
    static std::string GeneratedName(int year, int month, int day, int channel, int hour);

private:
    mutable std::mutex lock_;
    bool generated_ = true;
    std::vector<RecordedFile> added_;
};

}  // namespace sim

/*
 * Serves a repeatable catalogue of recordings: files derived from date, channel and hour, plus
 * files added by hand. Day() lists both kinds, Find() looks a name up in the added ones and then
 * parses it as a generated one, and MonthDays() is built on Day(). File contents are not stored
 * but computed from a seed string and a byte index. The added files and the generated switch are
 * shared state, guarded by lock_.
 */
#include "sim/recordings/record_catalogue.h"

#include <cstdio>

namespace sim {

namespace {
constexpr int kChannels = 16;
constexpr int kEveryHours = 4;
constexpr std::uint32_t kMinSize = 16384;
constexpr std::uint32_t kSizeSpread = 49152;

std::uint64_t Seed(const std::string& seed) {
    Digest d;
    d.Add(reinterpret_cast<const unsigned char*>(seed.data()), seed.size());
    return d.Value();
}

// One mixing step per 8 bytes keeps every byte a function of its position
// alone, so a shifted, lost or repeated block never matches.
std::uint64_t Mix(std::uint64_t x) {
    // Each step can be undone (a shifted xor, an odd multiplier), so different inputs always give
    // different words.
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

RecordedFile Generated(int year, int month, int day, int channel, int hour) {
    RecordedFile f;
    f.name = RecordCatalogue::GeneratedName(year, month, day, channel, hour);
    f.year = year;
    f.month = month;
    f.day = day;
    f.channel = channel;
    f.start = Clock{static_cast<std::uint8_t>(hour), 0, 0};
    f.end = Clock{static_cast<std::uint8_t>(hour), 29, 59};
    // Sizes run from 16384 to 65535 and depend on the name alone, so Day() and Find() report the
    // same file alike.
    f.size = kMinSize + static_cast<std::uint32_t>(Seed(f.name) % kSizeSpread);
    f.kind = static_cast<std::uint32_t>(hour / kEveryHours) % 4;
    return f;
}
}  // namespace

void Digest::Add(const unsigned char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        value_ ^= data[i];
        value_ *= 0x100000001b3ull;
    }
}

void RecordCatalogue::SetGenerated(bool on) {
    std::lock_guard<std::mutex> g(lock_);
    generated_ = on;
}

void RecordCatalogue::Add(const RecordedFile& file) {
    std::lock_guard<std::mutex> g(lock_);
    added_.push_back(file);
}

void RecordCatalogue::Clear() {
    std::lock_guard<std::mutex> g(lock_);
    added_.clear();
}

std::string RecordCatalogue::GeneratedName(int year, int month, int day, int channel, int hour) {
    char name[64];
    std::snprintf(name, sizeof name, "ch%02d_%04d%02d%02d_%02d0000.264", channel, year, month, day, hour);
    return name;
}

// Channels start at staggered hours: channel 6 records at 2, 6, 10, 14, 18 and 22. Added files
// follow in the order they were added, duplicates included.
std::vector<RecordedFile> RecordCatalogue::Day(int year, int month, int day) const {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<RecordedFile> out;
    if (generated_)
        for (int channel = 0; channel < kChannels; ++channel)
            for (int hour = channel % kEveryHours; hour < 24; hour += kEveryHours)
                out.push_back(Generated(year, month, day, channel, hour));
    for (const RecordedFile& f : added_)
        if (f.year == year && f.month == month && f.day == day) out.push_back(f);
    return out;
}

std::uint32_t RecordCatalogue::MonthDays(int year, int month) const {
    static const int kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    const int length = kLength[month - 1] + (month == 2 && leap ? 1 : 0);
    std::uint32_t days = 0;
    // Day 1 is bit 0. Day() takes lock_ itself, so this method must not hold it: std::mutex is not
    // recursive. A change made meanwhile may therefore show in the later days only.
    for (int day = 1; day <= length; ++day)
        if (!Day(year, month, day).empty()) days |= 1u << (day - 1);
    return days;
}

bool RecordCatalogue::Find(const std::string& name, RecordedFile* out) const {
    {
        std::lock_guard<std::mutex> g(lock_);
        // Added files come first, so one that bears a generated name hides the generated file;
        // among equal names the first added wins.
        for (const RecordedFile& f : added_)
            if (f.name == name) return *out = f, true;
        if (!generated_) return false;
    }
    int channel = 0, year = 0, month = 0, day = 0, hour = 0;
    if (std::sscanf(name.c_str(), "ch%2d_%4d%2d%2d_%2d0000.264", &channel, &year, &month, &day, &hour) != 5)
        return false;
    // Five conversions do not prove that the text after the hour matched, and "ch5_" parses like
    // "ch05_"; rebuilding the name and comparing settles both. The hour test rejects slots Day()
    // never lists, such as channel 6 at hour 9.
    if (channel < 0 || channel >= kChannels || hour < 0 || hour >= 24 || hour % kEveryHours != channel % kEveryHours ||
        month < 1 || month > 12 || day < 1 || day > 31 || GeneratedName(year, month, day, channel, hour) != name)
        return false;
    *out = Generated(year, month, day, channel, hour);
    return true;
}

unsigned char RecordCatalogue::ContentByte(const std::string& seed, std::uint64_t index) {
    unsigned char b;
    Fill(seed, index, &b, 1);
    return b;
}

void RecordCatalogue::Fill(const std::string& seed, std::uint64_t from, unsigned char* out, std::size_t n) {
    const std::uint64_t s = Seed(seed);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t at = from + i;
        // Eight neighbouring bytes share one mixed word, lowest byte first: index 13 is word 1
        // shifted right by 40. Only the absolute index counts, so reads from any offset agree.
        out[i] = static_cast<unsigned char>(Mix(s + (at >> 3)) >> (8 * (at & 7)));
    }
}

std::uint64_t RecordCatalogue::ContentDigest(const std::string& seed, std::uint64_t size) {
    Digest d;
    unsigned char chunk[4096];
    for (std::uint64_t at = 0; at < size;) {
        // A size of 10000 goes through as 4096, 4096 and 1808 bytes; the digest carries over
        // between chunks, so the split does not affect the result.
        std::size_t n = static_cast<std::size_t>(size - at < sizeof chunk ? size - at : sizeof chunk);
        Fill(seed, at, chunk, n);
        d.Add(chunk, n);
        at += n;
    }
    return d.Value();
}

}  // namespace sim

/*
 * Plays the device's part for a set of commands: the constructor registers one handler per command
 * on the host, and a handler reads its fields behind the request's 20-byte header and replies from
 * stored or scripted state. Replies go through Answer, which applies the command's fault, except
 * that PTZ sends nothing and the upgrade follows its own script. Setters, getters and handlers
 * share the members under lock_. Handlers copy what they need and release the lock before they
 * write, because Answer takes the same mutex again.
 */
#include "sim/recorder/device_commands_sim.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/thread.h"
#include "sim/media/jpeg_picture.h"

namespace sim {

namespace {
// Command codes and layouts as the protocol documentation gives them.
constexpr std::uint32_t kCmdUpgrade = 8;
constexpr std::uint32_t kCmdReadConfig = 14;
constexpr std::uint32_t kCmdWriteConfig = 15;
constexpr std::uint32_t kCmdCalendar = 17;
constexpr std::uint32_t kCmdShutdown = 18;
constexpr std::uint32_t kCmdFormat = 20;
constexpr std::uint32_t kCmdPtz = 24;
constexpr std::uint32_t kCmdColour = 29;
constexpr std::uint32_t kCmdSetTime = 30;
constexpr std::uint32_t kCmdWriteAccess = 31;
constexpr std::uint32_t kCmdReadAccess = 32;
constexpr std::uint32_t kCmdSnapshot = 34;
constexpr std::uint32_t kCmdGetTime = 158;

// Offset of the first body byte in a request block; answers have the shorter head of kHead bytes.
constexpr std::size_t kBody = 20;
constexpr std::size_t kHead = 8;
constexpr std::size_t kConfigTextWidth = 20;
constexpr std::size_t kUpgradeNameWidth = 128;
constexpr std::size_t kFormatAnswer = 4;
constexpr long kDataWaitMs = 20000;

void PutLE32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The host's UTC time now as the platform's 16-byte date-time record
// (year, month, day of the week, day, hour, minute, second, milliseconds;
// 16-bit little-endian each), so a client reads a real date.
std::array<unsigned char, DeviceCommandsSim::kTimeSize> ClockNow() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // Splits the count into whole days and the milliseconds within the day.
    const long long days = ms / 86400000, inDay = ms % 86400000;
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    const long long z = days + 719468, era = z / 146097, doe = z - era * 146097;
    // Years are counted from March, which puts the leap day at the end of the year. 1970-01-01 has
    // days 0, so z 719468, era 4, doe 135080 and yoe 369.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    // Continuing the example, doy is 306 and mp is 10, where mp 0 is March.
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    // Here day is 306 - 306 + 1 = 1, and mp 10 gives month 1.
    const long long day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, hence the extra one: 369 + 1600
    // + 1 = 1970.
    const long long year = yoe + era * 400 + (month <= 2);
    // The weekday counts from Sunday as 0; day 0 was a Thursday, so the offset is 4.
    const long long fields[8] = {year, month, (days + 4) % 7, day, inDay / 3600000, inDay / 60000 % 60,
                                 inDay / 1000 % 60, inDay % 1000};
    std::array<unsigned char, DeviceCommandsSim::kTimeSize> out{};
    for (int i = 0; i < 8; ++i) {
        // Low byte first: the year 2024 is 0x07E8 and goes out as E8 07.
        out[2 * i] = static_cast<unsigned char>(fields[i] & 0xFF);
        out[2 * i + 1] = static_cast<unsigned char>(fields[i] >> 8 & 0xFF);
    }
    return out;
}

// Gives a field recognisable start content: seed 0x31 yields 31, 38, 3F and so on, wrapping at
// 256.
template <std::size_t N>
void Fill(std::array<unsigned char, N>& a, unsigned seed) {
    for (std::size_t i = 0; i < N; ++i) a[i] = static_cast<unsigned char>(seed + i * 7);
}
}  // namespace

// The registered handlers capture this, so the object has to live as long as the host may still
// call them. State is filled in before the first registration, since a request may arrive from
// then on.
DeviceCommandsSim::DeviceCommandsSim(CommandHost& recorder) : recorder_(recorder) {
    Fill(colour_, 0x31);
    time_ = ClockNow();
    Fill(accessRead_, 0x13);
    using Handler = void (DeviceCommandsSim::*)(Connection&, const Request&);
    // The Handler type also picks the right overload of Colour, which exists as a getter too.
    const std::pair<std::uint32_t, Handler> handlers[] = {
        {kCmdColour, &DeviceCommandsSim::Colour},          {kCmdGetTime, &DeviceCommandsSim::GetTime},
        {kCmdSetTime, &DeviceCommandsSim::SetTime},        {kCmdReadAccess, &DeviceCommandsSim::ReadAccess},
        {kCmdWriteAccess, &DeviceCommandsSim::WriteAccess}, {kCmdSnapshot, &DeviceCommandsSim::Snapshot},
        {kCmdCalendar, &DeviceCommandsSim::Calendar},      {kCmdReadConfig, &DeviceCommandsSim::ReadConfig},
        {kCmdWriteConfig, &DeviceCommandsSim::WriteConfig}, {kCmdShutdown, &DeviceCommandsSim::Shutdown},
        {kCmdPtz, &DeviceCommandsSim::Ptz},                {kCmdFormat, &DeviceCommandsSim::Format},
        {kCmdUpgrade, &DeviceCommandsSim::Upgrade},
    };
    for (const auto& h : handlers) {
        const Handler f = h.second;
        // The member pointer is captured by value because the table is gone once the constructor
        // returns.
        recorder_.Register(h.first, [this, f](Connection& c, const Request& r) { (this->*f)(c, r); });
    }
}

// Replaces the command's earlier fault as a whole; a default CommandFault restores the normal
// answer. PTZ and the upgrade do not look at this map.
void DeviceCommandsSim::SetFault(std::uint32_t command, const CommandFault& fault) {
    std::lock_guard<std::mutex> g(lock_);
    faults_[command] = fault;
}

// An upgrade copies the script when it starts, so a change affects later upgrades and not one in
// progress.
void DeviceCommandsSim::ScriptUpgrade(const UpgradeScript& script) {
    std::lock_guard<std::mutex> g(lock_);
    upgradeScript_ = script;
}

void DeviceCommandsSim::SetConfig(std::int32_t textNumber, std::vector<unsigned char> data) {
    std::lock_guard<std::mutex> g(lock_);
    configNumber_ = textNumber;
    config_ = std::move(data);
}

// With 100 bytes held and 30 missing, ReadConfig announces 100, sends 70 and closes.
void DeviceCommandsSim::SetConfigShortBy(std::size_t missing) {
    std::lock_guard<std::mutex> g(lock_);
    configShortBy_ = missing;
}

void DeviceCommandsSim::SetPictures(std::function<Bytes(int channel)> pictures) {
    std::lock_guard<std::mutex> g(lock_);
    pictures_ = std::move(pictures);
}

void DeviceCommandsSim::SetCalendar(std::function<std::uint32_t(int year, int month)> calendar) {
    std::lock_guard<std::mutex> g(lock_);
    calendar_ = std::move(calendar);
}

void DeviceCommandsSim::SetSnapshotSize(std::size_t bytes) {
    std::lock_guard<std::mutex> g(lock_);
    snapshotSize_ = bytes;
}

void DeviceCommandsSim::SetShutdownAnswerSize(std::size_t bytes) {
    std::lock_guard<std::mutex> g(lock_);
    shutdownAnswerSize_ = bytes;
}

void DeviceCommandsSim::SetConfigWriteAnswerSize(std::size_t bytes) {
    std::lock_guard<std::mutex> g(lock_);
    // The minimum of one head keeps answerSize - kHead in WriteConfig from wrapping below zero.
    configWriteAnswerSize_ = bytes < kHead ? kHead : bytes;
}

void DeviceCommandsSim::SetFormatDelayMs(std::uint32_t ms) {
    std::lock_guard<std::mutex> g(lock_);
    formatDelayMs_ = ms;
}

// The getters return copies made under the lock, so a caller can compare them while handlers go on
// changing the state.
std::array<unsigned char, DeviceCommandsSim::kColourSize> DeviceCommandsSim::Colour() const {
    std::lock_guard<std::mutex> g(lock_);
    return colour_;
}
std::array<unsigned char, DeviceCommandsSim::kTimeSize> DeviceCommandsSim::Time() const {
    std::lock_guard<std::mutex> g(lock_);
    return time_;
}
std::array<unsigned char, DeviceCommandsSim::kAccessReadSize> DeviceCommandsSim::AccessRead() const {
    std::lock_guard<std::mutex> g(lock_);
    return accessRead_;
}
std::array<unsigned char, DeviceCommandsSim::kAccessWriteSize> DeviceCommandsSim::AccessWritten() const {
    std::lock_guard<std::mutex> g(lock_);
    return accessWritten_;
}
std::vector<unsigned char> DeviceCommandsSim::ConfigWritten() const {
    std::lock_guard<std::mutex> g(lock_);
    return configWritten_;
}
std::vector<UpgradeReceipt> DeviceCommandsSim::Upgrades() const {
    std::lock_guard<std::mutex> g(lock_);
    return upgrades_;
}
std::vector<unsigned char> DeviceCommandsSim::AccessRequestTail() const {
    std::lock_guard<std::mutex> g(lock_);
    return accessTail_;
}

// Months stay below 16, so year * 16 + month differs for each month of each year. The multiplier
// is odd, which makes the 32-bit product one-to-one, so different months give different words.
std::uint32_t DeviceCommandsSim::CalendarWord(std::uint8_t year, std::uint8_t month) {
    // One bit per day with recordings; differs from month to month.
    return 0x9E3779B9u * (static_cast<std::uint32_t>(year) * 16u + month) ^ 0x0F0F00F1u;
}

// The i >> 8 term makes neighbouring 256-byte blocks differ: for channel 0, index 0 gives 1 and
// index 256 gives 6.
unsigned char DeviceCommandsSim::PictureByte(std::int32_t channel, std::size_t i) {
    return static_cast<unsigned char>(i * 31 + (i >> 8) * 5 + static_cast<std::size_t>(channel) * 17 + 1);
}

// Sections count from 0 and camera names from 1, so [channel 0] holds Camera 1.
std::vector<unsigned char> DeviceCommandsSim::DefaultConfig() {
    std::string text = "[recorder]\nname = zudvr-sim\nchannels = 16\nvideo = H.264\n";
    for (int channel = 0; channel < 16; ++channel)
        text += "[channel " + std::to_string(channel) + "]\nname = Camera " + std::to_string(channel + 1) +
                "\nrecord = always\n";
    return Bytes(text.begin(), text.end());
}

// Returns a copy, and a default fault, which alters nothing, when none was set.
CommandFault DeviceCommandsSim::Fault(std::uint32_t command) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = faults_.find(command);
    return it == faults_.end() ? CommandFault{} : it->second;
}

// packSize counts the head as well: a 4-byte body gives 12. The body may be null when n is 0, as
// nothing is copied then.
DeviceCommandsSim::Bytes DeviceCommandsSim::WithHead(std::int32_t errorcode, const unsigned char* body,
                                                     std::size_t n) {
    Bytes out(kHead + n);
    PutLE32(out.data(), static_cast<std::uint32_t>(out.size()));
    PutLE32(out.data() + 4, static_cast<std::uint32_t>(errorcode));
    if (n) std::memcpy(out.data() + kHead, body, n);
    return out;
}

// Silence comes first, then the choice between refusal and full answer, then the cut after
// closeAfter bytes. True means that the complete normal answer was written, so a handler with more
// to send or receive goes on only then. Call it without holding lock_, since Fault locks it.
bool DeviceCommandsSim::Answer(Connection& c, std::uint32_t command, const Bytes& answer) {
    const CommandFault f = Fault(command);
    if (f.silent) {
        recorder_.HoldUntilClosed(c);
        c.Close();
        return false;
    }
    // With headOnly alone refuseWith is 0, so the same bytes serve as a success head.
    const Bytes refusal = WithHead(f.refuseWith, nullptr, 0);
    const Bytes& out = f.refuseWith != 0 || f.headOnly ? refusal : answer;
    // The cut applies to whichever bytes were chosen. The comparison is strict: closeAfter 8 on an
    // 8-byte head sends it whole and leaves the connection open.
    if (f.closeAfter < out.size()) {
        c.WriteAll(out.data(), f.closeAfter);
        c.Close();
        return false;
    }
    return c.WriteAll(out) && f.refuseWith == 0 && !f.headOnly;
}

void DeviceCommandsSim::Colour(Connection& c, const Request& r) {
    // One command for both: a read and a write look alike, so the recorder
    // keeps what it was sent and answers with what it held before.
    std::array<unsigned char, kColourSize> before;
    {
        // Reading the old value and storing the new one under one lock keeps two connections from
        // getting the same previous colour.
        std::lock_guard<std::mutex> g(lock_);
        before = colour_;
        std::memcpy(colour_.data(), r.raw.data() + kBody, kColourSize);
    }
    Answer(c, kCmdColour, WithHead(0, before.data(), before.size()));
}

// Sends the stored value without advancing it; Time takes and releases the lock itself.
void DeviceCommandsSim::GetTime(Connection& c, const Request&) {
    const auto now = Time();
    Answer(c, kCmdGetTime, WithHead(0, now.data(), now.size()));
}

void DeviceCommandsSim::SetTime(Connection& c, const Request& r) {
    // A scripted refusal leaves the stored time as it was, so that the state agrees with the
    // errorcode. The other faults affect the answer only, and the new time is kept.
    if (Fault(kCmdSetTime).refuseWith == 0) {
        std::lock_guard<std::mutex> g(lock_);
        std::memcpy(time_.data(), r.raw.data() + kBody, kTimeSize);
    }
    Answer(c, kCmdSetTime, WithHead(0, nullptr, 0));
}

void DeviceCommandsSim::ReadAccess(Connection& c, const Request& r) {
    // This command's request block is 1024 bytes.
    {
        std::lock_guard<std::mutex> g(lock_);
        // The minimum keeps the start iterator within the block: a 1024-byte request leaves 524
        // bytes, one of 500 or fewer leaves none.
        accessTail_.assign(r.raw.begin() + static_cast<std::ptrdiff_t>(std::min(r.raw.size(), kRequestBlockSize)),
                           r.raw.end());
    }
    const auto block = AccessRead();
    Answer(c, kCmdReadAccess, WithHead(0, block.data(), block.size()));
}

// The written rights go to a buffer of their own; ReadAccess keeps returning the block filled in
// by the constructor.
void DeviceCommandsSim::WriteAccess(Connection& c, const Request& r) {
    if (Fault(kCmdWriteAccess).refuseWith == 0) {
        std::lock_guard<std::mutex> g(lock_);
        std::memcpy(accessWritten_.data(), r.raw.data() + kBody, kAccessWriteSize);
    }
    Answer(c, kCmdWriteAccess, WithHead(0, nullptr, 0));
}

void DeviceCommandsSim::Snapshot(Connection& c, const Request& r) {
    // The channel is the second 32-bit word of the body, at byte 24 of the block.
    const std::int32_t channel = static_cast<std::int32_t>(r.LE32(kBody + 4));
    std::size_t n;
    std::function<Bytes(int)> pictures;
    {
        std::lock_guard<std::mutex> g(lock_);
        n = snapshotSize_;
        // Copied so that the callback runs outside the lock and may itself call the setters or
        // getters.
        pictures = pictures_;
    }
    Bytes picture(n);
    for (std::size_t i = 0; i < n; ++i) picture[i] = PictureByte(channel, i);
    // A pattern size above 0 wins over both picture sources; the callback is asked only when the
    // size is 0.
    if (n == 0 && pictures) picture = pictures(channel);
    if (n == 0 && picture.empty()) picture = BuiltInPicture(channel);
    Answer(c, kCmdSnapshot, WithHead(0, picture.data(), picture.size()));
}

void DeviceCommandsSim::Calendar(Connection& c, const Request& r) {
    std::function<std::uint32_t(int, int)> calendar;
    {
        std::lock_guard<std::mutex> g(lock_);
        calendar = calendar_;
    }
    // The year byte counts from 2000: 24 reaches the callback as 2024, while CalendarWord takes
    // the byte as it is.
    const std::uint8_t year = r.raw[kBody], month = r.raw[kBody + 1];
    unsigned char word[4];
    PutLE32(word, calendar ? calendar(2000 + year, month) : CalendarWord(year, month));
    Answer(c, kCmdCalendar, WithHead(0, word, sizeof word));
}

void DeviceCommandsSim::ReadConfig(Connection& c, const Request&) {
    std::int32_t number;
    Bytes data;
    std::size_t shortBy;
    {
        // Taken together, so that the announced size belongs to the data sent behind it.
        std::lock_guard<std::mutex> g(lock_);
        number = configNumber_;
        data = config_;
        shortBy = configShortBy_;
    }
    // The head, a decimal text field, the size; the data follows the answer.
    unsigned char body[kConfigTextWidth + 4] = {};
    // A 32-bit number has at most 11 characters, sign included, so the zeroed 20-byte field always
    // keeps a terminator.
    const std::string text = std::to_string(number);
    std::memcpy(body, text.data(), std::min(text.size(), kConfigTextWidth));
    PutLE32(body + kConfigTextWidth, static_cast<std::uint32_t>(data.size()));
    // After a refusal, a bare head or a cut answer no data may follow.
    if (!Answer(c, kCmdReadConfig, WithHead(0, body, sizeof body))) return;
    // A shortage as large as the data or larger sends nothing, instead of wrapping round.
    const std::size_t send = shortBy < data.size() ? data.size() - shortBy : 0;
    c.WriteAll(data.data(), send);
    // Closing tells the client that the announced rest will not come.
    if (shortBy) c.Close();
}

// Runs in two rounds: the request announces a size and gets a head, then the data arrives and gets
// a second answer. The fault covers the first round only; the second is shaped by
// SetConfigWriteAnswerSize.
void DeviceCommandsSim::WriteConfig(Connection& c, const Request& r) {
    // Little-endian at byte 40 of the block, behind a field as wide as the text that ReadConfig
    // sends.
    const std::uint32_t size = r.LE32(kBody + 20);
    if (!Answer(c, kCmdWriteConfig, WithHead(0, nullptr, 0))) return;
    Bytes data(size);
    // A size of 0 skips the read and stores an empty configuration; incomplete data stores
    // nothing.
    if (size && !c.ReadExact(data.data(), data.size(), kDataWaitMs)) return c.Close();
    std::size_t answerSize;
    {
        std::lock_guard<std::mutex> g(lock_);
        configWritten_ = data;
        config_ = data;  // what is written is read back
        answerSize = configWriteAnswerSize_;
    }
    // WithHead adds the head back, so packSize equals answerSize; the body is zeros.
    c.WriteAll(WithHead(0, Bytes(answerSize - kHead, 0).data(), answerSize - kHead));
}

void DeviceCommandsSim::Shutdown(Connection& c, const Request&) {
    std::size_t n;
    {
        std::lock_guard<std::mutex> g(lock_);
        n = shutdownAnswerSize_;
    }
    // Filled without a head, so even the first eight bytes are 0x5A unless a fault puts a head in
    // its place.
    Bytes answer(n, 0x5A);
    Answer(c, kCmdShutdown, answer);
}

void DeviceCommandsSim::Ptz(Connection&, const Request&) {}  // no answer: the request was recorded

void DeviceCommandsSim::Format(Connection& c, const Request&) {
    std::uint32_t delay;
    {
        std::lock_guard<std::mutex> g(lock_);
        delay = formatDelayMs_;
    }
    // Sleeps in steps of 10 ms so that a stopping host is not held up by a long delay; 25 ms takes
    // three steps.
    for (std::uint32_t waited = 0; waited < delay && !recorder_.Stopping(); waited += 10) plat::SleepMs(10);
    // Four zero bytes with no head, shorter than the head that other answers start with.
    Answer(c, kCmdFormat, Bytes(kFormatAnswer, 0));
}

// The exchange is request, head, 1024-byte header block, head, then raw data up to the announced
// size, with no answer after the data. The receipt is built locally and copied into upgrades_ as
// it grows, so Upgrades shows a transfer while it runs.
void DeviceCommandsSim::Upgrade(Connection& c, const Request& r) {
    UpgradeScript script;
    {
        std::lock_guard<std::mutex> g(lock_);
        script = upgradeScript_;
    }
    UpgradeReceipt receipt;
    receipt.remoteName = r.Text(kBody, kUpgradeNameWidth);
    // Big-endian at byte 148, right behind the 128-byte name.
    receipt.announced = r.BE32(kBody + kUpgradeNameWidth);
    std::size_t slot;
    {
        // Seen from the request on, completed as the bytes arrive.
        std::lock_guard<std::mutex> g(lock_);
        // An index stays right when another connection's upgrade makes the vector reallocate; a
        // pointer to the element would not.
        slot = upgrades_.size();
        upgrades_.push_back(receipt);
    }
    auto update = [&] {
        std::lock_guard<std::mutex> g(lock_);
        upgrades_[slot] = receipt;
    };
    // A refusal ends the upgrade with its receipt already listed and complete still false.
    if (!c.WriteAll(WithHead(script.refuseRequest, nullptr, 0)) || script.refuseRequest) return;
    receipt.header.resize(kUpgradeHeaderSize);
    if (!c.ReadExact(receipt.header.data(), receipt.header.size(), kDataWaitMs)) return update();
    update();
    if (!c.WriteAll(WithHead(script.refuseHeader, nullptr, 0)) || script.refuseHeader) return;
    unsigned char chunk[16384];
    // An announced size of 0 skips the loop and counts as complete at once.
    while (receipt.data.size() < receipt.announced) {
        if (receipt.data.size() >= script.silentAfter) {
            // Reads nothing more, so the client's sends fill the buffers and stall.
            while (!recorder_.Stopping()) plat::SleepMs(10);
            break;
        }
        // Never asks for more than was announced, so bytes behind the data stay unread for the
        // next request. With 40000 announced, full reads would be 16384, 16384 and 7232.
        std::size_t want = std::min<std::size_t>(sizeof chunk, receipt.announced - receipt.data.size());
        // Stops exactly at silentAfter; the test above guarantees that the difference is at least
        // 1.
        want = std::min(want, script.silentAfter - receipt.data.size());
        const long n = c.ReadSome(chunk, want, kDataWaitMs);
        // Leaves the loop short of the announced size, so complete becomes false below.
        if (n <= 0) break;
        receipt.data.insert(receipt.data.end(), chunk, chunk + n);
        update();
    }
    receipt.complete = receipt.data.size() == receipt.announced;
    update();
}

}  // namespace sim

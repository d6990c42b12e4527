// The recorder's side of the device commands and the firmware upgrade:
// colour, date and time, access rights, snapshot, video calendar,
// configuration block, shut-down, PTZ, disk format and the upgrade
// receiver, each with scriptable faults.  Layouts come from the protocol
// documentation (the simulator's own constants below), never from the
// library.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/recorder/command_host.h"

namespace sim {

// How the recorder answers one command.
struct CommandFault {
    std::int32_t refuseWith = 0;     // non-zero: only a head with this errorcode
    std::size_t closeAfter = ~std::size_t(0);  // close after this many bytes of the answer
    bool silent = false;             // never answers; holds the connection until the client closes
    bool headOnly = false;           // a success head without the body the command needs
};

// What an upgrade receiver got, checked as it arrived.
struct UpgradeReceipt {
    std::string remoteName;      // the request's file name field
    std::uint32_t announced = 0; // the request's size field
    std::vector<unsigned char> header;  // the 1024-byte header block
    std::vector<unsigned char> data;    // the raw data that followed
    bool complete = false;       // every announced byte arrived
};

struct UpgradeScript {
    std::int32_t refuseRequest = 0;  // errorcode for the command-8 request
    std::int32_t refuseHeader = 0;   // errorcode for the header block
    std::size_t silentAfter = ~std::size_t(0);  // stops reading after this many data bytes
};

class DeviceCommandsSim {
public:
    using Bytes = std::vector<unsigned char>;
    static constexpr std::size_t kColourSize = 32;
    static constexpr std::size_t kTimeSize = 16;
    static constexpr std::size_t kAccessReadSize = 480;
    static constexpr std::size_t kAccessWriteSize = 96;
    static constexpr std::size_t kUpgradeHeaderSize = 1024;

    // Registers the handlers on the recorder.
    explicit DeviceCommandsSim(CommandHost& recorder);

    void SetFault(std::uint32_t command, const CommandFault& fault);
    void ScriptUpgrade(const UpgradeScript& script);
    // The configuration block the recorder holds and the number it sends with
    // it; DefaultConfig() with the number 1 until set or written.
    void SetConfig(std::int32_t textNumber, std::vector<unsigned char> data);
    // Announces more configuration bytes than follow, then closes.
    void SetConfigShortBy(std::size_t missing);
    // Snapshots are the built-in JPEG of their channel, or pictures(channel)
    // once set (an empty answer falls back to the built-in one).
    void SetPictures(std::function<Bytes(int channel)> pictures);
    // Snapshots of this many pattern bytes (PictureByte) instead of a picture.
    void SetSnapshotSize(std::size_t bytes);
    // The video calendar's answer; CalendarWord until set.
    void SetCalendar(std::function<std::uint32_t(int year, int month)> calendar);
    // Answer size of the shut-down (any content will do).
    void SetShutdownAnswerSize(std::size_t bytes);
    // The packSize of the answer to the written configuration data.
    void SetConfigWriteAnswerSize(std::size_t bytes);
    // The format answer comes after this pause (4 bytes).
    void SetFormatDelayMs(std::uint32_t ms);

    // The recorder's state; a set command replaces it.  The date and time
    // start as the host's UTC time when the simulator starts and then stand
    // still, so a client reads back exactly what it set.
    std::array<unsigned char, kColourSize> Colour() const;
    std::array<unsigned char, kTimeSize> Time() const;
    std::array<unsigned char, kAccessReadSize> AccessRead() const;
    std::array<unsigned char, kAccessWriteSize> AccessWritten() const;
    std::vector<unsigned char> ConfigWritten() const;
    std::vector<UpgradeReceipt> Upgrades() const;
    // Bytes 500 to 1023 of the last access-read request (its block is 1024 bytes).
    std::vector<unsigned char> AccessRequestTail() const;

    // The recorder's answers, which tests compare with what callers get.
    static std::uint32_t CalendarWord(std::uint8_t year, std::uint8_t month);
    static unsigned char PictureByte(std::int32_t channel, std::size_t index);
    // The recorder's own settings as text, one "key = value" a line.
    static std::vector<unsigned char> DefaultConfig();

private:
    CommandFault Fault(std::uint32_t command) const;
    // Writes an answer as the command's fault allows; false when the
    // connection ended instead.
    bool Answer(Connection& c, std::uint32_t command, const Bytes& answer);
    static Bytes WithHead(std::int32_t errorcode, const unsigned char* body, std::size_t n);

    void Colour(Connection& c, const Request& r);
    void GetTime(Connection& c, const Request& r);
    void SetTime(Connection& c, const Request& r);
    void ReadAccess(Connection& c, const Request& r);
    void WriteAccess(Connection& c, const Request& r);
    void Snapshot(Connection& c, const Request& r);
    void Calendar(Connection& c, const Request& r);
    void ReadConfig(Connection& c, const Request& r);
    void WriteConfig(Connection& c, const Request& r);
    void Shutdown(Connection& c, const Request& r);
    void Ptz(Connection& c, const Request& r);
    void Format(Connection& c, const Request& r);
    void Upgrade(Connection& c, const Request& r);

    CommandHost& recorder_;
    mutable std::mutex lock_;
    std::map<std::uint32_t, CommandFault> faults_;
    UpgradeScript upgradeScript_;
    std::array<unsigned char, kColourSize> colour_{};
    std::array<unsigned char, kTimeSize> time_{};
    std::array<unsigned char, kAccessReadSize> accessRead_{};
    std::array<unsigned char, kAccessWriteSize> accessWritten_{};
    Bytes accessTail_;
    std::int32_t configNumber_ = 1;
    Bytes config_ = DefaultConfig();
    std::size_t configShortBy_ = 0;
    Bytes configWritten_;
    std::size_t configWriteAnswerSize_ = 8;
    std::size_t snapshotSize_ = 0;  // 0: a picture
    std::function<Bytes(int)> pictures_;
    std::function<std::uint32_t(int, int)> calendar_;
    std::size_t shutdownAnswerSize_ = 8;
    std::uint32_t formatDelayMs_ = 0;
    std::vector<UpgradeReceipt> upgrades_;
};

}  // namespace sim

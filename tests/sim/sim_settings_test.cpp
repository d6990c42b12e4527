// zudvr-sim's settings file, its configuration store on disk and its request
// log: what users rely on when they run the simulator as a recorder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ZuDvrNet.h"
#include "sim/app/request_log.h"
#include "sim/app/sim_settings.h"
#include "sim/configuration/config_store.h"
#include "sim/server/mctp_server.h"

namespace {

// The tests put settings text, a store folder and request logs on disk as real files, then check
// what the simulator's readers and writers make of them. Scratch puts the running test's name into
// each path, so tests sharing a working directory do not touch each other's files. It needs a test
// to be running, because GoogleTest has no current test info otherwise. The store and log tests
// also drive a live server through the ZU_SRDK_ calls, and inspect the files after the server has
// stopped.
std::string Scratch(const std::string& name) {
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("sim_settings_") + t->name() + "_" + name;
}

// Binary mode keeps line ends and zero bytes exactly as given. The temporary stream is destroyed
// at the end of its statement, so the file is flushed and closed before the caller gets the path.
std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = Scratch(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(SimSettings, AFileDescribesTheRecorder) {
    const std::string path = WriteFile("good.ini",
                                       "# a recorder\n"
                                       "address = 127.0.0.9\nport = 5000\nconfig-port = 0\n"
                                       "type = 150  # the family\nsubtype = 0x12\nrate = 65536\nrecordings = off\n"
                                       "recordings-folder = rec\nfps = 30\n"
                                       "[user admin]\nanswer = 10\npassword-env = ADMIN_PW\n"
                                       "[user guest]\n"
                                       "[channel 3]\nrefuse = 0x80000001\ndrop-after = 1000\nsilent = on\n"
                                       "[channel 0]\nfile = clip.264\n");
    // Users and channels are expected in the order of their sections, not by channel number:
    // [channel 3] comes first in the file, so it is channels[0], and [channel 0] is channels[1].
    sim::SimSettings s;
    std::string error;
    ASSERT_TRUE(sim::ReadSettingsFile(path, &s, &error)) << error;
    EXPECT_EQ("127.0.0.9", s.address);
    EXPECT_EQ(5000, s.port);
    EXPECT_EQ(0, s.configPort);
    EXPECT_EQ(0x12, s.subType);
    EXPECT_EQ(65536, s.rate);
    EXPECT_FALSE(s.recordings);
    EXPECT_EQ("rec", s.recordingsFolder);
    EXPECT_EQ(30, s.fps);
    ASSERT_EQ(2u, s.users.size());
    EXPECT_EQ(10, s.users[0].answer);
    EXPECT_EQ("ADMIN_PW", s.users[0].passwordEnv);
    // The guest section is empty, so this is the default variable name that a user gets when
    // password-env is not given.
    EXPECT_EQ("ZUDVR_SIM_PASSWORD", s.users[1].passwordEnv);
    ASSERT_EQ(2u, s.channels.size());
    // The refusal code is written as a 32-bit pattern above the signed maximum. 0x80000001 must be
    // accepted and arrive as the negative value -2147483647, not fail as out of range.
    EXPECT_EQ(static_cast<std::int32_t>(0x80000001u), s.channels[0].script.refuseWith);
    EXPECT_EQ(1000u, s.channels[0].script.dropAfter);
    EXPECT_TRUE(s.channels[0].script.silent);
    EXPECT_EQ("clip.264", s.channels[1].file);
    std::remove(path.c_str());
}

struct BadLine {
    const char* text;
    const char* says;  // part of the message, after the line number
};

TEST(SimSettings, ABadLineIsRefusedWithItsNumber) {
    const BadLine cases[] = {
        {"port = 70000\n", ":1: unknown or bad setting port"},
        {"port = 50x\n", ":1: unknown or bad setting port"},
        {"\n\nspeed = 3\n", ":3: unknown or bad setting speed"},
        {"[user admin]\npassword = secret\n", ":2: passwords are not kept in the file"},
        {"[channel 40]\n", ":1: unknown section"},
        {"[channel 2\n", ":1: a section ends with ]"},
        {"rate\n", ":1: a setting is NAME = VALUE"},
        {"[channel 1]\nsilent = maybe\n", ":2: unknown or bad channel setting silent"},
    };
    for (const BadLine& c : cases) {
        const std::string path = WriteFile("bad.ini", c.text);
        sim::SimSettings s;
        std::string error;
        EXPECT_FALSE(sim::ReadSettingsFile(path, &s, &error)) << c.text;
        // Only a substring is matched, which leaves whatever stands before the colon and line
        // number free to change.
        EXPECT_NE(std::string::npos, error.find(c.says)) << c.text << " gave: " << error;
        std::remove(path.c_str());
    }
    std::string error;
    sim::SimSettings s;
    // A file that cannot be opened is a failure too, not an empty set of settings.
    EXPECT_FALSE(sim::ReadSettingsFile(Scratch("missing.ini"), &s, &error));
}

TEST(SimSettings, NumbersAreWholeAndInRange) {
    long long n = 0;
    EXPECT_TRUE(sim::ParseNumber("0x10", 0, 100, &n));
    EXPECT_EQ(16, n);
    // In turn: no digits, trailing text, one above the maximum, one below the minimum, a leading
    // space that strtoll would have skipped, and twenty digits, which overflow a long long.
    for (const char* bad : {"", "12a", "101", "-1", " 5", "99999999999999999999"})
        EXPECT_FALSE(sim::ParseNumber(bad, 0, 100, &n)) << bad;
}

TEST(SimSettings, AChannelFileIsServedWholeAndAnEmptyOneRefused) {
    std::string error;
    // The explicit length of 4 matters: the text starts with a zero byte, so building the string
    // from the bare literal would give an empty one.
    const std::string path = WriteFile("clip.bin", std::string("\x00\x01\x02\xff", 4));
    auto bytes = sim::LoadChannelFile(path, &error);
    ASSERT_TRUE(bytes);
    EXPECT_EQ((std::vector<unsigned char>{0, 1, 2, 255}), *bytes);
    const std::string empty = WriteFile("empty.bin", "");
    EXPECT_FALSE(sim::LoadChannelFile(empty, &error));
    EXPECT_FALSE(sim::LoadChannelFile(Scratch("none.bin"), &error));
    std::remove(path.c_str());
    std::remove(empty.c_str());
}

// A set survives a restart of the store; a damaged store file is refused.
TEST(SimConfigStore, SettingsSurviveARestartInTheirFolder) {
    const std::string folder = Scratch("store");
    // A run that stopped at a failed assertion leaves its folder behind, and the store would load
    // those old settings.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // This must be the file name the store itself uses in its folder, or the damaged text written
    // further down would go unread.
    const std::string file = folder + "/config-store.txt";
    unsigned char gui[40];
    // The bytes run 1, 4, 7 up to 118, all different and none zero, so a shifted, shortened or
    // zero-filled record cannot compare equal.
    for (int i = 0; i < 40; ++i) gui[i] = static_cast<unsigned char>(i * 3 + 1);
    {
        sim::MctpServer server;
        sim::ConfigStore store;
        ASSERT_TRUE(store.PersistTo(folder));
        ASSERT_TRUE(server.Start(0));
        store.Attach(server);
        DeviceHandle d = ZU_SRDK_Open_Device(server.Address().c_str(), server.Port(), "", "", 0);
        ASSERT_NE(nullptr, d);
        ASSERT_EQ(0, ZU_SRDK_GUI_SetAttr(d, gui));
        ZU_SRDK_Close_Device(d);
        // The store is declared after the server and so is destroyed first; the server is
        // therefore stopped explicitly before the scope ends.
        server.Stop();
    }
    {
        // A new server and store share nothing in memory with the first pair, so the record can
        // only come back through the file.
        sim::MctpServer server;
        sim::ConfigStore store;
        ASSERT_TRUE(store.PersistTo(folder));
        ASSERT_TRUE(server.Start(0));
        store.Attach(server);
        DeviceHandle d = ZU_SRDK_Open_Device(server.Address().c_str(), server.Port(), "", "", 0);
        unsigned char back[40] = {};
        ASSERT_EQ(0, ZU_SRDK_GUI_GetAttr(d, back));
        EXPECT_EQ(0, std::memcmp(gui, back, sizeof gui));
        ZU_SRDK_Close_Device(d);
        server.Stop();
    }
    // One fault per line: a function name that does not exist, a digit that is not hexadecimal,
    // and -4 where the other lines have 1.
    for (const char* damaged : {"ZU_SRDK_NoSuchFunction - 1 00\n", "ZU_SRDK_GUI_SetAttr - 1 0g\n",
                                "ZU_SRDK_GUI_SetAttr - -4 00\n"}) {
        std::ofstream(file, std::ios::trunc) << damaged;
        sim::ConfigStore store;
        EXPECT_FALSE(store.PersistTo(folder)) << damaged;
    }
    std::filesystem::remove_all(folder);
}

TEST(SimRequestLog, AnyTextBecomesAValidJsonString) {
    EXPECT_EQ("\"plain\"", sim::JsonString("plain"));
    EXPECT_EQ("\"a\\\"b\\\\c\"", sim::JsonString("a\"b\\c"));
    EXPECT_EQ("\"\\u000d\\u000a\\u0000\\u00ff\"", sim::JsonString(std::string("\r\n\0\xff", 4)));
}

TEST(SimRequestLog, EveryRemoteCallIsOneLine) {
    const std::string path = Scratch("log.jsonl");
    std::remove(path.c_str());
    {
        sim::RequestLog log;
        ASSERT_TRUE(log.Open(path));
        sim::MctpServer server;
        sim::ConfigStore store;
        // The log is hooked in before the server starts, so it is in place for the first request.
        log.Watch(server);
        ASSERT_TRUE(server.Start(0));
        store.Attach(server);
        DeviceHandle d = ZU_SRDK_Open_Device(server.Address().c_str(), server.Port(), "", "", 0);
        unsigned char gui[40] = {};
        ZU_SRDK_GUI_GetAttr(d, gui);
        ZU_SRDK_GUI_SetAttr(d, gui);
        ZU_SRDK_Close_Device(d);
        server.Stop();
    }
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    // One get and one set were made, so two lines: opening and closing the device add none. The
    // count is asserted first because the checks below index into the vector.
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("\"target\":\"ZU_SRDK_GUI_GetAttr\""));
    EXPECT_NE(std::string::npos, lines[1].find("\"protocol\":\"mctp\""));
    EXPECT_EQ('{', lines[1].front());
    EXPECT_EQ('}', lines[1].back());
    std::remove(path.c_str());
}

// A password check and a user record go into the log with their secrets
// masked; the rest of the request stays as it was.
TEST(SimRequestLog, SecretsAreMasked) {
    const std::string path = Scratch("secrets.jsonl");
    std::remove(path.c_str());
    const std::string secret = "Pw-in-a-record";
    // Gives the lower-case hex form in which the log is searched. Iterating as unsigned char keeps
    // a byte such as 0xff at two digits instead of being sign-extended.
    auto hex = [](const std::string& text) {
        std::string out;
        char two[3];
        for (unsigned char c : text) std::snprintf(two, sizeof two, "%02x", c), out += two;
        return out;
    };
    {
        sim::RequestLog log;
        ASSERT_TRUE(log.Open(path));
        // This request is filled in by hand and passed straight to the log, with no connection.
        // The name starts at byte 20 and the password at byte 52, 32 bytes further on.
        sim::Request check;
        check.command = 25;
        check.raw[3] = 1;
        check.raw[7] = 25;
        check.raw[19] = 84;
        std::memcpy(check.raw.data() + 20, "admin", 5);
        std::memcpy(check.raw.data() + 52, secret.data(), secret.size());
        log.Media(check);
        sim::MctpServer server;
        sim::ConfigStore store;
        log.Watch(server);
        ASSERT_TRUE(server.Start(0));
        store.Attach(server);
        DeviceHandle d = ZU_SRDK_Open_Device(server.Address().c_str(), server.Port(), "", "", 0);
        std::vector<unsigned char> user(728, 0);
        std::memcpy(user.data() + 100, secret.data(), secret.size());
        std::int32_t result = 0;
        ZU_SRDK_SYS_USERMNG_AddUser(d, user.data(), &result);
        ZU_SRDK_Close_Device(d);
        server.Stop();
    }
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("\"command\":25"));
    EXPECT_NE(std::string::npos, text.find(hex("admin")));
    // The password has 14 characters but 32 masked bytes are expected, so its length does not show
    // either. Here the stars replace the bytes before hex conversion and appear as 2a.
    EXPECT_NE(std::string::npos, text.find(hex(std::string(32, '*'))));
    EXPECT_NE(std::string::npos, text.find("USERMNG_AddUser"));
    // The user record is masked in its hex form instead: 728 bytes at two digits each give 1456
    // literal stars, covering the whole record and not just the secret at offset 100.
    EXPECT_NE(std::string::npos, text.find(std::string(2 * 728, '*')));
    EXPECT_EQ(std::string::npos, text.find(hex(secret))) << text;
    std::remove(path.c_str());
}

}  // namespace

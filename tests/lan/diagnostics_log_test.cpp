/*
 * Checks the diagnostics log from its text formatting up to files written on disk. The first tests
 * call the helpers for file name, time line and folder directly with fixed values. The next ones
 * write entries through a folder set for testing and read the month files back. That folder
 * setting outlives a test, so each test that sets it also clears it with nullptr. The last tests
 * cover how a user's setting selects the folder and how a key is looked up in the settings text.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdk/common/library_settings.h"
#include "sdk/lan/diagnostics_log.h"
#include "support/recorder_fixture.h"

using namespace zu;

namespace {

// Value initialisation leaves the fields that are not assigned here at zero, so two calls with
// equal arguments give equal times.
ZuSystemTime At(int year, int month, int day, int hour, int minute, int second) {
    ZuSystemTime t{};
    t.wYear = static_cast<uint16_t>(year);
    t.wMonth = static_cast<uint16_t>(month);
    t.wDay = static_cast<uint16_t>(day);
    t.wHour = static_cast<uint16_t>(hour);
    t.wMinute = static_cast<uint16_t>(minute);
    t.wSecond = static_cast<uint16_t>(second);
    return t;
}

TEST(DiagnosticsLog, NamesAndTimeLinesAsTheLogWritesThem) {
    char name[32];
    LogFileName(2024, 3, name, sizeof name);
    EXPECT_STREQ("Dvrlog_202403.txt", name);
    // The year is padded to four digits and the month to two, so year 987 and month 11 give
    // 098711.
    LogFileName(987, 11, name, sizeof name);
    EXPECT_STREQ("Dvrlog_098711.txt", name);
    char line[64];
    LogTimeLine(At(2024, 3, 5, 9, 7, 3), line, sizeof line);
    EXPECT_STREQ("\t\t2024-3-5-9-7-3\n", line);
}

TEST(DiagnosticsLog, TheFolderIsThePathUpToItsLastSeparator) {
    char folder[64];
    FolderOf("C:\\app\\viewer.exe", '\\', folder, sizeof folder);
    EXPECT_STREQ("C:\\app\\", folder);
    FolderOf("/opt/viewer/bin/viewer", '/', folder, sizeof folder);
    EXPECT_STREQ("/opt/viewer/bin/", folder);
    FolderOf("viewer", '/', folder, sizeof folder);
    EXPECT_STREQ("", folder);
    char tiny[4];
    FolderOf("/opt/viewer", '/', tiny, sizeof tiny);  // does not fit: no folder rather than a wrong one
    EXPECT_STREQ("", tiny);
}

TEST(DiagnosticsLog, EntriesOfAMonthAppendAndANewMonthStartsANewFile) {
    test::TempFolder logs;
    SetLogFolderForTesting(logs.Folder().c_str());
    EXPECT_EQ(1, WriteLogAt(At(2024, 3, 5, 9, 7, 3), kStreamStartedMessage));
    // This entry and the next are one second apart, yet they belong to different files because
    // only year and month choose the name.
    EXPECT_EQ(1, WriteLogAt(At(2024, 3, 31, 23, 59, 59), kStreamStartedMessage));
    EXPECT_EQ(1, WriteLogAt(At(2024, 4, 1, 0, 0, 0), kStreamStartedMessage));
    SetLogFolderForTesting(nullptr);

    EXPECT_EQ("Start a av realtime successed\n\t\t2024-3-5-9-7-3\n"
              "Start a av realtime successed\n\t\t2024-3-31-23-59-59\n",
              logs.Read("Dvrlog_202403.txt"));
    EXPECT_EQ("Start a av realtime successed\n\t\t2024-4-1-0-0-0\n", logs.Read("Dvrlog_202404.txt"));
}

TEST(DiagnosticsLog, AFolderThatCannotBeWrittenGivesZero) {
    test::TempFolder logs;
    // The subfolder is never created, so there is no directory in which the log file could be
    // opened.
    std::string missing = logs.Folder() + "no-such-folder" + plat::kDirSeparator;
    SetLogFolderForTesting(missing.c_str());
    EXPECT_EQ(0, WriteLog(kStreamStartedMessage));
    SetLogFolderForTesting(nullptr);
}

TEST(DiagnosticsLog, TheUsersSettingMovesTheLogOrTurnsItOff) {
    const std::string sep(1, plat::kDirSeparator);
    const std::string beside = sep + "opt" + sep + "app" + sep;
    struct Case {
        const char* setting;
        std::string folder;
    } cases[] = {
        {nullptr, beside},
        {"", beside},
        {"default", beside},
        {"DEFAULT", beside},
        {"off", ""},
        {"Off", ""},
        {"logs", "logs" + sep},
        {"/var/log/viewer/", "/var/log/viewer/"},
        {"offline", "offline" + sep},
    };
    // Only the whole words default and off are special, in either case of letters: offline is
    // taken as a folder name. A folder name gets a closing separator unless it already has one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(none)");
        EXPECT_EQ(c.folder, ChooseLogFolder(c.setting, beside));
    }
}

TEST(DiagnosticsLog, TheSettingsFileGivesKeysByName) {
    const std::string text =
        "# the library's settings\n"
        "logging = on\n"
        "  log =  /var/log/viewer  # where the log goes\r\n"
        "log =\n"
        "other = 1\n";
    std::string value;
    ASSERT_TRUE(SettingInText(text, "log", &value));
    EXPECT_EQ("/var/log/viewer", value);  // an empty line of the key does not count
    // When a key has several values the last one wins, so a then b gives b.
    EXPECT_TRUE(SettingInText("log=a\nlog=b", "log", &value));
    EXPECT_EQ("b", value);
    EXPECT_FALSE(SettingInText("# log = x\nlogs = y\n", "log", &value));
}

}  // namespace

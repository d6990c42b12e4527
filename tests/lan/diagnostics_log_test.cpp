#include <gtest/gtest.h>

#include <string>

#include "sdk/lan/diagnostics_log.h"
#include "support/recorder_fixture.h"

using namespace zu;

namespace {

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
    std::string missing = logs.Folder() + "no-such-folder" + plat::kDirSeparator;
    SetLogFolderForTesting(missing.c_str());
    EXPECT_EQ(0, WriteLog(kStreamStartedMessage));
    SetLogFolderForTesting(nullptr);
}

}  // namespace

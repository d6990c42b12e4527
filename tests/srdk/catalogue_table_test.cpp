// The configuration catalogue as documented, compared row by row with the
// library's catalogue and with the simulator's: a size or shape changed in
// either one shows up here by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "sdk/srdk/catalogue.h"
#include "sim/configuration/config_catalogue.h"

namespace {

// A hand-written table is the reference against which two separate catalogues, the library's and
// the simulator's, are checked. Shapes are held as plain words, so the table depends on neither
// side's enum; the two Text overloads translate each enum into those same words. Rows are matched
// by position, so a function added or moved must take the same place in all three tables. The
// first test checks the reference table's own totals, and the other two walk it beside one
// catalogue each.
struct Documented {
    const char* name;
    const char* shape;
    std::uint32_t size;  // S; for a delete its by-value word, for the pairs the attributes
    bool port = false;   // a record get whose record is a 16-bit port
};

// In export order.
constexpr Documented kDocumented[] = {
    {"ZU_SRDK_MEDIA_SetStreamEncryptAttr", "indexed array set", 48},
    {"ZU_SRDK_MEDIA_GetStreamEncryptAttr", "bounded copy", 48},
    {"ZU_SRDK_MEDIA_SetVideoAttr", "indexed array set", 72},
    {"ZU_SRDK_MEDIA_GetVideoAttr", "fixed count", 72},
    {"ZU_SRDK_MEDIA_SetAudioAttr", "indexed array set", 56},
    {"ZU_SRDK_MEDIA_GetAudioAttr", "indexed array get", 56},
    {"ZU_SRDK_MEDIA_SetWaterMarkAttr", "indexed array set", 64},
    {"ZU_SRDK_MEDIA_GetWaterMarkAttr", "indexed array get", 64},
    {"ZU_SRDK_MEDIA_SetAVBindAttr", "array set", 40},
    {"ZU_SRDK_MEDIA_GetAVBindAttr", "array get", 40},
    {"ZU_SRDK_MEDIA_SetOsd", "array set", 6060},
    {"ZU_SRDK_MEDIA_GetOsd", "array get", 6060},
    {"ZU_SRDK_GUI_SetAttr", "record set", 40},
    {"ZU_SRDK_GUI_GetAttr", "record get", 40},
    {"ZU_SRDK_MEDIA_SetDevDisplayerAttr", "array set", 1136},
    {"ZU_SRDK_MEDIA_GetDevDisplayerAttr", "array get", 1136},
    {"ZU_SRDK_MEDIA_SetChnDisp", "array set", 104},
    {"ZU_SRDK_MEDIA_GetChnDisp", "array get", 104},
    {"ZU_SRDK_MEDIA_SetAoAttr", "array set", 48},
    {"ZU_SRDK_MEDIA_GetAoAttr", "array get", 48},
    {"ZU_SRDK_RECORDER_SetRecordAttr", "array set", 56},
    {"ZU_SRDK_RECORDER_GetRecordAttr", "array get", 56},
    {"ZU_SRDK_RECORDER_SetRecordSchedule", "array set", 208},
    {"ZU_SRDK_RECORDER_GetRecordSchedule", "array get", 208},
    {"ZU_SRDK_RECORDER_SetPlaybackAttr", "array set", 48},
    {"ZU_SRDK_RECORDER_GetPlaybackAttr", "array get", 48},
    {"ZU_SRDK_ALARM_SetAlarmInAttr", "record set", 88},
    {"ZU_SRDK_ALARM_GetAlarmInAttr", "record get", 88},
    {"ZU_SRDK_ALARM_SetAlarmOutAttr", "record set", 56},
    {"ZU_SRDK_ALARM_GetAlarmOutAttr", "record get", 56},
    {"ZU_SRDK_ALARM_SetAlarmInSchedule", "indexed record set", 96},
    {"ZU_SRDK_ALARM_GetAlarmInSchedule", "indexed record get", 96},
    {"ZU_SRDK_ALARM_SetAlarmOutSchedule", "indexed record set", 96},
    {"ZU_SRDK_ALARM_GetAlarmOutSchedule", "indexed record get", 96},
    {"ZU_SRDK_ALARM_SetMDAttr", "array set", 80},
    {"ZU_SRDK_ALARM_GetMDAttr", "array get", 80},
    {"ZU_SRDK_NET_SetWebServerPort", "port set", 2},
    {"ZU_SRDK_NET_GetWebServerPort", "record get", 2, true},
    {"ZU_SRDK_NET_SetMctpServerPort", "port set", 2},
    {"ZU_SRDK_NET_GetMctpServerPort", "record get", 2, true},
    {"ZU_SRDK_NET_SetPppoeAttr", "record set", 200},
    {"ZU_SRDK_NET_GetPppoeAttr", "record get", 200},
    {"ZU_SRDK_NET_SetDdnsAttr", "array set", 336},
    {"ZU_SRDK_NET_GetDdnsAttr", "array get", 336},
    {"ZU_SRDK_NET_SetIppreviewVodAttr", "array set", 408},
    {"ZU_SRDK_NET_GetIppreviewVodAttr", "array get", 408},
    {"ZU_SRDK_NET_SetEmailAttr", "record set", 3376},
    {"ZU_SRDK_NET_GetEmailAttr", "record get", 3376},
    {"ZU_SRDK_NET_MOBILE_SetAttr", "record set", 48},
    {"ZU_SRDK_NET_MOBILE_GetAttr", "record get", 48},
    {"ZU_SRDK_NET_MOBILE_SetOwspAttr", "record set", 40},
    {"ZU_SRDK_NET_MOBILE_GetOwspAttr", "record get", 40},
    {"ZU_SRDK_NET_Network_SetDNSList", "record set", 8},
    {"ZU_SRDK_NET_Network_GetDNSList", "record get", 8},
    {"ZU_SRDK_NET_Network_GetNetdevName", "indexed array get", 64},
    {"ZU_SRDK_NET_Network_DHCP_Client_SetAttr", "record set", 104},
    {"ZU_SRDK_NET_Network_DHCP_Client_GetAttr", "record get", 104},
    {"ZU_SRDK_NET_Network_SetNetdevAttr", "pair set", 112},
    {"ZU_SRDK_NET_Network_GetNetdevAttr", "pair get", 112},
    {"ZU_SRDK_NET_Network_SetDefaultGateway", "record set", 72},
    {"ZU_SRDK_NET_Network_GetDefaultGateway", "record get", 72},
    {"ZU_SRDK_SYS_SetSystemAttr", "record set", 56},
    {"ZU_SRDK_SYS_GetSystemAttr", "record get", 56},
    {"ZU_SRDK_SYS_SetDaylightAttr", "record set", 48},
    {"ZU_SRDK_SYS_GetDaylightAttr", "record get", 48},
    {"ZU_SRDK_SYS_SetSysMaintainAttr", "record set", 48},
    {"ZU_SRDK_SYS_GetSysMaintainAttr", "record get", 48},
    {"ZU_SRDK_SYS_USERMNG_Enable", "none", 0},
    {"ZU_SRDK_SYS_USERMNG_Disable", "none", 0},
    {"ZU_SRDK_SYS_USERMNG_AddUser", "add", 728},
    {"ZU_SRDK_SYS_USERMNG_DelUser", "delete", 4},
    {"ZU_SRDK_SYS_USERMNG_ModifyUserInfo", "array set", 728},
    {"ZU_SRDK_SYS_USERMNG_GetUserList", "array get", 728},
    {"ZU_SRDK_SYS_USERMNG_AddGroup", "add", 72},
    {"ZU_SRDK_SYS_USERMNG_DelGroup", "delete", 4},
    {"ZU_SRDK_SYS_USERMNG_ModifyGroupInfo", "array set", 72},
    {"ZU_SRDK_SYS_USERMNG_GetGroupList", "array get", 72},
    {"ZU_SRDK_SYS_USERMNG_GetAuthorityList", "list get without count", 128},
    {"ZU_SRDK_DEV_GetUsbDiskInfo", "record get", 232},
    {"ZU_SRDK_DEV_GetHddInfo", "record get", 712},
    {"ZU_SRDK_DEV_SetHddAttr", "record set", 56},
    {"ZU_SRDK_DEV_GetHddAttr", "record get", 56},
    {"ZU_SRDK_DEV_GetDeviceInfo", "record get", 432},
    {"ZU_SRDK_DEV_SetPtzAttr", "array set", 32},
    {"ZU_SRDK_DEV_GetPtzAttr", "array get", 32},
    {"ZU_SRDK_DEV_GetDevCaps", "record get", 128},
    {"ZU_SRDK_DEV_SaveFlash", "none", 0},
};
// Taken from the array itself, so the totals and both loops follow when a row is added.
constexpr std::size_t kDocumentedCount = sizeof kDocumented / sizeof kDocumented[0];
// The pair shapes carry a device block besides their attributes. The size column covers only the
// attributes, so the block's size is held here and compared once per catalogue.
constexpr std::uint32_t kNetdevBlock = 64;

// The words must match the table's shape column letter for letter, because they are compared as
// strings.
std::string Text(zu::srdk::Shape s) {
    using zu::srdk::Shape;
    switch (s) {
        case Shape::IndexedArraySet: return "indexed array set";
        case Shape::IndexedArrayGet: return "indexed array get";
        case Shape::ArraySet: return "array set";
        case Shape::ArrayGet: return "array get";
        case Shape::RecordSet: return "record set";
        case Shape::RecordGet:
        // Both enumerators give the same words, because the simulator's enum has no separate port
        // shape. The difference is not lost: the library test checks it through the port flag.
        case Shape::PortGet: return "record get";
        case Shape::IndexedRecordSet: return "indexed record set";
        case Shape::IndexedRecordGet: return "indexed record get";
        case Shape::BoundedCopy: return "bounded copy";
        case Shape::FixedCount: return "fixed count";
        case Shape::PortSet: return "port set";
        case Shape::PairSet: return "pair set";
        case Shape::PairGet: return "pair get";
        case Shape::Add: return "add";
        case Shape::Delete: return "delete";
        case Shape::ListGetNoCount: return "list get without count";
        case Shape::None: return "none";
    }
    // Reached only by a value without a case above. No documented row uses this text, so such a
    // shape fails the comparison instead of passing unnoticed.
    return "?";
}

// The simulator's counterpart, with the same wording for the same shapes. Rewording one means
// changing the other overload and the table as well.
std::string Text(sim::ConfigShape s) {
    using sim::ConfigShape;
    switch (s) {
        case ConfigShape::IndexedArraySet: return "indexed array set";
        case ConfigShape::IndexedArrayGet: return "indexed array get";
        case ConfigShape::ArraySet: return "array set";
        case ConfigShape::ArrayGet: return "array get";
        case ConfigShape::RecordSet: return "record set";
        case ConfigShape::RecordGet: return "record get";
        case ConfigShape::IndexedRecordSet: return "indexed record set";
        case ConfigShape::IndexedRecordGet: return "indexed record get";
        case ConfigShape::BoundedCopy: return "bounded copy";
        case ConfigShape::FixedCount: return "fixed count";
        case ConfigShape::PortSet: return "port set";
        case ConfigShape::PairSet: return "pair set";
        case ConfigShape::PairGet: return "pair get";
        case ConfigShape::Add: return "add";
        case ConfigShape::Delete: return "delete";
        case ConfigShape::ListGetNoCount: return "list get without count";
        case ConfigShape::None: return "none";
    }
    return "?";
}

// Tells from the wording alone whether a call brings data back. Set, delete and none shapes match
// nothing here and count as calls without results.
bool ExpectsResults(const std::string& shape) {
    // Most gets have the word in their shape, such as "list get without count". Bounded copy and
    // fixed count are gets whose wording lacks it, and an add returns the new id, so these three
    // are named outright.
    return shape.find("get") != std::string::npos || shape == "bounded copy" || shape == "fixed count" ||
           shape == "add";
}

// Guards the reference itself: a row lost or given the wrong kind of shape while editing is
// noticed here, even if a catalogue had the same mistake.
TEST(CatalogueTable, DocumentedTableHoldsTheFamily) {
    EXPECT_EQ(87u, kDocumentedCount);
    const auto results = std::count_if(std::begin(kDocumented), std::end(kDocumented),
                                       [](const Documented& d) { return ExpectsResults(d.shape); });
    // The other 42 of the 87 rows are the sets, deletes and calls without arguments. A new get or
    // add raises this number together with the total.
    EXPECT_EQ(45, results);
}

TEST(CatalogueTable, LibraryMatchesTheDocumentationRowByRow) {
    const auto& lib = zu::srdk::kCatalogue;
    // Has to stop the test when the lengths differ, since the loop uses one index for both tables
    // and would run past the end of a shorter catalogue.
    ASSERT_EQ(kDocumentedCount, std::size(lib));
    for (std::size_t i = 0; i < kDocumentedCount; ++i) {
        const Documented& d = kDocumented[i];
        // Adds the function's name to each failure in this pass, as the shape and size checks
        // would otherwise print only two values.
        SCOPED_TRACE(d.name);
        // Compares the characters, since the two names are separate pointers. One row inserted in
        // the middle makes this fail for the rows after it too, so the first failing row is the
        // one to look at.
        EXPECT_STREQ(d.name, lib[i].name) << "row " << i;
        EXPECT_EQ(d.shape, Text(lib[i].shape));
        // Works in both directions: a row flagged as a port must have the port shape, and a row
        // without the flag must not. GetWebServerPort has the flag, while GetDNSList, also a
        // record get, does not.
        EXPECT_EQ(d.port, lib[i].shape == zu::srdk::Shape::PortGet);
        EXPECT_EQ(d.size, lib[i].size);
    }
    EXPECT_EQ(kNetdevBlock, zu::srdk::kNetdevBlockSize);
}

TEST(CatalogueTable, SimulatorMatchesTheDocumentationRowByRow) {
    // Both sides are plain counts here, checked before kConfigFunctions is indexed for the same
    // reason as in the library test.
    ASSERT_EQ(kDocumentedCount, sim::kConfigFunctionCount);
    for (std::size_t i = 0; i < kDocumentedCount; ++i) {
        const Documented& d = kDocumented[i];
        const sim::ConfigFunction& s = sim::kConfigFunctions[i];
        SCOPED_TRACE(d.name);
        EXPECT_STREQ(d.name, s.name) << "row " << i;
        // There is no port check beside this one: a port get is an ordinary record get of size 2
        // to the simulator, so shape and size cover it.
        EXPECT_EQ(d.shape, Text(s.shape));
        EXPECT_EQ(d.size, s.size);
    }
    // With the matching check in the library test, this holds both sides to the same 64 bytes;
    // changing one alone would make them disagree on the pair calls.
    EXPECT_EQ(kNetdevBlock, sim::kNetdevBlockBytes);
}

}  // namespace

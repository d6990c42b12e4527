/*
 * Drives the public open, password check and close calls against a simulated recorder and checks
 * return codes, output arguments, connection counts and the bytes sent. An open first identifies
 * the recorder on one connection and then checks the password on a second, so the expected counts
 * tell how far it got. The table test scripts the recorder's behaviour before each open; the
 * single tests cover request layout, argument checks, timing, field lengths and a recorder that
 * has stopped. The last tests need no recorder.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "ZuDvrNet.h"
#include "sdk/media/device/cdevice26.h"
#include "support/recorder_fixture.h"

using namespace test;

namespace {

// Preset in the output arguments, so that a value the call never wrote differs from one it set to
// zero.
constexpr int32_t kUntouched = 0x5A5A5A5A;

// One line of the open's outcome table: how the recorder behaves, and what
// the open must answer.
struct OpenCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::function<void(sim::RecorderSim&)> script;
    int32_t result;
    bool handle;
    int32_t type;     // kUntouched: not written
    int32_t subType;  // kUntouched: not written
    int connections;  // the recorder sees this many, all closed again
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OpenCase. Without it a failure would print the case as raw bytes.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }


// The low two bytes of the sub type hold the two identity numbers: SetIdentity(150, 18) gives 0x96
// and 0x12, hence 0x02079612. Rows that fail at identification expect one connection and untouched
// outputs; rows that reach the password check expect two, with the type already written even when
// the check fails. A result of 0 is the recorder's refusal, not success, so the handle is checked
// separately.
const OpenCase kOpenCases[] = {
    {"Accepted9", [](sim::RecorderSim&) {}, 9, true, DEVICE_TYPE_RECORDER, 0x02079602, 2},
    {"Accepted10", [](sim::RecorderSim& s) { s.AddUser("admin", kPassword, 10); }, 10, true, DEVICE_TYPE_RECORDER,
     0x02079602, 2},
    {"Accepted11", [](sim::RecorderSim& s) { s.AddUser("admin", kPassword, 11); }, 11, true, DEVICE_TYPE_RECORDER,
     0x02079602, 2},
    {"AnswerZeroRefuses", [](sim::RecorderSim& s) { s.AddUser("admin", kPassword, 0); }, 0, false,
     DEVICE_TYPE_RECORDER, 0x02079602, 2},
    {"SubType3", [](sim::RecorderSim& s) { s.SetIdentity(150, 3); }, 9, true, DEVICE_TYPE_RECORDER, 0x02079603, 2},
    {"SubType18", [](sim::RecorderSim& s) { s.SetIdentity(150, 18); }, 9, true, DEVICE_TYPE_RECORDER, 0x02079612, 2},
    {"SubType19", [](sim::RecorderSim& s) { s.SetIdentity(150, 19); }, 9, true, DEVICE_TYPE_RECORDER, 0x02079613, 2},
    {"SubType20", [](sim::RecorderSim& s) { s.SetIdentity(150, 20); }, 9, true, DEVICE_TYPE_RECORDER, 0x02079614, 2},
    {"SubType7LeavesTheSubTypeAlone", [](sim::RecorderSim& s) { s.SetIdentity(150, 7); }, 9, true,
     DEVICE_TYPE_RECORDER, kUntouched, 2},
    {"Type151IsRefused", [](sim::RecorderSim& s) { s.SetIdentity(151, 2); }, ERR_UNSUPPORTED_DEVICE, false,
     kUntouched, kUntouched, 1},
    {"IdentificationClosedSilently", [](sim::RecorderSim& s) { s.SetIdentifyFault(sim::IdentifyFault::SilentClose); },
     ERR_RECEIVE, false, kUntouched, kUntouched, 1},
    {"IdentificationCutShort", [](sim::RecorderSim& s) { s.SetIdentifyFault(sim::IdentifyFault::Short); },
     ERR_RECEIVE, false, kUntouched, kUntouched, 1},
    {"IdentificationNotConfirmed", [](sim::RecorderSim& s) { s.SetIdentifyFault(sim::IdentifyFault::Unconfirmed); },
     ERR_RECEIVE, false, kUntouched, kUntouched, 1},
    {"PasswordCheckClosedSilently",
     [](sim::RecorderSim& s) { s.SetHandler(25, [](sim::RecorderSim&, sim::Connection& c, const sim::Request&) { c.Close(); }); },
     ERR_RECEIVE, false, DEVICE_TYPE_RECORDER, 0x02079602, 2},
};

class OpenOutcome : public RecorderTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenOutcome, FollowsTheTable) {
    const OpenCase& c = GetParam();
    // The script has to run before the open, which performs both exchanges within the one call.
    c.script(sim);
    int32_t type = kUntouched, subType = kUntouched, result = kUntouched;
    device = ZU_DVR_NET_Open_Device(sim.Address().c_str(), sim.Port(), kUser, kPassword, &type, &subType, &result, 0);
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.handle, device != nullptr);
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.subType, subType);
    if (device) {
        EXPECT_EQ(0, ZU_DVR_NET_Close_Device(device));
        // The handle is gone after the close, so the fixture's member must not keep it.
        device = nullptr;
    }
    // Nothing the open made outlives it (and a close leaves nothing open).
    EXPECT_TRUE(sim.WaitForConnectionsClosed(c.connections, 5000));
    // Compared exactly, after the wait, so that an extra connection fails the case as well.
    EXPECT_EQ(c.connections, sim.Accepted());
}

// The generator puts the row's name in place of its index, as in
// Recorder/OpenOutcome.FollowsTheTable/SubType18.
INSTANTIATE_TEST_SUITE_P(Recorder, OpenOutcome, ::testing::ValuesIn(kOpenCases),
                         [](const ::testing::TestParamInfo<OpenCase>& i) { return std::string(i.param.name); });

// Offset 4 carries the request number, 10 for the identification and 25 for the password check.
// Offset 16 carries the length counted from the start of the request: 20 + 4 + 4 = 28 for the
// first, 20 + 32 + 32 = 84 for the second. Everything past that length must be zero. The byte
// order is mixed: the counter at offset 8 and the values at 20 and 24 are little-endian, the other
// numbers big-endian.
TEST_F(RecorderTest, OpenSendsTheIdentificationAndThePasswordCheckAsFixed) {
    OpenDevice();
    auto requests = sim.Requests();
    ASSERT_EQ(2u, requests.size());
    const sim::Request& id = requests[0];
    EXPECT_EQ(1u, id.BE32(0));
    EXPECT_EQ(10u, id.BE32(4));
    EXPECT_EQ(0u, id.BE32(12));
    EXPECT_EQ(28u, id.BE32(16));
    EXPECT_EQ(1u, id.LE32(20));
    EXPECT_EQ(0u, id.LE32(24));
    for (std::size_t i = 28; i < id.raw.size(); ++i) ASSERT_EQ(0, id.raw[i]) << i;

    const sim::Request& pw = requests[1];
    EXPECT_EQ(25u, pw.BE32(4));
    EXPECT_EQ(84u, pw.BE32(16));
    EXPECT_EQ(id.LE32(8) + 1, pw.LE32(8));  // one counter for every request
    EXPECT_EQ(kUser, pw.Text(20, 32));
    EXPECT_EQ(kPassword, pw.Text(52, 32));
    for (std::size_t i = 84; i < pw.raw.size(); ++i) ASSERT_EQ(0, pw.raw[i]) << i;
}

TEST_F(RecorderTest, OpenArgumentsAndHostTextsAreCheckedFirst) {
    int32_t type = kUntouched, subType = kUntouched, result = kUntouched;
    EXPECT_EQ(nullptr, ZU_DVR_NET_Open_Device("", 5000, kUser, kPassword, &type, &subType, &result, 0));
    EXPECT_EQ(ERR_INVALID_ARG, result);
    EXPECT_EQ(nullptr, ZU_DVR_NET_Open_Device(sim.Address().c_str(), 0, kUser, kPassword, &type, &subType, &result, 0));
    EXPECT_EQ(ERR_INVALID_ARG, result);
    EXPECT_EQ(nullptr, ZU_DVR_NET_Open_Device("abcd", sim.Port(), kUser, kPassword, &type, &subType, &result, 0));
    EXPECT_EQ(ERR_BAD_ADDRESS, result);
    EXPECT_EQ(nullptr, ZU_DVR_NET_Open_Device("0.0.0.0", sim.Port(), kUser, kPassword, &type, &subType, &result, 0));
    EXPECT_EQ(ERR_BAD_ADDRESS, result);
    EXPECT_EQ(nullptr,
              ZU_DVR_NET_Open_Device("no-such-host.invalid", sim.Port(), kUser, kPassword, &type, &subType, &result, 0));
    EXPECT_EQ(ERR_RESOLVE, result);
    // Checked once for all five refusals: none wrote the type, and none reached the recorder.
    EXPECT_EQ(kUntouched, type);
    EXPECT_EQ(0, sim.Accepted());
}

// A recorder that closes instead of answering is read six times, 20 ms
// apart, before the open gives up.
TEST_F(RecorderTest, SilentIdentificationIsGivenUpAfterSixPausedReads) {
    sim.SetIdentifyFault(sim::IdentifyFault::SilentClose);
    int32_t type = kUntouched, subType = kUntouched, result = kUntouched;
    const std::uint32_t start = plat::TickMs();
    EXPECT_EQ(nullptr, ZU_DVR_NET_Open_Device(sim.Address().c_str(), sim.Port(), kUser, kPassword, &type, &subType,
                                              &result, 0));
    // Six reads have five pauses between them, 5 * 20 = 100 ms. There is no upper bound, so a slow
    // machine does not fail the test.
    EXPECT_GE(plat::TickMs() - start, 100u);
    EXPECT_EQ(ERR_RECEIVE, result);
}

TEST_F(RecorderTest, OpenOfARecorderThatRefusesTheConnection) {
    // Copied before the stop, so that the open aims at the port that has just been given up.
    std::string address = sim.Address();
    std::uint16_t port = sim.Port();
    sim.Stop();  // nothing listens there any more
    int32_t type = kUntouched, subType = kUntouched, result = kUntouched;
    EXPECT_EQ(nullptr, ZU_DVR_NET_Open_Device(address.c_str(), port, kUser, kPassword, &type, &subType, &result, 0));
    // The open reports a failed connection with a code of its own; a password check on a device
    // already open answers ERR_CONNECT instead.
    EXPECT_EQ(ERR_CONNECT_PROBE, result);
}

TEST_F(RecorderTest, TooLongAUserIsRefusedBeforeAnyPasswordTraffic) {
    // One character more than the 32-byte field holds.
    std::string user33(33, 'u');
    int32_t type = 0, subType = 0, result = 0;
    EXPECT_EQ(nullptr,
              ZU_DVR_NET_Open_Device(sim.Address().c_str(), sim.Port(), user33.c_str(), kPassword, &type, &subType,
                                     &result, 0));
    EXPECT_EQ(ERR_INVALID_ARG, result);
    // Only requests numbered 25 are ruled out here; the test makes no claim about the
    // identification.
    EXPECT_TRUE(sim.Requests(25).empty());
}

// The user fills bytes 20 to 51 and the password bytes 52 to 83, so a 32-character text leaves no
// room for a terminator and must still be accepted. A null password is sent as 32 zero bytes and
// left to the recorder to judge, while a 33-character text is refused locally.
TEST_F(RecorderTest, PasswordCheckFieldsOfFullLengthAndNull) {
    OpenDevice();
    const std::string user32(32, 'u'), password32(32, 'p'), text33(33, 'x');
    sim.AddUser(user32, password32, 10);
    EXPECT_EQ(10, ZU_DVR_NET_CheckAdminPwd(device, user32.c_str(), password32.c_str(), 0));
    // The last one, because OpenDevice has already sent a password check of its own.
    sim::Request full = sim.Requests(25).back();
    for (std::size_t i = 0; i < 32; ++i) {
        ASSERT_EQ('u', full.raw[20 + i]);
        ASSERT_EQ('p', full.raw[52 + i]);  // no terminator between or after them
    }
    EXPECT_EQ(0, full.raw[84]);

    EXPECT_EQ(0, ZU_DVR_NET_CheckAdminPwd(device, kUser, nullptr, 0));  // refused: the recorder's 0
    sim::Request nullPassword = sim.Requests(25).back();
    for (std::size_t i = 52; i < 84; ++i) ASSERT_EQ(0, nullPassword.raw[i]);

    // Counted before the refused calls; the same count afterwards shows that neither sent
    // anything.
    const std::size_t checks = sim.Requests(25).size();
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_CheckAdminPwd(device, text33.c_str(), kPassword, 0));
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_CheckAdminPwd(device, kUser, text33.c_str(), 0));
    EXPECT_EQ(checks, sim.Requests(25).size());
    EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_CheckAdminPwd(nullptr, kUser, kPassword, 0));
}

// The device is opened while the recorder still listens. The later check needs a new connection,
// and that is what fails.
TEST_F(RecorderTest, PasswordCheckOfAnUnreachableRecorder) {
    OpenDevice();
    sim.Stop();
    EXPECT_EQ(ERR_CONNECT, ZU_DVR_NET_CheckAdminPwd(device, kUser, kPassword, 0));
}

TEST(CloseDevice, NullHandleIsRefused) { EXPECT_EQ(ERR_INVALID_ARG, ZU_DVR_NET_Close_Device(nullptr)); }

// A device without a control connection object (as the remote-configuration
// open makes it) answers the media operations instead of touching it.
TEST(DeviceWithoutControlSocket, MediaOperationsAnswerNoControlSocket) {
    zu::CDevice26 device;
    // Converted to the base class first, since a base pointer's address may differ from that of
    // the whole object.
    DeviceHandle h = static_cast<zu::DeviceBase*>(&device);
    EXPECT_EQ(ERR_NO_CONTROL_SOCKET, ZU_DVR_NET_StartRealAV(h, 0, 0, 0, 0, 0, 0, nullptr, nullptr));
    // The refused start must leave no stream behind, which is why the sound and stop calls below
    // answer that nothing was started rather than that the control socket is absent.
    EXPECT_FALSE(device.HasStream(0));
    EXPECT_EQ(ERR_NO_CONTROL_SOCKET, ZU_DVR_NET_CheckAdminPwd(h, "admin", "x", 0));
    EXPECT_EQ(ERR_STREAM_NOT_STARTED, ZU_DVR_NET_OpenStreamSound(h, 0));
    EXPECT_EQ(ERR_NOT_STARTED, ZU_DVR_NET_StopRealAV(h, 0));
}

}  // namespace

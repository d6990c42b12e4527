// The media engine in-process, as RTSP players and browsers see it.
#include "media_service.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <random>

#include "media_test_support.h"

namespace zugw::media {
namespace {

using test::ClipPath;
using test::LoopFeed;
using test::NalUnits;
using test::ReadFile;
using test::RunCommand;
using test::WaitFor;

const std::string kFfprobe = ZUGW_FFPROBE;
const std::string kFfmpeg = ZUGW_FFMPEG;

// Each test serves on an address of its own, so they run side by side.
class MediaServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The hash modulo 240 plus 10 keeps the last octet between 10 and 249: a hash of 245 gives
        // 5 + 10 = 15. A parameterized test's name carries its parameter's suffix, so its
        // instances hash different texts.
        host_ = "127.0.78." + std::to_string(10 + std::hash<std::string>{}(std::string(info->name()) +
                                                                              info->test_suite_name()) % 240);
    }
    void TearDown() override {
        // The service must go first. Its callbacks lock mutex_ and write lines_ and events_, which
        // are declared after service_ and so would be destroyed before it. Going first also means
        // that the log read below includes what the service writes while it stops.
        service_.reset();
        if (HasFailure())
            for (const auto& line : Lines()) std::fprintf(stderr, "log: %s\n", line.c_str());
        // An empty text is found at position 0 of every line, so without this return each test
        // that sets no password would fail. With a password set, no log line may contain it.
        if (secret_.empty()) return;
        for (const auto& line : Lines()) EXPECT_EQ(line.find(secret_), std::string::npos) << line;
    }

    // Starts the service on the test's own address, whatever address, log or event callback the
    // options came with. Channels are added afterwards, to the running service.
    MediaService& Serve(MediaOptions options = {}) {
        options.rtspListen = host_ + ":8554";
        // A linger of 5000 ms is replaced with 300, so that tests which wait for a stream to stop
        // stay short. Other values are kept; a test cannot ask for exactly 5000 here.
        if (options.lingerMs == 5000) options.lingerMs = 300;
        secret_ = options.rtspPassword;
        options.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        };
        options.onEvent = [this](const std::string& recorder, int channel, const std::string& event) {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(recorder + "/" + std::to_string(channel) + " " + event);
        };
        service_ = std::make_unique<MediaService>(options);
        std::string error;
        // A function that returns a value cannot use ASSERT_TRUE, so a failed start is recorded
        // and the test goes on to fail at its next steps.
        EXPECT_TRUE(service_->Start(&error)) << error;
        return *service_;
    }
    // Feeds outlive the service, as the recorders outlive the gateway's streams.
    LoopFeed& MakeFeed(std::vector<uint8_t> bytes, size_t chunksPerLoop = 100) {
        // Each feed sits in its own allocation, so the reference returned here stays valid when a
        // later call makes the vector grow.
        feeds_.push_back(std::make_unique<LoopFeed>(std::move(bytes), chunksPerLoop));
        return *feeds_.back();
    }
    // The credentials go straight before the host, so they must bring their own "@", as in
    // "viewer:wrong@".
    std::string Url(const std::string& path = "lobby/0", const std::string& credentials = "") const {
        return "rtsp://" + credentials + host_ + ":8554/" + path;
    }
    // Returns a copy made under the lock, so the caller can walk it while the service goes on
    // logging.
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    // Matches the whole text as onEvent builds it, such as "lobby/0 stream_lost".
    size_t CountEvent(const std::string& event) {
        auto events = Events();
        return std::count(events.begin(), events.end(), event);
    }
    bool Logged(const std::string& part) {
        for (const auto& line : Lines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    // What ffprobe sees of the channel's video: "codec,width,height".
    std::string Probe(const std::string& url, const std::string& transport = "tcp") {
        auto result = RunCommand(kFfprobe + " -v error -rtsp_transport " + transport +
                          " -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 " + url);
        std::string out = result.out;
        out.erase(std::remove(out.begin(), out.end(), '\n'), out.end());
        // A failed run gets a prefix, so it can never equal an expected "h264,320,240" and the
        // output still shows in the test's message.
        return result.status == 0 ? out : "failed: " + out;
    }
    // The elementary stream ffmpeg reads over RTSP, without transcoding.
    std::vector<uint8_t> Read(const std::string& url, int frames, const std::string& transport = "tcp") {
        // The stream is live and has no end of its own: -frames:v is what makes ffmpeg finish.
        // With -c copy the coded pictures pass through unchanged, so they can be compared byte for
        // byte with the clip.
        auto result = RunCommand(kFfmpeg + " -v error -rtsp_transport " + transport + " -i " + url +
                              " -c copy -frames:v " + std::to_string(frames) + " -f h264 -",
                          40);
        EXPECT_EQ(result.status, 0);
        return std::vector<uint8_t>(result.out.begin(), result.out.end());
    }

    std::string host_;
    std::string secret_;
    // Declared before service_ and so destroyed after it, which keeps the feeds alive for as long
    // as the service can call them.
    std::vector<std::unique_ptr<LoopFeed>> feeds_;
    std::unique_ptr<MediaService> service_;
    // Guards lines_ and events_, which the service's callbacks fill while the test reads them.
    std::mutex mutex_;
    std::vector<std::string> lines_, events_;
};

// The picture slices (NAL types 1 and 5): parameter sets and SEI may be
// repeated by the packetizing, the coded pictures never change.
std::vector<std::string> Slices(const std::vector<uint8_t>& stream) {
    std::vector<std::string> slices;
    for (auto& unit : NalUnits(stream)) {
        // The low five bits of the first byte are the H.264 type: 0x65 gives 5, a key picture, and
        // 0x41 gives 1. H.265 lays out its header differently, so this works for H.264 streams
        // only. An empty unit counts as type 0 and is left out.
        const int type = unit.empty() ? 0 : (unit[0] & 0x1f);
        if (type == 1 || type == 5) slices.push_back(unit);
    }
    return slices;
}

// True when `part` is a run of `loop` played round and round.
bool IsRunOfLoop(const std::vector<std::string>& part, const std::vector<std::string>& loop) {
    // Nothing read must not pass as a match.
    if (part.empty() || loop.empty()) return false;
    // A player may join anywhere in the loop, and equal slices may occur more than once, so every
    // place that matches the first slice is tried. With the loop A B C, the part C A B matches
    // from index 2 through 0 and 1; the part A C fails, because B must follow A. A lost, repeated
    // or reordered picture therefore shows.
    for (size_t start = 0; start < loop.size(); ++start) {
        if (loop[start] != part[0]) continue;
        bool all = true;
        for (size_t i = 0; i < part.size() && all; ++i) all = part[i] == loop[(start + i) % loop.size()];
        if (all) return true;
    }
    return false;
}

// A clip and what Probe must return for it. The program and transport stream clips probe as h264
// because players get the video inside, not the container.
struct Served {
    const char* clip;
    const char* probed;
};

class MediaServiceClips : public MediaServiceTest, public ::testing::WithParamInterface<Served> {};

TEST_P(MediaServiceClips, RtspShowsTheRecordersCodecAndSize) {
    auto& feed = MakeFeed(ReadFile(ClipPath(GetParam().clip)));
    auto& service = Serve();
    service.AddChannel("lobby", 0, feed.Feed());
    EXPECT_EQ(Probe(Url()), GetParam().probed);
    auto stats = service.Stats("lobby", 0);
    ASSERT_TRUE(stats);
    EXPECT_GT(stats->bytes, 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, MediaServiceClips,
                         ::testing::Values(Served{"clip.264", "h264,320,240"}, Served{"clip.265", "hevc,320,240"},
                                           Served{"clip.ps", "h264,320,240"}, Served{"clip.ts", "h264,320,240"}),
                         test::ClipName<Served>);

class MediaServiceTransports : public MediaServiceTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MediaServiceTransports, TheFramesPlayersReadAreTheRecordersOwn) {
    const auto source = ReadFile(ClipPath("clip.264"));
    auto& feed = MakeFeed(source);
    auto& service = Serve();
    service.AddChannel("lobby", 0, feed.Feed());
    // The parameter is the RTSP transport, so the same comparison runs over TCP and over UDP.
    const auto slices = Slices(Read(Url(), 60, GetParam()));
    EXPECT_GE(slices.size(), 60u);
    EXPECT_TRUE(IsRunOfLoop(slices, Slices(source)));
}

INSTANTIATE_TEST_SUITE_P(Rtsp, MediaServiceTransports, ::testing::Values("tcp", "udp"));

TEST_F(MediaServiceTest, ViewersShareOneRecorderStreamThatStopsAfterTheLast) {
    auto& feed = MakeFeed(ReadFile(ClipPath("clip.264")));
    auto& service = Serve();
    service.AddChannel("lobby", 0, feed.Feed());
    // The browser comes first, and its first chunk proves that the stream runs, so the three
    // players join a stream already under way.
    auto browser = service.SubscribeFmp4("lobby", 0);
    ASSERT_TRUE(browser);
    std::string chunk;
    ASSERT_TRUE(browser->Next(chunk, std::chrono::seconds(10)));
    std::vector<std::future<size_t>> players;
    for (int i = 0; i < 3; ++i)
        players.push_back(std::async(std::launch::async, [&] { return Slices(Read(Url(), 50)).size(); }));
    // One browser and three players make four. The count has to be seen while all are still
    // connected, so it is polled before the players' results are collected.
    ASSERT_TRUE(WaitFor([&] { return service.Stats("lobby", 0)->viewers == 4; }));
    for (auto& player : players) EXPECT_GE(player.get(), 50u);
    // Four viewers, yet the recorder was asked for its stream once.
    EXPECT_EQ(feed.Starts(), 1);
    // The players have finished, so this drops the last viewer. The feed stops only after the
    // linger time, hence the wait.
    browser.reset();
    ASSERT_TRUE(WaitFor([&] { return !feed.Running(); }));
    EXPECT_EQ(feed.Starts(), 1);
    EXPECT_EQ(service.Stats("lobby", 0)->viewers, 0);
    EXPECT_FALSE(service.Stats("lobby", 0)->running);
    EXPECT_EQ(CountEvent("lobby/0 stream_started"), 1u);
    EXPECT_TRUE(WaitFor([&] { return CountEvent("lobby/0 stream_stopped") == 1; }));
    // A viewer after the stop starts it again.
    EXPECT_EQ(Probe(Url()), "h264,320,240");
    // One start for the shared stream and one for the viewer that came after the stop.
    EXPECT_EQ(feed.Starts(), 2);
}

TEST_F(MediaServiceTest, ALostStreamIsRestartedWhileViewersStay) {
    const auto source = ReadFile(ClipPath("clip.264"));
    auto& feed = MakeFeed(source);
    auto& service = Serve();
    service.AddChannel("lobby", 0, feed.Feed());
    // A player reading six seconds of pictures across the loss.
    auto player = std::async(std::launch::async, [&] { return Slices(Read(Url(), 150)); });
    auto browser = service.SubscribeFmp4("lobby", 0);
    std::string chunk;
    ASSERT_TRUE(browser->Next(chunk, std::chrono::seconds(10)));
    // Both viewers must be connected before the loss, or one of them would merely join the
    // restarted stream and prove nothing.
    ASSERT_TRUE(WaitFor([&] { return service.Stats("lobby", 0)->viewers == 2; }));
    feed.Lose();
    ASSERT_TRUE(WaitFor([&] { return CountEvent("lobby/0 stream_restored") == 1; }));
    EXPECT_EQ(CountEvent("lobby/0 stream_lost"), 1u);
    EXPECT_EQ(feed.Starts(), 2);
    EXPECT_EQ(service.Stats("lobby", 0)->restarts, 1u);
    // Pictures flow again to both.
    const auto before = service.Stats("lobby", 0)->bytes;
    int fragments = 0;
    while (fragments < 30 && browser->Next(chunk, std::chrono::seconds(5))) ++fragments;
    EXPECT_EQ(fragments, 30);
    EXPECT_GT(service.Stats("lobby", 0)->bytes, before);
    const auto slices = player.get();
    // The player read all its pictures in one RTSP session, so the loss did not disconnect it.
    EXPECT_GE(slices.size(), 150u);
    EXPECT_FALSE(browser->Ended());
}

TEST_F(MediaServiceTest, ARecorderThatWillNotStartIsRetriedAndItsFirstViewerRefused) {
    auto& feed = MakeFeed(ReadFile(ClipPath("clip.264")));
    // Every start reports -3 from here until FailStarts(0) below.
    feed.FailStarts(-3);
    auto& service = Serve();
    service.AddChannel("lobby", 0, feed.Feed());
    const auto began = std::chrono::steady_clock::now();
    // The redirection brings ffprobe's error text, which carries the RTSP status, into the output
    // that is searched.
    auto refused = RunCommand(kFfprobe + " -v error -rtsp_transport tcp " + Url() + " 2>&1");
    EXPECT_NE(refused.out.find("503"), std::string::npos) << refused.out;
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(8));
    EXPECT_TRUE(Logged("result -3"));
    feed.FailStarts(0);
    // The channel was not added again: once the recorder can start, the same channel serves.
    EXPECT_EQ(Probe(Url()), "h264,320,240");
}

TEST_F(MediaServiceTest, AnUndetectableFormatIsRefusedNotHung) {
    std::mt19937 random(11);
    std::vector<uint8_t> noise(200 * 1024);
    for (auto& b : noise) b = static_cast<uint8_t>(random());
    // Ten chunks per loop instead of 100 make each chunk larger, so the detector gets its bytes
    // sooner.
    auto& feed = MakeFeed(noise, 10);
    auto& service = Serve();
    service.AddChannel("lobby", 0, feed.Feed());
    const auto began = std::chrono::steady_clock::now();
    auto result = RunCommand(kFfprobe + " -v error -rtsp_transport tcp " + Url() + " 2>&1");
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.out.find("503"), std::string::npos) << result.out;
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(12));
    EXPECT_EQ(CountEvent("lobby/0 format_unknown"), 1u);
    EXPECT_TRUE(Logged("lobby/0: format_unknown"));
    EXPECT_TRUE(WaitFor([&] { return !feed.Running(); }));
    auto browser = service.SubscribeFmp4("lobby", 0);
    std::string chunk;
    // The subscription itself succeeds; the refusal shows as a Next without a chunk. Ended then
    // tells a finished stream from a mere timeout.
    EXPECT_FALSE(browser->Next(chunk, std::chrono::seconds(12)));
    EXPECT_TRUE(browser->Ended());
    EXPECT_EQ(service.Stats("lobby", 0)->format, "unknown");
}

// An RTSP client that plays over TCP and then never reads again.
class StalledRtspClient {
public:
    explicit StalledRtspClient(const std::string& host, const std::string& url) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int small = 4096;
        // Set before connecting, so that the TCP window is small from the start and the sender is
        // blocked soon after this client stops reading.
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(8554);
        inet_pton(AF_INET, host.c_str(), &address.sin_addr);
        ok_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ok_ = ok_ && Ask("DESCRIBE " + url + " RTSP/1.0\r\nCSeq: 1\r\nAccept: application/sdp\r\n\r\n", true);
        // Interleaved transport carries the media on this same TCP connection, RTP on channel 0
        // and RTCP on 1, so not reading the socket is enough to stall it.
        ok_ = ok_ && Ask("SETUP " + url + "/stream=0 RTSP/1.0\r\nCSeq: 2\r\n"
                         "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n\r\n", false);
        // The session id comes from the SETUP reply. The && chain builds this request only after
        // that reply has been read.
        ok_ = ok_ && Ask("PLAY " + url + " RTSP/1.0\r\nCSeq: 3\r\nSession: " + session_ + "\r\n\r\n", false);
    }
    ~StalledRtspClient() { close(fd_); }
    bool Playing() const { return ok_; }

private:
    // Sends one request and reads exactly its reply, a byte at a time, so that nothing belonging
    // to the next reply or to the media is consumed. A status other than 200 ends the setup.
    bool Ask(const std::string& request, bool withBody) {
        if (send(fd_, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) return false;
        std::string reply;
        char c;
        while (reply.find("\r\n\r\n") == std::string::npos && recv(fd_, &c, 1, 0) == 1) reply += c;
        if (reply.find(" 200 ") == std::string::npos) return false;
        if (withBody) {
            const size_t at = reply.find("Content-Length: ");
            // The header's name with its colon and space is 16 characters long, and stoul stops at
            // the line's end. The body must be drained, or the next reply would appear to begin
            // with the rest of the SDP.
            size_t length = at == std::string::npos ? 0 : std::stoul(reply.substr(at + 16));
            while (length > 0 && recv(fd_, &c, 1, 0) == 1) --length;
        }
        const size_t at = reply.find("Session: ");
        // The id starts 9 characters in and ends at a semicolon or carriage return: "Session:
        // ABC;timeout=60" gives ABC. A reply without the header leaves the earlier id in place.
        if (at != std::string::npos) session_ = reply.substr(at + 9, reply.find_first_of(";\r", at) - at - 9);
        return true;
    }
    int fd_ = -1;
    bool ok_ = false;
    std::string session_;
};

TEST_F(MediaServiceTest, AStalledViewerNeitherStallsTheStreamNorTheOthers) {
    // Ten times the clip's rate, so the stalled viewers fill up within seconds.
    auto source = ReadFile(ClipPath("clip.264"));
    auto& feed = MakeFeed(source, 10);
    MediaOptions options;
    // A small bound, so that a viewer that stops reading reaches it quickly.
    options.viewerQueueBytes = 64 * 1024;
    auto& service = Serve(options);
    service.AddChannel("lobby", 0, feed.Feed());
    StalledRtspClient stalled(host_, Url());
    ASSERT_TRUE(stalled.Playing());
    auto stalledBrowser = service.SubscribeFmp4("lobby", 0);
    std::string chunk;
    ASSERT_TRUE(stalledBrowser->Next(chunk, std::chrono::seconds(10)));  // then it reads no more
    // The count is the channel's, so either of the two stalled viewers may be the one that drops.
    ASSERT_TRUE(WaitFor([&] { return service.Stats("lobby", 0)->drops > 0; }, 30000));
    EXPECT_TRUE(Logged("dropping to the next key frame"));
    // Another player still gets the pictures, at the recorder's pace.
    const auto slices = Slices(Read(Url(), 100));
    EXPECT_GE(slices.size(), 100u);
    // An unbroken run of the loop shows that the healthy player lost no picture to the stalled
    // ones.
    EXPECT_TRUE(IsRunOfLoop(slices, Slices(source)));
    auto browser = service.SubscribeFmp4("lobby", 0);
    int fragments = 0;
    while (fragments < 50 && browser->Next(chunk, std::chrono::seconds(5))) ++fragments;
    EXPECT_EQ(fragments, 50);
    EXPECT_TRUE(feed.Running());
}

// The top-level boxes of one chunk, in order.
std::vector<std::string> ChunkBoxes(const std::string& chunk) {
    std::vector<std::string> boxes;
    size_t at = 0;
    while (at + 8 <= chunk.size()) {
        const auto* p = reinterpret_cast<const uint8_t*>(chunk.data() + at);
        // A box begins with its size, four bytes with the highest first, and then its four-letter
        // name: 00 00 00 18 is 24, so the next box starts 24 bytes on.
        const uint32_t size = uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        boxes.push_back(chunk.substr(at + 4, 4));
        // Sizes below 8 cannot cover the box's own header, and a size of 0 would never advance.
        // The name is kept and the walk ends.
        if (size < 8) break;
        at += size;
    }
    return boxes;
}

struct Browsed {
    const char* clip;
    const char* config;  // the decoder configuration box in the init segment
    const char* probed;
};

class MediaServiceBrowsers : public MediaServiceTest, public ::testing::WithParamInterface<Browsed> {};

TEST_P(MediaServiceBrowsers, GetAnInitSegmentThenFragmentsFromAKeyFrame) {
    auto& feed = MakeFeed(ReadFile(ClipPath(GetParam().clip)));
    auto& service = Serve();
    service.AddChannel("lobby", 0, feed.Feed());
    // An unknown channel and an unknown recorder both give no subscription at all, unlike a known
    // channel whose stream fails.
    EXPECT_FALSE(service.SubscribeFmp4("lobby", 9));
    EXPECT_FALSE(service.SubscribeFmp4("garden", 0));
    auto browser = service.SubscribeFmp4("lobby", 0);
    ASSERT_TRUE(browser);
    std::string init;
    ASSERT_TRUE(browser->Next(init, std::chrono::seconds(10)));
    EXPECT_EQ(ChunkBoxes(init), (std::vector<std::string>{"ftyp", "moov"}));
    EXPECT_NE(init.find(GetParam().config), std::string::npos);
    // The init segment followed by its fragments in order is a complete MP4 file, which lets
    // ffprobe judge what a browser would get.
    std::string all = init, chunk;
    for (int i = 0; i < 75; ++i) {
        ASSERT_TRUE(browser->Next(chunk, std::chrono::seconds(5)));
        EXPECT_EQ(ChunkBoxes(chunk), (std::vector<std::string>{"moof", "mdat"}));
        all += chunk;
    }
    // The process id keeps test processes that run side by side from writing the same file.
    const std::string file = ::testing::TempDir() + "/zugw_live_" + std::to_string(getpid()) + ".mp4";
    {
        FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_TRUE(out);
        std::fwrite(all.data(), 1, all.size(), out);
        std::fclose(out);
    }
    auto probe = RunCommand(kFfprobe + " -v error -show_entries stream=codec_name,width,height -of csv=p=0 " + file);
    EXPECT_EQ(probe.out, std::string(GetParam().probed) + "\n");
    auto packets = RunCommand(kFfprobe + " -v error -show_entries packet=flags -of csv=p=0 " + file);
    // ffprobe prints one line of flags for each packet, and K marks a key frame. The first packet
    // must have it, or a browser could not start decoding.
    EXPECT_EQ(packets.out.substr(0, 1), "K") << packets.out.substr(0, 40);
    // Each of the 75 fragments must hold at least one picture.
    EXPECT_GE(std::count(packets.out.begin(), packets.out.end(), '\n'), 75);
    std::remove(file.c_str());
}

INSTANTIATE_TEST_SUITE_P(Codecs, MediaServiceBrowsers,
                         ::testing::Values(Browsed{"clip.264", "avcC", "h264,320,240"},
                                           Browsed{"clip.265", "hvcC", "hevc,320,240"}),
                         test::ClipName<Browsed>);

TEST_F(MediaServiceTest, RemovingARecorderTellsItsViewersAndStopsItsStreams) {
    auto& feed = MakeFeed(ReadFile(ClipPath("clip.264")));
    auto& service = Serve();
    service.AddChannel("lobby", 0, feed.Feed());
    auto browser = service.SubscribeFmp4("lobby", 0);
    std::string chunk;
    ASSERT_TRUE(browser->Next(chunk, std::chrono::seconds(10)));
    service.RemoveRecorder("lobby");
    // Checked without waiting: the feed must have stopped by the time RemoveRecorder returns.
    EXPECT_FALSE(feed.Running());
    // Chunks queued before the removal may still arrive, so they are read off until Next gives
    // none.
    while (browser->Next(chunk, std::chrono::seconds(5))) {
    }
    EXPECT_TRUE(browser->Ended());
    EXPECT_FALSE(service.Stats("lobby", 0));
    auto result = RunCommand(kFfprobe + " -v error -rtsp_transport tcp " + Url() + " 2>&1");
    EXPECT_NE(result.out.find("404"), std::string::npos) << result.out;
}

TEST_F(MediaServiceTest, RtspAuthenticationKeepsOutWhoeverLacksTheCredentials) {
    auto& feed = MakeFeed(ReadFile(ClipPath("clip.264")));
    MediaOptions options;
    options.rtspUser = "viewer";
    // Serve remembers this password, and TearDown then searches the whole log for it, the refused
    // attempts included.
    options.rtspPassword = "s3cret-Pw";
    auto& service = Serve(options);
    service.AddChannel("lobby", 0, feed.Feed());
    auto refused = RunCommand(kFfprobe + " -v error -rtsp_transport tcp " + Url() + " 2>&1");
    EXPECT_NE(refused.out.find("401"), std::string::npos) << refused.out;
    EXPECT_EQ(feed.Starts(), 0);  // strangers start no recorder stream
    EXPECT_NE(Probe(Url("lobby/0", "viewer:wrong@")).find("failed"), std::string::npos);
    EXPECT_EQ(Probe(Url("lobby/0", "viewer:s3cret-Pw@")), "h264,320,240");
}

TEST_F(MediaServiceTest, AnAddressInUseIsReportedByStart) {
    Serve();
    MediaOptions options;
    options.rtspListen = host_ + ":8554";
    // Built directly and not through Serve, which would replace the first service and so free the
    // address before the second one starts.
    MediaService second(options);
    std::string error;
    EXPECT_FALSE(second.Start(&error));
    EXPECT_NE(error.find(host_ + ":8554"), std::string::npos) << error;
}

}  // namespace
}  // namespace zugw::media

// The codec paths in process: HDP bodies built and parsed against memcpy of
// the same bytes, message text built and parsed.  Each measure is a pair
// "NAME/library" and "NAME/reference"; after the runs a table gives the
// ratio reference time / library time (above 1: library ahead) over the
// repetitions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc.h"
#include "dvr/modules/vscp/dataproc/zu_vscp_dataproc_hdp.h"
#include "pairs.h"

namespace {

using namespace zu::vscp;

// Bytes from a fixed formula, so both sides of a pair work on the same data; the pattern repeats
// after 256 bytes.
std::vector<unsigned char> Payload(std::size_t n) {
    std::vector<unsigned char> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i * 31);
    return v;
}

// Times the whole life of a packet: list, segment, finished text and both releases. The text is a
// separate allocation that the caller frees, apart from the list.
void HdpBuild(benchmark::State& state) {
    const auto data = Payload(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        HdpList* list = nullptr;
        ZU_VSCP_Hdp_Create(&list);
        ZU_VSCP_Hdp_AddSegment(list, data.data(), static_cast<std::uint32_t>(data.size()), 0);
        char* text = nullptr;
        std::uint32_t length = 0;
        ZU_VSCP_Hdp_MakePacket(list, &text, &length);
        benchmark::DoNotOptimize(text);
        std::free(text);
        ZU_VSCP_Hdp_Destroy(list);
    }
    // Counts payload bytes only, as Copy does, so that the byte rates of a pair compare; what the
    // packet adds around the payload is left out.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The body is built once, before the timed loop, so only parsing and destroying the parsed list
// are measured.
void HdpParse(benchmark::State& state) {
    const auto data = Payload(static_cast<std::size_t>(state.range(0)));
    HdpList* list = nullptr;
    ZU_VSCP_Hdp_Create(&list);
    ZU_VSCP_Hdp_AddSegment(list, data.data(), static_cast<std::uint32_t>(data.size()), 0);
    char* body = nullptr;
    std::uint32_t length = 0;
    ZU_VSCP_Hdp_MakePacket(list, &body, &length);
    // The list can go before the loop because body is a buffer of its own, freed after the last
    // iteration.
    ZU_VSCP_Hdp_Destroy(list);
    for (auto _ : state) {
        HdpList* parsed = nullptr;
        ZU_VSCP_Hdp_ParserPacket(body, length, &parsed);
        benchmark::DoNotOptimize(parsed);
        ZU_VSCP_Hdp_Destroy(parsed);
    }
    std::free(body);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The reference: one copy of the same bytes into a fresh buffer.
void Copy(benchmark::State& state) {
    const auto data = Payload(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Allocates 64 bytes more than it copies. DoNotOptimize keeps the compiler from dropping a
        // buffer that nobody reads.
        auto* out = static_cast<unsigned char*>(std::malloc(data.size() + 64));
        std::memcpy(out, data.data(), data.size());
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Only the head of a reply: it announces 120 body bytes but ends at the blank line, so the parse
// measure covers header text alone.
const char kReplyHeader[] =
    "MCTP/1.0 200 OK\r\nContent-Length: 120\r\nReturn-Code: 0\r\nAddedData-Length: 0\r\n"
    "Content-Type: application/hdp\r\n\r\n";

void MessageParse(benchmark::State& state) {
    for (auto _ : state) {
        MctpMessage* msg = nullptr;
        ZU_VSCP_DataProc_Msg_Create(&msg, -1, kMsgResponse);
        // The length leaves out the terminating zero, so the parser gets just the text.
        ZU_VSCP_DataProc_Msg_ParseBytes(kReplyHeader, sizeof kReplyHeader - 1, "MCTP/1.0", msg);
        benchmark::DoNotOptimize(msg);
        ZU_VSCP_DataProc_Msg_Destroy(msg);
    }
}

// Covers creating the message, filling in its start line and two fields, writing it out as text,
// and both releases.
void MessageBuild(benchmark::State& state) {
    for (auto _ : state) {
        MctpMessage* msg = nullptr;
        ZU_VSCP_DataProc_Msg_Create(&msg, -1, kMsgRequest);
        ZU_VSCP_DataProc_Msg_SetMethod(msg, "REMOTE");
        ZU_VSCP_DataProc_Msg_SetTarget(msg, "ZU_SRDK_MEDIA_GetAudioAttr");
        ZU_VSCP_DataProc_Msg_SetVersion(msg, "MCTP/1.0");
        ZU_VSCP_DataProc_Msg_SetHeadField(msg, "Content-Length", "120");
        ZU_VSCP_DataProc_Msg_SetHeadField(msg, "Content-Type", "application/hdp");
        char* text = nullptr;
        ZU_VSCP_DataProc_Msg_ToText(msg, &text, nullptr, nullptr);
        benchmark::DoNotOptimize(text);
        std::free(text);
        ZU_VSCP_DataProc_Msg_Destroy(msg);
    }
}

// The reference of the text paths: the same text copied and scanned once.
void TextCopy(benchmark::State& state) {
    for (auto _ : state) {
        char* copy = static_cast<char*>(std::malloc(sizeof kReplyHeader));
        // Copies the terminating zero too, since strstr below needs it to stop.
        std::memcpy(copy, kReplyHeader, sizeof kReplyHeader);
        benchmark::DoNotOptimize(std::strstr(copy, "\r\n\r\n"));
        std::free(copy);
    }
}

// Collects the repetitions' times and prints the ratio of each pair.
class PairReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // Repeated benchmarks also report aggregates such as mean and median; only the single
            // repetitions may enter the ratios.
            if (r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.benchmark_name();
            const std::size_t slash = name.find('/');
            const std::string measure = name.substr(0, slash), rest = slash == std::string::npos ? "" : name.substr(slash);
            const std::size_t rep = rest.find("/repeats");
            const std::string arg = rest.substr(0, rep);
            // The name is split into pair and side: "HdpBuild_library/65536/repeats:5" is stored
            // under pair "HdpBuild/65536", side "library". Without an argument,
            // "MessageParse_library/repeats:5" gives pair "MessageParse", because the part before
            // "/repeats" is empty.
            times_[measure.substr(0, measure.rfind('_')) + arg][measure.substr(measure.rfind('_') + 1)].push_back(
                r.GetAdjustedRealTime());
        }
    }
    // Runs after the last benchmark, when both sides of the pairs have been collected.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-28s %8s %8s %8s   (reference time / library time)\n", "pair", "ratio", "min", "max");
        for (auto& [pair, sides] : times_) {
            const auto& lib = sides["library"];
            const auto& ref = sides["reference"];
            std::vector<double> ratios;
            // Repetition i of one side is set against repetition i of the other: 3 for the
            // reference and 2 for the library give 1.5. Repetitions without a partner and library
            // times of zero are left out.
            for (std::size_t i = 0; i < lib.size() && i < ref.size(); ++i)
                if (lib[i] > 0) ratios.push_back(ref[i] / lib[i]);
            const bench::Stats s = bench::Summarise(ratios);
            std::printf("%-28s %8.3f %8.3f %8.3f\n", pair.c_str(), s.median, s.min, s.max);
        }
    }

private:
    // Pair name with its argument, then side, then the times in the order of the repetitions.
    std::map<std::string, std::map<std::string, std::vector<double>>> times_;
};

}  // namespace

// The part of a name after its last underscore must be "library" or "reference", since Finalize
// looks the sides up by these words. Both names of a pair need the same arguments, or their keys
// differ and no ratio comes out. Copy and TextCopy each serve as the reference of two pairs.
BENCHMARK(HdpBuild)->Name("HdpBuild_library")->Arg(64 << 10)->Arg(1 << 20)->Repetitions(5);
BENCHMARK(Copy)->Name("HdpBuild_reference")->Arg(64 << 10)->Arg(1 << 20)->Repetitions(5);
BENCHMARK(HdpParse)->Name("HdpParse_library")->Arg(64 << 10)->Arg(1 << 20)->Repetitions(5);
BENCHMARK(Copy)->Name("HdpParse_reference")->Arg(64 << 10)->Arg(1 << 20)->Repetitions(5);
BENCHMARK(MessageParse)->Name("MessageParse_library")->Repetitions(5);
BENCHMARK(TextCopy)->Name("MessageParse_reference")->Repetitions(5);
BENCHMARK(MessageBuild)->Name("MessageBuild_library")->Repetitions(5);
BENCHMARK(TextCopy)->Name("MessageBuild_reference")->Repetitions(5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

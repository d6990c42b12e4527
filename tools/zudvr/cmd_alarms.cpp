/*
 * Listens for alarms on the local network and prints them, either one by one as they arrive or as
 * a single JSON document at the end. SetupAlarms declares the options and returns the Runner that
 * does the work: it registers an inbox's window and message with the library, waits until the time
 * is up or an interrupt comes, then closes the inbox and clears the registration. With --sim a
 * background thread sends alarms during the wait, and it is stopped before the inbox closes.
 */
#include <CLI/CLI.hpp>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "ZuDvrNet.h"
#include "command.h"
#include "exit_codes.h"
#include "json_writer.h"
#include "lan_messages.h"
#include "output.h"
#include "results.h"
#include "platform/interrupt.h"
#include "sim/lan/alarm_sender.h"

namespace zudvr {

namespace {
struct AlarmsOptions {
    double seconds = 0;  // 0: until Ctrl-C
    bool raw = false;
    bool sim = false;
};

// An embedded recorder that announces an alarm every 100 ms, to this host
// and to the group in turn, while the command listens.
class SimulatedAlarms {
public:
    // False means no thread was started, and the destructor then has nothing to join.
    bool Start() {
        if (!sender_.Valid()) return false;
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> l(m_);
            // wait_for returns stop_: false after 100 ms without a stop, which sends the next
            // alarm, and true once the destructor asks for the end. The first alarm, n = 0, goes
            // to the host, n = 1 to the group. n wraps from 255 to 0, which keeps the alternation.
            for (std::uint8_t n = 0; !cv_.wait_for(l, std::chrono::milliseconds(100), [this] { return stop_; }); ++n) {
                sim::Datagram alarm = sim::MarkedDatagram(96, n);
                if (n % 2) {
                    sender_.ToGroup(alarm);
                } else {
                    sender_.ToHost("127.0.0.1", alarm);
                }
            }
        });
        return true;
    }
    ~SimulatedAlarms() {
        if (!thread_.joinable()) return;
        {
            // Setting the flag under the mutex keeps the change from falling between the thread's
            // test of it and its sleep, where the wake-up would be lost.
            std::lock_guard<std::mutex> g(m_);
            stop_ = true;
        }
        cv_.notify_all();
        // Destroying a std::thread that is still joinable ends the program, so the join must come
        // before the members go.
        thread_.join();
    }

private:
    sim::AlarmSender sender_;
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;
};
}  // namespace

Runner SetupAlarms(CLI::App& command) {
    command.description(
        "listens for the recorders' alarms on the local network and prints each with its sender as it arrives, "
        "until Ctrl-C or --seconds");
    // Shared because the parser writes into it after this function has returned and the Runner
    // reads it later still.
    auto o = std::make_shared<AlarmsOptions>();
    command.add_option("--seconds", o->seconds, "how long to listen; with --json the alarms then come as one document")
        ->check(CLI::Range(0.001, 86400.0));
    command.add_flag("--raw", o->raw, "also prints each alarm's bytes as hex (trailing zeros left off)");
    command.add_flag("--sim", o->sim, "an embedded recorder on a loopback address announces alarms too");
    command.footer(
        "With --json and --seconds the alarms come as one JSON document at the end; without --seconds (a watch) "
        "as one JSON object per line as each arrives.");
    return [o] {
        // A watch (no end given) prints each alarm at once, in JSON as one line.
        const bool document = Mode().json && o->seconds > 0;
        const bool raw = o->raw;
        std::unique_ptr<SimulatedAlarms> simulated;
        LanInbox inbox([document, raw](const LanDatagram& a) {
            // In document mode nothing is printed on arrival; the alarms are taken from
            // inbox.Close() at the end.
            if (document) return;
            if (Mode().json) {
                JsonWriter w(Results());
                w.BeginObject();
                WriteDatagramFields(w, a);
                w.EndObject().Finish();
            } else {
                std::fprintf(Results(), "%s\n", DatagramText(a, raw).c_str());
            }
            // Without the flush, alarms sent to a pipe or file would sit in the buffer during a
            // long watch.
            std::fflush(Results());
        });
        ZuResult r = ZU_DVR_NET_SetAlarmMsg(inbox.Window(), inbox.Message());
        if (r != ZU_OK) {
            EmitFailure(r, "cannot listen for alarms: " + DescribeResult(r));
            return static_cast<int>(ExitForResult(r));
        }
        if (o->sim) {
            simulated = std::make_unique<SimulatedAlarms>();
            if (!simulated->Start()) {
                Complain("cannot start the simulator");
                return static_cast<int>(kExitFailure);
            }
        }
        plat::CatchInterrupts();
        ListenFor(inbox, o->seconds);
        simulated.reset();
        std::vector<LanDatagram> alarms = inbox.Close();
        ZU_DVR_NET_SetAlarmMsg(nullptr, 0);
        if (document) {
            JsonWriter w(Results());
            w.BeginObject().Field("result", 0).Key("alarms").BeginArray();
            for (const LanDatagram& a : alarms) {
                w.BeginObject();
                WriteDatagramFields(w, a);
                w.EndObject();
            }
            w.EndArray().EndObject().Finish();
        }
        Note("%lu alarm%s", static_cast<unsigned long>(alarms.size()), alarms.size() == 1 ? "" : "s");
        return static_cast<int>(kExitOk);
    };
}

}  // namespace zudvr

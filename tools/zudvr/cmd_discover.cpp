/*
 * Searches the local network for recorders by sending a probe and collecting the answers that
 * arrive within a set time. The runner starts the embedded responder first if it is asked for,
 * opens an inbox, sends the search with that inbox's window and message, and then lets the inbox
 * run. Closing the inbox hands over the datagrams, which are cut down to one for each address and
 * printed as text or JSON. The order matters: responder and inbox must be in place before the
 * search goes out.
 */
#include <CLI/CLI.hpp>
#include <memory>
#include <set>

#include "ZuDvrNet.h"
#include "command.h"
#include "exit_codes.h"
#include "json_writer.h"
#include "lan_messages.h"
#include "output.h"
#include "results.h"
#include "sim/lan/lan_responder.h"

namespace zudvr {

namespace {
struct DiscoverOptions {
    double seconds = 3.0;
    bool raw = false;
    bool sim = false;
};
}  // namespace

Runner SetupDiscover(CLI::App& command) {
    command.description("sends one search probe on the local network and lists the recorders that answer");
    auto o = std::make_shared<DiscoverOptions>();
    command.add_option("--seconds", o->seconds, "how long to wait for answers")
        ->capture_default_str()
        ->check(CLI::Range(0.001, 86400.0));
    command.add_flag("--raw", o->raw, "also prints each answer's bytes as hex (trailing zeros left off)");
    command.add_flag("--sim", o->sim, "an embedded recorder on a loopback address answers too");
    return [o] {
        // Declared outside the if so that the embedded recorder lives through the search, and
        // before the inbox so that it is destroyed after it.
        std::unique_ptr<sim::LanResponder> responder;
        if (o->sim) {
            responder = std::make_unique<sim::LanResponder>();
            if (!responder->Start()) {
                Complain("cannot start the simulator");
                return static_cast<int>(kExitFailure);
            }
        }
        LanInbox inbox;
        ZuResult r = ZU_DVR_NET_SearchServer(inbox.Window(), inbox.Message());
        if (r != ZU_OK) {
            EmitFailure(r, "search failed: " + DescribeResult(r));
            return static_cast<int>(ExitForResult(r));
        }
        inbox.RunFor(o->seconds);
        std::vector<LanDatagram> answers = inbox.Close();
        // One line per recorder: its first answer.
        std::set<std::string> seen;
        // The set remembers addresses while the vector keeps the order of arrival: answers from A,
        // B, A leave A, B.
        std::vector<LanDatagram> recorders;
        for (const LanDatagram& a : answers) {
            if (seen.insert(a.address).second) recorders.push_back(a);
        }
        if (Mode().json) {
            JsonWriter w(Results());
            w.BeginObject().Field("result", 0).Key("recorders").BeginArray();
            for (const LanDatagram& a : recorders) {
                w.BeginObject();
                WriteDatagramFields(w, a);
                w.EndObject();
            }
            w.EndArray().EndObject().Finish();
        } else {
            for (const LanDatagram& a : recorders)
                std::fprintf(Results(), "%s\n", o->raw ? DatagramText(a, true).c_str() : a.address.c_str());
        }
        std::fflush(Results());
        // Silence is not an error: the note explains the empty list and the exit code stays
        // kExitOk.
        if (recorders.empty()) Note("no recorder answered in %g s", o->seconds);
        return static_cast<int>(kExitOk);
    };
}

}  // namespace zudvr

/*
 * Carries out one MQTT command: Run finds the recorder, checks the arguments, calls the device
 * command and fills the reply. A stream started by a command becomes a hold, a subscription with a
 * thread that drains it, kept in a map by recorder and channel. A stop command, Release and Stop
 * take holds out of the map under the lock but end them after releasing it, so that joining a
 * thread does not keep others from the map.
 */
#include "events/mqtt_commands.h"

#include <vector>

#include "recorders/device_commands.h"


namespace zugw {

namespace {

using nlohmann::json;

// Both bounds are allowed, and *out is written only on success. A number such as 3.0 is a float to
// the JSON library and is refused.
bool Int(const json& c, const char* key, long long min, long long max, long long* out, std::string* error) {
    if (!c.contains(key)) {
        *error = std::string("'") + key + "' is required";
        return false;
    }
    if (!c[key].is_number_integer() || c[key].get<long long>() < min || c[key].get<long long>() > max) {
        *error = std::string("'") + key + "' must be an integer from " + std::to_string(min) + " to " + std::to_string(max);
        return false;
    }
    *out = c[key].get<long long>();
    return true;
}

}  // namespace

MqttCommands::MqttCommands(RecorderRegistry& recorders, media::MediaService* media, std::string prefix)
    : recorders_(recorders), media_(media), prefix_(std::move(prefix)) {}

MqttCommands::~MqttCommands() { Stop(); }

// Owns the hold, so the subscription is freed on return, after the thread that reads it is joined.
// The thread looks at the flag between reads, each given a timeout of 200 ms.
void MqttCommands::End(std::unique_ptr<Hold> hold) {
    if (!hold) return;
    hold->stop = true;
    if (hold->drain.joinable()) hold->drain.join();
}

void MqttCommands::Release(const std::string& recorder) {
    std::vector<std::unique_ptr<Hold>> ending;
    {
        std::lock_guard<std::mutex> l(lock_);
        for (auto it = holds_.begin(); it != holds_.end();) {
            // The key is recorder and channel, so one recorder may have several holds; erase
            // returns the next position, as the old iterator is no longer valid.
            if (it->first.first == recorder) {
                ending.push_back(std::move(it->second));
                it = holds_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& h : ending) End(std::move(h));
}

void MqttCommands::Stop() {
    std::map<std::pair<std::string, int>, std::unique_ptr<Hold>> all;
    {
        std::lock_guard<std::mutex> l(lock_);
        all.swap(holds_);
    }
    for (auto& [key, h] : all) End(std::move(h));
}

MqttReply MqttCommands::Run(const std::string& name, const json& c) {
    MqttReply reply;
    const std::string action = c.value("action", "");
    // Starts as a failure, so an early return reports one unless it sets ok itself.
    reply.result = {{"action", action}, {"ok", false}};
    auto fail = [&](const std::string& message) {
        reply.result["error"] = message;
        return reply;
    };
    auto result = [&](ZuResult rc) {
        reply.result["result"] = ResultName(rc);
        reply.result["ok"] = rc == 0;
        return reply;
    };
    auto r = recorders_.Find(name);
    if (!r) return fail("no recorder named '" + name + "' on this gateway");
    std::string error;
    long long channel = -1;
    const bool needsChannel = action == "ptz" || action == "snapshot" || action == "stream_start" || action == "stream_stop";
    if (needsChannel) {
        if (!Int(c, "channel", 0, CHANNEL_SLOTS - 1, &channel, &error)) return fail(error);
        if (!r->HasChannel(static_cast<int>(channel))) return fail("the recorder has no channel " + std::to_string(channel));
        reply.result["channel"] = channel;
    }
    const auto ch = static_cast<std::int32_t>(channel);
    if (action == "ptz") {
        long long w1, w2;
        // The range covers signed and unsigned 32-bit notation: 4294967295 and -1 become the same
        // word in the cast below.
        if (!Int(c, "word1", INT32_MIN, UINT32_MAX, &w1, &error) || !Int(c, "word2", INT32_MIN, UINT32_MAX, &w2, &error))
            return fail(error);
        return result(MovePtz(*r, ch, static_cast<std::int32_t>(w1), static_cast<std::int32_t>(w2)));
    }
    if (action == "snapshot") {
        if (ch >= RECORD_CHANNEL_SLOTS) return fail("pictures are taken of channels 0 to 15");
        std::string picture;
        const ZuResult rc = TakeSnapshot(*r, ch, &picture);
        if (rc == 0) {
            // Has to be the snapshot topic that the bridge announces for this channel's camera.
            reply.imageTopic = prefix_ + "/" + name + "/" + std::to_string(ch) + "/snapshot";
            reply.image = std::move(picture);
            reply.result["topic"] = reply.imageTopic;
            reply.result["bytes"] = reply.image.size();
        }
        return result(rc);
    }
    if (action == "reboot") {
        // The mode is optional and stays 0 when absent; one that is present but invalid is an
        // error.
        long long mode = 0;
        if (c.contains("mode") && !Int(c, "mode", INT32_MIN, INT32_MAX, &mode, &error)) return fail(error);
        return result(OrderShutdown(*r, static_cast<std::int32_t>(mode)));
    }
    if (action == "stream_start" || action == "stream_stop") {
        if (!media_) return fail("this gateway serves no live streams");
        const auto key = std::make_pair(name, static_cast<int>(channel));
        std::unique_ptr<Hold> ending;
        {
            std::lock_guard<std::mutex> l(lock_);
            auto it = holds_.find(key);
            if (action == "stream_stop") {
                if (it == holds_.end()) return fail("the stream was not started by a command");
                ending = std::move(it->second);
                holds_.erase(it);
            } else if (it == holds_.end()) {
                auto hold = std::make_unique<Hold>();
                hold->subscription = media_->SubscribeFmp4(name, static_cast<int>(channel));
                // Checked before the thread starts and the map is changed, so a failure leaves no
                // hold behind.
                if (!hold->subscription) return fail("the channel is not mounted");
                // A viewer that reads and drops: the channel runs as long as it is held.
                Hold* h = hold.get();
                // The thread may keep a plain pointer: moving the unique_ptr into the map leaves
                // the hold at its address, and End joins the thread before freeing it.
                h->drain = std::thread([h] {
                    std::string chunk;
                    while (!h->stop && !h->subscription->Ended()) h->subscription->Next(chunk, std::chrono::milliseconds(200));
                });
                holds_[key] = std::move(hold);
            }
        }
        // Outside the lock, because it joins a thread; after a start there is nothing to end.
        End(std::move(ending));
        // Also reached when a start finds the channel already held: it succeeds without a second
        // hold, so one stop is enough.
        reply.result["ok"] = true;
        return reply;
    }
    return fail("unknown action '" + action.substr(0, 32) + "' (ptz, snapshot, stream_start, stream_stop, reboot)");
}

}  // namespace zugw

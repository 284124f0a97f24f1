/*
 * Simulates a settings service whose answers come later through the world's queue. Values sit in
 * two maps: scripts edit the configured one, and a completing fetch copies it whole into the
 * applied one, which the getters read. Until a fetch has completed, the getters therefore return
 * the caller's fallback. Queued tasks hold a bare `this`, so the object must outlive them.
 */
#include "sdk/remote_config.h"

#include "engine/world.h"
#include "sdk/ad_settings.h"
#include "sdk/journal.h"

namespace sdk {

namespace {
constexpr double kStartUp = 0.2;
constexpr double kFetch = 1.0;

}  // namespace

const char* origin_name(ConfigOrigin o) {
    switch (o) {
        case ConfigOrigin::Default: return "default";
        case ConfigOrigin::Cached: return "cached";
        case ConfigOrigin::Remote: break;
    }
    return "remote";
}

RemoteConfig::RemoteConfig(engine::World& world) : world_(world), configured_(AdSettings::of(world).remote) {}

RemoteConfig& RemoteConfig::of(engine::World& world) { return world.service<RemoteConfig>(); }

void RemoteConfig::journal(const std::string& line) const { Journal::of(world_).write("remote: " + line); }

void RemoteConfig::InitializeServices(std::function<void(bool, const std::string&)> done) {
    journal("initialize services");
    // The outcome is fixed at the call: a later fail_start doesn't alter a start-up already under
    // way.
    const bool ok = !fail_;
    const std::string message = fail_message_;
    world_.post_after(kStartUp, [this, ok, message, done = std::move(done)] {
        journal(ok ? "event services started" : "event services failed: " + message);
        done(ok, message);
    });
}

std::int64_t RemoteConfig::AddFetchCompleted(FetchHandler handler) {
    journal("add fetch handler");
    // Numbers rise from 1 and are not reused, so the map's order, in which handlers are called, is
    // the order of registration.
    handlers_.emplace(next_registration_, std::move(handler));
    return next_registration_++;
}

void RemoteConfig::RemoveFetchCompleted(std::int64_t registration) {
    if (handlers_.erase(registration)) journal("remove fetch handler");
}

void RemoteConfig::FetchConfigs() {
    journal("fetch");
    world_.post_after(kFetch, [this] {
        // Holding is checked when the result falls due, so it also catches fetches asked for
        // before the hold.
        if (hold_) {
            ++due_;
            journal("fetch result held");
            return;
        }
        complete();
    });
}

void RemoteConfig::hold_fetch(bool hold) {
    hold_ = hold;
    if (hold) return;
    // Each held result gets its own completion, so three held fetches call the handlers three
    // times. They are queued, so no handler runs inside this call.
    for (; due_ > 0; --due_) world_.post_after(0.0, [this] { complete(); });
}

// Origin and values are those at completion, not at the request. Values are applied before the
// handlers run, so a handler already reads the new ones.
void RemoteConfig::complete() {
    if (origin_ == ConfigOrigin::Default)
        applied_.clear();
    else
        applied_ = configured_;
    journal(std::string("event fetch completed ") + origin_name(origin_) + (handlers_.empty() ? " (no handler)" : ""));
    ConfigResponse response{origin_};
    // Handlers may add or remove registrations while running, so the loop walks a copy; one
    // removed during the round is still called in it.
    auto now = handlers_;
    for (auto& [id, h] : now) h(response);
}

bool RemoteConfig::GetBool(const std::string& key, bool fallback) const {
    auto it = applied_.find(key);
    // A value of the other type counts as missing: the text "true" read as a bool gives the
    // fallback.
    const bool* b = it == applied_.end() ? nullptr : std::get_if<bool>(&it->second);
    const bool value = b ? *b : fallback;
    journal("get bool " + key + ": " + (value ? "true" : "false"));
    return value;
}

std::string RemoteConfig::GetString(const std::string& key, const std::string& fallback) const {
    auto it = applied_.find(key);
    const std::string* s = it == applied_.end() ? nullptr : std::get_if<std::string>(&it->second);
    std::string value = s ? *s : fallback;
    journal("get text " + key + ": \"" + value + "\"");
    return value;
}

void RemoteConfig::set_value(const std::string& key, std::variant<bool, std::string> value) {
    // Getters don't see this until the next fetch completes from a non-default origin.
    configured_[key] = std::move(value);
}

void RemoteConfig::fail_start(std::string message) {
    fail_ = true;
    fail_message_ = std::move(message);
}

}  // namespace sdk

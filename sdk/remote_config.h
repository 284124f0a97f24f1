#pragma once
// Stand-in for the remote configuration service and its services core.
// The core starts asynchronously (0.2 s, success by default, or a failure
// with a message); a fetch completes 1 s after it is asked, from the remote
// origin, with the configured values (the ad settings' "remote" section,
// changed by scripts).  A result from the default origin applies no values:
// every getter then gives its default.  Results arrive on the main loop, to
// the handlers registered then.  Journal lines begin "remote: "; a read is
// "remote: get bool KEY: true" or "remote: get text KEY: "TEXT"".
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>

namespace engine {
class World;
}

namespace sdk {

enum class ConfigOrigin { Default, Cached, Remote };
const char* origin_name(ConfigOrigin o);  // "default", "cached", "remote"

struct ConfigResponse {
    ConfigOrigin requestOrigin = ConfigOrigin::Remote;
};

class RemoteConfig {
public:
    explicit RemoteConfig(engine::World& world);
    static RemoteConfig& of(engine::World& world);

    // ---- the services core ----
    // `done(ok, message)` comes on the main loop once start-up ends.
    void InitializeServices(std::function<void(bool ok, const std::string& message)> done);

    // ---- the remote configuration service ----
    using FetchHandler = std::function<void(const ConfigResponse&)>;
    // Returns a registration to remove (never 0).
    std::int64_t AddFetchCompleted(FetchHandler handler);
    void RemoveFetchCompleted(std::int64_t registration);
    std::size_t fetch_handlers() const { return handlers_.size(); }
    void FetchConfigs();
    // The same, with the caller's user and app attributes (the stand-in reads
    // none of them).
    template <class UserAttributes, class AppAttributes>
    void FetchConfigs(const UserAttributes&, const AppAttributes&) {
        FetchConfigs();
    }
    bool GetBool(const std::string& key, bool fallback) const;
    std::string GetString(const std::string& key, const std::string& fallback) const;

    // ---- controls for scripts and tests ----
    void set_value(const std::string& key, std::variant<bool, std::string> value);
    void set_origin(ConfigOrigin origin) { origin_ = origin; }
    // Start-ups from now fail with `message`.
    void fail_start(std::string message);
    // Held, a fetch result waits until released (or forever).
    void hold_fetch(bool hold);

private:
    void journal(const std::string& line) const;
    void complete();

    engine::World& world_;
    std::map<std::string, std::variant<bool, std::string>> configured_;  // what the next fetch gives
    std::map<std::string, std::variant<bool, std::string>> applied_;     // what the getters read
    std::map<std::int64_t, FetchHandler> handlers_;
    std::int64_t next_registration_ = 1;
    ConfigOrigin origin_ = ConfigOrigin::Remote;
    bool fail_ = false;
    std::string fail_message_;
    bool hold_ = false;
    int due_ = 0;  // fetch results waiting while held
};

}  // namespace sdk

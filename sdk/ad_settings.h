#pragma once
// The ad settings: the mediation SDK key, the ad unit identifiers of both ad
// networks and the remote configuration's values.  Read once per world from
// `ads.json` in the data folder when there is one, else the bundled file of
// placeholder values (sdk/bundled_ads.json):
//   {
//     "sdk_key": "<86 letters and digits>",
//     "mediation": {"banner": "<16 hex digits>", "mrec": ..., "interstitial": ...,
//                   "rewarded": ..., "app_open": ...},
//     "admob": {"banner": "...", "interstitial": "...", "app_open": "..."},
//     "remote": {"GameAdInit": true, ..., "someKey": "text"}
//   }
// Keys left out keep the bundled values.  A file that cannot be read or holds
// a wrong type or form is reported in one error line naming the file and the
// key, and the bundled values are used.  The SDK key never reaches the log.
#include <map>
#include <string>
#include <variant>

namespace engine {
class World;
}

namespace sdk {

class AdSettings {
public:
    explicit AdSettings(engine::World& world);
    static const AdSettings& of(engine::World& world);

    // Handed to the SDK, never shown.
    const std::string& sdk_key() const { return sdk_key_; }

    struct Mediation {
        std::string banner, mrec, interstitial, rewarded, app_open;
    } mediation;
    struct Admob {
        std::string banner, interstitial, app_open;
    } admob;
    // The remote configuration: switches and texts by key.
    std::map<std::string, std::variant<bool, std::string>> remote;

private:
    std::string sdk_key_;
};

// What a remote value of `key` must be: the game's seven switches are true
// or false and "someKey" is a text; any other key may be either.  Empty when
// `value` fits, else "must be true or false" or "must be a text".
std::string remote_value_problem(const std::string& key, const std::variant<bool, std::string>& value);

// The bundled file's text (made at build time from sdk/bundled_ads.json).
const char* bundled_ad_settings();

}  // namespace sdk

#include "sdk/ad_settings.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/world.h"
#include "sdk/data_folder.h"

namespace sdk {

namespace {

using nlohmann::json;

// A setting of the wrong type or form: names the key.
struct BadKey : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool all_of(const std::string& s, int (*ok)(int)) {
    return std::all_of(s.begin(), s.end(), [ok](unsigned char c) { return ok(c) != 0; });
}
int alnum(int c) { return std::isalnum(c); }
int lower_hex(int c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); }

// Reads one text setting `path` ("mediation.banner") if present.
void read_text(const json& j, const char* key, const std::string& path, std::string& out, std::size_t length = 0,
               int (*chars)(int) = nullptr, const char* form = nullptr) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if (!it->is_string()) throw BadKey("\"" + path + "\" must be a text");
    std::string s = it->get<std::string>();
    if (length && (s.size() != length || !all_of(s, chars))) throw BadKey("\"" + path + "\" must be " + form);
    out = std::move(s);
}

const json& section(const json& j, const char* key) {
    static const json empty = json::object();
    auto it = j.find(key);
    if (it == j.end()) return empty;
    if (!it->is_object()) throw BadKey(std::string("\"") + key + "\" must be an object");
    return *it;
}

struct Values {
    std::string sdk_key;
    AdSettings::Mediation mediation;
    AdSettings::Admob admob;
    std::map<std::string, std::variant<bool, std::string>> remote;
};

void read_values(const json& j, Values& v) {
    if (!j.is_object()) throw BadKey("the file must hold an object");
    read_text(j, "sdk_key", "sdk_key", v.sdk_key, 86, alnum, "86 letters and digits");
    const json& m = section(j, "mediation");
    for (auto [key, out] : {std::pair{"banner", &v.mediation.banner}, {"mrec", &v.mediation.mrec},
                            {"interstitial", &v.mediation.interstitial}, {"rewarded", &v.mediation.rewarded},
                            {"app_open", &v.mediation.app_open}})
        read_text(m, key, std::string("mediation.") + key, *out, 16, lower_hex, "16 lower-case hexadecimal digits");
    const json& a = section(j, "admob");
    for (auto [key, out] : {std::pair{"banner", &v.admob.banner}, {"interstitial", &v.admob.interstitial},
                            {"app_open", &v.admob.app_open}})
        read_text(a, key, std::string("admob.") + key, *out);
    for (auto& [key, value] : section(j, "remote").items()) {
        std::variant<bool, std::string> read;
        if (value.is_boolean())
            read = value.get<bool>();
        else if (value.is_string())
            read = value.get<std::string>();
        else
            throw BadKey("\"remote." + key + "\" must be true, false or a text");
        if (std::string problem = remote_value_problem(key, read); !problem.empty())
            throw BadKey("\"remote." + key + "\" " + problem);
        v.remote[key] = std::move(read);
    }
}

}  // namespace

std::string remote_value_problem(const std::string& key, const std::variant<bool, std::string>& value) {
    static const std::set<std::string> switches{"InGameAd",     "GameAdInit",   "GameAppOpen",  "AdmobBanner",
                                                "AdmobAppOpen", "FirstAdAdmob", "SecondAdAdmob"};
    if (switches.contains(key) && !std::holds_alternative<bool>(value)) return "must be true or false";
    if (key == "someKey" && !std::holds_alternative<std::string>(value)) return "must be a text";
    return {};
}

AdSettings::AdSettings(engine::World& world) {
    Values bundled;
    read_values(json::parse(bundled_ad_settings()), bundled);
    Values v = bundled;

    const std::filesystem::path& dir = DataFolder::of(world).path;
    const std::filesystem::path file = dir / "ads.json";
    std::error_code ec;
    if (!dir.empty() && std::filesystem::exists(file, ec)) {
        try {
            // (A folder by that name opens, and then reads as nothing.)
            if (!std::filesystem::is_regular_file(file, ec)) throw BadKey("cannot be read");
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            if (!in) throw BadKey("cannot be read");
            json j;
            try {
                j = json::parse(text.str());
            } catch (const json::parse_error& e) {
                // (Not the parser's message: it quotes what it read, maybe the key.)
                throw BadKey("is not valid JSON (at byte " + std::to_string(e.byte) + ")");
            }
            read_values(j, v);
        } catch (const BadKey& e) {
            world.log_error("ad settings " + file.string() + ": " + e.what() + "; using the bundled values");
            v = bundled;
        }
    }
    sdk_key_ = std::move(v.sdk_key);
    mediation = std::move(v.mediation);
    admob = std::move(v.admob);
    remote = std::move(v.remote);
}

const AdSettings& AdSettings::of(engine::World& world) { return world.service<AdSettings>(); }

}  // namespace sdk

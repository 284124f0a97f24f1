#include "sdk/ad_settings.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/files.h"
#include "engine/value.h"
#include "engine/world.h"
#include "sdk/data_folder.h"

namespace sdk {

namespace {

using nlohmann::json;

// The largest settings file read: it holds a few dozen short texts.
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;
// Our file is two levels deep; text nested far deeper is not ours.
constexpr int kMaxDepth = 32;
// The most of a key a message shows.
constexpr std::size_t kMaxKeyShown = 80;

// What is wrong with the file, said after its name: a setting of the wrong
// type or form names its key.
struct BadKey {
    std::string what;
};

// "remote.someKey" for a message: control characters shown, a long key cut.
std::string named(const std::string& path) { return "\"" + engine::printable(path, kMaxKeyShown) + "\""; }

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
    if (!it->is_string()) throw BadKey{named(path) + " must be a text"};
    std::string s = it->get<std::string>();
    if (length && (s.size() != length || !all_of(s, chars))) throw BadKey{named(path) + " must be " + form};
    out = std::move(s);
}

const json& section(const json& j, const char* key) {
    static const json empty = json::object();
    auto it = j.find(key);
    if (it == j.end()) return empty;
    if (!it->is_object()) throw BadKey{named(key) + " must be an object"};
    return *it;
}

struct Values {
    std::string sdk_key;
    AdSettings::Mediation mediation;
    AdSettings::Admob admob;
    std::map<std::string, std::variant<bool, std::string>> remote;
};

void read_values(const json& j, Values& v) {
    if (!j.is_object()) throw BadKey{"the file must hold an object"};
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
            throw BadKey{named("remote." + key) + " must be true, false or a text"};
        if (std::string problem = remote_value_problem(key, read); !problem.empty())
            throw BadKey{named("remote." + key) + " " + problem};
        v.remote[key] = std::move(read);
    }
}

// Parses the file's text; a fault names the key being read when it came.
json parse(const std::string& text) {
    std::vector<std::string> keys;  // the key at each level (none in an array): "remote", "x"
    auto at = [&] {
        std::string path;
        for (const std::string& k : keys)
            if (!k.empty()) path += (path.empty() ? "" : ".") + k;
        return path;
    };
    auto subject = [&] { return keys.empty() ? std::string("the file") : named(at()); };
    json::parser_callback_t track = [&](int depth, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::key) {
            keys.resize(static_cast<std::size_t>(depth));
            keys.back() = parsed.get<std::string>();
        } else if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
                   depth >= kMaxDepth) {
            throw BadKey{subject() + " nests more than " + std::to_string(kMaxDepth) + " levels deep"};
        }
        return true;
    };
    json j;
    try {
        j = json::parse(text, track);
    } catch (const json::parse_error& e) {
        // (Not the parser's message: it quotes what it read, maybe the SDK key.)
        throw BadKey{"is not valid JSON (at byte " + std::to_string(e.byte) +
                     (keys.empty() ? std::string() : ", in " + named(at())) + ")"};
    } catch (const json::out_of_range&) {
        throw BadKey{subject() + " holds a number beyond the range of a double"};
    }
    // The reader takes a NUL for the end of the text: what follows it would go unread.
    if (auto nul = text.find('\0'); nul != std::string::npos)
        throw BadKey{"is not valid JSON (at byte " + std::to_string(nul + 1) + ")"};
    return j;
}

// Reads the settings file, when there is one, over `v`.
void read_file(const std::filesystem::path& file, Values& v) {
    std::string text;
    engine::FileFault fault;
    switch (engine::read_whole(file, kMaxFileBytes, text, fault)) {
        case engine::FileResult::missing: return;
        case engine::FileResult::not_a_file:
            throw BadKey{std::string("cannot be read (it is ") + fault.kind + ", not a regular file)"};
        case engine::FileResult::failed: throw BadKey{"cannot be read (" + engine::os_message(fault.err) + ")"};
        case engine::FileResult::too_large:
            throw BadKey{"is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB and is not read"};
        case engine::FileResult::ok: break;
    }
    read_values(parse(text), v);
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
    if (!dir.empty()) {
        const std::filesystem::path file = dir / kSettingsFile;
        auto bad = [&](const std::string& what) {
            world.log_error("ad settings " + file.string() + ": " + what + "; using the bundled values");
            v = bundled;
        };
        try {
            read_file(file, v);
        } catch (const BadKey& e) {
            bad(e.what);
        } catch (const std::bad_alloc&) {
            bad("cannot be read (out of memory)");
        } catch (const std::exception&) {
            bad("cannot be read");
        }
    }
    sdk_key_ = std::move(v.sdk_key);
    mediation = std::move(v.mediation);
    admob = std::move(v.admob);
    remote = std::move(v.remote);
}

const AdSettings& AdSettings::of(engine::World& world) { return world.service<AdSettings>(); }

}  // namespace sdk

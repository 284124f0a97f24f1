// Fuzz target: reading the ad settings. Any bytes in ads.json give settings
// in their forms, or one error line naming the file (and the key, where one
// is at fault) and the bundled values; never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/world.h"
#include "fuzz/check.h"
#include "fuzz/folder.h"
#include "sdk/ad_settings.h"
#include "sdk/data_folder.h"

namespace {

namespace fs = std::filesystem;
using fuzz::check;
using fuzz::folder;

// Tab is let through. The loop variable is unsigned, so bytes from 0x80 up, as in a non-ASCII
// folder name, do not compare as below 0x20.
bool has_control(const std::string& s) {
    for (unsigned char c : s)
        if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
    return false;
}

// A setting not compared here can change without the target noticing, so a new field needs its own
// term.
bool same(const sdk::AdSettings& a, const sdk::AdSettings& b) {
    const auto& m = a.mediation;
    const auto& n = b.mediation;
    return a.sdk_key() == b.sdk_key() && m.banner == n.banner && m.mrec == n.mrec && m.interstitial == n.interstitial &&
           m.rewarded == n.rewarded && m.app_open == n.app_open && a.admob.banner == b.admob.banner &&
           a.admob.interstitial == b.admob.interstitial && a.admob.app_open == b.admob.app_open && a.remote == b.remote;
}

// True for an empty string as well, which is why the callers also check the length.
bool all_of(const std::string& s, const char* chars) { return s.find_first_not_of(chars) == std::string::npos; }

// What a read file must give: the forms the SDK stand-ins take.
void check_forms(const sdk::AdSettings& s) {
    check(s.sdk_key().size() == 86 && all_of(s.sdk_key(), "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"),
          "an SDK key of the wrong form");
    for (const std::string* id : {&s.mediation.banner, &s.mediation.mrec, &s.mediation.interstitial,
                                  &s.mediation.rewarded, &s.mediation.app_open})
        check(id->size() == 16 && all_of(*id, "0123456789abcdef"), "a mediation identifier of the wrong form: " + *id);
    for (const auto& [key, value] : s.remote)
        check(sdk::remote_value_problem(key, value).empty(), "a remote value of the wrong type: " + key);
}

}  // namespace

// A silent log means the file was accepted and its values are checked for form. Otherwise the one
// error line and the fallback values are checked. A failed check aborts, so returning 0 means the
// input held.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const fs::path file = folder() / sdk::kSettingsFile;
    {
        // The inner block closes the stream, so the bytes are on file before the settings are
        // read. Truncating keeps the tail of a longer earlier input out of this one.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // This world is given no data folder, so its settings serve as the reference for the fallback.
    // Both are static and built once for the whole run.
    static engine::World plain;
    static const sdk::AdSettings& bundled = sdk::AdSettings::of(plain);

    engine::World w;
    // The folder has to be set before the settings are asked for, since that call reads the file.
    sdk::DataFolder::of(w).path = folder();
    const sdk::AdSettings& s = sdk::AdSettings::of(w);
    const auto& lines = w.logbook().lines();
    if (lines.empty()) {
        check(bytes.find('\0') == std::string::npos, "a file with a NUL was read");
        check_forms(s);
        return 0;
    }
    check(lines.size() == 1, "a bad file gave " + std::to_string(lines.size()) + " lines");
    const std::string& line = lines.front().text;
    check(lines.front().error, "a bad file reported below error level: " + line);
    const std::string head = "ad settings " + file.string() + ": ";
    const std::string tail = "; using the bundled values";
    // The size test comes first for two reasons: it demands at least one byte of reason between
    // head and tail, and it keeps the subtraction in the next condition from wrapping below zero.
    check(line.rfind(head, 0) == 0 && line.size() > head.size() + tail.size() &&
              line.compare(line.size() - tail.size(), tail.size(), tail) == 0,
          "not the settings' error line: " + engine::printable(line, 300));
    check(!has_control(line), "a control character in: " + engine::printable(line, 300));
    // The path is counted apart, so a deep scratch folder does not use up the allowance: with a
    // 40-byte path the line may have up to 339 bytes.
    check(line.size() < 300 + file.string().size(), "a long line: " + line.substr(0, 200) + "...");
    check(line.find(bundled.sdk_key()) == std::string::npos, "the SDK key in: " + line);
    check(same(s, bundled), "a bad file left settings other than the bundled ones: " + line);
    return 0;
}

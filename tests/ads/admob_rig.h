#pragma once
// The ads object with the second ad network started, in a test world, and
// the lines it writes.
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "ads/remote_configuration_setting.h"
#include "engine/world.h"
#include "scenes/ads_object.h"
#include "sdk/journal.h"
#include "sdk/mobile_ads.h"
#include "sdk/remote_config.h"

namespace admobrig {

// The fetch ends after 1.2 s and starts the second network, which is ready
// 0.3 s later; its first loads come back 0.5 s after that.
inline constexpr double kAdmobReady = 2.05;
// A shown full-screen ad closes after 5 s.
inline constexpr double kShown = 5.05;

struct Switches {
    bool AdmobBanner = false;
    bool AdmobAppOpen = false;
};

// Builds the launch scene's ads object with these remote switches (the
// others as the bundled settings give them) and runs until the second
// network's first loads are back.
inline game::Ads_Manager& admob_ads(engine::World& w, Switches s = {}, double run = kAdmobReady) {
    sdk::RemoteConfig::of(w).set_value("AdmobBanner", s.AdmobBanner);
    sdk::RemoteConfig::of(w).set_value("AdmobAppOpen", s.AdmobAppOpen);
    engine::GameObject& obj = game::build_ads_object(w);
    w.run_seconds(run);
    return *obj.get<game::Ads_Manager>();
}

inline sdk::mobileads::MobileAds& network(engine::World& w) { return sdk::mobileads::MobileAds::of(w); }

// The log lines of the second network ("ZK >> " but not the memory lines,
// the paid-event lines, "FirstOpen AppOpen Ad") written from line `from` on.
inline std::vector<std::string> admob_lines(engine::World& w, std::size_t from = 0) {
    std::vector<std::string> out;
    const auto& lines = w.logbook().lines();
    for (std::size_t i = from; i < lines.size(); ++i) {
        const std::string& t = lines[i].text;
        bool tagged = t.rfind("ZK >> ", 0) == 0 && t.find("System Memory") == std::string::npos;
        if (tagged || t.find("paid event.") != std::string::npos || t == "FirstOpen AppOpen Ad") out.push_back(t);
    }
    return out;
}
inline std::size_t log_mark(engine::World& w) { return w.logbook().lines().size(); }

// Journal lines of the second network's stand-in from line `from` on.
inline std::vector<std::string> admob_journal(engine::World& w, std::size_t from = 0) {
    std::vector<std::string> out;
    const auto& lines = sdk::Journal::of(w).lines();
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind("admob: ", 0) == 0) out.push_back(lines[i]);
    return out;
}
inline std::size_t journal_mark(engine::World& w) { return sdk::Journal::of(w).lines().size(); }

}  // namespace admobrig

// The whole app from an empty store, twice on one data folder: the bundled
// first launch (consent, menu, intro, two nights, menu, quit), then a later
// launch that goes from the splash through the menu straight into the night.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/default_script.h"
#include "app/runner.h"
#include "scenes/scenes.h"

namespace {

using testing::HasSubstr;

// The expected values are what the first launch leaves in the store, so a change to the bundled
// script's coins, settings or nights must be carried over here. The two waits close in on the end
// of the splash: still Launch after 11.95 s, MainMenu 0.05 s later.
const char* const SecondLaunch = R"(# The same player comes back.
expect scene Launch
frames 1
expect hidden consentadPanel
expect shown userSplash
wait 11.95
expect scene Launch
wait 0.05
expect scene MainMenu
frames 1
expect hidden signinbonus
expect text CoinsCounter "151"
expect pref Volume 0.8
expect pref sensitivity 0.6
# The stored volume waits for the slider.
expect volume 1
press gotoscene
wait 3
# The intro was seen: play goes straight into the night, the second one.
expect scene HollowVisitor
frames 1
expect text dayCounterText "Day: 2"
expect hidden arrows
expect pref CutScene 1
expect pref ConsentAd 1
expect pref firstentry 1
expect pref startarrows 1
expect pref FirtsGrab 1
expect pref FirtsAttack 1
expect pref FirtsPunch 1
press pausebtn
press PausePanel/menubtn
wait 0.75
expect scene MainMenu
press Exit
)";

// Empties the folder on each call, so the test calls it once and gives both runners the same
// options. A call between the launches would erase the first one's store.
std::filesystem::path data_dir() {
    const char* base = std::getenv("HV_TEST_TMP");
    auto dir = std::filesystem::path(base && *base ? base : std::filesystem::temp_directory_path().string()) /
               "full_flow";
    std::filesystem::remove_all(dir);
    return dir;
}

TEST(FullFlow, AFirstLaunchAndALaterOneCarryTheCoinsNightsAndFlags) {
    app::RunnerOptions options;
    options.data_dir = data_dir();
    options.quiet = true;

    std::ostringstream out1, err1;
    app::Runner first(options, game::all_scenes(), out1, err1);
    EXPECT_EQ(first.run(app::default_script(), app::default_script_name), app::kAllHeld) << err1.str();
    EXPECT_EQ(err1.str(), "");
    // A run without a single check also counts as all held, so this makes sure the bundled script
    // really checked something.
    EXPECT_GT(first.passed(), 100);
    EXPECT_EQ(first.world()->active_scene(), "MainMenu");
    EXPECT_TRUE(first.world()->device().quit_requested);

    std::ostringstream out2, err2;
    // The first runner is still alive here, so the second launch sees what the first had written
    // to disk by the end of its run.
    app::Runner second(options, game::all_scenes(), out2, err2);
    EXPECT_EQ(second.run(SecondLaunch, "second.hvs"), app::kAllHeld) << err2.str();
    EXPECT_EQ(err2.str(), "");
    EXPECT_EQ(second.failed(), 0);
    EXPECT_EQ(second.world()->prefs().get_int("CurrentNight"), 2);
    EXPECT_EQ(second.world()->prefs().get_int("Coins"), 151);
}

}  // namespace

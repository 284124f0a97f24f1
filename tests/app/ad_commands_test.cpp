// The script commands that drive the ad stand-ins: checked when the script is
// read, and (the second ad network's) queued on the network for what comes
// next.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner.h"
#include "engine/engine.h"
#include "sdk/journal.h"
#include "sdk/mobile_ads.h"

namespace {

using namespace sdk::mobileads;
using testing::ElementsAre;

// A script line and the message it must draw, without the "t.hvs:1: " in front: the test body adds
// that itself, so a case holds just the part that differs.
struct BadLine {
    std::string line;
    std::string error;
};
// GoogleTest calls this when it prints a parameter. Letters, digits and spaces stay and the rest
// turns to underscores: `admob-show closed "x"` prints as `admob_show closed _x_`. The loop reads
// unsigned chars because std::isalnum is undefined for negative values.
void PrintTo(const BadLine& c, std::ostream* os) {
    for (unsigned char ch : c.line) *os << (std::isalnum(ch) || ch == ' ' ? char(ch) : '_');
}

// Several instantiations feed this one suite. Their prefixes must differ, since the full test
// names are built from them.
class CommandRejects : public testing::TestWithParam<BadLine> {};

// The line is only parsed against the runner's grammar; no runner or world is made. The count is
// asserted first because the next check reads errors[0], and a second complaint about the same
// line fails the test too.
TEST_P(CommandRejects, WhenTheScriptIsRead) {
    app::Script s = app::parse_script(GetParam().line + "\n", "t.hvs", app::Runner::grammar());
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(app::format_error(s, s.errors[0]), "t.hvs:1: " + GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Admob, CommandRejects,
    testing::Values(BadLine{"admob-load interstitial error", "admob-load: error needs a MESSAGE"},
                    BadLine{"admob-load banner filled \"x\"", "admob-load: filled takes no MESSAGE"},
                    BadLine{"admob-show failed", "admob-show: failed takes one MESSAGE"},
                    BadLine{"admob-show closed \"x\"", "admob-show: closed takes nothing more"},
                    BadLine{"admob-show paid 1200", "admob-show: paid takes an AMOUNT and a CURRENCY"},
                    BadLine{"admob-show paid 12.5 USD",
                            "admob-show: the AMOUNT must be a whole number of at most 18 digits, got 12.5"},
                    BadLine{"admob-show paid 1200 usd",
                            "admob-show: the CURRENCY must be three capital letters, got usd"}));

// The mediation SDK's and the remote configuration's commands.
INSTANTIATE_TEST_SUITE_P(
    Mediation, CommandRejects,
    testing::Values(BadLine{"max-show closed NoFill", "max-show: only display-failed takes an error code"},
                    BadLine{"remote-set InGameAd 1", "remote-set: a remote value is true, false or a quoted text, got 1"},
                    // A switch set to a text would read as off without a word.
                    BadLine{"remote-set GameAdInit \"true\"",
                            "remote-set: GameAdInit must be true or false, got \"true\""},
                    BadLine{"remote-set someKey false", "remote-set: someKey must be a text, got false"}));

// Each stand-in command's numbers have their own limits, said in their own words.
INSTANTIATE_TEST_SUITE_P(
    Numbers, CommandRejects,
    testing::Values(BadLine{"max-revenue -0.5", "max-revenue: USD must be an amount from 0 to 1000000, got -0.5"},
                    BadLine{"max-revenue 1000001", "max-revenue: USD must be an amount from 0 to 1000000, got 1000001"},
                    BadLine{"max-revenue 1e400", "max-revenue: USD must be an amount from 0 to 1000000, got 1e400"},
                    BadLine{"max-revenue \"1\"", "max-revenue: USD must be an amount from 0 to 1000000, got \"1\""},
                    BadLine{"max-load banner fill 3601",
                            "max-load: S must be a number of seconds from 0 to 3600, got 3601"},
                    BadLine{"admob-show paid 1234567890123456789 USD",
                            "admob-show: the AMOUNT must be a whole number of at most 18 digits, got "
                            "1234567890123456789"}));

TEST(MediationCommandReads, ErrorCodesAndChoicesAreChecked) {
    // Each line has one wrong word, such as an unknown error code or ad kind. Just the number of
    // errors is checked here, not their wording.
    for (const char* line : {"max-load rewarded Bogus", "max-load video fill", "max-show display-failed Bogus",
                             "max-ready later", "remote-origin nowhere", "remote-fetch maybe"}) {
        app::Script s = app::parse_script(std::string(line) + "\n", "t.hvs", app::Runner::grammar());
        EXPECT_EQ(s.errors.size(), 1u) << line;
    }
    // 0 and 1e6 are the two ends of the revenue range and both are accepted, while -0.5 and
    // 1000001 are refused above. The remote values go by key: Other takes true, but someKey
    // refuses false.
    for (const char* line : {"max-load rewarded NoFill 2", "max-show display-failed NoFill", "max-revenue 5000",
                             "max-revenue 0", "max-revenue 1e6",
                             "remote-set AdmobBanner true", "remote-set someKey \"x\"", "remote-set Other true"}) {
        app::Script s = app::parse_script(std::string(line) + "\n", "t.hvs", app::Runner::grammar());
        EXPECT_TRUE(s.errors.empty()) << line;
    }
}

TEST(AdmobCommandReads, ChoicesAreChecked) {
    for (const char* line : {"admob-load video filled", "admob-adapter X maybe", "admob-show skipped"}) {
        app::Script s = app::parse_script(std::string(line) + "\n", "t.hvs", app::Runner::grammar());
        EXPECT_EQ(s.errors.size(), 1u) << line;
    }
}

// What the commands queue reaches the network's next initialise, load and show.
TEST(AdmobCommands, QueueTheNextOutcomes) {
    engine::SceneRegistry scenes;
    scenes.add(0, "Empty", [](engine::World&) {});
    std::ostringstream out, err;
    app::RunnerOptions o;
    // An empty variable counts as unset. The pointer has to be tested before its first character,
    // because getenv returns null for an unset name.
    const char* tmp = std::getenv("HV_TEST_TMP");
    o.data_dir = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "admob_commands";
    o.quiet = true;
    app::Runner runner(o, scenes, out, err);
    // The run ends as failed because of its last line alone: the five before it only queue
    // outcomes, and the tap finds no banner.
    ASSERT_EQ(runner.run("admob-adapter Other not-ready \"Timeout\"\n"
                         "admob-adapter MobileAds ready\n"
                         "admob-load interstitial error \"No fill.\"\n"
                         "admob-load interstitial filled\n"
                         "admob-show paid 1200 USD\n"
                         "admob-tap-banner\n",
                         "t.hvs"),
              app::kFailed);
    // Compares the first line of the error output, so whatever follows it does not matter. Its
    // line number, 6, also shows that no earlier command complained.
    EXPECT_EQ(err.str().substr(0, err.str().find('\n')),
              "t.hvs:6: admob-tap-banner: no banner of the second network has loaded and is on screen");

    // The runner keeps its world after the run, so the test can go on using the network with the
    // queue the script left.
    engine::World& world = *runner.world();
    MobileAds& net = MobileAds::of(world);
    std::vector<std::string> seen;
    // The statuses come in the order of the commands, Other before MobileAds, not by the alphabet.
    // A ready adapter given no message is described as "Ready".
    net.initialize([&](const AdapterStatusMap& m) {
        for (auto& [name, s] : m) seen.push_back(name + " " + s.description);
    });
    std::vector<std::shared_ptr<InterstitialAd>> ads;
    // The callback gets either an ad or an error, so the error is read only when the ad is null.
    // Keeping the pointer in ads holds the ad alive until it is shown.
    auto load = [&] {
        InterstitialAd::load(world, "u", AdRequest{}, [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> e) {
            seen.push_back(ad ? "ad" : "error " + e->message);
            if (ad) ads.push_back(ad);
        });
    };
    // Two loads use up the two queued outcomes in order: the first gets the error "No fill.", the
    // second an ad.
    load();
    load();
    world.run_seconds(0.6);
    ASSERT_EQ(ads.size(), 1u);
    // The handler has to be in place before show, or the queued payment of 1200 USD would be
    // reported to nobody.
    ads[0]->on_paid = [&](const AdValue& v) { seen.push_back("paid " + std::to_string(v.value) + " " + v.currency_code); };
    ads[0]->show();
    world.run_seconds(0.1);
    EXPECT_THAT(seen, ElementsAre("Other Timeout", "MobileAds Ready", "error No fill.", "ad", "paid 1200 USD"));
}

}  // namespace

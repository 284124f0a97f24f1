// The launch screen: the consent panel until it is accepted once, the 12 s
// splash counted from the accept, and the privacy button.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "front_rig.h"
#include "frontend/ads_consent_first_controller.h"
#include "sdk/journal.h"
#include "sdk/max_sdk.h"

namespace {

using namespace frontrig;
using game::AdsConsentFirstController;
using testing::ElementsAre;
using testing::IsEmpty;

// The length of one frame. A test that has already run the first frame takes it off the next wait
// to land on a round time.
constexpr double Frame = 1.0 / 60.0;

TEST(LaunchScreen, TheConsentPanelWaitsAndTheMenuOpens12SecondsAfterTheAccept) {
    auto w = open(game::scenes::Launch);
    w->frame();
    EXPECT_TRUE(shown(*w, "consentadPanel"));
    EXPECT_FALSE(shown(*w, "userSplash"));
    // The first frame plus this wait makes exactly 5 s, so the accept below comes at a known time.
    w->run_seconds(5.0 - Frame);
    EXPECT_EQ(w->active_scene(), "Launch");

    ASSERT_TRUE(press(*w, "Okbutton"));
    EXPECT_EQ(read(*w, keys::ConsentAd), 1);  // at once, not when the menu opens
    EXPECT_FALSE(shown(*w, "consentadPanel"));
    EXPECT_TRUE(shown(*w, "userSplash"));
    // Counting from 0.0 gives the world's own time: 5 s of waiting plus the 12 s splash is 17. A
    // splash counted from the scene's start would end at 12 instead.
    EXPECT_NEAR(time_until_scene(*w, "MainMenu", 0.0, 20.0), 17.0, 1e-6);
    EXPECT_EQ(w->active_scene_index(), 1);
    EXPECT_THAT(errors(*w), IsEmpty());
}

TEST(LaunchScreen, AnAcceptedConsentGoesStraightToTheSplash) {
    // Any stored value but zero counts as accepted, negative ones included.
    for (int stored : {1, 7, -1}) {
        SCOPED_TRACE(stored);
        auto w = open(game::scenes::Launch, [&](World& world) { write(world, keys::ConsentAd, stored); });
        w->frame();
        // Without a panel to wait for, the 12 s run from the first frame, so the clock is read
        // just after it.
        const double started = w->time();
        EXPECT_FALSE(shown(*w, "consentadPanel"));
        EXPECT_TRUE(shown(*w, "userSplash"));
        EXPECT_NEAR(time_until_scene(*w, "MainMenu", started, 13.0), 12.0, 1e-6);
        // The stored number is left as it was found, so 7 does not become 1.
        EXPECT_EQ(read(*w, keys::ConsentAd), stored);
    }
}

TEST(LaunchScreen, LetsTheGameRunWhateverStoppedIt) {
    auto w = open(game::scenes::Launch);
    // The scale is zeroed after loading and before the first frame, so it is that frame which has
    // to put it back to 1.
    w->set_time_scale(0.0f);
    w->frame();
    EXPECT_EQ(w->time_scale(), 1.0f);
}

TEST(LaunchScreen, ThePrivacyButtonOpensTheLinkEachTimeAndStoresNothing) {
    auto w = open(game::scenes::Launch);
    w->frame();
    ASSERT_TRUE(press(*w, "PrivacyOpen"));
    ASSERT_TRUE(press(*w, "PrivacyOpen"));
    const std::string link = the<AdsConsentFirstController>(*w).PrivacyLink;
    EXPECT_THAT(w->device().opened_links, ElementsAre(link, link));
    EXPECT_TRUE(w->logbook().contains("open link " + link));
    // An empty store shows that neither the first frame nor the two presses wrote a key, so the
    // consent is still open.
    EXPECT_EQ(w->prefs().size(), 0u);
    EXPECT_TRUE(shown(*w, "consentadPanel"));
    // This is well past the 12 s splash. The scene stays because reading the policy does not start
    // the countdown.
    w->run_seconds(30.0);
    EXPECT_EQ(w->active_scene(), "Launch");
}

TEST(LaunchScreen, OnlyWebAddressesReachTheLinkOpener) {
    struct Case {
        const char* link;
        bool opens;
    };
    // The first four open: http or https in either case, with a host, and valid UTF-8 beyond ASCII
    // is allowed. The others lack a scheme or a host, use another scheme, or hold a space, a line
    // break or a broken byte. The javascript case contains "://", so searching for those
    // characters would not be enough.
    const Case cases[] = {
        {"https://hollowvisitor.example/privacy", true},
        {"http://hollowvisitor.example", true},
        {"HTTPS://Hollowvisitor.example/Privacy?lang=fr#top", true},
        {"https://example.org/politique-de-confidentialit\xC3\xA9", true},
        {"", false},
        {"hollowvisitor.example/privacy", false},
        {"file:///etc/passwd", false},
        {"javascript:alert('://')", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"mailto:privacy@hollowvisitor.example", false},
        {"https://", false},
        {"https:///privacy", false},
        {"https://hollow visitor.example", false},
        {"https://hollowvisitor.example/\nprivacy", false},
        {" https://hollowvisitor.example", false},
        {"https://hollowvisitor.example/\xFF", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        auto w = open(game::scenes::Launch);
        w->frame();
        // The link is replaced in the live component and the method called directly. A new world
        // for each case lets the counts below start from zero.
        the<AdsConsentFirstController>(*w).PrivacyLink = c.link;
        the<AdsConsentFirstController>(*w).PrivacyOpen();
        EXPECT_EQ(w->device().opened_links.size(), c.opens ? 1u : 0u);
        // A refused link leaves exactly one error in the log, so it does not fail silently.
        EXPECT_EQ(errors(*w).size(), c.opens ? 0u : 1u);
        EXPECT_EQ(w->prefs().size(), 0u);
    }
}

// The panel's answer stays with the game: the ad SDKs start with consent
// granted while it is still up, and the accept tells them nothing.
TEST(LaunchScreen, TheStoredConsentReachesNoSdk) {
    auto w = open(game::scenes::Launch);
    w->frame();
    w->run_seconds(1.5);
    ASSERT_TRUE(shown(*w, "consentadPanel"));
    EXPECT_TRUE(sdk::MaxSdk::of(*w).consent());
    // Counts the journal lines that mention consent; each comparison adds 0 or 1.
    auto consent_lines = [&] {
        int n = 0;
        for (const std::string& line : sdk::Journal::of(*w).lines()) n += line.find("consent") != std::string::npos;
        return n;
    };
    EXPECT_EQ(consent_lines(), 1);
    press(*w, "Okbutton");
    w->run_seconds(12.0);
    ASSERT_EQ(w->active_scene(), "MainMenu");
    // The count is the same after the accept and the scene change, so neither passed a consent
    // message on.
    EXPECT_EQ(consent_lines(), 1);
    EXPECT_TRUE(sdk::MaxSdk::of(*w).consent());
}

TEST(LaunchScreen, TheConsentIsAskedAgainAfterALaunchThatOnlyReadThePolicy) {
    const auto file = temp_dir("privacy-only") / "prefs.json";
    {
        auto w = open(game::scenes::Launch, {}, file);
        w->frame();
        press(*w, "PrivacyOpen");
        // Quitting comes before the world goes out of scope, so this launch ends as a real one
        // does, and the next world opens the same file.
        w->app_quit();
    }
    auto w = open(game::scenes::Launch, {}, file);
    w->frame();
    EXPECT_TRUE(shown(*w, "consentadPanel"));
    press(*w, "Okbutton");
    w->app_quit();
    // The previous world still exists here. The third launch shares nothing with it but the file,
    // so the accept must have reached the disk.
    auto again = open(game::scenes::Launch, {}, file);
    again->frame();
    EXPECT_FALSE(shown(*again, "consentadPanel"));
    EXPECT_TRUE(shown(*again, "userSplash"));
}

}  // namespace

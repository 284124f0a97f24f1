// The mediation SDK stand-in: events on the main loop after their latency in
// unscaled time, handler lists, loads held until ready, the show outcomes.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/world.h"
#include "sdk/journal.h"
#include "sdk/max_sdk.h"

namespace {

using sdk::MaxSdk;
using testing::Contains;
using testing::ElementsAre;

struct Sdk {
    engine::World w;
    MaxSdk& max = MaxSdk::of(w);
    std::vector<std::string> seen;
    void record(sdk::MaxFormatEvents& e) {
        e.OnAdLoadedEvent += [this](std::string u, sdk::MaxAdInfo) { seen.push_back("loaded " + u); };
        e.OnAdLoadFailedEvent += [this](std::string u, sdk::MaxErrorInfo e) {
            seen.push_back("failed " + u + " " + sdk::error_code_name(e.Code));
        };
        e.OnAdDisplayFailedEvent += [this](std::string, sdk::MaxErrorInfo e, sdk::MaxAdInfo) {
            seen.push_back(std::string("display failed ") + sdk::error_code_name(e.Code));
        };
        e.OnAdClickedEvent += [this](std::string, sdk::MaxAdInfo) { seen.push_back("clicked"); };
        e.OnAdHiddenEvent += [this](std::string, sdk::MaxAdInfo) { seen.push_back("hidden"); };
        e.OnAdReceivedRewardEvent += [this](std::string, sdk::MaxReward, sdk::MaxAdInfo) { seen.push_back("reward"); };
        e.OnAdRevenuePaidEvent += [this](std::string, sdk::MaxAdInfo i) {
            // The comparison gives a bool that to_string prints as 1 or 0, so "REWARDED revenue 1"
            // means the amount was exactly 0.0012; another amount would read "REWARDED revenue 0".
            seen.push_back(i.AdFormat + " revenue " + std::to_string(i.Revenue == 0.0012));
        };
    }
    // A load made before this would be held until the ready event, which shifts its timing. The
    // ASSERT leaves this helper only, so after a failure here the calling test still goes on.
    void ready() {
        max.InitializeSdk();
        w.run_seconds(0.5);
        ASSERT_TRUE(max.ready());
    }
};

TEST(MaxSdk, ReadyAfterHalfASecondAndHandlersAreLists) {
    Sdk s;
    int told = 0;
    auto count = [&] { ++told; };
    s.max.OnSdkInitializedEvent += count;
    s.max.OnSdkInitializedEvent += count;
    s.max.InitializeSdk();
    EXPECT_EQ(told, 0);  // never inside the call
    // 0.45 s falls just short of the half second and the next 0.05 s reaches it, which pins the
    // latency from both sides.
    s.w.run_seconds(0.45);
    EXPECT_EQ(told, 0);
    s.w.run_seconds(0.05);
    EXPECT_EQ(told, 2);  // registered twice, called twice
}

TEST(MaxSdk, AnEventWithoutAHandlerIsDroppedAndJournaled) {
    Sdk s;
    s.ready();
    s.max.LoadInterstitial("u1");
    s.w.run_seconds(0.5);
    EXPECT_THAT(sdk::Journal::of(s.w).lines(), Contains("max: event interstitial u1 loaded (no handler)"));
    // The load takes effect although nobody listened: the callback is dropped, not the ad.
    EXPECT_TRUE(s.max.ad_ready(sdk::MaxFormat::interstitial, "u1"));
}

TEST(MaxSdk, ALoadBeforeTheReadyEventIsServedAfterItToTheHandlersThen) {
    Sdk s;
    s.max.hold_ready(true);
    s.max.InitializeSdk();
    s.max.LoadRewardedAd("r");
    // Six times the usual ready latency, to show that the hold and not the clock keeps the event
    // back.
    s.w.run_seconds(3.0);
    EXPECT_FALSE(s.max.ready());
    s.record(s.max.Rewarded);  // registered after the request
    s.max.hold_ready(false);
    s.w.run_seconds(0.55);
    EXPECT_THAT(s.seen, ElementsAre("loaded r"));
}

TEST(MaxSdk, LoadOutcomesAndTheNextShow) {
    Sdk s;
    s.record(s.max.Rewarded);
    s.ready();
    // The set outcome serves one load: it fails 2.0 s after the call, so nothing is heard at 1.9 s
    // and the failure comes with the next 0.1 s. The second load then succeeds within 0.5 s.
    s.max.set_next_load(sdk::MaxFormat::rewarded, {false, sdk::MaxErrorCode::NetworkTimeout, 2.0});
    s.max.LoadRewardedAd("r");
    s.w.run_seconds(1.9);
    EXPECT_TRUE(s.seen.empty());
    s.w.run_seconds(0.1);
    s.max.LoadRewardedAd("r");  // healthy again
    s.w.run_seconds(0.5);
    EXPECT_THAT(s.seen, ElementsAre("failed r NetworkTimeout", "loaded r"));

    // Watched while the game is paused: the reward still comes, then hidden.
    s.seen.clear();
    s.w.set_time_scale(0.0f);
    EXPECT_TRUE(s.max.IsRewardedAdReady("r"));
    s.max.ShowRewardedAd("r");
    EXPECT_FALSE(s.max.IsRewardedAdReady("r"));  // each ad shows once
    s.w.run_seconds(5.0);
    EXPECT_THAT(s.seen, ElementsAre("REWARDED revenue 1", "reward", "hidden"));
}

TEST(MaxSdk, EveryShowOutcome) {
    struct Case {
        MaxSdk::Show show;
        std::vector<std::string> seen;
    };
    const Case cases[] = {
        {MaxSdk::Show::watched, {"REWARDED revenue 1", "reward", "hidden"}},
        {MaxSdk::Show::hidden_first, {"REWARDED revenue 1", "hidden", "reward"}},
        {MaxSdk::Show::closed, {"REWARDED revenue 1", "hidden"}},
        {MaxSdk::Show::clicked, {"REWARDED revenue 1", "clicked", "reward", "hidden"}},
        {MaxSdk::Show::display_failed, {"display failed NoFill"}},
        {MaxSdk::Show::two_rewards, {"REWARDED revenue 1", "reward", "reward", "hidden"}},
    };
    for (const Case& c : cases) {
        // A fresh world for each case, so no ad, set outcome or late event of one case can reach
        // the next.
        Sdk s;
        s.record(s.max.Rewarded);
        s.ready();
        s.max.LoadRewardedAd("r");
        s.w.run_seconds(0.5);
        s.seen.clear();
        // The error code is passed in each case but shows up only for display_failed, as "display
        // failed NoFill".
        s.max.set_next_show(c.show, sdk::MaxErrorCode::NoFill);
        s.max.ShowRewardedAd("r");
        s.w.run_seconds(6.0);
        EXPECT_EQ(s.seen, c.seen);
    }
}

// CreateBanner loads by itself: "loaded b" is heard with no load call in the test. Showing, hiding
// and showing again within one load yields a single revenue event.
TEST(MaxSdk, AShownBannerPaysOncePerLoad) {
    Sdk s;
    s.record(s.max.Banner);
    s.ready();
    s.max.CreateBanner("b", sdk::MaxBannerPosition::TopCenter);
    s.w.run_seconds(0.5);
    s.max.ShowBanner("b");
    s.max.HideBanner("b");
    s.max.ShowBanner("b");
    s.w.run_seconds(0.1);
    EXPECT_THAT(s.seen, ElementsAre("loaded b", "BANNER revenue 1"));
    EXPECT_TRUE(s.max.view_shown(sdk::MaxFormat::banner, "b"));
}

TEST(MaxSdk, ErrorCodesByName) {
    EXPECT_EQ(sdk::error_code_named("NoFill"), sdk::MaxErrorCode::NoFill);
    // The lookup is case-sensitive and answers an unknown name with nullopt rather than a default
    // code.
    EXPECT_EQ(sdk::error_code_named("nofill"), std::nullopt);
    EXPECT_STREQ(sdk::error_code_name(sdk::MaxErrorCode::FullscreenAdNotReady), "FullscreenAdNotReady");
}

}  // namespace

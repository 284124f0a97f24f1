// The ads object: creation and the single instance, the memory gate, the
// registrations whatever the reachability, the retry back-off, the banner on
// loading, the switches read through a missing remote component, and the
// fetch handler's removal.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/ads_rig.h"
#include "sdk/journal.h"
#include "sdk/max_sdk.h"
#include "sdk/remote_config.h"

namespace {

using game::Ads_Manager;

// Runs frames until `done` holds, at most `seconds`; false if it never did.
bool run_until(engine::World& w, const std::function<bool()>& done, double seconds = 120.0) {
    for (double t = 0.0; t < seconds; t += w.fixed_step()) {
        if (done()) return true;
        w.frame();
    }
    return done();
}

std::size_t count(engine::World& w, const std::string& line) { return w.logbook().count(line); }

// The game time of the n-th (from 1) log line `line`.
double time_of(engine::World& w, const std::string& line, std::size_t n) {
    for (const auto& l : w.logbook().lines())
        if (l.text == line && --n == 0) return l.game_time;
    return -1.0;
}

TEST(AdsObject, StartsOnHealthyStandInsAndClaimsTheInstance) {
    engine::World w;
    Ads_Manager& ads = adsrig::ready_ads(w);
    EXPECT_EQ(Ads_Manager::instance.get(), &ads);
    EXPECT_EQ(w.device().sleep_timeout, -1);
    EXPECT_TRUE(w.logbook().contains("Rewarded ad loaded"));
    EXPECT_TRUE(sdk::MaxSdk::of(w).consent());
    EXPECT_TRUE(sdk::MaxSdk::of(w).has_sdk_key());
    for (const auto& line : sdk::Journal::of(w).lines()) EXPECT_EQ(line.find(ads.MaxSdkKey), std::string::npos);
}

TEST(AdsObject, TheMemoryGateOpensAbove1024MB) {
    struct Case {
        int mb;
        game::AdType status;
        const char* line;
    };
    const Case cases[] = {
        {1024, game::AdType::NoAds, "ZK >> System Memory is less than or equal to 1024, Not Showing Ads"},
        {1025, game::AdType::Ads, "ZK >> System Memory is greater than 1024, Showing Ads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mb);
        engine::World w;
        w.device().system_memory_mb = c.mb;
        game::build_ads_object(w);
        EXPECT_EQ(Ads_Manager::adsStatus, c.status);
        EXPECT_EQ(count(w, c.line), 1u);
    }
}

TEST(AdsObject, ADuplicateGoesAwayAndStartsNothing) {
    engine::World w;
    Ads_Manager& first = adsrig::ready_ads(w);
    Ads_Manager::smallBannerStatus = game::AdLoadingStatus::Loaded;
    Ads_Manager::isSmallBannerLoaded = true;
    engine::Ref<engine::GameObject> copy(game::build_ads_object(w));
    w.run_seconds(2.0);
    EXPECT_FALSE(copy);  // gone
    EXPECT_EQ(w.find_all<Ads_Manager>().size(), 1u);
    EXPECT_EQ(Ads_Manager::instance.get(), &first);
    EXPECT_EQ(count(w, "ZK >> System Memory is greater than 1024, Showing Ads"), 2u);  // written again
    EXPECT_EQ(count(w, "Initial Max AppLovin"), 1u);
    // Its disabling leaves the class-wide banner state alone.
    EXPECT_EQ(Ads_Manager::smallBannerStatus, game::AdLoadingStatus::Loaded);
    EXPECT_TRUE(Ads_Manager::isSmallBannerLoaded);
}

TEST(AdsObject, KeepsItselfAcrossSceneLoads) {
    engine::WorldOptions o;
    o.scenes.add(0, "A", [](engine::World& w) { game::build_ads_object(w); });
    o.scenes.add(1, "B", [](engine::World& w) { w.create("Other"); });
    engine::World w(std::move(o));
    w.load_scene_now("A");
    w.run_seconds(adsrig::kStartUp);
    Ads_Manager* ads = Ads_Manager::instance.get();
    w.load_scene("B");
    w.frame();
    w.load_scene("A");  // a second ads object comes and goes
    w.run_seconds(1.0);
    EXPECT_EQ(Ads_Manager::instance.get(), ads);
    EXPECT_EQ(w.find_all<Ads_Manager>().size(), 1u);
}

// Mended: the handlers are registered at the ready event even offline, so
// an ad watched after coming online grants its reward.
TEST(AdsObject, OfflineAtTheReadyEventRewardsOnceOnline) {
    engine::World w;
    w.device().reachability = engine::Reachability::none;
    game::build_ads_object(w);
    w.run_seconds(adsrig::kStartUp);
    EXPECT_TRUE(w.logbook().contains("InitSuccess"));
    EXPECT_FALSE(w.logbook().contains("Load Reward AppLovin"));

    w.device().reachability = engine::Reachability::lan;
    int granted = 0;
    Ads_Manager::instance->ShowRewardedVideo([&] { ++granted; });
    EXPECT_TRUE(w.logbook().contains("Reward AppLovin Not Loaded"));
    w.run_seconds(1.0);
    EXPECT_TRUE(w.logbook().contains("Rewarded ad loaded"));
    float scale_at_grant = -1.0f;
    Ads_Manager::instance->ShowRewardedVideo([&] {
        ++granted;
        scale_at_grant = w.time_scale();
    });
    w.set_time_scale(0.0f);
    w.run_seconds(adsrig::kWatch);
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(scale_at_grant, 1.0f);  // the game runs again before the grant
    EXPECT_EQ(w.time_scale(), 1.0f);
}

// A request while offline is dropped without a word: the callback held
// before it is the one the coming reward pays.
TEST(AdsObject, AnOfflineRequestLeavesTheHeldCallbackInPlace) {
    engine::World w;
    Ads_Manager& ads = adsrig::ready_ads(w);
    std::string granted;
    ads.ShowRewardedVideo([&] { granted += "coins "; });
    w.run_seconds(1.0);  // the ad plays
    w.device().reachability = engine::Reachability::none;
    const std::size_t lines = w.logbook().lines().size(), journal = sdk::Journal::of(w).lines().size();
    ads.ShowRewardedVideo([&] { granted += "energy "; });
    EXPECT_EQ(w.logbook().lines().size(), lines);
    EXPECT_EQ(sdk::Journal::of(w).lines().size(), journal);
    w.run_seconds(adsrig::kWatch);
    EXPECT_EQ(granted, "coins ");
}

// Each failure in a row waits twice as long, up to 64 s, in game time; a
// successful load starts again at 2 s.
TEST(AdsObject, FailedLoadsRetryWithABackOff) {
    struct Road {
        sdk::MaxFormat format;
        const char* failed;
        const char* load;
    };
    const Road roads[] = {
        {sdk::MaxFormat::rewarded, "Rewarded ad failed to load with error code: NoFill", "Load Reward AppLovin"},
        {sdk::MaxFormat::interstitial, "Interstitial failed to load with error code: NoFill", "Load Inters AppLovin"},
    };
    for (const Road& r : roads) {
        SCOPED_TRACE(r.load);
        engine::World w;
        sdk::MaxSdk& max = sdk::MaxSdk::of(w);
        const sdk::MaxSdk::LoadOutcome fail{false, sdk::MaxErrorCode::NoFill, 0.5};
        max.set_next_load(r.format, fail);
        game::build_ads_object(w);
        const double waits[] = {2, 4, 8, 16, 32, 64, 64};
        std::size_t n = 0;
        for (double expected : waits) {
            ++n;
            ASSERT_TRUE(run_until(w, [&] { return count(w, r.failed) == n; }));
            max.set_next_load(r.format, fail);
            ASSERT_TRUE(run_until(w, [&] { return count(w, r.load) == n + 1; }));
            EXPECT_NEAR(time_of(w, r.load, n + 1) - time_of(w, r.failed, n), expected, 0.02);
        }
        // One more failure while paused: the retry waits for time to run.
        ASSERT_TRUE(run_until(w, [&] { return count(w, r.failed) == n + 1; }));
        w.set_time_scale(0.0f);
        w.run_seconds(100.0);
        EXPECT_EQ(count(w, r.load), n + 1);
        w.set_time_scale(1.0f);
        ASSERT_TRUE(run_until(w, [&] { return count(w, r.load) == n + 2; }));  // fills this time
        // After a successful load the next failure waits 2 s again.
        w.run_seconds(1.0);
        max.set_next_load(r.format, fail);
        if (r.format == sdk::MaxFormat::rewarded)
            Ads_Manager::instance->LoadRewardedVideo();
        else
            Ads_Manager::instance->LoadInterstitial();
        ASSERT_TRUE(run_until(w, [&] { return count(w, r.failed) == n + 2; }));
        ASSERT_TRUE(run_until(w, [&] { return count(w, r.load) == n + 4; }));
        EXPECT_NEAR(time_of(w, r.load, n + 4) - time_of(w, r.failed, n + 2), 2.0, 0.02);
    }
}

TEST(AdsObject, TheBannerShowsOnLoadingOnlyWithIsShowBanner) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        engine::World w;
        engine::GameObject& obj = game::build_ads_object(w);
        obj.get<Ads_Manager>()->isShowBanner = on;
        w.run_seconds(2.0);
        EXPECT_TRUE(w.logbook().contains("Banner ad loaded"));
        EXPECT_EQ(w.logbook().contains("Show Banner"), on);
        EXPECT_EQ(sdk::MaxSdk::of(w).view_shown(sdk::MaxFormat::banner, obj.get<Ads_Manager>()->LovinBanner), on);
    }
}

// Every mediation revenue event, whatever its format, is one analytics event
// and then one attribution record carrying the revenue unchanged; the second
// network's paid events reach neither.
TEST(AdsObject, EveryMediationRevenueEventIsReportedTwiceInOrder) {
    engine::World w;
    Ads_Manager& ads = adsrig::ready_ads(w);
    w.run_seconds(1.0);  // every format has loaded; the first app-open ad shows itself
    ads.ShowSmallBanner();
    ads.ShowMediumBanner();
    ads.ShowInterstitial();
    ads.ShowRewardedVideo([] {});
    ads.ShowAdmobInterstitial();
    w.run_seconds(adsrig::kWatch);

    const auto& lines = sdk::Journal::of(w).lines();
    std::vector<std::string> formats;
    std::size_t analytics = 0, attribution = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.starts_with("analytics: ")) ++analytics;
        if (l.starts_with("attribution: ")) ++attribution;
        if (l.starts_with("admob: ") && l.find(" paid ") != std::string::npos) {
            ASSERT_LT(i + 1, lines.size());
            EXPECT_FALSE(lines[i + 1].starts_with("analytics: ")) << l;
        }
        if (!l.starts_with("max: event ") || l.find(" revenue 0.0012") == std::string::npos) continue;
        SCOPED_TRACE(l);
        ASSERT_LT(i + 2, lines.size());
        const std::string unit = l.substr(l.find(' ', 11) + 1, 16);
        const std::string format = lines[i + 1].substr(lines[i + 1].find("\"ad_format\":\"") + 13);
        formats.push_back(format.substr(0, format.find('"')));
        EXPECT_EQ(lines[i + 1], "analytics: {\"event\":\"ad_impression\",\"parameters\":[{\"ad_platform\":\"AppLovin\"},"
                                "{\"ad_source\":\"AppLovin\"},{\"ad_unit_name\":\"" + unit + "\"},{\"ad_format\":\"" +
                                    formats.back() + "\"},{\"value\":0.0012},{\"currency\":\"USD\"}]}");
        EXPECT_EQ(lines[i + 2], "attribution: {\"monetization_network\":\"AppLovin\",\"mediation_network\":3,"
                                "\"revenue\":0.0012,\"currency\":\"USD\",\"additional\":[{\"ad_unit\":\"" + unit +
                                    "\"},{\"ad_type\":\"" + formats.back() + "\"}]}");
    }
    std::sort(formats.begin(), formats.end());
    EXPECT_EQ(formats, (std::vector<std::string>{"APPOPEN", "BANNER", "INTER", "MREC", "REWARDED"}));
    EXPECT_EQ(analytics, 5u);
    EXPECT_EQ(attribution, 5u);
    EXPECT_TRUE(w.logbook().contains("Interstitial ad received a paid event. (currency: USD, value: 1000"));
}

// Mended: without its remote component the switches read as off.
TEST(AdsObject, WithoutRemoteSwitchesTheGatedLoadsAskForNothing) {
    engine::World w;
    auto& ads = w.create("AdsManager").add<Ads_Manager>();
    w.run_seconds(1.0);
    ads.LoadAllAds();
    ads.ShowAppOpen();
    EXPECT_TRUE(w.logbook().contains("Initialized Banner"));
    EXPECT_FALSE(w.logbook().contains("Load AppOpen AppLovin"));
    EXPECT_FALSE(w.logbook().contains("Load Inters AppLovin"));
    EXPECT_FALSE(w.logbook().contains("AppOpen AppLovin Show Call"));
}

// Mended: the fetch handler goes with its component.
TEST(RemoteSwitches, TheFetchHandlerIsRemovedWithItsComponent) {
    engine::World w;
    engine::GameObject& obj = game::build_ads_object(w);
    w.run_seconds(0.5);  // started, fetch asked for
    ASSERT_EQ(sdk::RemoteConfig::of(w).fetch_handlers(), 1u);
    w.destroy(obj);
    w.run_seconds(1.0);
    EXPECT_EQ(sdk::RemoteConfig::of(w).fetch_handlers(), 0u);
    EXPECT_FALSE(w.logbook().contains("Using remote configuration values."));
    EXPECT_FALSE(game::RemoteConfigurationSetting::instance);
}

// Mended: with "GameAdInit" on and no ads object beside it, the fetch result
// sets the switches, starts nothing and still logs "someKey".
TEST(RemoteSwitches, WithoutAnAdsObjectBesideItTheResultStartsNothing) {
    engine::World w;
    auto& remote = w.create("Switches").add<game::RemoteConfigurationSetting>();
    w.run_seconds(adsrig::kStartUp);
    EXPECT_TRUE(remote.GameAdInit);
    EXPECT_TRUE(remote.InGameAd);
    EXPECT_TRUE(w.logbook().contains("Using remote configuration values."));
    EXPECT_TRUE(w.logbook().contains("Fetched value for 'someKey': someValue"));
    EXPECT_FALSE(w.logbook().contains("Initialized Banner"));
}

TEST(RemoteSwitches, InstanceIsEmptyUntilTheComponentStarts) {
    engine::World w;
    EXPECT_FALSE(game::RemoteConfigurationSetting::instance);
    game::build_ads_object(w);
    EXPECT_FALSE(game::RemoteConfigurationSetting::instance);
    w.frame();
    EXPECT_TRUE(game::RemoteConfigurationSetting::instance);
}

TEST(RewardFor, HoldsItsTargetWeakly) {
    Ads_Manager::RewardUserDelegate reward;
    int granted = 0;
    struct Counter : engine::Behaviour<Counter, "Counter"> {
        int* granted = nullptr;
        void grant() { ++*granted; }
    };
    {
        engine::World w;
        auto& c = w.create("C").add<Counter>();
        c.granted = &granted;
        reward = game::reward_for(c, &Counter::grant);
        reward();
        EXPECT_EQ(granted, 1);
    }
    reward();  // the world is gone
    EXPECT_EQ(granted, 1);
}

}  // namespace

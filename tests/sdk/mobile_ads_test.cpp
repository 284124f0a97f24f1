// The second ad network's stand-in: latencies on the main-loop queue,
// queued outcomes, shared ownership and its journal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/world.h"
#include "sdk/journal.h"
#include "sdk/mobile_ads.h"

namespace {

using namespace sdk::mobileads;
using testing::ElementsAre;

// googletest builds the fixture anew for each test, so worlds, journals and queued outcomes don't
// carry over. `net` is bound from `world`, which therefore has to be declared first.
class MobileAdsTest : public testing::Test {
protected:
    engine::World world;
    MobileAds& net = MobileAds::of(world);
    std::vector<std::string> seen;  // what the handlers heard

    const std::vector<std::string>& journal() { return sdk::Journal::of(world).lines(); }
    void run(double seconds) { world.run_seconds(seconds); }

    // Loads one ad and returns it, or null when the load brought none. The callback writes to the
    // local `got`, so the run has to outlast the load's latency, or the answer would come after
    // `got` is gone.
    std::shared_ptr<InterstitialAd> load_interstitial() {
        std::shared_ptr<InterstitialAd> got;
        InterstitialAd::load(world, "inter-unit", AdRequest{},
                             [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError>) { got = ad; });
        run(0.6);
        return got;
    }
    // Assigns each handler rather than adding to a list, so a test can replace one afterwards, as
    // the one with its own closed handler does. The handlers capture the fixture and not the ad,
    // so they don't keep the ad alive.
    void listen(FullScreenAd& ad) {
        ad.on_opened = [&] { seen.push_back("opened"); };
        ad.on_impression = [&] { seen.push_back("impression"); };
        ad.on_click = [&] { seen.push_back("click"); };
        ad.on_closed = [&] { seen.push_back("closed"); };
        ad.on_failed_to_show = [&](const AdError& e) { seen.push_back("failed " + e.message); };
        ad.on_paid = [&](const AdValue& v) { seen.push_back("paid " + std::to_string(v.value) + v.currency_code); };
    }
};

// The completion comes more than 0.25 s and at most 0.35 s after the call. With no adapters added,
// the map holds the single entry MobileAds.
TEST_F(MobileAdsTest, InitializeCompletesLaterWithTheMapInItsOrder) {
    std::vector<std::string> names;
    net.initialize([&](const AdapterStatusMap& m) {
        for (auto& [name, s] : m) names.push_back(name + (s.state == AdapterState::ready ? "+" : "-") + s.description);
    });
    EXPECT_TRUE(names.empty());  // never inside the call
    run(0.25);
    EXPECT_TRUE(names.empty());
    run(0.1);
    EXPECT_THAT(names, ElementsAre("MobileAds+Ready"));

    names.clear();
    // Added adapters take the place of the default entry. Zeta is added before AlphaMobileAds and
    // comes first in the result, so the map keeps insertion order where one sorted by name would
    // put AlphaMobileAds first.
    net.add_next_adapter("Zeta", {AdapterState::not_ready, "Timeout"});
    net.add_next_adapter("AlphaMobileAds", {AdapterState::ready, "Ok"});
    net.initialize([&](const AdapterStatusMap& m) {
        for (auto& [name, s] : m) names.push_back(name + (s.state == AdapterState::ready ? "+" : "-") + s.description);
    });
    run(0.4);
    EXPECT_THAT(names, ElementsAre("Zeta-Timeout", "AlphaMobileAds+Ok"));
    EXPECT_THAT(journal(), ElementsAre("admob: initialize", "admob: initialized MobileAds=ready", "admob: initialize",
                                       "admob: initialized Zeta=not-ready AlphaMobileAds=ready"));
}

TEST_F(MobileAdsTest, CompletionsStillArriveWhileTheGameIsPaused) {
    world.set_time_scale(0.0f);
    bool done = false;
    net.initialize([&](const AdapterStatusMap&) { done = true; });
    run(0.4);
    EXPECT_TRUE(done);
}

// The three outcomes of a full-screen load, queued per format and taken in order.
TEST_F(MobileAdsTest, LoadsFillFailOrComeBackEmptyAsQueued) {
    // Two outcomes for three loads: the first takes the error, the second the empty result, and
    // the third finds the queue used up and fills. An empty load still calls back, with neither ad
    // nor error.
    net.queue_load(Format::app_open, {LoadOutcome::Kind::error, "No fill."});
    net.queue_load(Format::app_open, {LoadOutcome::Kind::empty, ""});
    std::vector<std::string> got;
    auto load = [&] {
        AppOpenAd::load(world, "open-unit", AdRequest{}, [&](std::shared_ptr<AppOpenAd> ad, std::optional<AdError> e) {
            got.push_back(ad ? "ad" : e ? "error " + e->message : "neither");
        });
    };
    load();
    load();
    load();
    run(0.45);
    EXPECT_TRUE(got.empty());
    run(0.1);
    EXPECT_THAT(got, ElementsAre("error No fill.", "neither", "ad"));
    // The queue of one format leaves the others alone.
    EXPECT_NE(load_interstitial(), nullptr);
    EXPECT_THAT(journal(), ElementsAre("admob: app-open load open-unit", "admob: app-open load open-unit",
                                       "admob: app-open load open-unit", "admob: app-open load failed open-unit \"No fill.\"",
                                       "admob: app-open load empty open-unit", "admob: app-open loaded open-unit",
                                       "admob: interstitial load inter-unit", "admob: interstitial loaded inter-unit"));
}

TEST_F(MobileAdsTest, AShownAdOpensPaysAndClosesAfterFiveSecondsAndShowsOnce) {
    auto ad = load_interstitial();
    ASSERT_NE(ad, nullptr);
    listen(*ad);
    EXPECT_TRUE(ad->can_show());
    ad->show();
    // Showing uses the ad up at once, while the handlers wait for the queue: `can_show` is already
    // false here and `seen` still empty.
    EXPECT_FALSE(ad->can_show());
    EXPECT_TRUE(seen.empty());
    // The queries are calls too.
    EXPECT_THAT(std::vector<std::string>(journal().end() - 3, journal().end()),
                ElementsAre("admob: interstitial can show inter-unit: yes", "admob: interstitial show inter-unit",
                            "admob: interstitial can show inter-unit: no"));
    run(0.1);
    EXPECT_THAT(seen, ElementsAre("opened", "impression", "paid 1000USD"));
    // At 0.1 + 4.8 = 4.9 s after the show there are still three events; the next 0.2 s carries the
    // clock past 5 s and the close arrives.
    run(4.8);
    EXPECT_EQ(seen.size(), 3u);
    run(0.2);
    EXPECT_EQ(seen.back(), "closed");

    seen.clear();
    ad->show();
    run(0.1);
    EXPECT_THAT(seen, ElementsAre("failed The ad has already been shown."));
}

// What the next shown ad does, as the script side queues it.
TEST_F(MobileAdsTest, ShowOutcomesClickFailAndPay) {
    // Each show takes one queued outcome. The value counts only where the ad opens: the second
    // outcome leaves it at {}, and a failed show pays nothing.
    net.queue_show({ShowOutcome::Kind::clicked, "", {1000, "USD"}});
    net.queue_show({ShowOutcome::Kind::failed, "Internal error", {}});
    net.queue_show({ShowOutcome::Kind::closed, "", {1200, "EUR"}});
    const std::vector<std::vector<std::string>> expected = {
        {"opened", "impression", "paid 1000USD", "click", "closed"},
        {"failed Internal error"},
        {"opened", "impression", "paid 1200EUR", "closed"},
    };
    std::vector<std::shared_ptr<InterstitialAd>> ads;
    for (const auto& want : expected) {
        ads.push_back(load_interstitial());
        listen(*ads.back());
        seen.clear();
        ads.back()->show();
        run(5.1);
        EXPECT_EQ(seen, want);
    }
    // This check has to come before can_show below, because that query writes a journal line of
    // its own, which would then be the last one.
    EXPECT_EQ(journal().back(), "admob: interstitial closed inter-unit");
    EXPECT_TRUE(ads[1]->can_show());  // a failure to show is not a show
}

TEST_F(MobileAdsTest, AnAdDestroyedAndLetGoInsideItsClosedHandlerIsSafe) {
    auto ad = load_interstitial();
    listen(*ad);
    ad->on_closed = [&] {
        seen.push_back("closed");
        ad->destroy();
        ad.reset();  // the last owner outside the stand-in goes
    };
    ad->show();
    run(5.1);
    EXPECT_EQ(ad, nullptr);
    EXPECT_EQ(seen.back(), "closed");
    EXPECT_EQ(journal().back(), "admob: interstitial destroy inter-unit");
}

TEST_F(MobileAdsTest, ADestroyedAdRaisesNothingMore) {
    auto ad = load_interstitial();
    listen(*ad);
    ad->show();
    run(0.1);
    ad->destroy();
    EXPECT_EQ(journal().back(), "admob: interstitial destroy inter-unit");
    EXPECT_FALSE(ad->can_show());
    seen.clear();
    // Counted after can_show, since that query can add a line of its own. The 5.0 s that follow
    // reach past the time at which the close was due.
    const std::size_t lines = journal().size();
    run(5.0);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(journal().size(), lines);  // nothing raised, nothing journaled
}

TEST_F(MobileAdsTest, ABannerLoadsRecordsAnImpressionWhenVisibleAndIsTapped) {
    auto banner = BannerView::create(world, "banner-unit", AdSize::banner(), AdPosition::bottom);
    banner->on_loaded = [&] { seen.push_back("loaded"); };
    banner->on_impression = [&] { seen.push_back("impression"); };
    banner->on_paid = [&](const AdValue& v) { seen.push_back("paid " + std::to_string(v.value)); };
    banner->on_click = [&] { seen.push_back("click"); };
    banner->on_opened = [&] { seen.push_back("opened"); };
    banner->on_closed = [&] { seen.push_back("closed"); };
    // A new banner is visible without a show call, which is why the hide below is needed to hold
    // the impression back.
    EXPECT_TRUE(banner->visible());
    banner->load(AdRequest{});
    banner->hide();
    run(0.6);
    EXPECT_THAT(seen, ElementsAre("loaded"));  // hidden: no impression yet
    EXPECT_TRUE(banner->loaded());
    banner->show();
    banner->set_position(AdPosition::top_left);
    EXPECT_EQ(banner->position(), AdPosition::top_left);
    run(0.1);
    EXPECT_THAT(seen, ElementsAre("loaded", "impression", "paid 1000"));
    EXPECT_TRUE(net.tap_banner());
    run(5.1);
    EXPECT_THAT(seen, ElementsAre("loaded", "impression", "paid 1000", "click", "opened", "closed"));
    banner->destroy();
    EXPECT_FALSE(net.tap_banner());
    // Unlike can_show of a full-screen ad, the queries visible, loaded and position leave no line
    // here, and neither does the tap that found no banner.
    EXPECT_THAT(journal(), ElementsAre("admob: banner create banner-unit banner-320x50 bottom",
                                       "admob: banner load banner-unit", "admob: banner hide banner-unit",
                                       "admob: banner loaded banner-unit", "admob: banner show banner-unit",
                                       "admob: banner position banner-unit top-left",
                                       "admob: banner impression banner-unit", "admob: banner paid banner-unit 1000 USD",
                                       "admob: banner click banner-unit", "admob: banner opened banner-unit",
                                       "admob: banner closed banner-unit", "admob: banner destroy banner-unit"));
}

TEST_F(MobileAdsTest, ABannerLoadFailsWithItsMessageOrIsNeverAnswered) {
    // The queue belongs to the format and not to the view: `failed` loads first and gets the
    // error, `silent` gets the empty result. For a banner, empty means that neither handler is
    // called, whereas an empty app-open load calls back with no ad and no error.
    net.queue_load(Format::banner, {LoadOutcome::Kind::error, "Network error"});
    net.queue_load(Format::banner, {LoadOutcome::Kind::empty, ""});
    auto failed = BannerView::create(world, "u", AdSize::leaderboard(), AdPosition::top);
    failed->on_load_failed = [&](const AdError& e) { seen.push_back("failed " + e.message); };
    failed->load(AdRequest{});
    auto silent = BannerView::create(world, "u", AdSize::smart_banner(), AdPosition::top);
    silent->on_loaded = [&] { seen.push_back("loaded"); };
    silent->on_load_failed = [&](const AdError&) { seen.push_back("failed"); };
    silent->load(AdRequest{});
    run(10.0);
    EXPECT_THAT(seen, ElementsAre("failed Network error"));
    EXPECT_FALSE(failed->loaded());
    EXPECT_FALSE(silent->loaded());
}

TEST(AdSizes, NameTheirShapes) {
    EXPECT_EQ(AdSize::banner().text(), "banner-320x50");
    EXPECT_EQ(AdSize::smart_banner().text(), "smart-fullx50");
    EXPECT_EQ(AdSize::leaderboard().text(), "leaderboard-728x90");
    // The caller gives only orientation and width, and the height follows: 90 for landscape at
    // 1920, 60 for portrait at 360.
    EXPECT_EQ(AdSize::anchored_adaptive(Orientation::landscape, 1920).text(), "adaptive-landscape-1920x90");
    EXPECT_EQ(AdSize::anchored_adaptive(Orientation::portrait, 360).text(), "adaptive-portrait-360x60");
}

}  // namespace

// The intro: its timed panels, the seen-before shortcut, a quit half-way and
// the rewarded skip.
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ads/ads_rig.h"
#include "front_rig.h"
#include "frontend/cut_scene_manager.h"
#include "sdk/max_sdk.h"

namespace {

using namespace frontrig;
using game::CutSceneManager;
using testing::IsEmpty;

constexpr double Frame = 1.0 / 60.0;
const char* const Panels[] = {"one", "two", "three", "four", "five", "eight", "Loading"};

// The intro after its first frame; `before` stores an earlier run's values.
struct Intro {
    std::unique_ptr<World> w;
    double started = 0.0;
    explicit Intro(const std::function<void(World&)>& before = {}, std::filesystem::path prefs_file = {}) {
        w = open(game::scenes::CutScene, before, std::move(prefs_file));
        w->frame();
        started = w->time();
    }
    double now() const { return w->time() - started; }
    // Which panels are up, as "1......" (a panel's digit when shown).
    std::string up() {
        std::string s;
        for (int i = 0; i < 7; ++i) s += shown(*w, Panels[i]) ? char('1' + i) : '.';
        return s;
    }
};

TEST(Intro, OpensOnTheFirstPanel) {
    Intro in;
    EXPECT_EQ(in.up(), "1......");
    EXPECT_FALSE(in.w->prefs().has(keys::CutScene.name));
}

TEST(Intro, PlaysItsPanelsOnTimeMarksItselfSeenAndLoadsTheNight) {
    Intro in;
    struct Change {
        double at;
        const char* up;
    };
    // Each change comes in the first frame at or after its time.
    const Change changes[] = {{14.3, ".2....."},  {29.2, "..3...."},  {43.46, "...4..."},
                              {55.21, "....5.."}, {67.51, ".....6."}, {70.51, ".....67"}};
    for (const Change& c : changes) {
        SCOPED_TRACE(c.at);
        const std::string before = in.up();
        ASSERT_TRUE(run_until(*in.w, [&] { return in.up() != before; }, 20.0));
        EXPECT_EQ(in.up(), c.up);
        EXPECT_GE(in.now(), c.at - 1e-6);
        EXPECT_LT(in.now(), c.at + Frame);
        // Seen from the last panel on, not before.
        EXPECT_EQ(read(*in.w, keys::CutScene), c.at > 60.0 ? 1 : 0);
    }
    const double night = time_until_scene(*in.w, "HollowVisitor", in.started, 5.0);
    EXPECT_GE(night, 72.51 - 1e-6);
    EXPECT_LT(night, 72.51 + Frame);
    EXPECT_THAT(errors(*in.w), IsEmpty());
}

TEST(Intro, TheWaitsStandStillWhileTimeIsStopped) {
    Intro in;
    in.w->run_seconds(10.0);
    in.w->set_time_scale(0.0f);
    in.w->run_seconds(30.0);
    EXPECT_EQ(in.up(), "1......");
    in.w->set_time_scale(1.0f);
    in.w->run_seconds(4.3);
    EXPECT_EQ(in.up(), ".2.....");
}

// Notes late in each frame (before a requested load) whether an object is up.
class Watch : public engine::Behaviour<Watch, "Watch"> {
public:
    GameObject* target = nullptr;
    bool* up = nullptr;
    void late_update() override { *up = target->active_in_scene(); }
};

TEST(Intro, SeenBeforeItShowsTheLoadingPanelAndLoadsTheNightAtOnce) {
    auto w = open(game::scenes::CutScene, [](World& world) { write(world, keys::CutScene, 1); });
    bool loading_up = false;
    auto& watch = w->create("Watch").add<Watch>();
    watch.target = &obj(*w, "Loading");
    watch.up = &loading_up;
    const std::uint64_t loads = w->scene_loads();
    w->frame();  // its first frame asks for the night, which loads at the frame's end
    EXPECT_TRUE(loading_up);
    EXPECT_EQ(w->active_scene(), "HollowVisitor");
    EXPECT_EQ(w->scene_loads(), loads + 1);
    EXPECT_EQ(w->prefs().size(), 1u);
}

TEST(Intro, AQuitBeforeTheLastPanelLeavesItUnseenAndItPlaysAgainFromTheStart) {
    const auto file = temp_dir("intro-quit") / "prefs.json";
    {
        Intro in({}, file);
        in.w->run_seconds(67.0);
        EXPECT_EQ(in.up(), "....5..");
        in.w->app_quit();
        EXPECT_EQ(read(*in.w, keys::CutScene), 0);
    }
    Intro again({}, file);
    EXPECT_EQ(again.up(), "1......");
    again.w->run_seconds(14.3);
    EXPECT_EQ(again.up(), ".2.....");
}

TEST(IntroSkip, ARewardWhileTheThirdPanelIsUpLoadsTheNightAndShowsNoLaterPanel) {
    Intro in;
    adsrig::ready_ads(*in.w);
    ASSERT_TRUE(run_until(*in.w, [&] { return in.up() == "..3...."; }, 40.0));
    ASSERT_TRUE(press(*in.w, "skipbtn"));
    EXPECT_FALSE(in.w->prefs().has(keys::CutScene.name));  // asking grants nothing yet

    // The reward arrives while the ad plays, and the third panel is still up.
    std::string last_up;
    bool loaded = run_until(
        *in.w,
        [&] {
            if (in.w->active_scene() != "CutScene") return true;
            last_up = in.up();
            return false;
        },
        adsrig::kWatch + 1.0);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(last_up, "..3....");
    EXPECT_LT(in.now(), 43.46);
    EXPECT_EQ(in.w->active_scene(), "HollowVisitor");
    EXPECT_EQ(read(*in.w, keys::CutScene), 1);
}

TEST(IntroSkip, ASkipWithoutAnAdsObjectOfflineOrWithNoAdLoadedChangesNothing) {
    enum class Ads { none, offline, not_loaded };
    for (Ads ads : {Ads::none, Ads::offline, Ads::not_loaded}) {
        SCOPED_TRACE(static_cast<int>(ads));
        Intro in;
        if (ads == Ads::not_loaded)  // the first load comes back empty; its retry waits 2 s
            sdk::MaxSdk::of(*in.w).set_next_load(sdk::MaxFormat::rewarded, {false, sdk::MaxErrorCode::NoFill, 0.5});
        if (ads != Ads::none) adsrig::ready_ads(*in.w);
        if (ads == Ads::offline) in.w->device().reachability = engine::Reachability::none;
        ASSERT_TRUE(press(*in.w, "skipbtn"));
        if (ads == Ads::not_loaded) {
            EXPECT_TRUE(in.w->logbook().contains("Reward AppLovin Not Loaded"));
            // The ad that loads afterwards is not shown: the request was dropped.
            ASSERT_TRUE(run_until(*in.w, [&] { return in.w->logbook().contains("Rewarded ad loaded"); }, 5.0));
        }
        ASSERT_TRUE(run_until(*in.w, [&] { return in.up() != "1......"; }, 20.0));
        EXPECT_EQ(in.up(), ".2.....");
        EXPECT_NEAR(in.now(), 14.3, 2 * Frame);
        EXPECT_FALSE(in.w->prefs().has(keys::CutScene.name));
        EXPECT_FALSE(in.w->logbook().contains("Reward AppLovin Will Display"));
    }
}

TEST(IntroSkip, ARewardThatArrivesAfterTheIntroHasGoneGrantsNothing) {
    Intro in;
    adsrig::ready_ads(*in.w);
    // Skip in the last seconds: the intro runs out by itself while the ad plays.
    ASSERT_TRUE(run_until(*in.w, [&] { return in.now() >= 70.0; }, 80.0));
    ASSERT_TRUE(press(*in.w, "skipbtn"));
    ASSERT_GT(time_until_scene(*in.w, "HollowVisitor", in.started, 10.0), 0.0);
    const std::uint64_t loads = in.w->scene_loads();
    in.w->run_seconds(adsrig::kWatch);
    EXPECT_TRUE(in.w->logbook().contains("Rewarded ad received reward"));
    // No second load: the night that has begun goes on.
    EXPECT_EQ(in.w->scene_loads(), loads);
    EXPECT_EQ(in.w->active_scene(), "HollowVisitor");
    EXPECT_THAT(errors(*in.w), IsEmpty());
}

TEST(Intro, ItsLoadingPanelShowsTheMediationInterstitial) {
    Intro in;
    adsrig::ready_ads(*in.w);
    ASSERT_TRUE(run_until(*in.w, [&] { return shown(*in.w, "Loading"); }, 80.0));
    EXPECT_TRUE(in.w->logbook().contains("Inters AppLovin Show Call"));
    EXPECT_TRUE(in.w->logbook().contains("Inters AppLovin Will Display"));
}

}  // namespace

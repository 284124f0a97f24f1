// The scene manager on a small night: knocks in turn, coins, rewarded
// coins, the interstitial gate, pause and leaving, failure, the day's end.
#include <cstdint>
#include <limits>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ads/ads_rig.h"
#include "common/store.h"
#include "nightcycle/game_manager.h"
#include "night_rig.h"

namespace {

using namespace nightrig;
using game::Game_Manager;
using game::read;
using game::write;
namespace keys = game::keys;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();

// A manager with `visitors` visitors at night, started, with no day cycle
// running into it.
struct Manager {
    std::unique_ptr<World> w;
    Game_Manager* gm = nullptr;
    explicit Manager(int visitors = 4) {
        Room room;
        room.visitors = visitors;
        room.cycle = 1e6f;
        w = night(room);
        w->frame();
        gm = &the<Game_Manager>(*w);
    }
    bool shown(const std::string& name) { return obj(*w, name).active_in_scene(); }
    int plays(const std::string& name) { return obj(*w, name).get<engine::AudioSource>()->plays(); }
    std::int32_t count() { return value<std::int32_t>(*gm, "count"); }
    // Which of the first `n` visitors are shown, as "0.1." (digit shown, dot hidden).
    std::string row(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += shown("Visitor" + std::to_string(i)) ? char('0' + i) : '.';
        return s;
    }
};

TEST(GameManagerStart, ClaimsTheInstanceShowsTheEyesAndTheArrowsUntilTheFridgeIsFound) {
    for (int found : {0, 1}) {
        SCOPED_TRACE(found);
        auto w = night({}, [&](World& world) {
            if (found) write(world, keys::startarrows, 1);
        });
        w->frame();
        EXPECT_EQ(Game_Manager::instance.get(), &the<Game_Manager>(*w));
        EXPECT_TRUE(obj(*w, "eyesopen").active_self());
        EXPECT_EQ(obj(*w, "arrows").active_self(), found == 0);
        // The counter is left for the first purchase to refresh.
        EXPECT_EQ(obj(*w, "CoinsCounter").get<engine::Text>()->text, "");
    }
}

TEST(GameManagerStart, ASecondManagerLeavesTheInstanceAndAReloadedSceneClaimsItAfresh) {
    auto w = night();
    w->frame();
    Game_Manager* first = &the<Game_Manager>(*w);
    w->create("Second").add<Game_Manager>();
    EXPECT_EQ(Game_Manager::instance.get(), first);

    first->restartbtn();
    w->frame();
    ASSERT_NE(Game_Manager::instance.get(), nullptr);
    EXPECT_NE(Game_Manager::instance.get(), first);
    EXPECT_EQ(Game_Manager::instance->object().name(), "Game_Manager");
}

// The knocks go round the first four visitors, each beside the ones before;
// the fifth brings the first again, already there, and the rest never come.
TEST(GameManagerKnock, GoesRoundTheFirstFourInOrder) {
    Manager m(6);
    const char* rows[] = {"0.....", "01....", "012...", "0123..", "0123..", "0123.."};
    const std::int32_t counts[] = {1, 2, 3, 0, 1, 2};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        m.gm->letsthemcome(1);
        m.w->run_seconds(1.05);
        EXPECT_EQ(m.row(6), rows[k]);
        EXPECT_EQ(m.count(), counts[k]);
    }
    EXPECT_TRUE(m.shown("people"));
    EXPECT_TRUE(m.shown("knockknocktext"));
    // Each knock sounded once, when its visitor came.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.plays("Visitor" + std::to_string(i)), 1);
    EXPECT_THAT(errors(*m.w), IsEmpty());
}

TEST(GameManagerKnock, AKnockByDayIsDroppedAndTheDueVisitorComesNext) {
    Manager m;
    write(*m.w, keys::Night, 0);
    m.gm->knockknock();
    EXPECT_EQ(m.row(4), "....");
    EXPECT_FALSE(m.shown("knockknocktext"));
    EXPECT_EQ(m.count(), 0);

    write(*m.w, keys::Night, 1);
    m.gm->knockknock();
    EXPECT_EQ(m.row(4), "0...");
}

// The day cycle's start asks for the night's knock.
TEST(GameManagerKnock, TheNightsKnockComesFiftySecondsIn) {
    Manager m;
    m.w->run_seconds(49.9);
    EXPECT_EQ(m.row(4), "....");
    m.w->run_seconds(0.2);
    EXPECT_EQ(m.row(4), "0...");
}

// Fewer than four visitors, or one gone: that knock shows nobody, says which
// entry is missing, and the turn still moves on.
TEST(GameManagerKnock, AMissingVisitorIsSkippedAndTheTurnMovesOn) {
    struct Case {
        int visitors;
        int destroyed;  // -1: none
        const char* rows[4];
        std::vector<int> missing;
    };
    const Case cases[] = {
        {0, -1, {"", "", "", ""}, {0, 1, 2, 3}},
        {1, -1, {"0", "0", "0", "0"}, {1, 2, 3}},
        {3, -1, {"0..", "01.", "012", "012"}, {3}},
        {4, 1, {"0...", "0...", "0.2.", "0.23"}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.visitors << " visitors, destroyed " << c.destroyed);
        Manager m(c.visitors);
        if (c.destroyed >= 0) {
            m.w->destroy(obj(*m.w, "Visitor" + std::to_string(c.destroyed)));
            m.w->frame();
        }
        for (int k = 0; k < 4; ++k) {
            m.gm->knockknock();
            std::string row;
            for (int i = 0; i < c.visitors; ++i) {
                std::string name = "Visitor" + std::to_string(i);
                bool there = i != c.destroyed && m.shown(name);
                row += there ? char('0' + i) : '.';
            }
            EXPECT_EQ(row, c.rows[k]) << "knock " << k;
            EXPECT_EQ(m.count(), (k + 1) % 4);
        }
        std::vector<std::string> want;
        for (int i : c.missing) want.push_back("Game_Manager: People[" + std::to_string(i) + "] is not set");
        EXPECT_EQ(errors(*m.w), want);
    }
}

TEST(GameManagerPeopleOff, HidesEveryVisitorOfAnyList) {
    for (int n : {0, 2, 6}) {
        Manager m(n);
        for (auto& v : m.gm->People) v->set_active(true);
        m.gm->peopleoff();
        EXPECT_EQ(m.row(n), std::string(static_cast<std::size_t>(n), '.'));
    }
}

TEST(GameManagerCoins, AddsToTheStoredPurseWithinThe32BitRange) {
    struct Case {
        bool stored;
        std::int32_t before, add, after;
    };
    const Case cases[] = {
        {false, 0, 5, 5},           {true, 10, -3, 7},       {true, 3, -10, -7},
        {true, Max - 2, 5, Max},    {true, Max, 1, Max},     {true, Min + 2, -5, Min},
        {true, Max, Min, -1},       {true, Min, Max, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " + " << c.add);
        Manager m;
        if (c.stored) write(*m.w, keys::Coins, c.before);
        m.gm->AddCoins(c.add);
        EXPECT_EQ(read(*m.w, keys::Coins), c.after);
        EXPECT_EQ(m.gm->coins, c.after);
        EXPECT_EQ(obj(*m.w, "CoinsCounter").get<engine::Text>()->text, std::to_string(c.after));
    }
}

// A component that counts how often its object is shown.
class Shows : public engine::Behaviour<Shows, "Shows"> {
public:
    int times = 0;
    void on_enable() override { ++times; }
};

TEST(GameManagerCoins, OverlappingBurstsRestartAndEndThreeSecondsAfterTheFirst) {
    Manager m;
    auto& burst = obj(*m.w, "CoinsParticles");
    auto& shows = burst.add<Shows>();
    m.gm->AddCoins(1);
    EXPECT_TRUE(burst.active_self());
    m.w->run_seconds(1.0);
    m.gm->AddCoins(1);
    EXPECT_EQ(shows.times, 2);  // hidden and shown again: it starts over
    m.w->run_seconds(1.9);
    EXPECT_TRUE(burst.active_self());
    m.w->run_seconds(0.2);
    EXPECT_FALSE(burst.active_self());
    EXPECT_FALSE(m.gm->is_invoking("DisableGemParticle"));
}

TEST(GameManagerRewards, TheRewardPaysTheLastAmountAskedFor) {
    Manager m;
    adsrig::ready_ads(*m.w);
    m.gm->showrewardedcoins(50);  // shows the ad
    m.gm->showrewardedcoins(20);  // finds none ready: only the amount changes
    m.w->run_seconds(adsrig::kWatch);
    EXPECT_EQ(read(*m.w, keys::Coins), 20);

    // A reward that arrives after the scene has gone does nothing.
    m.w->run_seconds(1.0);  // the next ad has loaded
    m.gm->showrewardedcoins(30);
    m.gm->restartbtn();
    m.w->frame();
    m.w->run_seconds(adsrig::kWatch);
    EXPECT_TRUE(m.w->logbook().contains("Rewarded ad received reward"));
    EXPECT_EQ(read(*m.w, keys::Coins), 20);
}

TEST(GameManagerRewards, WithoutAnAdsObjectOnlyTheAmountIsKept) {
    Manager m;
    m.gm->showrewardedcoins(50);
    EXPECT_EQ(value<std::int32_t>(*m.gm, "rewardedcount"), 50);
    EXPECT_FALSE(m.w->prefs().has(keys::Coins.name));
}

TEST(GameManagerInterstitial, AsksOnlyWithTheSwitchOnAndAnAdsObject) {
    struct Case {
        bool remote, in_game_ad, ads;
        std::size_t shown;
    };
    const Case cases[] = {
        {false, false, true, 0}, {true, false, true, 0}, {true, true, false, 0}, {true, true, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.remote << c.in_game_ad << c.ads);
        Manager m;
        engine::GameObject& obj = m.w->create("AdsManager");
        if (c.ads) obj.add<game::Ads_Manager>();
        if (c.remote) obj.add<game::RemoteConfigurationSetting>();
        m.w->frame();  // both start
        if (auto* remote = obj.get<game::RemoteConfigurationSetting>()) remote->InGameAd = c.in_game_ad;
        m.gm->ShowInterMsg();
        EXPECT_EQ(m.w->logbook().count("Inters AppLovin Show Call"), c.shown);
    }
}

TEST(GameManagerButtons, PauseResumeAndFailure) {
    Manager m;
    m.gm->pausebtn();
    EXPECT_TRUE(m.shown("PausePanel"));
    EXPECT_EQ(m.w->time_scale(), 0.0f);
    m.gm->resumebtn();
    EXPECT_FALSE(m.shown("PausePanel"));
    EXPECT_EQ(m.w->time_scale(), 1.0f);

    // Failing only shows the panel: the caller stops the game itself.
    m.gm->Game_Fail();
    EXPECT_TRUE(m.shown("FailPanel"));
    EXPECT_EQ(m.w->time_scale(), 1.0f);
    obj(*m.w, "FailPanel").set_active(false);
    m.gm->call("failpanelon");
    EXPECT_TRUE(m.shown("FailPanel"));
}

TEST(GameManagerButtons, MenuWhilePausedLeavesForTheMenuThreeQuartersOfASecondLater) {
    Manager m;
    m.gm->pausebtn();
    m.gm->menubtn();
    EXPECT_FALSE(m.shown("PausePanel"));
    EXPECT_TRUE(m.shown("Loading"));
    EXPECT_EQ(m.w->time_scale(), 1.0f);
    m.w->run_seconds(0.7);
    EXPECT_EQ(m.w->active_scene(), "HollowVisitor");
    m.w->run_seconds(0.1);
    EXPECT_EQ(m.w->active_scene(), "MainMenu");
}

TEST(GameManagerButtons, RestartReloadsTheSceneAndRunsTheClockAgain) {
    Manager m;
    m.w->set_time_scale(0.0f);  // as after a failure
    m.gm->restartbtn();
    m.w->frame();
    EXPECT_EQ(m.w->scene_loads(), 2u);
    EXPECT_EQ(m.w->time_scale(), 1.0f);
}

TEST(GameManagerDayEnd, SleepsClosesTheEyesAndReloadsAndAPauseHoldsIt) {
    Manager m;
    m.gm->sleeptime();
    EXPECT_TRUE(m.shown("sleeptimemsg"));
    m.w->run_seconds(2.0);
    m.gm->pausebtn();
    m.w->run_seconds(10.0);
    EXPECT_FALSE(m.shown("eyesclosed"));
    EXPECT_EQ(m.w->scene_loads(), 1u);

    m.gm->resumebtn();
    m.w->run_seconds(0.9);
    EXPECT_FALSE(m.shown("eyesclosed"));
    m.w->run_seconds(0.2);
    EXPECT_TRUE(m.shown("eyesclosed"));
    m.w->run_seconds(1.0);
    EXPECT_EQ(m.w->scene_loads(), 2u);
}

// A manager the scene gave no references at all: every operation skips
// what it cannot reach and says which field was missing.
TEST(GameManagerMissing, EveryOperationSurvivesAnEmptyManager) {
    engine::World w(options([](World& world) { world.create("Game_Manager").add<Game_Manager>(); }));
    w.load_scene_now("HollowVisitor");
    w.frame();
    auto& gm = the<Game_Manager>(w);
    write(w, keys::Night, 1);
    const char* calls[] = {"knockknock", "peopleoff", "sleeptime", "UpdateCoins", "ShowGemsParticles",
                           "Game_Fail",  "pausebtn",  "resumebtn", "menubtn",     "failpanelon"};
    for (const char* c : calls) gm.call(c);
    gm.AddCoins(3);
    EXPECT_EQ(read(w, keys::Coins), 3);
    for (const char* field : {"arrows", "eyesopen", "people", "People[0]", "knockknocktext", "sleeptimemsg",
                              "CoinsCounter", "CoinsParticles", "FailPanel", "PausePanel", "Loading"})
        EXPECT_THAT(errors(w), Contains(std::string("Game_Manager: ") + field + " is not set"));
    w.run_seconds(5.0);  // the day's end and the menu load run to their ends
    EXPECT_EQ(w.active_scene(), "MainMenu");
}

}  // namespace

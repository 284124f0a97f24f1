// The hunger meter: its tick in single precision, the alarm, starvation and
// failing again, food, the rewarded drink and energy and their callbacks.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "ads/ads_rig.h"
#include "rig.h"

namespace {

using rig::PlayerRig;
using rig::Room;

// logged() and log_count() look for this text in the log, so it has to match the message of the
// meter exactly.
const char* const kStarving = "Starving! Health will now decrease.";

// One tick of the meter, run by its own repeating call.
void tick(PlayerRig& r) { r.seconds(1.0); }

TEST(Hunger, TicksInSinglePrecisionAndFailsAtTheTenthWithTheDefaults) {
    PlayerRig r;
    // The values below hold only for this rate, so a changed default stops the test here instead
    // of failing at each later number.
    ASSERT_EQ(r.pd->hungerDecreaseRate, 0.1f);
    tick(r);
    // This is the float result of 1 - 0.1, compared exactly. A meter kept in double precision
    // would give 0.9 and drift differently over the ten ticks.
    EXPECT_EQ(r.hunger(), 0.8999999761581421f);
    EXPECT_FLOAT_EQ(r.hunger_bar->fill_amount(), r.hunger());
    for (int i = 2; i <= 7; ++i) tick(r);
    EXPECT_FALSE(r.alarm->active_self());
    tick(r);  // the 8th
    // Eight rounded steps end just under 0.2, so the alarm starts at this tick. Exact decimal
    // steps would give 0.2 itself, which does not set it off.
    EXPECT_EQ(r.hunger(), 0.19999992847442627f);
    EXPECT_TRUE(r.alarm->active_self());
    tick(r);
    EXPECT_FALSE(r.logged(kStarving));
    tick(r);  // the 10th
    // The rounding leaves the meter slightly below zero here, so starvation comes at this tick and
    // not one later.
    EXPECT_EQ(r.hunger(), -7.450580596923828e-08f);
    EXPECT_EQ(r.log_count(kStarving), 1u);
    EXPECT_TRUE(r.fail_panel->active_self());
    EXPECT_EQ(r.w.time_scale(), 0.0f);
    // The bar shows 0 although the meter itself is a little negative, because the fill is kept
    // within its range and the meter is not.
    EXPECT_EQ(r.hunger_bar->fill_amount(), 0.0f);
}

TEST(Hunger, TheAlarmComparesInDoublePrecision) {
    struct Case {
        float meter;
        bool alarm;
    };
    const Case cases[] = {
        {0.2f, false},  // the float nearest 0.2 lies just above it
        {std::nextafter(0.2f, 0.0f), true},
        {0.5f, false},
        {0.0001f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meter);
        PlayerRig r;
        // With no decrease the tick compares exactly the value set, so neighbouring floats can be
        // told apart.
        r.pd->hungerDecreaseRate = 0.0f;
        r.set_hunger(c.meter);
        tick(r);
        EXPECT_EQ(r.alarm->active_self(), c.alarm);
    }
}

TEST(Hunger, AnEmptyMeterFailsAgainAtEveryTickOnceTimeRunsAgain) {
    PlayerRig r;
    r.pd->hungerDecreaseRate = 0.0f;
    r.set_hunger(0.0f);  // exactly empty fails too
    tick(r);
    ASSERT_EQ(r.log_count(kStarving), 1u);
    // The failure set the time scale to 0, and the repeating call runs on scaled time, so five
    // seconds bring no further tick and no second message.
    r.seconds(5.0);  // time stands still: no tick
    EXPECT_EQ(r.log_count(kStarving), 1u);
    r.w.set_time_scale(1.0f);
    tick(r);
    EXPECT_EQ(r.log_count(kStarving), 2u);
    EXPECT_EQ(r.w.time_scale(), 0.0f);
}

TEST(Hunger, WithoutAManagerStarvationStillStopsTime) {
    PlayerRig r;
    r.w.destroy(*r.manager);
    // One tick takes 0.05 down to about -0.05, so starvation starts at once.
    r.set_hunger(0.05f);
    tick(r);
    EXPECT_TRUE(r.logged(kStarving));
    EXPECT_FALSE(r.fail_panel->active_self());
    // Stopping time does not depend on the manager. Without one, just the fail panel is left out.
    EXPECT_EQ(r.w.time_scale(), 0.0f);
}

TEST(HungerRewards, TheDrinkFillsToFullAboveHalfAndAddsItsGainBelowWithoutOverflowing) {
    struct Case {
        float meter, gain, after;
    };
    // Above half the meter is set to full, while at half or below the gain is added and capped at
    // 1. The rows at 0.5 show that half itself takes the adding path: 0.5 + 0.3 gives 0.8. A
    // negative meter is not lifted to zero first: -0.2 + 0.3 gives 0.1.
    const Case cases[] = {
        {0.6f, 20.0f, 1.0f},
        {0.5f, 20.0f, 1.0f},  // adds 20, but never beyond full
        {0.5f, 0.3f, 0.8f},
        {0.1f, 0.3f, 0.4f},
        {-0.2f, 0.3f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meter);
        PlayerRig r;
        r.set_hunger(c.meter);
        r.pd->hungerIncreaseAmount = c.gain;
        float bar = r.hunger_bar->fill_amount();
        r.pd->rewardeddrink();
        EXPECT_FLOAT_EQ(r.hunger(), c.after);
        EXPECT_TRUE(r.drink->active_self());
        EXPECT_TRUE(r.particles->active_self());
        EXPECT_EQ(r.hunger_bar->fill_amount(), bar);  // the bar follows at the next tick
    }
}

TEST(HungerRewards, EnergyFillsTheMeterFromAnyValue) {
    // Unlike the drink, energy has no half-way rule and no gain to add, so even a negative meter
    // ends at exactly 1. It shows the particles but not the drink.
    for (float meter : {-0.5f, 0.0f, 0.3f, 1.0f}) {
        PlayerRig r;
        r.set_hunger(meter);
        r.pd->getenergy();
        EXPECT_EQ(r.hunger(), 1.0f);
        EXPECT_TRUE(r.particles->active_self());
        EXPECT_FALSE(r.drink->active_self());
    }
}

TEST(Food, CollectingHidesTheFoodAndAsksNobodyWithoutAnAdsObject) {
    // An ads object left over from another test would turn the food into a request for an ad, so
    // its absence is checked first.
    ASSERT_FALSE(game::Ads_Manager::instance);
    Room r;
    r.look_at(*r.apple);
    r.frames();
    r.set_hunger(0.75f);
    r.pd->CollectFood();
    EXPECT_FALSE(r.apple->active_self());
    EXPECT_FALSE(r.food_btn->active_self());
    // Food does not raise the meter by itself. The gain belongs to the rewarded drink, which is
    // not asked for here.
    EXPECT_EQ(r.hunger(), 0.75f);
    EXPECT_FLOAT_EQ(r.hunger_bar->fill_amount(), 0.75f);
    EXPECT_TRUE(r.logged("Food collected! Hunger: 0.75"));
    EXPECT_FALSE(r.drink->active_self());
}

TEST(Food, NothingToCollectWithoutDetectedFood) {
    Room r;
    r.pd->CollectFood();
    EXPECT_TRUE(r.apple->active_self());
    // The message ends with the current meter value, so each line is searched for the fixed part
    // instead of being compared whole.
    for (const auto& line : r.w.logbook().lines()) EXPECT_EQ(line.text.find("Food collected!"), std::string::npos);
}

TEST(HungerRewards, FoodAsksForADrinkThatArrivesThroughTheCallback) {
    Room r;
    adsrig::ready_ads(r.w);
    r.look_at(*r.apple);
    r.frames();
    r.set_hunger(0.3f);
    r.pd->CollectFood();
    EXPECT_TRUE(r.logged("Reward AppLovin Will Display"));
    // The request has been made but not yet rewarded, so the meter must not have moved.
    EXPECT_EQ(r.hunger(), 0.3f);
    r.w.set_time_scale(0.0f);  // the meter stands still while the ad plays
    r.w.run_seconds(adsrig::kWatch);
    EXPECT_TRUE(r.drink->active_self());
    EXPECT_EQ(r.hunger(), 1.0f);  // 0.3 + 20, kept at full
    // Time was stopped by hand above, so the end of the ad is what starts it again.
    EXPECT_EQ(r.w.time_scale(), 1.0f);

    r.w.run_seconds(1.0);  // the next ad has loaded
    // The meter is lowered again so that the refill through the energy callback can be seen.
    r.set_hunger(0.3f);
    r.w.set_time_scale(0.0f);
    r.pd->showrewardedenergy();
    r.w.run_seconds(adsrig::kWatch);
    EXPECT_EQ(r.hunger(), 1.0f);
}

TEST(HungerRewards, ARewardForAComponentThatIsGoneDoesNothing) {
    PlayerRig r;
    adsrig::ready_ads(r.w);
    r.pd->showrewardeddrink();   // shows the ad and holds the drink
    r.pd->showrewardedenergy();  // none ready: dropped
    // The player goes while the drink's callback is still waiting, so the callback must check that
    // its component exists before using it.
    r.w.destroy(*r.player);
    r.frames();
    r.w.set_time_scale(0.0f);
    r.w.run_seconds(adsrig::kWatch);  // the scene reloaded while the ad played
    // The reward did arrive, so the hidden drink below is due to the missing component and not to
    // a failed ad. Time still starts again, because that must not depend on the player.
    EXPECT_TRUE(r.logged("Rewarded ad received reward"));
    EXPECT_EQ(r.w.time_scale(), 1.0f);
    EXPECT_FALSE(r.drink->active_self());
    EXPECT_FALSE(r.particles->active_self());
}

}  // namespace

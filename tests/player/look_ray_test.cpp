// The look ray: its three modes, the crosshair colours, the outline that
// follows the view, the pick and food buttons, the pending gun shot and the
// freeze while the gun mode is on.
#include <gtest/gtest.h>

#include "rig.h"

namespace {

using rig::Room;
// Drives the look ray by pointing the rig's camera at known objects, running frames and reading
// back the crosshair, the buttons, the outlines and the player component's fields. The tests build
// a fresh Room, whose camera starts on empty space, so what the ray has found begins from nothing.
// A look by itself changes nothing until a frame runs, which is why look_and_step turns first and
// steps second. The order of the looks matters: several tests check what the previous target
// leaves standing.
const glm::vec4 kGreen{0, 1, 0, 1}, kWhite{1, 1, 1, 1}, kRed{1, 0, 0, 1};

TEST(LookRayDetection, ColoursTheCrosshairAndOffersTheButtonThatFits) {
    struct Case {
        const char* target;
        glm::vec4 colour;
        bool pick, special, food;
    };
    const Case cases[] = {
        {"Mug", kGreen, true, false, false},
        {"Vase", kGreen, false, true, false},
        {"Apple", kGreen, false, false, true},
        {"Wall", kWhite, false, false, false},
        {"Mordel", kWhite, false, false, false},
    };
    // The enemy's row is white because the hands are empty and no punch is granted; the tests on
    // holding and on the punch aim turn the same target red.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The room is rebuilt for each row, since a button shown for one target can outlast the
        // move to another.
        Room r;
        for (auto* o : r.w.objects())
            if (o->name() == c.target) r.look_and_step(*o);
        EXPECT_EQ(r.crosshair->color, c.colour);
        EXPECT_EQ(r.pik_btn->active_self(), c.pick);
        EXPECT_EQ(r.special_btn->active_self(), c.special);
        EXPECT_EQ(r.food_btn->active_self(), c.food);
        EXPECT_EQ(r.pd->detectedFood.get() != nullptr, c.food);
    }
}

TEST(LookRayDetection, EmptySpaceKeepsTheLastItemOutlinedAndPickable) {
    Room r;
    r.look_and_step(r.mug->object());
    r.look({0, 1, 0});
    // The ray meets nothing for three frames, so a state that merely took a frame to clear would
    // be caught here.
    r.frames(3);
    EXPECT_TRUE(r.outlined(*r.mug));
    EXPECT_EQ(r.pd->ItemPiked.get(), &r.mug->object());
    EXPECT_TRUE(r.pik_btn->active_self());
    EXPECT_EQ(r.crosshair->color, kGreen);
}

TEST(LookRayDetection, TheOutlineFollowsTheViewFromItemToItem) {
    Room r;
    r.look_and_step(r.mug->object());
    EXPECT_TRUE(r.outlined(*r.mug));
    r.look_and_step(r.vase->object());
    EXPECT_FALSE(r.outlined(*r.mug));
    EXPECT_TRUE(r.outlined(*r.vase));
    // An item without an outline switch leaves the last one on...
    r.look_and_step(r.book->object());
    EXPECT_TRUE(r.outlined(*r.vase));
    EXPECT_EQ(r.pd->ItemPiked.get(), &r.book->object());
    // ...and anything that is not an item switches it off.
    r.look_and_step(*r.wall);
    EXPECT_FALSE(r.outlined(*r.vase));
    // The stored outline reference is dropped along with the glow, so nothing stays behind to be
    // switched off again later.
    EXPECT_EQ(r.pd->setOutline.get(), nullptr);
}

TEST(LookRayDetection, FromAnOrdinaryItemToASpecialOneBothPickButtonsShow) {
    Room r;
    r.look_and_step(r.mug->object());
    r.look_and_step(r.vase->object());
    // From a fresh room the vase shows the special button alone. Coming from the mug, the ordinary
    // button stays on as well, so what is shown depends on the path of the view and not just on
    // the target.
    EXPECT_TRUE(r.pik_btn->active_self());
    EXPECT_TRUE(r.special_btn->active_self());
}

TEST(LookRayDetection, FromFoodToAWallHidesTheFoodButton) {
    Room r;
    r.look_and_step(*r.apple);
    ASSERT_TRUE(r.food_btn->active_self());
    r.look_and_step(*r.wall);
    EXPECT_FALSE(r.food_btn->active_self());
    EXPECT_EQ(r.pd->detectedFood.get(), nullptr);
    EXPECT_EQ(r.crosshair->color, kWhite);
}

TEST(LookRayDetection, ARangeOfZeroFindsNothing) {
    Room r;
    // The mug is about 5.4 units away, well inside the rig's range of 20, so the range alone makes
    // it unreachable.
    r.pd->detectRange = 0.0f;
    r.look_and_step(r.mug->object());
    EXPECT_FALSE(r.pik_btn->active_self());
    EXPECT_EQ(r.pd->ItemPiked.get(), nullptr);
}

TEST(LookRayHolding, RedOnTheEnemyGreenElsewhereAndAZeroAimOnNothing) {
    Room r;
    r.pick(*r.mug);
    r.frames(2);  // in the hand, out of the line of sight
    r.look_and_step(*r.mordel);
    EXPECT_EQ(r.crosshair->color, kRed);
    EXPECT_NE(r.pd->hitPoint, glm::vec3(0.0f));
    r.look_and_step(*r.wall);
    EXPECT_EQ(r.crosshair->color, kGreen);
    r.look({0, 1, 0});
    r.frames();
    // The zero vector stands for "no aim": it replaces the point left by the wall. The crosshair
    // is green again here as well, unlike the punch aim, which keeps its red over empty space.
    EXPECT_EQ(r.pd->hitPoint, glm::vec3(0.0f));
    EXPECT_EQ(r.crosshair->color, kGreen);
}

TEST(LookRayHolding, TheHeldItemsOutlineGoesOffWithItsNameInTheLog) {
    Room r;
    r.pick(*r.mug);
    r.frames();
    EXPECT_FALSE(r.outlined(*r.mug));
    // The count takes in the frame before the pick and the one after it, so the name is written
    // once in all.
    EXPECT_EQ(r.log_count("Mug"), 1u);
}

TEST(LookRayPunchAim, TheAimOnTheEnemyStandsWhenTheRayMeetsNothing) {
    Room r;
    r.pd->GetPunch();
    r.look_and_step(*r.mordel);
    EXPECT_TRUE(r.pd->ishitMordel);
    EXPECT_EQ(r.crosshair->color, kRed);
    r.look({0, 1, 0});
    r.frames();
    EXPECT_TRUE(r.pd->ishitMordel);
    EXPECT_EQ(r.crosshair->color, kRed);
    r.look_and_step(*r.wall);
    EXPECT_FALSE(r.pd->ishitMordel);
    EXPECT_EQ(r.crosshair->color, kWhite);
}

TEST(LookRayGun, AShotThatMeetsNothingWaitsForTheNextCollider) {
    Room r;
    // gunmanager is a toggle: this call turns the gun mode on and shows the gun and its controls,
    // and the second call further down turns it off and hides the gun.
    r.pd->gunmanager();
    ASSERT_TRUE(r.pd->isGun);
    EXPECT_TRUE(r.gun->active_self());
    EXPECT_TRUE(r.gun_controls->active_self());
    r.pd->shoot = true;
    r.look({0, 1, 0});
    r.frames(5);
    // The request is spent by the first collider the ray meets and not by time, so it outlasts
    // five frames of empty space.
    EXPECT_TRUE(r.pd->shoot);
    r.look_and_step(*r.mordel);
    EXPECT_FALSE(r.pd->shoot);
    // The list holds one entry, so the waiting shot costs 25 health once, however many frames it
    // waited.
    EXPECT_EQ(r.mordel->get<engine::Health>()->changes(), std::vector<float>{-25.0f});
    EXPECT_TRUE(r.logged("Mordel"));
    EXPECT_TRUE(r.logged("Mordel Health"));

    // A target without health is only named.
    r.pd->shoot = true;
    r.look_and_step(*r.wall);
    EXPECT_TRUE(r.logged("Wall"));
    EXPECT_FALSE(r.logged("Wall Health"));

    // Out of the gun mode a pending shot lands nowhere.
    r.pd->gunmanager();
    r.pd->shoot = true;
    r.look_and_step(*r.mordel);
    EXPECT_TRUE(r.pd->shoot);
    EXPECT_FALSE(r.gun->active_self());
}

TEST(LookRayGun, TheGunModeFreezesCrosshairOutlineAndButtons) {
    Room r;
    r.look_and_step(r.mug->object());
    auto& mode = r.w.create("GunMode");
    // The mode comes from a GunEnable on an object of its own, without gunmanager. One frame with
    // it enabled is enough to raise isgundetect.
    mode.add<game::GunEnable>();
    r.frames();
    ASSERT_TRUE(r.pd->isgundetect);
    // Outside the mode, the wall would turn the crosshair white and the outline off, and the apple
    // would bring up the food button. All that is checked below is still the mug's state.
    r.look_and_step(*r.wall);
    r.look_and_step(*r.apple);
    EXPECT_EQ(r.crosshair->color, kGreen);
    EXPECT_TRUE(r.outlined(*r.mug));
    EXPECT_TRUE(r.pik_btn->active_self());
    EXPECT_FALSE(r.food_btn->active_self());

    mode.get<game::GunEnable>()->set_enabled(false);
    // The same wall that had no effect a moment ago turns the crosshair white once the component
    // is disabled, so the freeze ends with it.
    r.look_and_step(*r.wall);
    EXPECT_FALSE(r.pd->isgundetect);
    EXPECT_EQ(r.crosshair->color, kWhite);
}

TEST(LookRay, KeepsWorkingWhileTimeStandsStill) {
    Room r;
    r.w.set_time_scale(0.0f);
    r.look_and_step(r.mug->object());
    EXPECT_EQ(r.crosshair->color, kGreen);
    EXPECT_TRUE(r.pik_btn->active_self());
}

}  // namespace

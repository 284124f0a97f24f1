// The player's actions behind the buttons: the mode flags they set, the
// first-throw hint and the stored first-use flags, the punch, the punch
// window, the special-attack gun, and actions whose item has gone.
#include <functional>

#include <gtest/gtest.h>

#include "common/store.h"
#include "rig.h"

namespace {

using rig::Room;

// Equality is defaulted, so two snapshots match when all three flags match, and one comparison
// covers the whole row.
struct Modes {
    bool detect, holding, punch;
    bool operator==(const Modes&) const = default;
};
// The braces fill Modes by position: isdetect, then ispikItem as holding, then isGetPunch. All
// three are bool, so reordering the members would still build but would swap their meaning in
// every row below.
Modes modes(const game::PlayerDetection& pd) { return {pd.isdetect, pd.ispikItem, pd.isGetPunch}; }

TEST(PlayerActions, EachActionSetsTheModesOfItsRow) {
    struct Case {
        const char* name;
        std::function<void(Room&)> act;
        Modes after;
    };
    // The modes are not exclusive. Firing the gun after arming the punch leaves detect and punch
    // both set, while firing it after a pick ends holding. A push also differs from an aimed
    // throw: it leaves holding set, where ThrowBox returns to detection.
    const Case cases[] = {
        {"start", [](Room&) {}, {true, false, false}},
        {"pick", [](Room& r) { r.pick(*r.mug); }, {false, true, false}},
        {"pick, throw", [](Room& r) { r.pick(*r.mug); r.pd->ThrowBox(); }, {true, false, false}},
        {"pick, push", [](Room& r) { r.pick(*r.mug); r.pd->ThrowItemRandom(); }, {false, true, false}},
        {"throw empty-handed", [](Room& r) { r.pd->ThrowBox(); }, {true, false, false}},
        {"arm punch", [](Room& r) { r.pd->GetPunch(); }, {false, false, true}},
        {"pick, arm punch", [](Room& r) { r.pick(*r.mug); r.pd->GetPunch(); }, {false, false, true}},
        {"arm, punch", [](Room& r) { r.pd->GetPunch(); r.pd->AttackPunchBtn(); }, {true, false, false}},
        {"punch unarmed", [](Room& r) { r.pd->AttackPunchBtn(); }, {true, false, false}},
        {"arm, fire gun", [](Room& r) { r.pd->GetPunch(); r.pd->FireGun(); }, {true, false, true}},
        {"pick, fire gun", [](Room& r) { r.pick(*r.mug); r.pd->FireGun(); }, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Room for each row keeps the flags of one action sequence out of the next.
        Room r;
        c.act(r);
        EXPECT_EQ(modes(*r.pd), c.after);
    }
}

TEST(PlayerActions, TheFirstThrowHintShowsUntilTheFirstThrowOfAnyKind) {
    using Throw = std::function<void(game::PlayerDetection&)>;
    const std::pair<const char*, Throw> throws[] = {
        {"aimed", [](game::PlayerDetection& pd) { pd.ThrowBox(); }},
        {"push", [](game::PlayerDetection& pd) { pd.ThrowItemRandom(); }},
        {"punch", [](game::PlayerDetection& pd) { pd.GetPunch(); }},
    };
    // Each kind of throw needs its own Room, because the stored first-attack flag would otherwise
    // already be 1 from the kind before it and the hint would not show.
    for (const auto& [name, first_throw] : throws) {
        SCOPED_TRACE(name);
        Room r;
        r.pick(*r.mug);
        EXPECT_TRUE(r.throw_btn->active_self());
        EXPECT_TRUE(r.hint->active_self());
        // Picking up stores the grab flag at once, while the attack flag waits for a throw. The
        // hint depends on that second flag, so the two must not be set together.
        EXPECT_EQ(game::read(r.w, game::keys::FirtsGrab), 1);
        EXPECT_EQ(game::read(r.w, game::keys::FirtsAttack), 0);

        first_throw(*r.pd);
        EXPECT_FALSE(r.throw_btn->active_self());
        EXPECT_FALSE(r.hint->active_self());
        EXPECT_EQ(game::read(r.w, game::keys::FirtsAttack), 1);

        // Later pick-ups show the throw button alone.
        r.pd->FireGun();  // back to detection whatever the throw left
        r.frames(2);
        // The second pick uses the vase, since the mug has left the hand. The throw button returns
        // but the hint stays hidden, because the stored attack flag is now 1.
        r.pick(*r.vase);
        EXPECT_TRUE(r.throw_btn->active_self());
        EXPECT_FALSE(r.hint->active_self());
    }
}

TEST(PlayerActions, ArmingThePunchWhileHoldingPushesTheItemAway) {
    Room r;
    r.pick(*r.mug);
    r.pd->GetPunch();
    // One recorded force and no parent show that arming really released the mug with a push,
    // rather than just dropping the holding flag.
    EXPECT_EQ(r.mug->rb->forces().size(), 1u);
    EXPECT_EQ(r.mug->object().parent(), nullptr);
    EXPECT_TRUE(r.punch->active_self());
    // Arming the punch counts as the first attack here because it threw a held item.
    EXPECT_EQ(game::read(r.w, game::keys::FirtsAttack), 1);
    // The punch aim runs in the very next frame.
    r.look_at(*r.mordel);
    r.frames();
    EXPECT_TRUE(r.pd->ishitMordel);
}

TEST(PlayerActions, APushLeavesHoldingModeAimingUntilAnotherActionEndsIt) {
    Room r;
    r.pick(*r.mug);
    r.pd->ThrowItemRandom();
    r.pd->ThrowItemRandom();  // still "holding": the same item is pushed again
    // The player keeps its reference to the mug after a push, so a second push reaches the same
    // body and adds a second force.
    EXPECT_EQ(r.mug->rb->forces().size(), 2u);
    r.look_at(*r.mordel);
    r.frames();
    // Red shows that the aim still runs and has found the enemy, even though nothing is in the
    // hand.
    EXPECT_EQ(r.crosshair->color, (glm::vec4{1, 0, 0, 1}));
}

TEST(PlayerActions, ThePunchButtonThrowsTheArmedPunchWithItsLastAim) {
    Room r;
    r.pd->GetPunch();
    // The aim has to run for a frame before the button is pressed, because the punch takes its
    // enemy-or-not choice from the last aim. With the enemy in view the punch burst plays and the
    // dust burst does not.
    r.look_at(*r.mordel);
    r.frames();
    r.pd->AttackPunchBtn();
    EXPECT_EQ(game::read(r.w, game::keys::FirtsPunch), 1);
    EXPECT_TRUE(r.logged("Attack Punch"));
    r.seconds(0.12);
    EXPECT_EQ(r.punch_fx->plays(), 1);
    EXPECT_EQ(r.dust_fx->plays(), 0);
    // The total is now 0.42 s, past the 0.35 s at which a punch on the enemy hides the fist.
    r.seconds(0.3);
    EXPECT_FALSE(r.punch->active_self());
}

TEST(PlayerActions, ThePunchWindowLastsHalfASecondFromTheLatestCall) {
    Room r;
    r.pd->AttackCat();
    r.seconds(0.3);
    // The second call must restart the window. If the end set by the first call stayed pending, it
    // would clear isPunch at 0.5 s, before the check at 0.75 s.
    r.pd->AttackCat();
    r.seconds(0.45);  // 0.75 s after the first call
    EXPECT_TRUE(r.pd->isPunch);
    r.seconds(0.1);  // 0.85 s after the first, 0.55 s after the second
    EXPECT_FALSE(r.pd->isPunch);
}

TEST(PlayerActions, TheSpecialGunHidesItsButtonAtOnceAndItselfLater) {
    Room r;
    r.pd->GrantReward(1);
    // Without this precondition the final check could pass for a gun that was never shown.
    ASSERT_TRUE(r.fire_gun->active_self());
    r.pd->FireGun();
    EXPECT_FALSE(r.gun_btn->active_self());
    // The gun is still visible after 1.4 s and gone by 1.6 s, so the two checks bracket the hiding
    // time without tying it to one frame.
    r.seconds(1.4);
    EXPECT_TRUE(r.fire_gun->active_self());
    r.seconds(0.2);
    EXPECT_FALSE(r.fire_gun->active_self());
}

TEST(PlayerActions, PickingAnItemThatHasGoneDoesNothing) {
    struct Case {
        const char* name;
        std::function<void(Room&)> spoil;
    };
    // Three ways for a target to go: the whole object is destroyed, the item breaks into pieces,
    // or the object stays but loses its Item component.
    const Case cases[] = {
        {"destroyed", [](Room& r) { r.w.destroy(r.mug->object()); r.frames(); }},
        {"broken", [](Room& r) { r.mug->ItemPieces = &r.w.create("Shards"); r.mug->HitItem(); }},
        {"no Item", [](Room& r) { r.w.destroy(*r.mug); r.frames(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Room r;
        // The mug is detected before it is spoiled. In the broken row no frame runs in between, so
        // PikBox meets a target that was valid a moment ago.
        r.look_at(r.mug->object());
        r.frames();
        c.spoil(r);
        r.pd->PikBox();
        EXPECT_EQ(modes(*r.pd), (Modes{true, false, false}));
        EXPECT_FALSE(r.throw_btn->active_self());
        // A failed pick must not use up the stored first grab.
        EXPECT_EQ(game::read(r.w, game::keys::FirtsGrab), 0);
    }
}

TEST(PlayerActions, ThrowingAHeldItemThatWasDestroyedOnlyEndsHolding) {
    Room r;
    r.pick(*r.mug);
    r.w.destroy(r.mug->object());
    r.frames();
    r.pd->ThrowBox();
    // The holding flag has to clear even with no item left to throw, or the player would stay
    // stuck in holding mode.
    EXPECT_EQ(modes(*r.pd), (Modes{true, false, false}));
    EXPECT_FALSE(r.throw_btn->active_self());
}

}  // namespace

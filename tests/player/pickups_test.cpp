// What the player walks into (gems, keys, chests) and the special attacks.
#include <functional>

#include <gtest/gtest.h>

#include "common/store.h"
#include "rig.h"

namespace {

using rig::PlayerRig;
using rig::Room;

// Puts the player onto trigger boxes and grants attack skills, then reads the outcome from the
// store, the objects' tags and their active state. A pickup is told apart by its tag, and
// walk_into sets the player down on it and runs the frame in which the contact is noticed. The
// chest cases write the key count into the store first, because the chest spends it. The attack
// tests skip walking and call GrantReward on a Room.
engine::GameObject& pickup(PlayerRig& r, const std::string& name, const std::string& tag, glm::vec3 at) {
    engine::GameObject& o = r.w.create(name);
    o.set_local_position(at);
    o.set_tag(tag);
    o.add<engine::BoxCollider>().set_is_trigger(true);
    return o;
}

// A chest whose first child carries the opening animation.
engine::GameObject& chest(PlayerRig& r, glm::vec3 at, bool with_lid = true) {
    // The lid is the chest's first child in both variants, so box.child(0) finds it. With with_lid
    // false the child is still there but has no Animator, which is the case of a chest that cannot
    // play its opening.
    engine::GameObject& c = pickup(r, "Chest", "ChestBox", at);
    engine::GameObject& lid = r.w.create("Lid", &c);
    if (with_lid) lid.add<engine::Animator>();
    return c;
}

void walk_into(PlayerRig& r, engine::GameObject& o) {
    // The player is set down on the object without crossing the space between, so nothing on the
    // way is touched. The frame afterwards is needed for the contact to have its effect.
    r.player->set_position(o.position());
    r.frames();
}

TEST(Pickups, AGemPaysOneCoinAndAKeyIsOnlyHidden) {
    PlayerRig r;
    // The three lie in different directions from the start, so a walk to one does not touch the
    // others.
    auto& gem = pickup(r, "Gem", "Gem", {5, 0, 0});
    auto& key = pickup(r, "Key", "Key", {-5, 0, 0});
    auto& rock = pickup(r, "Rock", "Untagged", {0, 0, -5});
    walk_into(r, gem);
    EXPECT_FALSE(gem.active_self());
    EXPECT_EQ(game::read(r.w, game::keys::Coins), 1);
    walk_into(r, key);
    EXPECT_FALSE(key.active_self());
    walk_into(r, rock);
    EXPECT_TRUE(rock.active_self());
    EXPECT_EQ(game::read(r.w, game::keys::Coins), 1);
    // Walking into the key hides it but leaves the count at zero. The chest tests therefore write
    // that count themselves instead of collecting keys.
    EXPECT_EQ(game::read(r.w, game::keys::CatKeys), 0);
}

TEST(Pickups, AChestOpensOnlyWithAKeyAndOnlyOnce) {
    struct Case {
        int keys;
        bool opens;
    };
    // The rows lie on both sides of the limit of one key. With 2 keys the chest pays 10 coins,
    // leaves 1 key, loses its tag and plays openChest; with -1 the count stays at -1 and is not
    // reset to zero.
    for (const Case& c : {Case{0, false}, Case{-1, false}, Case{1, true}, Case{2, true}}) {
        SCOPED_TRACE(c.keys);
        PlayerRig r;
        game::write(r.w, game::keys::CatKeys, c.keys);
        auto& box = chest(r, {0, 0, 5});
        walk_into(r, box);
        auto* lid = box.child(0)->get<engine::Animator>();
        EXPECT_EQ(game::read(r.w, game::keys::Coins), c.opens ? 10 : 0);
        EXPECT_EQ(game::read(r.w, game::keys::CatKeys), c.opens ? c.keys - 1 : c.keys);
        EXPECT_EQ(box.tag(), c.opens ? "Untagged" : "ChestBox");
        EXPECT_EQ(lid->last(), c.opens ? "openChest" : "");
        // Touching it again changes nothing.
        r.player->set_position({0, 0, 0});
        // The frame at the origin ends the overlap, so coming back counts as a new contact and not
        // as the old one going on.
        r.frames();
        walk_into(r, box);
        // In the row with 2 keys one key is still left at this second touch, so the chest's opened
        // state, not a lack of keys, keeps the coins at 10 instead of 20.
        EXPECT_EQ(game::read(r.w, game::keys::Coins), c.opens ? 10 : 0);
        EXPECT_EQ(lid->history().size(), c.opens ? 1u : 0u);
    }
}

TEST(Pickups, NothingIsSpentOrHiddenWhereThePaymentCannotBeMade) {
    struct Case {
        const char* name;
        std::function<engine::GameObject&(PlayerRig&)> make;
    };
    const Case cases[] = {
        {"gem without a manager", [](PlayerRig& r) -> engine::GameObject& {
             r.w.destroy(*r.manager);
             return pickup(r, "Gem", "Gem", {0, 0, 5});
         }},
        {"chest without a manager", [](PlayerRig& r) -> engine::GameObject& {
             r.w.destroy(*r.manager);
             return chest(r, {0, 0, 5});
         }},
        {"chest without its animation", [](PlayerRig& r) -> engine::GameObject& {
             return chest(r, {0, 0, 5}, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRig r;
        // With one key in the store the chest rows have the means to open, so what stops them is
        // the missing manager or the missing animation.
        game::write(r.w, game::keys::CatKeys, 1);
        engine::GameObject& o = c.make(r);
        // This frame runs while the player still stands at the origin, so the manager's removal is
        // done with before the touch.
        r.frames();
        walk_into(r, o);
        EXPECT_TRUE(o.active_self());
        // The tag must survive as well, because a chest that lost it would count as opened without
        // having paid.
        EXPECT_NE(o.tag(), "Untagged");
        EXPECT_EQ(game::read(r.w, game::keys::CatKeys), 1);
        EXPECT_EQ(game::read(r.w, game::keys::Coins), 0);
    }
}

TEST(SpecialAttacks, EachSkillGrantsItsAttack) {
    struct Case {
        int skill;
        bool gun;       // the special gun and its button shown
        bool pushed;    // the held item let go with a push
        // The name of the copy expected under the spawn point, or nullptr where no ball may
        // appear.
        const char* ball;
        bool punch;
    };
    // In these rows the skills below 3 show the special gun, but just 0, 1 and 2 bring a ball, so
    // -1 gives a gun without one. Skill 3 gives the punch instead, and 4 does nothing and leaves
    // the item in the hand.
    const Case cases[] = {
        {0, true, true, "yellowBall (Clone)", false},
        {1, true, true, "greenBall (Clone)", false},
        {2, true, true, "blueBall (Clone)", false},
        {-1, true, true, nullptr, false},
        {3, false, true, nullptr, true},
        {4, false, false, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        Room r;
        // An item has to be in the hand for the push to show: it is read as a single force on the
        // mug's body.
        r.pick(*r.mug);
        r.pd->GrantReward(c.skill);
        EXPECT_EQ(r.fire_gun->active_self(), c.gun);
        EXPECT_EQ(r.gun_btn->active_self(), c.gun);
        EXPECT_EQ(r.mug->rb->forces().size(), c.pushed ? 1u : 0u);
        EXPECT_EQ(r.pd->isGetPunch, c.punch);
        EXPECT_EQ(r.punch->active_self(), c.punch);
        engine::GameObject* ball = r.pd->fireball.get();
        if (c.ball) {
            ASSERT_NE(ball, nullptr);
            EXPECT_EQ(ball->name(), c.ball);
            EXPECT_EQ(ball->parent(), r.spawn);
            // The ball takes the spawn point's own place and direction, so its pose relative to
            // that parent is zero and the identity quaternion.
            EXPECT_EQ(ball->local_position(), glm::vec3(0.0f));
            EXPECT_EQ(ball->local_rotation(), glm::quat(1, 0, 0, 0));
        } else {
            EXPECT_EQ(ball, nullptr);
            EXPECT_TRUE(r.spawn->children().empty());
        }
    }
}

TEST(SpecialAttacks, EveryGrantPlacesANewBallAndKeepsTheOldOnes) {
    Room r;
    r.pd->GrantReward(1);
    engine::GameObject* first = r.pd->fireball.get();
    r.pd->GrantReward(2);
    EXPECT_NE(r.pd->fireball.get(), first);
    // Both balls still hang on the spawn point; the fireball field has moved on to the newer one,
    // and the older is not destroyed.
    EXPECT_EQ(r.spawn->children().size(), 2u);
}

}  // namespace

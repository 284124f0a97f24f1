// Throwable items: the glide into the hand, the aimed flight and its first
// contact, the push throw, breaking, the punch window, the special effect and
// the shared pick-up flag.
#include <gtest/gtest.h>

#include "rig.h"

namespace {

using rig::PlayerRig;
using rig::Room;
using game::Item;


// The clips played so far on the shared item sound source, by count.
int plays(PlayerRig& r) { return r.item_audio->plays(); }

// Picks the item and lets its pick-up move end.
void hold(PlayerRig& r, Item& it) {
    // Waits for the length of the item's own move plus a small margin. Tests that need contacts to
    // count rely on this, because the shared picked flag is set when the move ends.
    r.pick(it);
    r.seconds(it.t + 0.05);
}

TEST(ItemPickUp, GlidesIntoTheHandAndSetsTheSharedFlagWhenTheMoveEnds) {
    PlayerRig r;
    Item& cup = r.item("Cup", {1, 1, 5}, {.t = 0.5f});
    r.frames();
    r.pick(cup);
    engine::GameObject& o = cup.object();
    EXPECT_EQ(o.parent(), r.hand);
    EXPECT_EQ(o.layer(), rig::layer(r.w, "Item"));
    // In the hand the body is frozen by its constraints and has no gravity, but it is not
    // kinematic.
    EXPECT_EQ(cup.rb->constraints(), engine::Constraints::freeze_all);
    EXPECT_FALSE(cup.rb->use_gravity());
    EXPECT_FALSE(cup.rb->is_kinematic());
    EXPECT_EQ(r.item_audio->last_clip(), "pick");
    // Halfway through the 0.5 s move the item is still away from the hand's origin and the flag is
    // unset. By 0.55 s both have changed.
    r.seconds(0.25);
    EXPECT_FALSE(Item::ItemPicked);
    EXPECT_GT(glm::length(o.local_position()), 0.0f);
    r.seconds(0.3);
    EXPECT_TRUE(Item::ItemPicked);
    EXPECT_EQ(o.local_position(), glm::vec3(0.0f));
    EXPECT_EQ(o.local_rotation(), glm::quat(1, 0, 0, 0));
}

TEST(ItemThrow, FliesToTheAimAtThirtyUnitsASecondAndHoversThere) {
    Room r;
    hold(r, *r.mug);
    glm::vec3 start = r.mug->object().position();
    glm::vec3 aim{0, 8, 10};
    r.mug->ThrowBox(aim);
    EXPECT_EQ(r.mug->object().parent(), nullptr);
    EXPECT_EQ(r.mug->rb->constraints(), engine::Constraints::none);
    r.frames();
    // At 60 frames a second, 30 units a second make 0.5 units for each frame.
    float step = 30.0f / 60.0f;
    EXPECT_NEAR(glm::length(r.mug->object().position() - start), step, 1e-4f);
    r.seconds(2.0);
    // Two seconds would allow up to 60 units of travel, so equality here means that the flight
    // stops on the aim without overshooting. With no contact the item stays in attack and without
    // gravity.
    EXPECT_EQ(r.mug->object().position(), aim);
    EXPECT_TRUE(r.mug->attack);
    EXPECT_FALSE(r.mug->rb->use_gravity());
}

TEST(ItemThrow, AimingAtNothingSendsItAHundredUnitsStraightAhead) {
    Room r;
    hold(r, *r.mug);
    r.look({0, 1, 0});
    r.frames();
    r.pd->ThrowBox();
    // With nothing under the look ray the target is the camera position plus 100 units along the
    // view, here straight up. The small tolerance allows for rounding in the direction.
    EXPECT_NEAR(glm::length(r.mug->target - (r.camera->position() + glm::vec3(0, 100, 0))), 0.0f, 1e-4f);
}

TEST(ItemThrow, AThrowDuringThePickUpMoveIsNotDraggedBack) {
    PlayerRig r;
    Item& cup = r.item("Cup", {0, 0, 5}, {.t = 1.0f});
    r.frames();
    r.pick(cup);
    r.seconds(0.2);
    cup.ThrowBox({0, 0, 20});
    // The throw has to end the pick-up tween. Left running, it would go on moving the item towards
    // the hand for another 0.8 s and then set the picked flag.
    EXPECT_FALSE(r.w.tweens().active(cup.object()));
    r.seconds(1.5);
    EXPECT_FALSE(Item::ItemPicked);  // the move never ended
    EXPECT_EQ(cup.object().position(), glm::vec3(0, 0, 20));
}

TEST(ItemThrow, PickingAnItemInFlightEndsTheFlight) {
    Room r;
    hold(r, *r.mug);
    r.mug->ThrowBox({0, 10, 10});
    // Three frames cover 1.5 units, so the mug is still on its way when it is picked again.
    r.frames(3);
    r.mug->PikBox(*r.hand);
    r.seconds(0.5);
    // If attack stayed set, the flight would keep pulling the mug towards its old target while it
    // is in the hand.
    EXPECT_FALSE(r.mug->attack);
    EXPECT_EQ(r.mug->object().parent(), r.hand);
    EXPECT_EQ(r.mug->object().local_position(), glm::vec3(0.0f));
}

TEST(ItemContact, AnAimedItemBreaksOnTheEnemyWithItsSoundsAndPush) {
    PlayerRig r;
    Item& vase = r.item("Vase", {2, 0, 4}, {.pieces = true});
    engine::GameObject& mordel = r.enemy({0, 0, 8});
    r.frames();
    hold(r, vase);
    r.look_at(mordel);
    r.frames();
    r.pd->ThrowBox();
    // Counted after the throw, so that the pick-up and throw sounds stay out of the difference.
    int before = plays(r);
    r.seconds(1.0);
    EXPECT_TRUE(r.logged("Collision Occour"));
    EXPECT_TRUE(r.logged("Hit with mordel"));
    EXPECT_FALSE(Item::ItemPicked);
    EXPECT_EQ(plays(r) - before, 2);  // the enemy sound, then the break
    EXPECT_EQ(r.item_audio->last_clip(), "break");
    engine::GameObject& o = vase.object();
    // Breaking keeps the object but strips it: the body is removed, the tag cleared, the intact
    // child hidden, the pieces shown and the component disabled. Other code that still holds the
    // item has to expect the missing body.
    EXPECT_EQ(o.get<engine::Rigidbody>(), nullptr);
    EXPECT_EQ(o.tag(), "Untagged");
    EXPECT_FALSE(o.child(0)->active_self());
    EXPECT_TRUE(o.find_child("VasePieces")->active_self());
    EXPECT_FALSE(vase.enabled());
}

TEST(ItemContact, AnItemWithoutPiecesFallsWhereItHit) {
    struct Case {
        const char* against;
        const char* sound;
        std::size_t pushes;
    };
    // Both targets end the flight, but the enemy also gives the cup an explosion push and its own
    // sound, while the wall gives the drop sound alone.
    for (const Case& c : {Case{"Mordel", "hit_mordel", 1}, Case{"Wall", "drop", 0}}) {
        SCOPED_TRACE(c.against);
        PlayerRig r;
        Item& cup = r.item("Cup", {2, 0, 4});
        engine::GameObject& target = r.solid(c.against, {0, 0, 8}, c.against);
        r.frames();
        hold(r, cup);
        r.look_at(target);
        r.frames();
        r.pd->ThrowBox();
        r.seconds(1.0);
        EXPECT_TRUE(r.logged("Collision Occour"));
        EXPECT_EQ(r.item_audio->last_clip(), c.sound);
        EXPECT_FALSE(cup.attack);
        EXPECT_TRUE(cup.hit);
        // After the first contact the flight is over: gravity takes the cup down and it moves to
        // the grounded layer. It keeps its tag, unlike a broken item.
        EXPECT_TRUE(cup.rb->use_gravity());
        EXPECT_EQ(cup.object().layer(), rig::layer(r.w, "GroundedItem"));
        EXPECT_EQ(cup.rb->explosions().size(), c.pushes);
        EXPECT_EQ(cup.object().tag(), "Item");
    }
}

TEST(ItemContact, BalloonsPushTheItemWithoutBreakingOrSound) {
    PlayerRig r;
    Item& vase = r.item("Vase", {2, 0, 4}, {.pieces = true});
    engine::GameObject& balloons = r.w.create("RedBaloons");
    balloons.set_local_position({0, 0, 8});
    balloons.set_tag("Baloons");
    // As a trigger the balloons report their contact through a separate path from solid colliders,
    // which is why the collision message stays out of the log.
    balloons.add<engine::BoxCollider>().set_is_trigger(true);
    r.frames();
    hold(r, vase);
    int before = plays(r);
    vase.ThrowBox(balloons.position());
    r.seconds(1.0);
    EXPECT_TRUE(r.logged("RedBaloons"));
    EXPECT_FALSE(r.logged("Collision Occour"));
    EXPECT_EQ(plays(r), before);
    ASSERT_EQ(vase.rb->explosions().size(), 1u);
    EXPECT_EQ(vase.rb->explosions()[0].force, 200.0f);
    EXPECT_EQ(vase.rb->explosions()[0].radius, 5.0f);
    // The vase has pieces and would break on a solid hit, so the kept tag shows that balloons end
    // the flight without breaking it.
    EXPECT_EQ(vase.object().tag(), "Item");
    EXPECT_TRUE(vase.rb->use_gravity());
}

TEST(ItemContact, AnItemThrownBeforeItsMoveEndedIgnoresContacts) {
    PlayerRig r;
    Item& cup = r.item("Cup", {2, 0, 4}, {.t = 5.0f});
    engine::GameObject& mordel = r.enemy({0, 0, 8});
    r.frames();
    r.pick(cup);
    // The move takes 5 s, so the shared picked flag is still unset when the cup reaches the enemy.
    // Contacts are ignored without it, and the cup stays in attack.
    cup.ThrowBox(mordel.position());
    r.seconds(1.0);
    EXPECT_FALSE(r.logged("Collision Occour"));
    EXPECT_TRUE(cup.attack);
}

TEST(ItemPush, APushedItemFallsAndNeverBreaksOnLanding) {
    PlayerRig r;
    Item& vase = r.item("Vase", {2, 0, 4}, {.pieces = true});
    r.solid("Floor", {0, -3, 0}, "Untagged", {50, 1, 50});
    r.frames();
    hold(r, vase);
    vase.RandomThrow();
    ASSERT_EQ(vase.rb->forces().size(), 1u);
    // The push is a single force of 400 along the camera's view, so it follows where the player
    // looks and needs no target.
    EXPECT_NEAR(glm::length(vase.rb->forces()[0] - r.camera->forward() * 400.0f), 0.0f, 1e-3f);
    EXPECT_TRUE(vase.rb->use_gravity());
    r.seconds(3.0);
    EXPECT_LT(vase.object().position().y, -2.0f);  // down on the floor
    // The vase has pieces, so a break on landing would have changed its tag. A push does not start
    // an attack, and the contact handling for aimed throws stays out of it.
    EXPECT_EQ(vase.object().tag(), "Item");
    EXPECT_FALSE(r.logged("Collision Occour"));
}

TEST(ItemPunch, TouchingThePlayerInThePunchWindowBreaksOrKnocks) {
    for (bool pieces : {true, false}) {
        SCOPED_TRACE(pieces);
        PlayerRig r;
        Item& cup = r.item("Cup", {0, 0, 3}, {.pieces = pieces});
        r.frames();
        // The contact is built by hand and passed straight to the handler, so the result depends
        // on the punch window alone and not on physics.
        engine::Collision touch{r.player->get<engine::Collider>(), r.player};
        cup.on_collision_enter(touch);  // outside the window: nothing
        EXPECT_EQ(plays(r), 0);
        // Opens the punch window. The same touch now breaks an item that has pieces, and otherwise
        // knocks it away with a push, gravity and the enemy hit sound.
        r.pd->AttackCat();
        cup.on_collision_enter(touch);
        EXPECT_EQ(r.item_audio->last_clip(), pieces ? "break" : "hit_mordel");
        EXPECT_EQ(cup.object().tag(), pieces ? "Untagged" : "Item");
        if (!pieces) {
            EXPECT_EQ(cup.rb->explosions().size(), 1u);
            EXPECT_TRUE(cup.rb->use_gravity());
        }
    }
}

TEST(ItemSpecial, TheEffectHidesInTheHandAndReturnsTwoSecondsAfterAThrow) {
    for (bool aimed : {true, false}) {
        SCOPED_TRACE(aimed);
        Room r;
        engine::GameObject* sparkle = r.vase->SpecialParticles.get();
        hold(r, *r.vase);
        EXPECT_FALSE(sparkle->active_self());
        if (aimed)
            r.vase->ThrowBox({0, 10, 10});
        else
            r.vase->RandomThrow();
        // The effect is still hidden at 1.9 s and back by 2.1 s, on either side of the two-second
        // delay. Both kinds of throw have to start that delay.
        r.seconds(1.9);
        EXPECT_FALSE(sparkle->active_self());
        r.seconds(0.2);
        EXPECT_TRUE(sparkle->active_self());
    }
}

TEST(ItemFlight, StandsStillButKeepsSpinningWhileTimeIsStopped) {
    Room r;
    r.mug->rotate = true;
    r.mug->rotate_Angle = 10.0f;
    hold(r, *r.mug);
    r.mug->ThrowBox({0, 10, 10});
    // One frame gets the flight and the spin going before time stops, so the values saved below
    // come from a moving item.
    r.frames();
    r.w.set_time_scale(0.0f);
    glm::vec3 at = r.mug->object().position();
    glm::quat turned = r.mug->object().local_rotation();
    r.frames(3);
    EXPECT_EQ(r.mug->object().position(), at);
    // The spin is applied per frame and not scaled by time: three frames at 10 degrees turn the
    // mug by 30 degrees about x.
    glm::quat expected = glm::normalize(turned * engine::euler({30.0f, 0.0f, 0.0f}));
    // A quaternion and its negative describe the same rotation, so the absolute dot product is
    // compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(r.mug->object().local_rotation(), expected)), 1.0f, 1e-5f);
}

TEST(ItemPickedFlag, OutlivesSceneLoadsButNotTheWorld) {
    engine::SceneRegistry scenes;
    scenes.add(0, "Empty", [](engine::World&) {});
    {
        // The inner block ends this world before the next is made. The flag is static, so
        // destroying items or loading a scene does not clear it, and the change of world has to.
        engine::World w(rig::with_scenes(scenes));
        Item::ItemPicked = true;
        w.load_scene_now("Empty");
        EXPECT_TRUE(Item::ItemPicked);
    }
    engine::World fresh;
    EXPECT_FALSE(Item::ItemPicked);
}

TEST(ItemEffects, OnAndOffSetTheBodyAndLeaveABrokenItemAlone) {
    Room r;
    r.mug->effectson();
    EXPECT_TRUE(r.mug->rb->use_gravity());
    EXPECT_FALSE(r.mug->rb->is_kinematic());
    r.mug->effectsoff();
    EXPECT_FALSE(r.mug->rb->use_gravity());
    EXPECT_TRUE(r.mug->rb->is_kinematic());
    r.mug->ItemPieces = &r.w.create("Shards");
    r.mug->HitItem();
    // Breaking removed the body, so effectson() must test for it before use and must not create a
    // new one.
    r.mug->effectson();  // no body any more: nothing to wake
    r.frames();
    EXPECT_EQ(r.mug->object().get<engine::Rigidbody>(), nullptr);
}

}  // namespace

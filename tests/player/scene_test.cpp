// The player's share of the gameplay scene: what the scripts reach by name
// and what the components are wired to.
#include <gtest/gtest.h>

#include "engine/touch_control.h"
#include "rig.h"
#include "scenes/scenes.h"

namespace {

using engine::GameObject;

// Loads the real gameplay scene and checks how the player's part of it is wired: references,
// button bindings, touch controls and the room's contents. Loading fills
// PlayerDetection::instance, so a test has to build Gameplay before it reads that pointer. Objects
// are looked up by name, buttons are then clicked as a player would, and the effect is read from
// the component or the log.
struct Gameplay {
    engine::World w{rig::with_scenes(game::all_scenes())};
    Gameplay() {
        w.load_scene_now("HollowVisitor");
        w.frame();
    }
    // Walks the whole list instead of stopping at the first match, so that a name used twice is
    // reported as a failure. It returns the last match, or null if there is none.
    GameObject* named(const std::string& n) const {
        GameObject* found = nullptr;
        for (GameObject* o : w.objects())
            if (o->name() == n) {
                EXPECT_EQ(found, nullptr) << "two objects named " << n;
                found = o;
            }
        return found;
    }
};

TEST(PlayerShare, EveryReferencedObjectIsNamedAfterItsField) {
    Gameplay g;
    auto* pd = game::PlayerDetection::instance.get();
    // A fatal check, since everything after it reads through this pointer.
    ASSERT_NE(pd, nullptr);
    EXPECT_EQ(pd->object().name(), "PlayerDetection");
    // In the scene the component sits on a child of the object tagged Player, with a trigger
    // collider of its own. The test rig puts all of this on one object, so code that looks for the
    // tag on the component's own object would work there and not here.
    ASSERT_NE(pd->object().parent(), nullptr);
    EXPECT_TRUE(pd->object().parent()->compare_tag("Player"));
    ASSERT_NE(pd->object().get<engine::Collider>(), nullptr);
    EXPECT_TRUE(pd->object().get<engine::Collider>()->is_trigger());
    // The table holds pointers to the references, so one loop can compare them all. GunBtn and
    // gunbtn are separate rows and the lookup by name tells capitals apart, so swapped references
    // would fail.
    const std::pair<const char*, const engine::Ref<GameObject>*> refs[] = {
        {"ItemPikPos", &pd->ItemPikPos},       {"ItemPikBtn", &pd->ItemPikBtn},
        {"ItemThrowBtn", &pd->ItemThrowBtn},   {"SpecialPikBtn", &pd->SpecialPikBtn},
        {"Attack_Hand", &pd->Attack_Hand},     {"Fire_gun", &pd->Fire_gun},
        {"GunBtn", &pd->GunBtn},               {"spawnPoint", &pd->spawnPoint},
        {"punch", &pd->punch},                 {"gun", &pd->gun},
        {"gunbtn", &pd->gunbtn},               {"hunger_Alarm", &pd->hunger_Alarm},
        {"FoodCollectBtn", &pd->FoodCollectBtn}, {"drinkanim", &pd->drinkanim},
        {"particles_", &pd->particles_},
    };
    for (const auto& [name, ref] : refs) {
        SCOPED_TRACE(name);
        ASSERT_NE(ref->get(), nullptr);
        EXPECT_EQ(ref->get(), g.named(name));
    }
    EXPECT_EQ(&pd->Crosshair->object(), g.named("Crosshair"));
    EXPECT_EQ(&pd->hungerSlider->object(), g.named("hungerSlider"));
    for (const char* ball : {"blueBall", "greenBall", "yellowBall"}) EXPECT_EQ(g.named(ball), nullptr);  // templates
    // The component refers to the ball templates even though a search by name among the scene's
    // objects does not find them.
    EXPECT_NE(pd->blueBall.get(), nullptr);
    EXPECT_NE(pd->blueBall->get<game::SciFiProjectileScript>(), nullptr);
    EXPECT_NE(pd->punch->get<game::Punching>(), nullptr);
    EXPECT_NE(pd->gun->get<game::GunEnable>(), nullptr);
    EXPECT_NE(pd->gun->get<game::FPSPlayerControl>(), nullptr);
    EXPECT_EQ(pd->cam.get(), g.w.main_camera());
    EXPECT_GT(pd->detectRange, 0.0f);
    EXPECT_LT(pd->hungerDecreaseRate, 0.1f);
}

TEST(PlayerShare, ButtonsCallTheOperationsTheyAreNamedFor) {
    Gameplay g;
    // The two pick buttons lead to the same operation: PikBox takes whatever the ray has stored,
    // ordinary or special.
    const std::pair<const char*, const char*> buttons[] = {
        {"ItemPikBtn", "PikBox"},       {"SpecialPikBtn", "PikBox"},  {"ItemThrowBtn", "ThrowBox"},
        {"FoodCollectBtn", "CollectFood"}, {"GunBtn", "FireGun"},   {"AttackPunchBtn", "AttackPunchBtn"},
        {"gunmanager", "gunmanager"},   {"showrewardedenergy", "showrewardedenergy"},
        {"AttackCat", "AttackCat"},
    };
    for (const auto& [name, method] : buttons) {
        SCOPED_TRACE(name);
        GameObject* o = g.named(name);
        ASSERT_NE(o, nullptr);
        auto* b = o->get<engine::Button>();
        ASSERT_NE(b, nullptr);
        // Exactly one binding: a second one would run the operation twice on a single click.
        ASSERT_EQ(b->on_click.size(), 1u);
        EXPECT_EQ(b->on_click[0].method, method);
        EXPECT_EQ(b->on_click[0].target.get(), game::PlayerDetection::instance.get());
    }
}

// A slot for each skill: its button grants that skill.
TEST(PlayerShare, TheSkillButtonsGrantTheBallsAndThePunch) {
    Gameplay g;
    auto* pd = game::PlayerDetection::instance.get();
    // Returns the button in the slot for skill n, or null if a part is missing. It uses EXPECT
    // because a fatal ASSERT cannot leave a function that returns a value, so the loop below does
    // the fatal check.
    auto skill = [&](int n) {
        GameObject* slot = g.named("Skill" + std::to_string(n));
        EXPECT_NE(slot, nullptr);
        GameObject* b = slot ? slot->find_child("GrantReward") : nullptr;
        EXPECT_NE(b, nullptr);
        return b ? b->get<engine::Button>() : nullptr;
    };
    for (int n = 0; n < 4; ++n) {
        engine::Button* b = skill(n);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->on_click.size(), 1u);
        EXPECT_EQ(b->on_click[0].method, "GrantReward");
        // The argument is the slot's own number, stored as a 32-bit integer.
        EXPECT_EQ(b->on_click[0].arg, engine::Value{std::int32_t{n}});
        EXPECT_EQ(b->on_click[0].target.get(), pd);
    }
    // The loop above has already made sure that all four buttons exist. Skill 1 runs
    // GrantReward(1), which places a copy of the green ball under the spawn point.
    ASSERT_TRUE(skill(1)->click());
    g.w.frame();
    EXPECT_TRUE(pd->Fire_gun->active_self());
    EXPECT_TRUE(pd->GunBtn->active_self());
    ASSERT_NE(pd->fireball.get(), nullptr);
    EXPECT_EQ(pd->fireball->name(), "greenBall (Clone)");
    EXPECT_EQ(pd->fireball->parent(), pd->spawnPoint.get());

    // The punch has to be granted before its button is tried: skill 3 makes the punch object
    // active, and the click after it leaves its line in the log.
    ASSERT_TRUE(skill(3)->click());
    EXPECT_TRUE(pd->isGetPunch);
    EXPECT_TRUE(pd->punch->active_self());
    ASSERT_TRUE(g.named("AttackPunchBtn")->get<engine::Button>()->click());
    EXPECT_TRUE(g.w.logbook().contains("Attack Punch"));
}

TEST(PlayerShare, ThePunchWindowButtonOpensItForHalfASecond) {
    Gameplay g;
    auto* pd = game::PlayerDetection::instance.get();
    ASSERT_TRUE(g.named("AttackCat")->get<engine::Button>()->click());
    EXPECT_TRUE(pd->isPunch);
    // Still open after 0.45 s and closed by 0.55 s, which brackets the half second from both
    // sides.
    g.w.run_seconds(0.45);
    EXPECT_TRUE(pd->isPunch);
    g.w.run_seconds(0.1);
    EXPECT_FALSE(pd->isPunch);
}

// The walking stick's move start and stop reach the gun's fire control, and
// the look pad's two buttons switch its swipe-in option in the kit.
TEST(PlayerShare, TheStickAndThePadReachTheFireControl) {
    Gameplay g;
    auto* fire = game::PlayerDetection::instance->gun->get<game::FPSPlayerControl>();
    GameObject* stick = g.named("MoveStick");
    ASSERT_NE(stick, nullptr);
    EXPECT_EQ(stick->parent(), g.named("PlayerControls"));
    auto* events = stick->get<engine::TouchControl>();
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->control, "MoveStick");
    const std::pair<const std::vector<engine::Binding>*, const char*> moves[] = {
        {&events->on_press, "MoveStart"}, {&events->on_release, "MoveStop"}};
    for (const auto& [bindings, method] : moves) {
        ASSERT_EQ(bindings->size(), 1u);
        EXPECT_EQ((*bindings)[0].target.get(), fire);
        EXPECT_EQ((*bindings)[0].method, method);
    }
    // Press and release get a frame each, so both events are seen separately. The log is then
    // searched for errors that either of them caused.
    g.w.touch().press("MoveStick");
    g.w.frame();
    g.w.touch().release("MoveStick");
    g.w.frame();
    for (const auto& line : g.w.logbook().lines()) EXPECT_FALSE(line.error) << line.text;

    GameObject* pad = g.named("FreeLookTouchPad");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->parent(), g.named("PlayerControls"));
    EXPECT_EQ(pad->get<engine::TouchControl>()->control, "FreeLookTouchPad");
    // On, off and on again: the last step shows that switching off can be undone, whatever state
    // the scene started in.
    for (bool on : {true, false, true}) {
        // Both switches have a child with this same name, so it is reached through its parent. A
        // search of the whole scene would report the name as used twice.
        GameObject* b = g.named(on ? "SwipeOn" : "SwipeOff")->find_child("TouchPadSwipe");
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->get<engine::Button>()->click());
        EXPECT_EQ(g.w.touch().swipe_in("FreeLookTouchPad"), on);
        // The touch kit and the component on the pad are asked separately, so they must agree on
        // the option.
        EXPECT_EQ(pad->get<engine::TouchControl>()->swipe_in(), on);
    }
}

TEST(PlayerShare, TheRoomHoldsWhatTheLoopNeeds) {
    Gameplay g;
    int items = 0, special = 0, pieces = 0, outlined = 0;
    for (game::Item* i : g.w.find_all<game::Item>()) {
        ++items;
        // The flags count as 0 or 1, which turns these sums into counts.
        special += i->isSpecial;
        pieces += i->ItemPieces.get() != nullptr;
        outlined += i->object().get<game::SetOutline>() != nullptr;
        EXPECT_TRUE(i->object().compare_tag("Item"));
        EXPECT_GT(i->t, 0.0f);
    }
    EXPECT_GE(items, 4);
    EXPECT_GE(special, 1);
    EXPECT_GE(pieces, 1);
    // Strictly fewer, so at least one item has no outline switch. Looking at such an item leaves
    // the previous outline on, a case the look ray tests cover.
    EXPECT_LT(outlined, items);  // one without an outline switch
    for (const char* tagged : {"Food", "Gem", "Key", "ChestBox", "Mordel", "Baloons", "Destructible"}) {
        bool found = false;
        for (GameObject* o : g.w.objects()) found |= o->compare_tag(tagged);
        EXPECT_TRUE(found) << tagged;
    }
    GameObject* chest = g.named("Chest");
    ASSERT_NE(chest, nullptr);
    // A chest looks for the opening animation on its first child. Without one there it stays shut
    // and spends no key, so the order of the chest's children matters.
    ASSERT_NE(chest->child(0), nullptr);
    EXPECT_NE(chest->child(0)->get<engine::Animator>(), nullptr);
    EXPECT_NE(g.named("Mordel")->get<engine::Health>(), nullptr);
}

TEST(PlayerShare, ANightOfTicksLeavesThePlayerFedAboveTheAlarm) {
    Gameplay g;
    auto* pd = game::PlayerDetection::instance.get();
    g.w.run_seconds(10.0);
    float rate = pd->hungerDecreaseRate;
    // Hunger starts full at 1 and loses the rate once a second, so after ten seconds ten times the
    // rate is gone.
    EXPECT_NEAR(pd->hunger(), 1.0f - 10.0f * rate, 1e-5f);
    // A night: two half cycles of 180 s, the 10 s blend and the 4 s day end.
    constexpr int kNightTicks = 374;
    // The night is worked out, not run: 2 * 180 + 10 + 4 = 374 ticks. To end above 0.2 the rate
    // must stay below 0.8 / 374, about 0.0021, a far tighter limit than the 0.1 checked in the
    // first test.
    EXPECT_GT(1.0f - static_cast<float>(kNightTicks) * rate, 0.2f);
}

}  // namespace

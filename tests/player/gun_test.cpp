// The gun mode's fire control and switch, the punch, the outline switch, and
// the engine's health and outline components as the game uses them.
#include <gtest/gtest.h>

#include <limits>

#include "rig.h"

namespace {

using game::FPSPlayerControl;
using rig::Room;

// The gun of the gun mode in front of the enemy, shown, with its fire control.
struct Gun : Room {
    // Builds on Room's gun object: the components go on first, then the fire control gets its
    // clips, effects and label, and only then does gunmanager() switch the gun mode on. Later
    // calls of gunmanager() in the tests therefore hide the gun first. The closing look and frame
    // put the enemy under the look ray and let the label show the full magazine.
    Gun() {
        gun->add<engine::AudioSource>();
        gun->add<game::GunEnable>();
        fire = &gun->add<FPSPlayerControl>();
        fire->gunSound = engine::make_clip("shot");
        fire->reload = engine::make_clip("reload");
        fire->needReload = engine::make_clip("need_reload");
        muzzle = &w.create("muzzleEffect", gun);
        // The muzzle starts hidden, so finding it active later proves that a shot lit it.
        muzzle->set_active(false);
        fire->muzzleEffect = muzzle;
        shell = &w.create("shellParticle", gun).add<engine::ParticleSystem>();
        fire->shellParticle = shell;
        label = &screen_object("armoText", true).add<engine::Text>();
        fire->armoText = label;
        impact = &w.create_template("Impact");
        fire->impactEffect = impact;
        pd->gunmanager();
        look_at(*mordel);
        frames();
    }
    // Shots are counted by the shells emitted, one for each shot, which keeps the count
    // independent of the magazine counter that some tests overwrite.
    int shots() const { return shell->emitted(); }
    engine::AudioSource& audio() { return *gun->get<engine::AudioSource>(); }
    void down() { w.touch().press("Fire"); }
    void up() { w.touch().release("Fire"); }
    // Counts the clones by name, so the template itself is left out. Comparing gives a bool that
    // adds 0 or 1 to the sum.
    int impacts() {
        int n = 0;
        for (auto* o : w.objects()) n += o->name() == "Impact (Clone)";
        return n;
    }

    // These point at objects and components that live in the world and are filled in by the
    // constructor.
    FPSPlayerControl* fire = nullptr;
    engine::GameObject* muzzle = nullptr;
    engine::GameObject* impact = nullptr;
    engine::ParticleSystem* shell = nullptr;
    engine::Text* label = nullptr;
};

TEST(FireControl, AHeldButtonFiresTheWholeMagazineThenFallsSilent) {
    Gun g;
    EXPECT_EQ(g.label->text, "30");
    g.down();
    g.frames();
    EXPECT_EQ(g.shots(), 1);  // the first shot at once
    EXPECT_TRUE(g.fire->inFire);
    EXPECT_TRUE(g.muzzle->active_self());
    EXPECT_EQ(g.label->text, "29");
    // After the first shot, 29 more at 0.12 s apart take exactly 3.48 s, which empties the
    // magazine of 30.
    g.seconds(3.48);
    EXPECT_EQ(g.shots(), 30);
    g.frames();  // the label follows in the next frame step
    EXPECT_EQ(g.label->text, "0");
    // The button stays down for two more seconds. No shot, no clip and no reload may follow, so
    // the count of plays below is the 30 shots alone.
    g.seconds(2.0);
    EXPECT_EQ(g.shots(), 30);
    EXPECT_FALSE(g.fire->inFire);
    EXPECT_FALSE(g.muzzle->active_self());
    EXPECT_EQ(g.label->text, "0");
    EXPECT_EQ(g.audio().plays(), 30);
    EXPECT_EQ(g.impacts(), 30);  // every shot met the enemy
    // The pending shots landed on the enemy through the look ray.
    EXPECT_GE(g.mordel->get<engine::Health>()->changes().size(), 29u);
}

TEST(FireControl, AnEmptyMagazineReloadsOnTheNextPressAndFiresOnIfStillHeld) {
    Gun g;
    g.down();
    // Four seconds are more than the 3.48 s that a full magazine lasts, so it is empty before the
    // button is let go.
    g.seconds(4.0);
    g.up();
    g.frames();
    int sounds = g.audio().plays();
    g.down();
    g.frames();
    EXPECT_TRUE(rig::field(*g.fire, "inReload") == engine::Value{true});
    EXPECT_EQ(g.audio().plays(), sounds + 2);  // "need reload", then the reload
    EXPECT_EQ(g.audio().last_clip(), "reload");
    // The reload is still running after 0.45 s and over by 0.55 s. The button has been down
    // throughout, so shot 31 needs no new press.
    g.seconds(0.45);
    EXPECT_EQ(g.shots(), 30);
    g.seconds(0.1);  // the reload is done: the held button fires again
    EXPECT_EQ(g.shots(), 31);
    EXPECT_FALSE(g.fire->reloading());
}

TEST(FireControl, ARefilledMagazineNeverStartsASecondRepeatingFire) {
    Gun g;
    g.down();
    g.seconds(4.0);  // empty; the repeating call still comes while the button is held
    ASSERT_FALSE(g.fire->inFire);
    // The counter is set directly, without a reload, so the repeating call finds shots again while
    // the button is still held. Firing must resume on that one call and not start another beside
    // it.
    rig::set_field(*g.fire, "armoCount", 30);  // refilled under the held button
    int from = g.shots();
    g.seconds(1.2);
    // Ten shots need nine gaps of 0.12 s, or 1.08 s, which fits in the 1.2 s. Two repeating calls
    // running together would give about twice as many.
    EXPECT_EQ(g.shots() - from, 10);  // the first at once, then one each 0.12 s
}

TEST(FireControl, OnlyAPressWithTheLastShotLeftStartsAReloadAtOnce) {
    struct Case {
        int left;
        bool reload;
    };
    // With one shot left, the press fires it, leaves 0 and begins the reload in the same step.
    // With two left, one remains and no reload begins. A magazine emptied by holding the button,
    // as in the first test, waits for the next press instead.
    for (const Case& c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.left);
        Gun g;
        rig::set_field(*g.fire, "armoCount", c.left);
        g.down();
        g.frames();
        EXPECT_EQ(g.shots(), 1);
        EXPECT_EQ(g.fire->reloading(), c.reload);
        // For the first case this is 0 although the reload has begun: the magazine is filled at
        // the end of the reload, not at its start.
        EXPECT_EQ(g.fire->shots_left(), c.left - 1);
    }
}

TEST(FireControl, AShotNeverCountsBelowAnEmptyMagazine) {
    Gun g;
    // Subtracting one from the smallest value would overflow a signed integer, which is undefined
    // in C++. The count must therefore be checked before it is lowered, and it ends at 0.
    rig::set_field(*g.fire, "armoCount", std::numeric_limits<std::int32_t>::min());
    g.fire->GunFire();
    EXPECT_EQ(g.fire->shots_left(), 0);
}

TEST(FireControl, LettingGoBetweenShotsHidesTheFlashAndStopsTheFire) {
    Gun g;
    g.down();
    // 0.05 s falls inside the 0.12 s gap between the first and second shots, so the release comes
    // while the next shot is still waiting.
    g.seconds(0.05);
    ASSERT_TRUE(g.muzzle->active_self());
    g.up();
    g.frames();
    EXPECT_FALSE(g.muzzle->active_self());
    EXPECT_FALSE(g.fire->inFire);
    g.seconds(1.0);
    // A repeating call that survived the release would have fired several more shots in this
    // second.
    EXPECT_EQ(g.shots(), 1);
    EXPECT_EQ(g.label->text, "29");
}

TEST(FireControl, EachShotLeavesAShotPendingForTheLookRay) {
    Gun g;
    g.look({0, 1, 0});  // at nothing
    g.frames();
    g.down();
    g.frames();
    // The shot has been fired but the look ray met nothing, so the pending flag stays set and no
    // impact appears.
    EXPECT_TRUE(g.pd->shoot);
    EXPECT_EQ(g.impacts(), 0);
    g.up();
    g.look_at(*g.mordel);
    // The button is already up, so the single health change comes from the earlier shot, used up
    // when the ray first meets the enemy.
    g.frames();
    EXPECT_FALSE(g.pd->shoot);
    EXPECT_EQ(g.mordel->get<engine::Health>()->changes().size(), 1u);
}

// An empty magazine and one shot tried: the reload has begun.
void start_reload(Gun& g) {
    // A fatal assertion in a helper leaves only the helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to end the test too. The button is released at the end, because a
    // held one would fire as soon as the magazine is full and spoil the counts that follow.
    rig::set_field(*g.fire, "armoCount", 0);
    g.down();
    g.frames();
    ASSERT_TRUE(g.fire->reloading());
    g.up();
}

TEST(FireControl, ShowingTheGunAgainFinishesACutShortReloadAndFillsAnEmptyMagazine) {
    Gun g;
    ASSERT_NO_FATAL_FAILURE(start_reload(g));
    g.pd->gunmanager();  // the gun hides mid-reload...
    // A full second is longer than the reload, yet it is still marked as running: hiding the gun
    // drops the pending end of the reload. Showing the gun again has to finish it, or the gun
    // would stay in reload.
    g.seconds(1.0);
    EXPECT_TRUE(g.fire->reloading());
    g.pd->gunmanager();  // ...and comes back
    EXPECT_FALSE(g.fire->reloading());
    EXPECT_EQ(g.fire->shots_left(), 30);

    // No reload is under way this time. Hiding and showing the gun fills an empty magazine by
    // itself.
    rig::set_field(*g.fire, "armoCount", 0);
    g.pd->gunmanager();
    g.pd->gunmanager();
    EXPECT_EQ(g.fire->shots_left(), 30);
}

TEST(FireControl, SwitchingOnlyTheFireControlOffMidReloadLeavesNoLateRefill) {
    Gun g;
    ASSERT_NO_FATAL_FAILURE(start_reload(g));
    // Here the gun object stays active and the fire control alone goes off and on, so the old
    // reload's end must be cancelled by the component itself.
    g.fire->set_enabled(false);
    g.fire->set_enabled(true);  // the cut-short reload is finished here
    EXPECT_EQ(g.fire->shots_left(), 30);
    g.down();
    g.frames();
    g.up();
    g.frames();
    // One shot is spent so that a late refill would be visible: it would raise 29 back to 30,
    // whereas a full magazine would hide it.
    ASSERT_EQ(g.fire->shots_left(), 29);
    g.seconds(1.0);  // past the old reload's end
    EXPECT_EQ(g.fire->shots_left(), 29);
    EXPECT_FALSE(g.fire->reloading());
}

TEST(FireControl, HidingTheGunMidBurstStopsIt) {
    Gun g;
    g.down();
    g.seconds(0.5);
    g.pd->gunmanager();
    // The count is taken after the gun is hidden, so any later increase would be a shot from a
    // hidden gun.
    int fired = g.shots();
    g.seconds(1.0);
    EXPECT_EQ(g.shots(), fired);
    EXPECT_FALSE(g.fire->inFire);
}

TEST(FireControl, TheSwipeOptionGoesToTheFreeLookPad) {
    Gun g;
    // Both values are passed in turn, so a pad that merely started in the expected state could not
    // pass the test.
    g.fire->TouchPadSwipe(true);
    EXPECT_TRUE(g.w.touch().swipe_in("FreeLookTouchPad"));
    g.fire->TouchPadSwipe(false);
    EXPECT_FALSE(g.w.touch().swipe_in("FreeLookTouchPad"));
}

TEST(GunMode, WakesEveryItemAndLeavesThemWokenPassingOverTheGone) {
    Room r;
    // The book goes before the switch is made, so the list taken when gun mode starts holds the
    // two remaining items.
    r.w.destroy(r.book->object());
    r.frames();
    auto& mode = r.w.create("GunMode");
    auto& gun_mode = mode.add<game::GunEnable>();
    EXPECT_EQ(game::GunEnable::Instance.get(), &gun_mode);
    EXPECT_TRUE(gun_mode.isgun);
    EXPECT_EQ(gun_mode.items.size(), 2u);
    for (game::Item* i : {r.mug, r.vase}) {
        EXPECT_TRUE(i->rb->use_gravity());
        EXPECT_FALSE(i->rb->is_kinematic());
        // Puts each body back to rest, without gravity and kinematic, so that switching gun mode
        // off has something to wake again.
        i->effectsoff();
    }
    r.vase->ItemPieces = &r.w.create("Shards");
    r.vase->HitItem();       // broken since the list was taken
    r.w.destroy(r.mug->object());  // and one destroyed
    r.frames();
    // The list still refers to the broken vase and the destroyed mug. Waking its items on the way
    // out has to skip both.
    gun_mode.set_enabled(false);
    EXPECT_FALSE(gun_mode.isgun);

    // A second switch leaves the scene's instance alone.
    auto& other = r.w.create("OtherGunMode").add<game::GunEnable>();
    // The first switch keeps its place as the instance even though it is disabled by now.
    EXPECT_EQ(game::GunEnable::Instance.get(), &gun_mode);
    (void)other;
}

TEST(GunMode, DisablingItWakesTheSameItemsAgain) {
    Room r;
    auto& gun_mode = r.w.create("GunMode").add<game::GunEnable>();
    // Gun mode woke the mug when it was added. Putting it back to rest here means the final state
    // can come only from the disabling.
    r.mug->effectsoff();
    gun_mode.set_enabled(false);
    EXPECT_TRUE(r.mug->rb->use_gravity());
    EXPECT_FALSE(r.mug->rb->is_kinematic());
}

TEST(Punch, HitsAfterItsDelayAndHidesTheFistAQuarterSecondLater) {
    struct Case {
        bool mordel;
        double burst, hidden;
    };
    // A punch on the enemy bursts at 0.1 s and hides at 0.35 s, any other at 0.15 s and 0.4 s.
    // Both leave 0.25 s between the two events.
    for (const Case& c : {Case{true, 0.1, 0.35}, Case{false, 0.15, 0.4}}) {
        SCOPED_TRACE(c.mordel);
        Room r;
        r.punch->set_active(true);
        auto* punching = r.punch->get<game::Punching>();
        punching->Attack(c.mordel);
        // The second call passes the opposite target, so if it were accepted it would add a log
        // line and play the other burst, and both are checked.
        punching->Attack(!c.mordel);  // ignored while the first is under way
        EXPECT_EQ(r.log_count("Attack Punch"), 1u);
        engine::ParticleSystem* burst = c.mordel ? r.punch_fx : r.dust_fx;
        engine::ParticleSystem* other = c.mordel ? r.dust_fx : r.punch_fx;
        // For the enemy the four waits end at 0.07, 0.12, 0.32 and 0.37 s, just before and after
        // the burst at 0.1 s and the hiding at 0.35 s.
        r.seconds(c.burst - 0.03);
        EXPECT_EQ(burst->plays(), 0);
        r.seconds(0.05);
        EXPECT_EQ(burst->plays(), 1);
        r.seconds(c.hidden - c.burst - 0.05);
        EXPECT_TRUE(r.punch->active_self());
        r.seconds(0.05);
        EXPECT_FALSE(r.punch->active_self());
        EXPECT_EQ(other->plays(), 0);
        // The flag has to clear with the hiding, since a punch that still counted as under way
        // would block the next one.
        EXPECT_TRUE(rig::field(*punching, "isAttack") == engine::Value{false});
    }
}

TEST(Punch, HidingTheFistDropsABurstStillPending) {
    Room r;
    r.punch->set_active(true);
    r.punch->get<game::Punching>()->Attack(true);
    // 0.05 s is before the enemy burst at 0.1 s, so the burst is still waiting when the fist is
    // hidden.
    r.seconds(0.05);
    r.punch->set_active(false);
    r.seconds(1.0);
    EXPECT_EQ(r.punch_fx->plays(), 0);
    EXPECT_TRUE(rig::field(*r.punch->get<game::Punching>(), "isAttack") == engine::Value{false});
}

TEST(OutlineSwitch, SwitchesOnceAndTrustsOnlyItsOwnMemory) {
    Room r;
    game::SetOutline& s = *r.mug->object().get<game::SetOutline>();
    engine::Outline& o = *s.outlineSet;
    int shown = o.times_shown();
    s.OutlineEnable();
    s.OutlineEnable();
    EXPECT_TRUE(o.enabled());
    // Two calls add one showing: the second finds the switch already on and leaves the outline
    // alone.
    EXPECT_EQ(o.times_shown(), shown + 1);
    s.set_enabled(false);  // disabling the switch puts the outline out
    EXPECT_FALSE(o.enabled());
    EXPECT_FALSE(s.Toogle);
    s.OutlineDisable();
    EXPECT_FALSE(o.enabled());

    // An outline the scene left on stays on until the switch has been on once.
    s.set_enabled(true);
    // This turns the outline on behind the switch's back. Its own memory still says off, so
    // OutlineDisable has nothing to undo and leaves the outline lit.
    o.set_enabled(true);
    s.OutlineDisable();
    EXPECT_TRUE(o.enabled());
    s.OutlineEnable();
    s.OutlineDisable();
    EXPECT_FALSE(o.enabled());
}

TEST(HealthComponent, AddsCapsAndDiesOnlyWhenItMay) {
    struct Case {
        float health, max;
        bool can_die;
        float change;
        float after;
        bool dead;
    };
    // Health is capped at the top, 90 + 25 giving 100, but not at the bottom, 10 - 25 giving -15.
    // Reaching exactly 0 is enough to die, and a target with canDie off goes below zero alive.
    const Case cases[] = {
        {100, 100, true, -25, 75, false},
        {90, 100, true, 25, 100, false},
        {25, 100, true, -25, 0, true},
        {10, 100, true, -25, -15, true},
        {10, 100, false, -25, -15, false},
    };
    for (const Case& c : cases) {
        engine::World w;
        auto& h = w.create("Target").add<engine::Health>();
        h.health = c.health;
        h.maxHealth = c.max;
        h.canDie = c.can_die;
        h.ChangeHealth(c.change);
        // Exact comparison works because these whole numbers have exact float values.
        EXPECT_EQ(h.health, c.after);
        EXPECT_EQ(h.isDead, c.dead);
        // The record keeps the change as asked for: the capped row stores 25 although health rose
        // by only 10.
        EXPECT_EQ(h.changes(), std::vector<float>{c.change});
    }
}

TEST(HealthComponent, ADeadTargetRecordsHitsButTakesNoMore) {
    engine::World w;
    auto& h = w.create("Target").add<engine::Health>();
    h.health = 20;
    h.ChangeHealth(-25);
    h.ChangeHealth(50);
    EXPECT_TRUE(h.isDead);
    // 20 - 25 gives -5 and death. The later 50 is recorded but not added, otherwise health would
    // be 45.
    EXPECT_EQ(h.health, -5);
    EXPECT_EQ(h.changes().size(), 2u);
}

}  // namespace

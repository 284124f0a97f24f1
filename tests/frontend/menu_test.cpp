// The main menu: first-visit defaults and the welcome bonus, the coin purse
// with its particle burst, the sliders, the delayed play and quit.
#include <cstdint>
#include <limits>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "front_rig.h"
#include "frontend/menu_manager.h"

namespace {

using namespace frontrig;
using game::MenuManager;
using testing::IsEmpty;

// The purse is a 32-bit number, and these are the ends at which it has to stop.
constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();

// The menu after its first frame; `before` stores an earlier run's values.
struct Menu {
    // The fixture owns the world, and menu points into its menu scene. Tests that move on to
    // another scene therefore continue with w alone.
    std::unique_ptr<World> w;
    MenuManager* menu = nullptr;
    explicit Menu(const std::function<void(World&)>& before = {}) {
        w = open(game::scenes::MainMenu, before);
        w->frame();
        menu = &the<MenuManager>(*w);
    }
    // Dereferenced without a check, so the name must belong to an object that has a slider.
    engine::Slider& slider(const char* name) { return *obj(*w, name).get<engine::Slider>(); }
    std::string counter() { return obj(*w, "CoinsCounter").get<engine::Text>()->text; }
    bool particles() { return shown(*w, "CoinsParticles"); }
};

TEST(MenuEntry, TheFirstVisitStoresTheDefaultsAndOffersTheBonus) {
    Menu m([](World& w) {
        write(w, keys::Coins, 40);
        // A listener volume that differs from the default 1.0 makes it visible whether entering
        // the menu applies the stored volume.
        w.listener().volume = 0.3f;
    });
    EXPECT_EQ(read(*m.w, keys::Volume), 1.0f);
    EXPECT_EQ(read(*m.w, keys::sensitivity), 0.45f);
    // The mark is stored in the same frame that offers the bonus, not when the bonus is taken, so
    // the offer is made once.
    EXPECT_EQ(read(*m.w, keys::firstentry), 1);
    EXPECT_TRUE(shown(*m.w, "signinbonus"));
    EXPECT_EQ(m.slider("musicSource").value(), 1.0f);
    EXPECT_EQ(m.slider("sensitivitysource").value(), 0.45f);
    // The purse is shown as it is, and the stored volume is not applied.
    EXPECT_EQ(read(*m.w, keys::Coins), 40);
    EXPECT_EQ(m.counter(), "40");
    EXPECT_EQ(m.menu->coins, 40);
    EXPECT_EQ(m.w->listener().volume, 0.3f);
    EXPECT_THAT(errors(*m.w), IsEmpty());
}

TEST(MenuEntry, ALaterVisitMovesTheSlidersToTheStoredValuesAndOffersNothing) {
    Menu m([](World& w) {
        write(w, keys::firstentry, 1);
        write(w, keys::Volume, 0.25f);
        write(w, keys::sensitivity, 0.7f);
    });
    EXPECT_FALSE(shown(*m.w, "signinbonus"));
    EXPECT_EQ(m.slider("musicSource").value(), 0.25f);
    EXPECT_EQ(m.slider("sensitivitysource").value(), 0.7f);
    // The slider stands at the stored 0.25 while the listener keeps 1.0: moving the slider to its
    // stored value on entry must not count as a change by the player.
    EXPECT_EQ(m.w->listener().volume, 1.0f);
    EXPECT_EQ(m.counter(), "0");
    // The counter reads a missing purse as 0, and showing it must not create the key.
    EXPECT_FALSE(m.w->prefs().has(keys::Coins.name));
}

TEST(WelcomeBonus, AddsExactly100CoinsAndShowsTheBurstFor3Seconds) {
    Menu m([](World& w) { write(w, keys::Coins, 7); });
    ASSERT_TRUE(press(*m.w, "signinbonusbtn"));
    EXPECT_FALSE(shown(*m.w, "signinbonus"));
    EXPECT_EQ(read(*m.w, keys::Coins), 107);
    EXPECT_EQ(m.counter(), "107");
    EXPECT_TRUE(m.particles());
    // The burst lasts 3 s from the press, so it is checked just before the end, at 2.95 s, and
    // again at 3.0 s.
    m.w->run_seconds(2.95);
    EXPECT_TRUE(m.particles());
    m.w->run_seconds(0.05);
    EXPECT_FALSE(m.particles());
}

TEST(WelcomeBonus, LeavingWithoutItForfeitsItForGood) {
    for (const char* leave : {"gotoscene", "Exit"}) {
        SCOPED_TRACE(leave);
        const auto file = temp_dir(std::string("bonus-") + leave) / "prefs.json";
        {
            auto w = open(game::scenes::MainMenu, {}, file);
            w->frame();
            ASSERT_TRUE(shown(*w, "signinbonus"));
            ASSERT_TRUE(press(*w, leave));
            // Long enough for the delayed play to load its scene. Exit needs no wait, but the same
            // time suits both.
            w->run_seconds(3.0);
            if (std::string(leave) == "Exit")
                EXPECT_TRUE(w->device().quit_requested);
            else
                EXPECT_EQ(w->active_scene(), "CutScene");
            w->app_quit();  // the end of the app keeps the store
        }
        // Back in the menu, on a later launch: no panel, no coins.
        auto w = open(game::scenes::MainMenu, {}, file);
        // The first launch has already stored its entry mark in the file, so this frame takes the
        // later-visit path although the bonus was not collected.
        w->frame();
        EXPECT_FALSE(shown(*w, "signinbonus"));
        EXPECT_FALSE(w->prefs().has(keys::Coins.name));
        EXPECT_EQ(obj(*w, "CoinsCounter").get<engine::Text>()->text, "0");
    }
}

TEST(MenuCoins, TwoGrantsTwoSecondsApartEndTheBurst3SecondsAfterTheFirst) {
    Menu m;
    m.menu->AddCoins(5);
    m.w->run_seconds(2.0);
    // The second grant comes while the first one's timer is still running. It adds its coins but
    // does not push the end back: the burst is still up at 2.95 s and gone at 3.0 s.
    m.menu->AddCoins(5);
    EXPECT_TRUE(m.particles());
    m.w->run_seconds(0.95);
    EXPECT_TRUE(m.particles());
    m.w->run_seconds(0.05);
    EXPECT_FALSE(m.particles());
    EXPECT_FALSE(m.menu->is_invoking("DisableGemParticle"));
    // Runs on to 6 s, past the 5 s at which a timer of the second grant would have ended, to show
    // that nothing is left over.
    m.w->run_seconds(3.0);
    EXPECT_FALSE(m.particles());
    EXPECT_EQ(m.counter(), "10");
}

TEST(MenuCoins, ThePurseStaysWithinItsRange) {
    struct Case {
        std::int32_t stored, added, purse;
    };
    // Max - 10 plus 100 stops at Max, and Min + 5 minus 10 stops at Min. Max plus Min is -1 and
    // fits, so it must come out exact. The purse may go below zero: 30 minus 45 gives -15.
    const Case cases[] = {{0, 100, 100}, {Max - 10, 100, Max}, {Min + 5, -10, Min}, {Max, Min, -1}, {30, -45, -15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " + " << c.added);
        Menu m([&](World& w) { write(w, keys::Coins, c.stored); });
        m.menu->AddCoins(c.added);
        EXPECT_EQ(read(*m.w, keys::Coins), c.purse);
        EXPECT_EQ(m.counter(), std::to_string(c.purse));
    }
}

TEST(MenuSliders, TheVolumeSetsTheWholeGamesSoundInEveryLaterScene) {
    Menu m;
    m.slider("musicSource").set_value(0.4f);
    EXPECT_EQ(read(*m.w, keys::Volume), 0.4f);
    EXPECT_EQ(m.w->listener().volume, 0.4f);
    EXPECT_EQ(read(*m.w, keys::sensitivity), 0.45f);
    // The volume is set once, in the menu. Each later scene then gets a second to run its own
    // start-up, which must leave the listener at 0.4.
    for (const game::SceneName& next : {game::scenes::CutScene, game::scenes::HollowVisitor}) {
        m.w->load_scene_now(next.name);
        m.w->run_seconds(1.0);
        EXPECT_EQ(m.w->listener().volume, 0.4f) << next.name;
    }
}

TEST(MenuSliders, TheSensitivityChangesOnlyItsKey) {
    Menu m;
    // The defaults are in the store by now, so the list of keys should be the same after the
    // slider moves.
    const auto before = m.w->prefs().keys();
    m.slider("sensitivitysource").set_value(0.8f);
    EXPECT_EQ(read(*m.w, keys::sensitivity), 0.8f);
    EXPECT_EQ(read(*m.w, keys::Volume), 1.0f);
    EXPECT_EQ(m.w->listener().volume, 1.0f);
    EXPECT_EQ(m.w->prefs().keys(), before);
}

TEST(MenuPlay, PressesWithin3SecondsLoadOnce3SecondsAfterTheFirst) {
    Menu m;
    // Presses follow at 0, 1 and 2.5 s from here. If a press restarted the delay, the scene would
    // open at 5.5 s instead of 3.
    const double first = m.w->time();
    const std::uint64_t loads = m.w->scene_loads();
    press(*m.w, "gotoscene");
    m.w->run_seconds(1.0);
    press(*m.w, "gotoscene");
    m.w->run_seconds(1.5);
    press(*m.w, "gotoscene");
    EXPECT_NEAR(time_until_scene(*m.w, "CutScene", first, 5.0), 3.0, 1e-6);
    EXPECT_EQ(m.w->scene_loads(), loads + 1);
    // Passes 4 s and 5.5 s, when the second and third presses would have loaded the scene again
    // had they been queued.
    m.w->run_seconds(4.0);
    EXPECT_EQ(m.w->scene_loads(), loads + 1);
}

TEST(MenuPlay, TheIntroUntilItHasBeenSeenThenTheNight) {
    struct Case {
        std::int32_t cut_scene;
        const char* loads;
    };
    // Zero alone leads to the intro; any other value, even a negative one, counts as seen.
    const Case cases[] = {{0, "CutScene"}, {1, "HollowVisitor"}, {2, "HollowVisitor"}, {-1, "HollowVisitor"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut_scene);
        // The stored value is read when play starts, not at the press.
        Menu m([&](World& w) { write(w, keys::CutScene, c.cut_scene == 0 ? 1 : 0); });
        press(*m.w, "gotoscene");
        write(*m.w, keys::CutScene, c.cut_scene);
        m.w->run_seconds(3.0);
        EXPECT_EQ(m.w->active_scene(), c.loads);
    }
}

TEST(MenuExit, QuitsTheApp) {
    Menu m;
    EXPECT_FALSE(m.w->device().quit_requested);
    press(*m.w, "Exit");
    // Set during the click itself, without a frame in between, unlike play with its delay.
    EXPECT_TRUE(m.w->device().quit_requested);
}

}  // namespace

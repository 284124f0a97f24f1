// A touch-controls kit control in a scene: its press and release calls, and
// its swipe-in option.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/touch_control.h"
#include "probe.h"

namespace {

using enginetest::Journal;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Stick : ::testing::Test {
    engine::World w;
    Journal j;
    // The references below are initialised in declaration order, so the world and journal must
    // stay declared above them.
    enginetest::Probe& target = enginetest::probe(w, j, "Player");
    engine::GameObject& controls = w.create("PlayerControls");
    engine::TouchControl& stick = w.create("MoveStick", &controls).add<engine::TouchControl>();
    Stick() {
        stick.control = "MoveStick";
        // A press shows in the journal as ping and a release as tick.
        stick.bind_press(target, "ping").bind_release(target, "tick");
        w.frame();
        j.clear();  // the probe's start
    }
};

TEST_F(Stick, PressRunsOnceWhileHeldAndReleaseOnce) {
    w.touch().press("MoveStick");
    // The touch stays down over both frames, and only the first of them may run the press call.
    w.frame();
    w.frame();
    EXPECT_THAT(j, ElementsAre("Player.ping"));
    w.touch().release("MoveStick");
    w.frame();
    w.frame();
    EXPECT_THAT(j, ElementsAre("Player.ping", "Player.tick"));
    w.touch().press("LookPad");  // another control's touches are not its own
    w.frame();
    EXPECT_EQ(j.size(), 2u);
}

TEST_F(Stick, AHiddenStickTakesNoTouch) {
    // Hiding the parent is enough to hide the stick. Neither the press nor the release that
    // follows may reach the target.
    controls.set_active(false);
    w.touch().press("MoveStick");
    w.frame();
    w.touch().release("MoveStick");
    w.frame();
    EXPECT_THAT(j, IsEmpty());
}

TEST_F(Stick, SwipeInIsTheKitsOptionForItsName) {
    EXPECT_FALSE(stick.swipe_in());
    // The option is set through the touch kit and read through the control, then the other way
    // round, which shows that both work on one setting stored under the control's name.
    w.touch().set_swipe_in("MoveStick", true);
    EXPECT_TRUE(stick.swipe_in());
    stick.set_swipe_in(false);
    EXPECT_FALSE(w.touch().swipe_in("MoveStick"));
}

}  // namespace

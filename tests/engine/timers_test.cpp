// Delayed and repeating calls by method name, in game seconds.
#include <algorithm>
#include <random>
#include <tuple>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "probe.h"

namespace {

using enginetest::Journal;
using enginetest::Probe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// At 10 frames a second a frame's step is 0.1 s.
struct Timers : ::testing::Test {
    engine::World w{enginetest::at_fps(10.0f)};
    Journal j;
    // Stamps each journal line with the frame it ran in.
    Probe& stamped(const std::string& label) {
        // Replaces the probe's own journalling with a hook. The hook reads the frame count when an
        // event happens, so the first frame stamps 1 and anything before a frame has run stamps 0.
        // Start is dropped so that it need not appear in every expected list. A test that assigns
        // its own on_hook loses this stamping.
        Probe& p = enginetest::probe(w, j, label);
        p.journal = nullptr;
        p.on_hook = [this](Probe& self, const std::string& hook) {
            if (hook != "start") j.push_back(std::to_string(w.frame_count()) + " " + self.label + "." + hook);
        };
        return p;
    }
};

TEST_F(Timers, DueCallsRunInDueOrderAndTiesInSchedulingOrder) {
    Probe& a = stamped("a");
    Probe& b = stamped("b");
    // With steps of 0.1 s, the call due at 0.1 runs in frame 1 and the one at 0.3 in frame 3. Both
    // calls due at 0.2 land in frame 2, where b's ping comes first because it was scheduled before
    // a's tick, not because of its component or name.
    a.invoke("ping", 0.3);
    b.invoke("ping", 0.2);
    a.invoke("tick", 0.2);
    b.invoke("tick", 0.1);
    w.run_frames(4);
    EXPECT_THAT(j, ElementsAre("1 b.tick", "2 b.ping", "2 a.tick", "3 a.ping"));
}

TEST_F(Timers, SchedulingTheSameNameTwiceKeepsBoth) {
    Probe& a = stamped("a");
    a.invoke("ping", 0.1);
    a.invoke("ping", 0.3);
    EXPECT_TRUE(a.is_invoking("ping"));
    // After two frames game time is 0.2: the call due at 0.1 has run and the one due at 0.3 has
    // not, so the name must still count as pending.
    w.run_frames(2);
    EXPECT_TRUE(a.is_invoking("ping")) << "the second is still pending";
    w.run_frames(2);
    EXPECT_THAT(j, ElementsAre("1 a.ping", "3 a.ping"));
    EXPECT_FALSE(a.is_invoking("ping"));
    EXPECT_FALSE(a.is_invoking());
}

TEST_F(Timers, CancelByNameLeavesOtherNamesAndOtherComponents) {
    Probe& a = stamped("a");
    Probe& b = stamped("b");
    a.invoke("ping", 0.1);
    a.invoke("ping", 0.2);
    a.invoke("tick", 0.1);
    b.invoke("ping", 0.1);
    // One cancel takes both of a's pings, while b's ping under the same name stays, since a cancel
    // covers the calling component only.
    a.cancel_invoke("ping");
    // Cancelling a name with nothing pending must do no harm to the calls that are pending.
    a.cancel_invoke("never scheduled");
    EXPECT_FALSE(a.is_invoking("ping"));
    EXPECT_TRUE(a.is_invoking("tick"));
    EXPECT_TRUE(a.is_invoking());
    w.run_frames(3);
    EXPECT_THAT(j, ElementsAre("1 a.tick", "1 b.ping"));
}

TEST_F(Timers, CancelAllStopsEveryCallOfTheComponent) {
    Probe& a = stamped("a");
    Probe& b = stamped("b");
    a.invoke("ping", 0.1);
    a.invoke_repeating("tick", 0.1, 0.1);
    b.invoke("tick", 0.1);
    // Without a name the cancel takes single and repeating calls alike, but still only those of
    // this component.
    a.cancel_invoke();
    EXPECT_FALSE(a.is_invoking());
    w.run_frames(3);
    EXPECT_THAT(j, ElementsAre("1 b.tick"));
}

TEST_F(Timers, RepeatingCallsRunAtTheirIntervalUntilCancelledFromInside) {
    Probe& a = stamped("a");
    int runs = 0;
    a.on_hook = [&](Probe& self, const std::string& hook) {
        if (hook != "tick") return;
        j.push_back(std::to_string(w.frame_count()) + " tick");
        // The third run cancels the call while it is being executed, so the scheduler must not
        // queue it again once the method returns.
        if (++runs == 3) self.cancel_invoke("tick");
    };
    a.invoke_repeating("tick", 0.1, 0.2);
    // Runs fall at 0.1, 0.3 and 0.5 s, which are frames 1, 3 and 5. Ten frames leave room for runs
    // in frames 7 and 9, which would show up if the cancel had failed.
    w.run_frames(10);
    EXPECT_THAT(j, ElementsAre("1 tick", "3 tick", "5 tick"));
    EXPECT_FALSE(a.is_invoking("tick"));
    EXPECT_EQ(w.scheduler().size(), 0u);
}

TEST_F(Timers, RepeatingCallCancelledFromInsideByCancelAll) {
    Probe& a = stamped("a");
    a.on_hook = [&](Probe& self, const std::string& hook) {
        // The same cancel from inside a run, this time without a name. The entry being run has to
        // be covered too, or the size below would not be zero.
        if (hook == "tick") self.cancel_invoke();
    };
    a.invoke_repeating("tick", 0.0, 0.1);
    w.run_frames(5);
    EXPECT_EQ(w.scheduler().size(), 0u);
    EXPECT_FALSE(a.is_invoking());
}

TEST_F(Timers, RepeatingCallIsStillCancellableByNameAfterManyRuns) {
    Probe& a = stamped("a");
    // No hook is needed here, because the probe counts its pings itself.
    a.on_hook = {};
    a.invoke_repeating("ping", 0.0, 0.1);
    a.invoke("ping", 0.55);  // the same name, once
    w.run_frames(20);
    // Twenty repeats in twenty frames, the first in frame 1 although its delay is zero, plus the
    // single call at 0.55 s, which runs in frame 6.
    EXPECT_EQ(a.pings, 21);
    // The single call under this name is long gone, and the name must still find the repeating one
    // after its many runs.
    a.cancel_invoke("ping");
    w.run_frames(5);
    EXPECT_EQ(a.pings, 21);
    EXPECT_EQ(w.scheduler().size(), 0u);
}

TEST_F(Timers, CallsKeepRunningWhileDisabledOrHidden) {
    Probe& off = stamped("off");
    Probe& hidden = stamped("hidden");
    off.invoke("ping", 0.1);
    hidden.invoke("ping", 0.1);
    // Both changes happen before the first frame, hence the stamp 0 on the two on_disable lines.
    // The pings due at 0.1 s run in frame 1 all the same.
    off.set_enabled(false);
    hidden.object().set_active(false);
    w.run_frames(2);
    EXPECT_THAT(j, ElementsAre("0 off.on_disable", "0 hidden.on_disable", "1 off.ping", "1 hidden.ping"));
}

TEST_F(Timers, CallsDieWithTheirComponent) {
    Probe& a = stamped("a");
    Probe& b = stamped("b");
    a.invoke("ping", 0.2);
    a.invoke_repeating("tick", 0.1, 0.1);
    b.invoke("ping", 0.2);
    // Destruction takes effect at the end of the frame, so a's tick due at 0.1 s still runs in
    // frame 1, ahead of on_disable and on_destroy.
    w.destroy(a.object());
    w.frame();
    // Only b's ping is left. Both a's ping due at 0.2 s and its repeating tick went with the
    // component.
    EXPECT_EQ(w.scheduler().size(), 1u);
    w.run_frames(3);
    EXPECT_THAT(j, ElementsAre("1 a.tick", "1 a.on_disable", "1 a.on_destroy", "2 b.ping"));
}

TEST_F(Timers, ScheduledDuringDueCallsOrPostedCallbacksWaitForTheNextFrame) {
    Probe& a = stamped("a");
    a.on_hook = [&](Probe& self, const std::string& hook) {
        if (hook == "start") return;
        j.push_back(std::to_string(w.frame_count()) + " " + hook);
        // The tick is due at once, yet it waits for the next frame. If it joined the calls now
        // being run, methods that reschedule each other with zero delay could keep one frame going
        // forever.
        if (hook == "ping") self.invoke("tick", 0.0);
    };
    a.invoke("ping", 0.0);
    w.frame();
    EXPECT_THAT(j, ElementsAre("1 ping"));
    // The callback runs during frame 2's drain, before that frame's due calls, but the ping it
    // schedules is held until frame 3. Its own tick then follows in frame 4.
    w.post([&] { a.invoke("ping", 0.0); });
    w.frame();
    EXPECT_THAT(j, ElementsAre("1 ping", "2 tick"));
    w.run_frames(2);
    EXPECT_THAT(j, ElementsAre("1 ping", "2 tick", "3 ping", "4 tick")) << "the frame after the drain, then the next";
}

TEST_F(Timers, ScheduledDuringAFrameStepRunsTheSameFrameWhenDue) {
    Probe& a = stamped("a");
    // The hook acts on the update step, which probes do not note by default.
    a.note_steps = true;
    bool once = false;
    a.on_hook = [&](Probe& self, const std::string& hook) {
        if (hook == "update" && !once) {
            once = true;
            // Updates come before the due calls within a frame, so a zero delay from here is met
            // in the same frame, unlike one scheduled from a posted callback.
            self.invoke("ping", 0.0);
        }
        if (hook == "ping") j.push_back(std::to_string(w.frame_count()) + " ping");
    };
    w.frame();
    EXPECT_THAT(j, ElementsAre("1 ping"));
}

TEST_F(Timers, DelaysAreInGameSeconds) {
    Probe& a = stamped("a");
    // At half speed a frame adds 0.05 s of game time, so a delay of 0.2 s takes four frames; after
    // three, game time is only 0.15.
    w.set_time_scale(0.5f);
    a.invoke("ping", 0.2);
    w.run_frames(3);
    EXPECT_THAT(j, IsEmpty());
    w.frame();
    EXPECT_THAT(j, ElementsAre("4 a.ping"));
}

TEST_F(Timers, UnknownOrArgumentTakingMethodsAreRefused) {
    Probe& a = stamped("a");
    EXPECT_FALSE(a.invoke("missing", 0.1));
    // The method exists but takes a text, and a delayed call has no argument to give it. Refusal
    // comes when scheduling, with false and a logged error, so nothing is left pending.
    EXPECT_FALSE(a.invoke_repeating("say", 0.1, 1.0));
    EXPECT_FALSE(a.is_invoking());
    EXPECT_THAT(enginetest::errors(w),
                ElementsAre("a: Probe has no method \"missing\" that can be called by name without an argument",
                            "a: Probe has no method \"say\" that can be called by name without an argument"));
}

TEST_F(Timers, ThrowingDelayedCallIsReported) {
    Probe& a = stamped("a");
    a.on_hook = [](Probe&, const std::string& hook) {
        if (hook == "ping") throw std::runtime_error("bad ping");
    };
    a.invoke_repeating("ping", 0.1, 0.1);
    w.run_frames(2);
    // Two errors from two frames: a throw neither stops the frame loop nor ends the repetition.
    EXPECT_THAT(enginetest::errors(w),
                ElementsAre("a: Probe failed in ping: bad ping", "a: Probe failed in ping: bad ping"));
}

// Many calls on many components, some cancelled: what runs is exactly the
// rest, in due order with ties in scheduling order.
class Caller : public engine::Behaviour<Caller, "Caller"> {
public:
    // Shared by all callers so that the order across components is kept. It must be set before a
    // call comes due, as the methods use it unchecked.
    std::vector<std::pair<int, int>>* ran = nullptr;
    int id = 0;
    void m0() { ran->push_back({id, 0}); }
    void m1() { ran->push_back({id, 1}); }
    void m2() { ran->push_back({id, 2}); }
    static void describe(engine::TypeBuilder<Caller>& t) {
        // Calls are scheduled by name, so a method has to be registered here before invoke can
        // find it.
        t.method("m0", &Caller::m0).method("m1", &Caller::m1).method("m2", &Caller::m2);
    }
};

TEST(TimersAtScale, ThousandsOfCallsRunInDueOrderAfterCancels) {
    engine::World w(enginetest::at_fps(10.0f));
    std::vector<std::pair<int, int>> ran;
    std::vector<Caller*> callers;
    for (int i = 0; i < 25; ++i) {
        auto& c = w.create("c" + std::to_string(i)).add<Caller>();
        c.ran = &ran;
        c.id = i;
        callers.push_back(&c);
    }
    const char* names[] = {"m0", "m1", "m2"};
    // The seed is fixed and the standard defines this generator's output, so each run tests the
    // same plan.
    std::mt19937 gen(1234);
    struct Planned {
        int tenths;
        int order;
        int caller;
        int method;
    };
    std::vector<Planned> plan;
    for (int k = 0; k < 3000; ++k) {
        int c = static_cast<int>(gen() % 25), m = static_cast<int>(gen() % 3);
        // Delays run from 0.1 to 2.0 s in twenty steps, about 150 calls to each before cancels.
        int tenths = 1 + static_cast<int>(gen() % 20);  // many ties
        callers[c]->invoke(names[m], tenths / 10.0);
        plan.push_back({tenths, k, c, m});
        if (gen() % 10 == 0) {  // now and then cancel a name of some component
            int cc = static_cast<int>(gen() % 25), cm = static_cast<int>(gen() % 3);
            callers[cc]->cancel_invoke(names[cm]);
            // The plan mirrors the cancel: every call so far with that caller and method goes,
            // while later ones with the same pair stay.
            std::erase_if(plan, [&](const Planned& p) { return p.caller == cc && p.method == cm; });
        }
    }
    std::sort(plan.begin(), plan.end(), [](const Planned& a, const Planned& b) {
        // std::sort does not keep equal elements in order, so the scheduling number has to decide
        // ties.
        return std::tie(a.tenths, a.order) < std::tie(b.tenths, b.order);
    });
    std::vector<std::pair<int, int>> want;
    for (const Planned& p : plan) want.push_back({p.caller, p.method});
    EXPECT_EQ(w.scheduler().size(), plan.size());
    // 2.5 s of game time, past the longest delay of 2.0 s.
    w.run_frames(25);
    EXPECT_EQ(ran, want);
    EXPECT_EQ(w.scheduler().size(), 0u);
    for (Caller* c : callers) EXPECT_FALSE(c->is_invoking());
}

}  // namespace

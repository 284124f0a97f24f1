// Life-cycle calls of components: their order, the active-in-scene rule
// through parents, destruction and weak handles.
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "probe.h"

namespace {

using enginetest::Journal;
using enginetest::Probe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds a journaling probe inside a build so that its awake is journaled too.
Probe& built_probe(engine::World& w, Journal& j, const std::string& label, engine::GameObject* parent = nullptr,
                   bool steps = true) {
    Probe* out = nullptr;
    // Inside a build the life-cycle calls wait until the lambda is done, so label and journal are
    // in place before awake. A plain add on an active object would run awake within the add, and a
    // journal pointer written after it would miss both first calls.
    w.build([&] {
        auto& o = w.create(label, parent);
        out = &o.add<Probe>();
        out->label = label;
        out->journal = &j;
        out->note_steps = steps;
    });
    return *out;
}

TEST(Lifecycle, FirstFramesRunAwakeEnableStartThenSteps) {
    engine::World w;
    Journal j;
    built_probe(w, j, "a");
    EXPECT_THAT(j, ElementsAre("a.awake", "a.on_enable"));
    j.clear();
    w.frame();
    EXPECT_THAT(j, ElementsAre("a.start", "a.update", "a.late_update"));
    j.clear();
    w.frame();
    EXPECT_THAT(j, ElementsAre("a.update", "a.late_update"));
}

TEST(Lifecycle, AddingToAnActiveObjectCreatesAndEnablesAtOnce) {
    engine::World w;
    Journal j;
    auto& o = w.create("o");
    // The object is already active, so awake runs inside add and the journal has to come through
    // the constructor. A probe made this way journals no update or late_update, which is why the
    // frame below adds only a.start.
    o.add<Probe>(&j, "a");
    EXPECT_THAT(j, ElementsAre("a.awake", "a.on_enable"));
    w.frame();
    EXPECT_THAT(j, ElementsAre("a.awake", "a.on_enable", "a.start"));
}

TEST(Lifecycle, ComponentsOfHiddenObjectsWaitForActivation) {
    engine::World w;
    Journal j;
    auto& o = w.create("o");
    o.set_active(false);
    o.add<Probe>(&j, "p");
    w.run_frames(2);
    EXPECT_THAT(j, IsEmpty()) << "nothing runs on a hidden object";
    o.set_active(true);
    EXPECT_THAT(j, ElementsAre("p.awake", "p.on_enable"));
    // Hidden and shown again before a frame has run: the disable and enable calls come as a pair,
    // awake does not repeat, and the start still owed comes once, in the frame.
    o.set_active(false);
    o.set_active(true);
    w.frame();
    EXPECT_THAT(j, ElementsAre("p.awake", "p.on_enable", "p.on_disable", "p.on_enable", "p.start"))
        << "created once, started once";
}

TEST(Lifecycle, DisabledComponentIsCreatedButNotEnabledOrStarted) {
    engine::World w;
    Journal j;
    // The build lets set_enabled(false) come before awake. With the flag already down, awake still
    // runs but on_enable is held back. The probe keeps its default label p and journals its steps.
    w.build([&] {
        auto& p = w.create("o").add<Probe>();
        p.journal = &j;
        p.set_enabled(false);
    });
    EXPECT_THAT(j, ElementsAre("p.awake"));
    w.run_frames(2);
    EXPECT_THAT(j, ElementsAre("p.awake"));
    auto* p = w.find_first<Probe>();
    ASSERT_NE(p, nullptr);
    j.clear();
    p->set_enabled(true);
    EXPECT_THAT(j, ElementsAre("p.on_enable"));
    w.frame();
    EXPECT_THAT(j, ElementsAre("p.on_enable", "p.start", "p.update", "p.late_update"));
    j.clear();
    p->set_enabled(false);
    p->set_enabled(false);
    w.frame();
    EXPECT_THAT(j, ElementsAre("p.on_disable")) << "no frame steps while disabled";
}

// Two leaves under root and mid tell an object's own flag from the result through its parents:
// enable and disable calls come only when that result changes, not whenever a flag is written.
TEST(Lifecycle, ActiveInSceneFollowsEveryParent) {
    engine::World w;
    Journal j;
    auto& root = w.create("root");
    auto& mid = w.create("mid", &root);
    Probe& leaf = built_probe(w, j, "leaf", &mid, false);
    Probe& hidden = built_probe(w, j, "hidden", &mid, false);
    hidden.object().set_active(false);
    j.clear();

    root.set_active(false);
    EXPECT_FALSE(leaf.object().active_in_scene());
    EXPECT_TRUE(leaf.object().active_self());
    EXPECT_TRUE(mid.active_self());
    EXPECT_THAT(j, ElementsAre("leaf.on_disable"));

    j.clear();
    // mid goes down while root is down, and root comes back while mid is down. leaf stays inactive
    // through both writes, so neither may cause a call; only raising mid completes the chain.
    mid.set_active(false);
    root.set_active(true);
    EXPECT_THAT(j, IsEmpty()) << "mid is still hidden";
    mid.set_active(true);
    EXPECT_THAT(j, ElementsAre("leaf.on_enable"));
    EXPECT_FALSE(hidden.object().active_in_scene()) << "its own flag still holds it back";
    hidden.object().set_active(true);
    EXPECT_THAT(j, ElementsAre("leaf.on_enable", "hidden.on_enable"));
}

TEST(Lifecycle, BuildCreatesEverythingAfterReferencesAreSet) {
    engine::World w;
    Journal j;
    std::string seen;
    w.build([&] {
        auto& parent = w.create("parent");
        auto& a = parent.add<Probe>();
        a.label = "a";
        a.journal = &j;
        // The hook is set inside the build and runs after it. If a's awake ran at the add,
        // child(0) would be null or its label still unset.
        a.on_hook = [&](Probe& self, const std::string& hook) {
            // The child and its label exist before the first awake.
            if (hook == "awake") seen = self.object().child(0)->get<Probe>()->label;
        };
        auto& child = w.create("child", &parent);
        auto& b = child.add<Probe>();
        b.journal = &j;
        b.label = "b";
        EXPECT_THAT(j, IsEmpty()) << "nothing is created inside the build";
        EXPECT_FALSE(parent.active_in_scene());
    });
    EXPECT_EQ(seen, "b");
    EXPECT_THAT(j, ElementsAre("a.awake", "a.on_enable", "b.awake", "b.on_enable"));
}

TEST(Lifecycle, HidingDuringAwakeSkipsEnableAndDisable) {
    engine::World w;
    Journal j;
    w.build([&] {
        auto& p = w.create("o").add<Probe>();
        p.journal = &j;
        // The object is active when awake begins and hidden when it returns, so the flag has to be
        // looked at again after awake. As on_enable did not run, there is nothing for on_disable
        // to balance.
        p.on_hook = [](Probe& self, const std::string& hook) {
            if (hook == "awake") self.object().set_active(false);
        };
    });
    EXPECT_THAT(j, ElementsAre("p.awake"));
    w.frame();
    EXPECT_THAT(j, ElementsAre("p.awake"));
}

TEST(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
    engine::World w;
    Journal j;
    Probe& p = built_probe(w, j, "p");
    w.frame();
    j.clear();
    // After the frame p refers to a destroyed component, so the checks go through weak handles
    // taken beforehand.
    engine::Ref<Probe> ref(p);
    engine::Ref<engine::GameObject> obj(p.object());
    p.on_hook = [&](Probe& self, const std::string& hook) {
        if (hook == "update") self.world().destroy(self.object());
    };
    w.frame();
    // The destroy call comes during update, yet late_update of the same frame still runs; disable
    // and destroy follow at its end.
    EXPECT_THAT(j, ElementsAre("p.update", "p.late_update", "p.on_disable", "p.on_destroy"));
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(obj.get(), nullptr);
    EXPECT_EQ(w.object_count(), 0u);
}

TEST(Lifecycle, DestroyingAParentDestroysItsChildren) {
    engine::World w;
    Journal j;
    Probe& parent = built_probe(w, j, "parent", nullptr, false);
    Probe& child = built_probe(w, j, "child", &parent.object(), false);
    Probe& grandchild = built_probe(w, j, "grandchild", &child.object(), false);
    engine::Ref<engine::GameObject> gc(grandchild.object());
    w.frame();
    j.clear();
    w.destroy(parent.object());
    EXPECT_TRUE(gc) << "still there until the end of the frame";
    w.frame();
    // The whole branch is disabled first, parent before child, and only then destroyed in the same
    // order. Steps are not journaled here, so the frame's updates do not show.
    EXPECT_THAT(j, ElementsAre("parent.on_disable", "child.on_disable", "grandchild.on_disable", "parent.on_destroy",
                               "child.on_destroy", "grandchild.on_destroy"));
    EXPECT_FALSE(gc);
    EXPECT_EQ(w.object_count(), 0u);
}

TEST(Lifecycle, DestroyingAChildLeavesTheParent) {
    engine::World w;
    Journal j;
    auto& parent = w.create("parent");
    auto& a = w.create("a", &parent);
    w.create("b", &parent);
    w.destroy(a);
    w.frame();
    ASSERT_EQ(parent.children().size(), 1u);
    EXPECT_EQ(parent.child(0)->name(), "b");
    EXPECT_FALSE(parent.destroyed());
}

TEST(Lifecycle, NeverCreatedComponentGetsNoDestroyCall) {
    engine::World w;
    Journal j;
    auto& o = w.create("o");
    o.set_active(false);
    // The journal can be set after the add here, because the hidden object holds awake back. A
    // component that has had no awake gets neither on_disable nor on_destroy.
    o.add<Probe>().journal = &j;
    w.destroy(o);
    w.frame();
    EXPECT_THAT(j, IsEmpty());
}

TEST(Lifecycle, ObjectDestroyedInTheFrameItWasCreatedGetsNoStart) {
    engine::World w;
    Journal j;
    Probe& spawner = built_probe(w, j, "spawner", nullptr, false);
    spawner.on_hook = [&](Probe& self, const std::string& hook) {
        // Start runs once, so one object is spawned. Its awake and on_enable run within add, the
        // destroy waits for the end of the frame, and its own start is dropped; three frames show
        // that it does not come later either.
        if (hook != "start") return;
        auto& o = self.world().create("spawned");
        o.add<Probe>(&j, "spawned");
        self.world().destroy(o);
    };
    w.run_frames(3);
    EXPECT_THAT(j, ElementsAre("spawner.awake", "spawner.on_enable", "spawner.start", "spawned.awake",
                               "spawned.on_enable", "spawned.on_disable", "spawned.on_destroy"));

    // Also when made between frames and destroyed before the next.
    j.clear();
    // A probe from this helper shows no awake or on_enable in the journal, unlike one from
    // built_probe, so the list below starts with on_disable.
    Probe& early = enginetest::probe(w, j, "early");
    w.destroy(early.object());
    w.run_frames(2);
    EXPECT_THAT(j, ElementsAre("early.on_disable", "early.on_destroy"));
}

TEST(Lifecycle, DestroyingOneComponentKeepsItsObject) {
    engine::World w;
    Journal j;
    Probe& p = built_probe(w, j, "p", nullptr, false);
    engine::Ref<Probe> ref(p);
    w.frame();
    j.clear();
    w.destroy(p);
    w.frame();
    EXPECT_THAT(j, ElementsAre("p.on_disable", "p.on_destroy"));
    EXPECT_FALSE(ref);
    auto* o = w.objects().at(0);
    EXPECT_EQ(o->get<Probe>(), nullptr);
    EXPECT_TRUE(o->components().empty());
}

TEST(Lifecycle, DestroyDuringDestructionIsHandledInTheSameFrame) {
    engine::World w;
    Journal j;
    Probe& a = built_probe(w, j, "a", nullptr, false);
    Probe& b = built_probe(w, j, "b", nullptr, false);
    a.on_hook = [&](Probe&, const std::string& hook) {
        // b is queued while the end of the frame is already destroying a. That pass has to take up
        // new entries as they come, or b would last one frame longer.
        if (hook == "on_destroy") w.destroy(b.object());
    };
    w.frame();
    j.clear();
    w.destroy(a.object());
    w.frame();
    EXPECT_THAT(j, ElementsAre("a.on_disable", "a.on_destroy", "b.on_disable", "b.on_destroy"));
    EXPECT_EQ(w.object_count(), 0u);
}

TEST(Lifecycle, DestroyAfterADelayInGameSeconds) {
    engine::World w(enginetest::at_fps(10.0f));
    auto& o = w.create("o");
    engine::Ref<engine::GameObject> ref(o);
    w.set_time_scale(0.5f);
    // A frame is 0.1 s, halved by the time scale to 0.05 game seconds: five frames make 0.25 and
    // the sixth reaches the 0.3 asked for.
    w.destroy(o, 0.3);
    w.run_frames(5);
    EXPECT_TRUE(ref) << "0.25 game seconds so far";
    w.frame();
    EXPECT_FALSE(ref);

    auto& frozen = w.create("frozen");
    engine::Ref<engine::GameObject> fr(frozen);
    w.set_time_scale(0.0f);
    // At scale zero fifty frames add nothing towards the 0.1 s delay; one frame at full scale adds
    // 0.1 and is enough.
    w.destroy(frozen, 0.1);
    w.run_frames(50);
    EXPECT_TRUE(fr) << "game time stands still";
    w.set_time_scale(1.0f);
    w.frame();
    EXPECT_FALSE(fr);
}

TEST(Lifecycle, FindSkipsHiddenAndDestroyedObjects) {
    engine::World w;
    Journal j;
    Probe& a = enginetest::probe(w, j, "a");
    Probe& b = enginetest::probe(w, j, "b");
    Probe& c = enginetest::probe(w, j, "c");
    auto& tmpl = w.create_template("t");
    tmpl.add<Probe>();
    EXPECT_EQ(w.find_first<Probe>(), &a);
    EXPECT_THAT(w.find_all<Probe>(), ElementsAre(&a, &b, &c)) << "templates are never found";
    a.object().set_active(false);
    EXPECT_EQ(w.find_first<Probe>(), &b);
    w.destroy(b.object());
    w.frame();
    EXPECT_THAT(w.find_all<Probe>(), ElementsAre(&c));
    // Answers follow every change of the scene.
    Probe& d = enginetest::probe(w, j, "d");
    EXPECT_THAT(w.find_all<Probe>(), ElementsAre(&c, &d));
    a.object().set_active(true);
    EXPECT_EQ(w.find_first<Probe>(), &a);
    // e is made after d but belongs to c, which stands before d in object order, so it is listed
    // between c and d.
    Probe& e = c.object().add<Probe>();
    EXPECT_THAT(w.find_all<Probe>(), ElementsAre(&a, &c, &e, &d)) << "in object order, then component order";
    w.destroy(e);
    w.frame();
    EXPECT_THAT(w.find_all<Probe>(), ElementsAre(&a, &c, &d));
    EXPECT_EQ(w.find_first<engine::Camera>(), nullptr);
}

TEST(Lifecycle, AppEventsReachEnabledComponentsOfActiveObjects) {
    engine::World w;
    Journal j;
    enginetest::probe(w, j, "a");
    enginetest::probe(w, j, "off").set_enabled(false);
    enginetest::probe(w, j, "hidden").object().set_active(false);
    j.clear();
    w.app_pause(true);
    w.app_pause(false);
    w.app_focus(false);
    w.app_focus(true);
    w.app_quit();
    EXPECT_THAT(j, ElementsAre("a.pause", "a.resume", "a.blur", "a.focus", "a.quit"));
    EXPECT_TRUE(w.device().quit_requested);
}

// ---- weak handles and class-wide values ----

class Singleton : public engine::Behaviour<Singleton, "Singleton"> {
public:
    // A weak handle needs no reset, since it reads null once its component is gone. The plain flag
    // below has no such tie to a world.
    static engine::Ref<Singleton> instance;
    static bool configured;
    void awake() override {
        instance = this;
        configured = true;
    }
};
engine::Ref<Singleton> Singleton::instance;
bool Singleton::configured = false;
// Registered during static initialisation; a new World runs it, so the flag set in an earlier
// world does not carry over.
engine::StaticReset reset_singleton{[] { Singleton::configured = false; }};

TEST(WeakHandles, InstanceStaticsReadEmptyOnceTheirWorldIsGone) {
    {
        engine::World w;
        w.create("s").add<Singleton>();
        ASSERT_NE(Singleton::instance.get(), nullptr);
        EXPECT_TRUE(Singleton::configured);
    }
    EXPECT_EQ(Singleton::instance.get(), nullptr);
    EXPECT_TRUE(Singleton::configured) << "plain statics outlive the world...";
    engine::World fresh;
    EXPECT_FALSE(Singleton::configured) << "...until a new world resets them";
    EXPECT_EQ(Singleton::instance.get(), nullptr);
}

TEST(WeakHandles, HandlesCompareAndConvert) {
    engine::World w;
    Journal j;
    Probe& p = enginetest::probe(w, j, "p");
    engine::Ref<Probe> typed(p);
    engine::Ref<engine::Component> base(typed);
    EXPECT_EQ(base.get(), &p);
    EXPECT_TRUE(typed == &p);
    engine::Ref<Probe> empty;
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.get(), nullptr);
    // The copy is a handle of its own: destroying the component must empty all three, not just the
    // one made first.
    engine::Ref<Probe> copy = typed;
    w.destroy(p);
    w.frame();
    EXPECT_FALSE(typed);
    EXPECT_FALSE(base);
    EXPECT_FALSE(copy);
}

// ---- a component that throws ----

TEST(Exceptions, ThrowingComponentIsReportedAndTheFrameGoesOn) {
    struct Case {
        const char* hook;
        const char* line;
    };
    // Each case throws from one hook and expects exactly one line, made of the object's path, the
    // component type, the hook and the exception's text.
    for (Case c : {Case{"awake", "Root/bad: Probe failed in awake: boom"},
                   Case{"start", "Root/bad: Probe failed in start: boom"},
                   Case{"update", "Root/bad: Probe failed in update: boom"},
                   Case{"late_update", "Root/bad: Probe failed in late_update: boom"},
                   Case{"ping", "Root/bad: Probe failed in ping: boom"},
                   Case{"on_destroy", "Root/bad: Probe failed in on_destroy: boom"}}) {
        SCOPED_TRACE(c.hook);
        engine::World w;
        Journal j;
        auto& root = w.create("Root");
        Probe* bad = nullptr;
        w.build([&] {
            bad = &w.create("bad", &root).add<Probe>();
            bad->journal = &j;
            bad->label = "bad";
            // The hook name is copied into the closure, and thrown lives there too, which needs
            // mutable. Throwing once only keeps a repeated hook, such as update in the second
            // frame, from adding a second line.
            bad->on_hook = [hook = std::string(c.hook), thrown = false](Probe&, const std::string& h) mutable {
                if (h != hook || thrown) return;
                thrown = true;
                throw std::runtime_error("boom");
            };
        });
        // Made at the top level, outside Root, so it outlives the destruction of bad and counts
        // both frames.
        Probe& good = enginetest::probe(w, j, "good");
        good.note_steps = true;
        bad->call("ping");
        w.frame();
        w.destroy(root);
        w.frame();
        EXPECT_THAT(enginetest::errors(w), ElementsAre(c.line));
        EXPECT_EQ(good.updates, 2) << "the others still run";
    }
}

}  // namespace

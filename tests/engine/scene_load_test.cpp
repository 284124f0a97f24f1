// Scene loading by name and build index, at the end of the frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "probe.h"

namespace {

using enginetest::Journal;
using enginetest::Probe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Members are built in this order and destroyed in reverse, so w goes first while j and loaded
// still exist. That matters because the scene builders and the load callback capture this, and the
// probes hold a pointer to j that they may still write to during teardown.
struct Scenes : ::testing::Test {
    Journal j;
    std::vector<std::string> loaded;
    std::unique_ptr<engine::World> w = make();

    // Ten frames a second makes each frame 0.1 game seconds, which the delayed calls below count
    // on.
    std::unique_ptr<engine::World> make() {
        engine::WorldOptions o;
        o.fps = 10.0f;
        // A builder runs long after this loop has moved on, so it owns its own copy of the name in
        // n.
        for (auto [index, name] : {std::pair{0, "Launch"}, std::pair{1, "Menu"}, std::pair{2, "Night"}})
            o.scenes.add(index, name, [this, n = std::string(name)](engine::World& w) {
                auto& root = w.create(n + "Root");
                // Journal and label go in through the constructor, so awake and on_enable are
                // journaled too. Frame steps are off by default here, and a test that wants them
                // sets note_steps. The object is called "LaunchRoot" while its label is just
                // "Launch".
                root.add<Probe>(&j, n);
                w.create("Child", &root).add<Probe>(&j, n + "Child");
            });
        auto world = std::make_unique<engine::World>(std::move(o));
        world->on_scene_loaded([this](const std::string& name) { loaded.push_back(name); });
        return world;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto* o : w->roots()) out.push_back(o->name());
        return out;
    }
};

// Outside a frame the load happens inside the call. The root gets awake and on_enable before its
// child is created, which gives the journal its order.
TEST_F(Scenes, LoadNowBuildsTheSceneAndCreatesItsObjects) {
    ASSERT_TRUE(w->load_scene_now("Launch"));
    EXPECT_EQ(w->active_scene(), "Launch");
    EXPECT_EQ(w->active_scene_index(), 0);
    EXPECT_THAT(j, ElementsAre("Launch.awake", "Launch.on_enable", "LaunchChild.awake", "LaunchChild.on_enable"));
    EXPECT_THAT(loaded, ElementsAre("Launch"));
    ASSERT_TRUE(w->load_scene_now(2));
    EXPECT_EQ(w->active_scene(), "Night");
}

TEST_F(Scenes, LoadReplacesTheSceneAtTheEndOfTheFrame) {
    w->load_scene_now("Launch");
    // This frame uses up the pending start calls, so that after the clear only the load itself
    // shows in the journal.
    w->frame();
    j.clear();
    Probe* launch = w->find_first<Probe>();
    // Only the root's probe journals its steps, so no LaunchChild.update is expected below.
    launch->note_steps = true;
    ASSERT_TRUE(w->load_scene("Menu"));
    EXPECT_EQ(w->active_scene(), "Launch") << "nothing happens before the frame ends";
    w->frame();
    // The old scene still gets its whole frame. Then every object is disabled before the first one
    // is destroyed, and only after that is the new scene built. Its start calls wait for the next
    // frame.
    EXPECT_THAT(j, ElementsAre("Launch.update", "Launch.late_update", "Launch.on_disable", "LaunchChild.on_disable",
                               "Launch.on_destroy", "LaunchChild.on_destroy", "Menu.awake", "Menu.on_enable",
                               "MenuChild.awake", "MenuChild.on_enable"));
    EXPECT_EQ(w->active_scene(), "Menu");
    EXPECT_EQ(w->active_scene_index(), 1);
    EXPECT_THAT(names(), ElementsAre("MenuRoot"));
    EXPECT_EQ(w->scene_loads(), 2u);
    j.clear();
    w->frame();
    EXPECT_THAT(j, ElementsAre("Menu.start", "MenuChild.start"));
}

// Requests by name and by index replace each other. Night is dropped before it is built, so it
// never reaches the loaded callback.
TEST_F(Scenes, LastRequestOfTheFrameWins) {
    w->load_scene_now("Launch");
    w->load_scene("Night");
    w->load_scene(1);
    w->frame();
    EXPECT_EQ(w->active_scene(), "Menu");
    EXPECT_THAT(loaded, ElementsAre("Launch", "Menu"));
    w->load_scene(2);
    w->load_scene("Launch");
    w->frame();
    EXPECT_EQ(w->active_scene(), "Launch");
}

TEST_F(Scenes, UnknownNameOrIndexWritesOneErrorAndLoadsNothing) {
    w->load_scene_now("Launch");
    struct Case {
        std::function<bool(engine::World&)> request;
        const char* error;
    };
    const Case cases[] = {
        {[](engine::World& x) { return x.load_scene("Attic"); }, "scene \"Attic\" is not in the build; nothing loaded"},
        {[](engine::World& x) { return x.load_scene(7); }, "no scene has build index 7; nothing loaded"},
        {[](engine::World& x) { return x.load_scene_now("Attic"); },
         "scene \"Attic\" is not in the build; nothing loaded"},
        {[](engine::World& x) { return x.load_scene_now(-1); }, "no scene has build index -1; nothing loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        w->logbook().clear();
        EXPECT_FALSE(c.request(*w));
        // A frame has to pass before the checks, or a request wrongly left pending would go
        // unnoticed.
        w->frame();
        EXPECT_THAT(enginetest::errors(*w), ElementsAre(c.error));
        EXPECT_EQ(w->active_scene(), "Launch");
        EXPECT_EQ(w->scene_loads(), 1u);
        EXPECT_THAT(names(), ElementsAre("LaunchRoot"));
    }
    // A bad request does not undo an earlier good one.
    w->load_scene("Menu");
    w->load_scene("Attic");
    w->frame();
    EXPECT_EQ(w->active_scene(), "Menu");
}

TEST_F(Scenes, KeptObjectsCarryOverWithTheirCallsAndTheStore) {
    w->load_scene_now("Launch");
    auto& keeper = w->create("Keeper");
    Probe& kept = keeper.add<Probe>(&j, "kept");
    Probe& child = w->create("KeptChild", &keeper).add<Probe>(&j, "keptChild");
    w->keep_across_loads(child.object());  // keeps its whole root tree
    // Due after five frames of 0.1 seconds. The load comes at the end of the second frame, so the
    // call is still pending when the scene is replaced.
    kept.invoke("ping", 0.5);
    Probe* doomed = w->find_first<Probe>();
    doomed->invoke("ping", 0.5);
    w->prefs().set_int("Coins", 12);
    w->frame();
    j.clear();
    w->load_scene("Menu");
    w->frame();
    EXPECT_THAT(names(), ElementsAre("Keeper", "MenuRoot"));
    EXPECT_EQ(w->prefs().get_int("Coins"), 12);
    // Seven frames have passed by the end of this, 0.7 seconds in all, so both pings would be due.
    // Only the kept probe is still there to receive its own.
    w->run_frames(5);
    EXPECT_EQ(kept.pings, 1);
    EXPECT_THAT(j, ::testing::Not(::testing::Contains("kept.on_disable")));
    EXPECT_THAT(j, ::testing::Contains("kept.ping"));
    EXPECT_THAT(j, ::testing::Not(::testing::Contains("Launch.ping")));
}

TEST_F(Scenes, LoadNowDuringAFrameWaitsForTheEndOfIt) {
    w->load_scene_now("Launch");
    Probe* p = w->find_first<Probe>();
    p->note_steps = true;
    std::string during;
    // The hook also fires for start and other calls, hence the filter. Reading active_scene right
    // after the request shows that the old scene stays active for the rest of the update.
    p->on_hook = [&](Probe& self, const std::string& hook) {
        if (hook != "update") return;
        self.world().load_scene_now("Night");
        during = self.world().active_scene();
    };
    w->frame();
    EXPECT_EQ(during, "Launch");
    EXPECT_EQ(w->active_scene(), "Night");
}

TEST_F(Scenes, ALoadRequestedWhileBuildingHappensAtTheNextFrameEnd) {
    // A separate world is needed because the fixture's builders never ask for another load.
    engine::WorldOptions o;
    o.scenes.add(0, "Splash", [](engine::World& w) { w.load_scene("Home"); });
    o.scenes.add(1, "Home", [](engine::World& w) { w.create("HomeRoot"); });
    engine::World x(std::move(o));
    x.load_scene_now("Splash");
    EXPECT_EQ(x.active_scene(), "Splash");
    x.frame();
    EXPECT_EQ(x.active_scene(), "Home");
}

TEST_F(Scenes, RegistryFindsByNameAndIndex) {
    engine::SceneRegistry r;
    r.add(0, "A", [](engine::World&) {});
    // Build indexes may have gaps: with 0 and 3 registered, index 1 gives null. Names are matched
    // by exact case.
    r.add(3, "D", [](engine::World&) {});
    ASSERT_NE(r.by_name("D"), nullptr);
    EXPECT_EQ(r.by_name("D")->index, 3);
    EXPECT_EQ(r.by_index(0)->name, "A");
    EXPECT_EQ(r.by_index(1), nullptr);
    EXPECT_EQ(r.by_name("a"), nullptr);
}

}  // namespace

// The frame loop: its order, time and time scale, and the main-loop queue.
#include <atomic>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "probe.h"

namespace {

using enginetest::Journal;
using enginetest::Probe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(FrameLoop, StepsRunInTheDocumentedOrder) {
    engine::SceneRegistry scenes;
    Journal j;
    // Runs when the scene is loaded, which is why the journal shows next.awake and next.on_enable
    // last.
    scenes.add(0, "Next", [&](engine::World& w) { w.create("n").add<Probe>(&j, "next"); });
    engine::WorldOptions opts;
    opts.scenes = std::move(scenes);
    engine::World w(std::move(opts));

    auto& o = w.create("o");
    Probe& p = o.add<Probe>(&j, "p", true);
    Probe& doomed = w.create("d").add<Probe>(&j, "doomed");
    // Drops the lines written while the objects were created, leaving only what the frame does.
    j.clear();
    w.post([&] { j.push_back("posted"); });
    p.invoke("ping", 0.0);
    // With no duration the tween finishes in its first step, which comes after the updates and
    // before the delayed calls.
    w.tweens().move_local(o, glm::vec3(1.0f), 0.0f, [&] { j.push_back("tween done"); });
    // Destroyed before its first frame, this probe gets no start, but its on_disable and
    // on_destroy still run at the end of the frame.
    w.destroy(doomed.object());
    // The load waits for the end of the frame: p still gets its whole frame and is torn down
    // before the new scene's objects wake. Their start is left for the next frame.
    w.load_scene("Next");
    w.frame();
    EXPECT_THAT(j, ElementsAre("p.start", "posted", "p.update", "tween done", "p.ping", "p.late_update",
                               "doomed.on_disable", "doomed.on_destroy", "p.on_disable", "p.on_destroy", "next.awake",
                               "next.on_enable"));
}

TEST(FrameLoop, TimeAdvancesByTheScaledFixedStep) {
    engine::World w(enginetest::at_fps(50.0f));
    EXPECT_FLOAT_EQ(w.fixed_step(), 0.02f);
    w.run_frames(10);
    EXPECT_NEAR(w.time(), 0.2, 1e-6);
    EXPECT_NEAR(w.unscaled_time(), 0.2, 1e-6);
    EXPECT_FLOAT_EQ(w.delta_time(), 0.02f);
    w.set_time_scale(0.5f);
    // Counts unscaled seconds: 1.0 s at 50 fps is 50 more frames whatever the scale. Game time
    // gains only 0.5 and reaches 0.7, while unscaled time reaches 1.2.
    w.run_seconds(1.0);
    EXPECT_EQ(w.frame_count(), 60u);
    EXPECT_NEAR(w.time(), 0.7, 1e-6);
    EXPECT_NEAR(w.unscaled_time(), 1.2, 1e-6);
    EXPECT_FLOAT_EQ(w.delta_time(), 0.01f);
    w.set_time_scale(-3.0f);
    EXPECT_EQ(w.time_scale(), 0.0f) << "a negative scale freezes";
}

TEST(FrameLoop, ScaleZeroFreezesGameTimeButFrameStepsStillRun) {
    engine::World w(enginetest::at_fps(10.0f));
    Journal j;
    Probe& p = enginetest::probe(w, j, "p");
    w.frame();
    double before = w.time();
    w.set_time_scale(0.0f);
    // Due at game time 0.15, as one frame has already brought the clock to 0.1.
    p.invoke("ping", 0.05);
    w.run_frames(20);
    // One update before the freeze and twenty during it. Unscaled time likewise counts all 21
    // frames, giving 2.1 s.
    EXPECT_EQ(p.updates, 21);
    EXPECT_EQ(p.last_delta, 0.0f);
    EXPECT_EQ(w.time(), before);
    EXPECT_NEAR(w.unscaled_time(), 2.1, 1e-5);
    EXPECT_EQ(p.pings, 0) << "delayed calls wait with game time";
    w.set_time_scale(1.0f);
    // Game time moves from 0.1 to 0.2 and passes the due time of 0.15.
    w.frame();
    EXPECT_EQ(p.pings, 1);
}

TEST(MainLoopQueue, DrainsAfterStartsAndBeforeFrameStepsOneAtATime) {
    engine::World w;
    Journal j;
    w.post([&] {
        j.push_back("first begins");
        // Posted during the drain, so it is held for the next frame. A callback that posts itself
        // again therefore cannot keep one frame from ending.
        w.post([&] { j.push_back("posted while draining"); });
        j.push_back("first ends");
    });
    w.post([&] { j.push_back("second"); });
    EXPECT_EQ(w.posted_count(), 2u);
    w.create("o").add<Probe>(&j, "p", true);
    j.clear();
    w.frame();
    EXPECT_THAT(j, ElementsAre("p.start", "first begins", "first ends", "second", "p.update", "p.late_update"));
    j.clear();
    w.frame();
    EXPECT_THAT(j, ElementsAre("posted while draining", "p.update", "p.late_update"));
}

TEST(MainLoopQueue, DelayedPostsCountUnscaledTimeAndKeepTheirOrder) {
    engine::World w(enginetest::at_fps(10.0f));
    Journal j;
    w.set_time_scale(0.0f);  // a paused game still hears from the platform
    w.post_after(0.3, [&] { j.push_back("late"); });
    w.post_after(0.1, [&] { j.push_back("early"); });
    w.post_after(0.3, [&] { j.push_back("late, posted second"); });
    // A negative delay counts as already due, and it runs ahead of the earlier posts because due
    // time decides before posting order.
    w.post_after(-1.0, [&] { j.push_back("now"); });
    // Posts still waiting for their delay are counted too.
    EXPECT_EQ(w.posted_count(), 4u);
    w.frame();
    EXPECT_THAT(j, ElementsAre("now", "early")) << "in due order; 0.1 s at 10 fps is the first frame";
    w.frame();
    EXPECT_THAT(j, ElementsAre("now", "early"));
    // The third frame reaches 0.3 s of unscaled time. The two posts with that delay run in the
    // order they were posted.
    w.frame();
    EXPECT_THAT(j, ElementsAre("now", "early", "late", "late, posted second"));
    EXPECT_EQ(w.posted_count(), 0u);
}

TEST(MainLoopQueue, ThrowingCallbackIsReportedAndTheRestRun) {
    engine::World w;
    int ran = 0;
    w.post([] { throw std::runtime_error("no network"); });
    // Stands behind the throwing callback in the queue, so it runs only if the drain goes on after
    // the error.
    w.post([&] { ++ran; });
    w.frame();
    EXPECT_EQ(ran, 1);
    EXPECT_THAT(enginetest::errors(w), ElementsAre("main-loop callback threw: no network"));
}

TEST(MainLoopQueue, AcceptsPostsFromOtherThreads) {
    engine::World w;
    std::atomic<int> ran{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i) w.post([&] { ++ran; });
        });
    // Joining first makes sure that all posts are in the queue before the frame drains it, so a
    // single frame must run all 4 × 250 callbacks.
    for (auto& t : threads) t.join();
    w.frame();
    EXPECT_EQ(ran.load(), 1000);
}

TEST(Log, KeepsOrdinaryAndErrorLinesInOrderWithTheirTimes) {
    engine::World w(enginetest::at_fps(10.0f));
    w.log("one");
    w.set_time_scale(0.5f);
    // Two frames at half speed: 0.2 s of unscaled time but 0.1 s of game time, so the two stamps
    // on the second line can be told apart.
    w.run_frames(2);
    w.log_error("two");
    const auto& lines = w.logbook().lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "one");
    EXPECT_FALSE(lines[0].error);
    EXPECT_EQ(lines[1].text, "two");
    EXPECT_TRUE(lines[1].error);
    EXPECT_EQ(lines[1].frame, 2u);
    EXPECT_NEAR(lines[1].unscaled_time, 0.2, 1e-6);
    EXPECT_NEAR(lines[1].game_time, 0.1, 1e-6);
    std::vector<std::string> sunk;
    w.logbook().set_sink([&](const engine::LogLine& l) { sunk.push_back(l.text); });
    // Stops new lines from being stored without silencing the sink or dropping lines already kept,
    // so the log still holds two after the third is written.
    w.logbook().set_keep(false);
    w.log("three");
    EXPECT_THAT(sunk, ElementsAre("three"));
    EXPECT_EQ(w.logbook().lines().size(), 2u);
    EXPECT_TRUE(w.logbook().contains("two"));
    EXPECT_EQ(w.logbook().count("one"), 1u);
}

TEST(ByName, CallCoercesItsArgumentOrReportsWhyNot) {
    engine::World w;
    Journal j;
    Probe& p = enginetest::probe(w, j, "p");
    EXPECT_TRUE(p.call("ping"));
    EXPECT_TRUE(p.call("say", engine::Value{std::string("hi")}));
    // A number is not turned into text. The call is refused before the method runs, so the journal
    // has no line for it.
    EXPECT_FALSE(p.call("say", engine::Value{std::int32_t{3}}));
    EXPECT_FALSE(p.call("nothing"));
    EXPECT_THAT(j, ElementsAre("p.ping", "p.say hi"));
    EXPECT_THAT(enginetest::errors(w),
                ElementsAre("p: Probe.say takes a text, not 3", "p: Probe has no method \"nothing\""));
}

TEST(ByName, ValuesCoerceOnlyWithoutLoss) {
    using engine::Value;
    using engine::ValueKind;
    struct Case {
        Value in;
        ValueKind to;
        // Empty when the conversion must be refused.
        std::optional<Value> out;
    };
    // Whole reals become integers but 2.5 does not, since its fraction would be lost. Likewise 1
    // can stand for true, while 2 has no boolean equal.
    const Case cases[] = {
        {Value{std::int32_t{2}}, ValueKind::real, Value{2.0f}},
        {Value{2.0f}, ValueKind::integer, Value{std::int32_t{2}}},
        {Value{2.5f}, ValueKind::integer, std::nullopt},
        {Value{std::int32_t{1}}, ValueKind::boolean, Value{true}},
        {Value{std::int32_t{2}}, ValueKind::boolean, std::nullopt},
        {Value{std::string("x")}, ValueKind::integer, std::nullopt},
        {Value{true}, ValueKind::boolean, Value{true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::to_text(c.in));
        EXPECT_EQ(engine::coerce(c.in, c.to), c.out);
    }
    // Uses the short form of the number, not the longer digits of the nearest float.
    EXPECT_EQ(engine::to_text(Value{0.1f}), "0.1");
    EXPECT_EQ(engine::to_text(Value{false}), "false");
}

TEST(ByName, FieldsReadAndWriteThroughTheTable) {
    engine::World w;
    Journal j;
    Probe& p = enginetest::probe(w, j, "p");
    const engine::FieldInfo* f = p.type().field("label");
    // The lines below use the pointer, so the test must stop here if the field is not found. An
    // unknown name gives null, as checked further down.
    ASSERT_NE(f, nullptr);
    f->set(p, engine::Value{std::string("renamed")});
    EXPECT_EQ(p.label, "renamed");
    EXPECT_EQ(f->get(p), engine::Value{std::string("renamed")});
    EXPECT_EQ(p.type().field("missing"), nullptr);
    // A property of the type, not the instance: it can be read from a component or from the static
    // type without creating one.
    EXPECT_TRUE(p.type().has_update);
    EXPECT_FALSE(engine::Text::static_type().has_update);
}

}  // namespace

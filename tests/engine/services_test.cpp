// The small services: randomness, touch controls, tweens, render state,
// camera, audio, animation and the device.
#include <cfloat>
#include <cmath>
#include <climits>
#include <set>
#include <stdexcept>

#include <glm/gtx/norm.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "engine/math.h"
#include "probe.h"

namespace {

using enginetest::Journal;
using enginetest::Probe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- randomness ----

TEST(Random, FloatRangeIsClosedAndStaysInside) {
    engine::Random r(3);
    // These are chosen for rounding trouble. 1.0f and 1.0000001f are neighbouring floats with
    // nothing between them. From -FLT_MAX to FLT_MAX the width hi - lo overflows to infinity, so
    // scaling a draw by the width would leave the range.
    const std::pair<float, float> ranges[] = {
        {0.0f, 1.0f}, {-0.1f, 0.3f}, {1.0f, 1.0000001f}, {-FLT_MAX, FLT_MAX}, {100.0f, 100.5f}, {-5.0f, -4.9f}};
    for (auto [lo, hi] : ranges) {
        // Each extreme starts at the opposite end, so any draw can move it.
        float seen_lo = hi, seen_hi = lo;
        for (int i = 0; i < 20000; ++i) {
            float v = r.range(lo, hi);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            seen_lo = std::min(seen_lo, v);
            seen_hi = std::max(seen_hi, v);
        }
        // With neighbouring floats the only possible results are the two ends, and both must turn
        // up. A wider range is only asked to come within one percent of each end.
        if (std::nextafter(lo, hi) == hi) {
            EXPECT_EQ(seen_lo, lo) << "both ends of a one-step range";
            EXPECT_EQ(seen_hi, hi);
        } else {
            EXPECT_LT(seen_lo, lo + (hi - lo) * 0.01f) << "spread over the range";
            EXPECT_GT(seen_hi, hi - (hi - lo) * 0.01f);
        }
    }
    // An empty or reversed range gives back its first argument.
    EXPECT_EQ(r.range(2.0f, 2.0f), 2.0f);
    EXPECT_EQ(r.range(3.0f, 1.0f), 3.0f);
}

TEST(Random, IntRangeIsHalfOpen) {
    engine::Random r(5);
    std::set<int> seen;
    for (int i = 0; i < 3000; ++i) {
        int v = r.range(-1, 2);
        ASSERT_GE(v, -1);
        ASSERT_LT(v, 2);
        seen.insert(v);
    }
    // The set is sorted and free of duplicates, so this proves that every value turned up and that
    // 2 did not.
    EXPECT_THAT(seen, ElementsAre(-1, 0, 1));
    EXPECT_EQ(r.range(4, 5), 4);
    EXPECT_EQ(r.range(4, 4), 4);
    // As with floats, an empty or reversed range gives its first argument, even though an upper
    // bound is otherwise left out.
    EXPECT_EQ(r.range(9, 2), 9);
    for (int i = 0; i < 1000; ++i) {
        // The width here is 4294967295, which does not fit an int, so computing it as one would
        // overflow.
        int v = r.range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
    }
}

TEST(Random, SameSeedSameDraws) {
    engine::World a(enginetest::at_fps(60.0f, 42)), b(enginetest::at_fps(60.0f, 42)), c(enginetest::at_fps(60.0f, 43));
    std::vector<float> da, db, dc;
    for (int i = 0; i < 50; ++i) {
        // Each entry mixes a float draw with an int draw, so both kinds must repeat. The worlds
        // take turns drawing, which would break the match if they shared one generator.
        da.push_back(a.random().range(0.0f, 1.0f) + static_cast<float>(a.random().range(0, 100)));
        db.push_back(b.random().range(0.0f, 1.0f) + static_cast<float>(b.random().range(0, 100)));
        dc.push_back(c.random().range(0.0f, 1.0f) + static_cast<float>(c.random().range(0, 100)));
    }
    EXPECT_EQ(da, db);
    EXPECT_NE(da, dc);
}

// ---- touch controls ----

TEST(Touch, PressedAndReleasedLastOneFrameHeldInBetween) {
    engine::World w;
    auto& t = w.touch();
    struct Seen {
        bool pressed, held, released;
        // ElementsAre compares the rows with this.
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    Journal j;
    Probe& p = enginetest::probe(w, j, "p");
    // Without this the probe would not report update, and the hook below would record nothing.
    p.note_steps = true;
    // The flags are read from inside update, as a component would see them. The filter keeps one
    // row per frame, since start calls the hook as well.
    p.on_hook = [&](Probe&, const std::string& hook) {
        if (hook == "update") seen.push_back({t.pressed("Jump"), t.held("Jump"), t.released("Jump")});
    };
    w.frame();
    // Pressed between frames, so the next frame is the one that sees it as new.
    t.press("Jump");
    w.frame();
    w.frame();
    t.press("Jump");  // already held: no new press
    w.frame();
    t.release("Jump");
    w.frame();
    w.frame();
    // One row for each of the six frames: idle, new press, held, held again despite the second
    // press, released, idle. In the release frame held is already false.
    EXPECT_THAT(seen, ElementsAre(Seen{false, false, false}, Seen{true, true, false}, Seen{false, true, false},
                                  Seen{false, true, false}, Seen{false, false, true}, Seen{false, false, false}));
    // A control that was never pressed reads as not held and is no error.
    EXPECT_FALSE(t.held("Never"));
    t.set_swipe_in("Pad", true);
    EXPECT_TRUE(t.swipe_in("Pad"));
}

// ---- tweens ----

struct Tweening : ::testing::Test {
    // The objects below are created in this world, so it has to come first. A frame is 0.1
    // seconds, so a tween of 0.4 takes four.
    engine::World w{enginetest::at_fps(10.0f)};
    engine::GameObject& door = w.create("door");
    engine::GameObject& lid = w.create("lid");
    std::vector<std::string> done;
};

TEST_F(Tweening, MovesToTheTargetOverItsDurationThenCallsBackOnce) {
    w.tweens().move_local(door, {0, 0, 2}, 0.4f, [&] { done.push_back("door"); });
    EXPECT_TRUE(w.tweens().active(door));
    w.frame();
    // Only the bounds are checked after the first frame, so the shape of the movement is left
    // open.
    EXPECT_GT(door.local_position().z, 0.0f);
    EXPECT_LT(door.local_position().z, 2.0f);
    w.run_frames(2);
    EXPECT_THAT(done, IsEmpty());
    w.frame();
    // The comparison is exact, so the last step has to land on the target itself and not on a sum
    // of small steps.
    EXPECT_EQ(door.local_position(), glm::vec3(0, 0, 2));
    EXPECT_THAT(done, ElementsAre("door"));
    w.run_frames(3);
    EXPECT_THAT(done, ElementsAre("door"));
    EXPECT_FALSE(w.tweens().active(door));
}

TEST_F(Tweening, ZeroDurationCompletesAtTheFirstStepEvenWhenFrozen) {
    w.set_time_scale(0.0f);
    // With frozen time both the elapsed time and the duration are zero, so progress cannot be
    // found by dividing one by the other. The tween has to count as finished at once.
    w.tweens().rotate_local(lid, {0, 90, 0}, 0.0f, [&] { done.push_back("lid"); });
    w.tweens().move_local(door, {1, 0, 0}, 1.0f, [&] { done.push_back("door"); });
    w.frame();
    EXPECT_THAT(done, ElementsAre("lid"));
    // A quaternion and its negative are the same rotation, so a dot product of either 1 or -1 is a
    // match.
    EXPECT_NEAR(std::fabs(glm::dot(lid.local_rotation(), engine::euler({0, 90, 0}))), 1.0f, 1e-6f);
    EXPECT_EQ(door.local_position(), glm::vec3(0)) << "frozen time moves nothing";
}

TEST_F(Tweening, KillStopsOnlyThatObjectWithoutCallback) {
    w.tweens().move_local(door, {0, 0, 2}, 0.4f, [&] { done.push_back("door"); });
    w.tweens().move_local(lid, {0, 3, 0}, 0.2f, [&] { done.push_back("lid"); });
    auto& gone = w.create("gone");
    w.tweens().move_local(gone, {1, 1, 1}, 0.4f, [&] { done.push_back("gone"); });
    w.frame();
    glm::vec3 where = door.local_position();
    // The object only goes away at the end of the next frame, while the kill below takes effect at
    // once. Neither tween may call back.
    w.destroy(gone);
    w.tweens().kill(door);
    w.run_frames(5);
    EXPECT_EQ(door.local_position(), where) << "left where it stood";
    // The lid's tween of 0.2 seconds ends in the second frame, untouched by the kill and the
    // destruction around it.
    EXPECT_THAT(done, ElementsAre("lid")) << "the destroyed object's tween ends without a call";
    EXPECT_EQ(w.tweens().size(), 0u);
}

TEST_F(Tweening, RotatesTheShortWayAndThrowingCallbacksAreReported) {
    lid.set_local_rotation(engine::euler({0, 350, 0}));
    // From 350 to 10 degrees is 20 degrees by way of 360. The long way round would pass near 180
    // halfway, which the check after one frame rules out.
    w.tweens().rotate_local(lid, {0, 10, 0}, 0.2f, [] { throw std::runtime_error("hinge"); });
    w.tweens().move_local(door, {1, 0, 0}, 0.2f, [&] { done.push_back("door"); });
    w.frame();
    float y = engine::euler_angles(lid.local_rotation()).y;
    EXPECT_TRUE(y > 350.0f || y < 10.0f) << y;
    w.frame();
    // Both tweens end in the same frame, and the exception from the lid's callback must not keep
    // the door's from running.
    EXPECT_THAT(done, ElementsAre("door"));
    EXPECT_THAT(enginetest::errors(w), ElementsAre("a tween's completion call threw: hinge"));
}

// ---- render state ----

TEST(Render, BlendSetsPropertiesInPlace) {
    engine::Material day{"day", {{"_Tint", {1, 1, 1, 1}}, {"_Exposure", {1.3f, 0, 0, 0}}, {"_DayOnly", {5, 5, 5, 5}}}};
    engine::Material night{"night", {{"_Tint", {0, 0, 0.5f, 1}}, {"_Exposure", {0.3f, 0, 0, 0}}}};
    engine::Material sky{"sky", {{"_SkyOnly", {7, 0, 0, 0}}}};
    // A quarter of the way from day to night: blue is 1 * 0.75 + 0.5 * 0.25 = 0.875, and exposure
    // is 1.3 * 0.75 + 0.3 * 0.25 = 1.05. Shared properties are added to sky if it lacks them, and
    // its own others are kept.
    sky.blend(day, night, 0.25f);
    EXPECT_EQ(sky.get("_Tint"), glm::vec4(0.75f, 0.75f, 0.875f, 1));
    EXPECT_FLOAT_EQ(sky.get("_Exposure").x, 1.05f);
    // Reading a property the material does not have gives zeros.
    EXPECT_EQ(sky.get("_DayOnly"), glm::vec4(0)) << "only shared properties are blended";
    EXPECT_EQ(sky.get("_SkyOnly").x, 7.0f);
    // A factor of 4 counts as 1, which gives night's values exactly.
    sky.blend(day, night, 4.0f);  // clamped
    EXPECT_EQ(sky.get("_Tint"), night.get("_Tint"));
    // Target and source are the same material here, so each property must be read before it is
    // overwritten. Blue becomes (1 + 0.5) / 2 = 0.75.
    day.blend(day, night, 0.5f);  // in place, from itself
    EXPECT_EQ(day.get("_Tint"), glm::vec4(0.5f, 0.5f, 0.75f, 1));

    engine::World w;
    w.render().sky = std::make_shared<engine::Material>(night);
    w.render().ambient = engine::AmbientMode::three_colour;
    w.render().refresh_environment();
    // Two calls in a row count as two and are not merged.
    w.render().refresh_environment();
    EXPECT_EQ(w.render().environment_refreshes, 2);
    EXPECT_EQ(w.render().sky->name, "night");
}

// ---- camera ----

TEST(CameraTest, MainCameraIsTheFirstEnabledOneTaggedSoOnAnActiveObject) {
    engine::World w;
    EXPECT_EQ(w.main_camera(), nullptr);
    // Enabled and created first, but without the tag it is never chosen.
    auto& untagged = w.create("Side").add<engine::Camera>();
    (void)untagged;
    auto& eye = w.create("Eye");
    eye.set_tag("MainCamera");
    auto& cam = eye.add<engine::Camera>();
    auto& spare_obj = w.create("Spare");
    spare_obj.set_tag("MainCamera");
    auto& spare = spare_obj.add<engine::Camera>();
    EXPECT_EQ(w.main_camera(), &cam);
    cam.set_enabled(false);
    EXPECT_EQ(w.main_camera(), &spare);
    // Enabled again before its object is hidden, so that the hidden object alone is what rules
    // this camera out.
    cam.set_enabled(true);
    eye.set_active(false);
    EXPECT_EQ(w.main_camera(), &spare);
    w.destroy(spare_obj);
    // The destroyed camera is only gone after the frame ends. What remains is an untagged camera
    // and one on a hidden object, so there is no main camera.
    w.frame();
    EXPECT_EQ(w.main_camera(), nullptr);
}

TEST(CameraTest, ScreenPointsBecomeRaysFromTheCamera) {
    engine::World w;
    auto& eye = w.create("Eye");
    eye.set_tag("MainCamera");
    eye.set_local_position({1, 2, 3});
    // A quarter turn about y brings the camera's forward direction from +z to +x.
    eye.set_local_rotation(engine::euler({0, 90, 0}));
    auto& cam = eye.add<engine::Camera>();
    // The pixel positions below are measured against this size: (400, 300) is the centre and y =
    // 600 is an edge.
    w.screen() = {800, 600};
    engine::Ray centre = cam.screen_point_to_ray(400, 300);
    EXPECT_EQ(centre.origin, glm::vec3(1, 2, 3));
    EXPECT_NEAR(glm::distance(centre.direction, glm::vec3(1, 0, 0)), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::distance(cam.forward(), glm::vec3(1, 0, 0)), 0.0f, 1e-6f);
    engine::Ray top = cam.screen_point_to_ray(400, 600);
    // Unit length is checked first, since the arc cosine of the dot product gives the angle only
    // for unit vectors. The 30 degrees come from a vertical field of view of 60.
    EXPECT_NEAR(glm::length(top.direction), 1.0f, 1e-6f);
    EXPECT_NEAR(glm::degrees(std::acos(glm::dot(top.direction, centre.direction))), 30.0f, 1e-3f)
        << "half the vertical field of view";
    EXPECT_EQ(w.screen().width, 800);
}

// ---- audio, animation, particles ----

TEST(Media, PlaysAreCountedAndRecorded) {
    engine::World w;
    auto& o = w.create("Door");
    auto& knock = o.add<engine::AudioSource>();
    knock.clip = engine::make_clip("knock");
    knock.play();
    knock.play_one_shot(engine::make_clip("creak"));
    // Both ways of playing add to one count, and last_clip follows whichever came last.
    EXPECT_EQ(knock.plays(), 2);
    EXPECT_EQ(knock.last_clip(), "creak");
    EXPECT_EQ(knock.type().field("plays")->get(knock), engine::Value{std::int32_t{2}});
    // A count set to the top of its type stays there.
    knock.type().field("plays")->set(knock, engine::Value{std::numeric_limits<std::int32_t>::max()});
    knock.play();
    knock.play_one_shot(engine::make_clip("creak"));
    EXPECT_EQ(knock.plays(), std::numeric_limits<std::int32_t>::max());

    // Hidden first so that adding the bell does not enable it before play_on_enable is set. The
    // two later activations are then the two plays.
    o.set_active(false);
    auto& bell = o.add<engine::AudioSource>();
    bell.play_on_enable = true;
    o.set_active(true);
    o.set_active(false);
    o.set_active(true);
    EXPECT_EQ(bell.plays(), 2) << "sounds each time it is enabled";

    w.listener().volume = 0.5f;
    w.listener().paused = true;
    EXPECT_EQ(w.listener().volume, 0.5f);

    auto& anim = o.add<engine::Animator>();
    anim.play("Open");
    // A trigger goes into triggers and into the shared history but leaves the state alone. History
    // keeps states and triggers together in call order.
    anim.set_trigger("Knock");
    anim.play("Idle");
    EXPECT_EQ(anim.last(), "Idle");
    EXPECT_EQ(anim.state(), "Idle");
    EXPECT_THAT(anim.triggers(), ElementsAre("Knock"));
    EXPECT_THAT(anim.history(), ElementsAre("Open", "Knock", "Idle"));

    auto& sparks = o.add<engine::ParticleSystem>();
    sparks.play();
    sparks.emit(12);
    sparks.emit(3);
    sparks.stop();
    EXPECT_EQ(sparks.plays(), 1);
    EXPECT_EQ(sparks.stops(), 1);
    // Emitted particles add up, 12 + 3 = 15, and emitting does not count as a play.
    EXPECT_EQ(sparks.emitted(), 15);
    EXPECT_FALSE(sparks.playing());
}

TEST(Media, AnimationEventsCallMethodsByName) {
    engine::World w;
    Journal j;
    Probe& p = enginetest::probe(w, j, "door");
    // Events look for their method among the components of the animator's own object, so the
    // animator must sit beside the probe.
    auto& anim = p.object().add<engine::Animator>();
    EXPECT_TRUE(anim.fire_event("ping"));
    // The value is handed to the method as its argument.
    EXPECT_TRUE(anim.fire_event("say", engine::Value{std::string("open")}));
    // An unknown method gives false and one error that names the object, and nothing is thrown.
    EXPECT_FALSE(anim.fire_event("slam"));
    EXPECT_THAT(j, ElementsAre("door.ping", "door.say open"));
    EXPECT_THAT(enginetest::errors(w),
                ElementsAre("door: no component has the animation event's method \"slam\""));
}

// ---- device ----

TEST(DeviceTest, ReachabilityClocksLinksAndQuit) {
    engine::World w;
    auto& d = w.device();
    EXPECT_TRUE(d.online());
    // Every kind of connection counts as online except none.
    d.reachability = engine::Reachability::none;
    EXPECT_FALSE(d.online());
    d.reachability = engine::Reachability::carrier;
    EXPECT_TRUE(d.online());
    EXPECT_STREQ(engine::reachability_name(engine::Reachability::carrier), "carrier");

    auto t0 = d.utc;
    // The test moves the clock itself, so the difference can be compared exactly.
    d.advance_clock(std::chrono::hours(25));
    EXPECT_EQ(d.utc - t0, std::chrono::hours(25));
    d.local_offset = std::chrono::hours(-5);
    // Local time is utc plus the offset, so with an offset of -5 hours utc is 5 hours ahead.
    EXPECT_EQ(d.utc - d.local(), std::chrono::hours(5));

    w.open_link("https://example.com/privacy");
    // Opening a link leaves two traces, an entry in the device's list and a line in the logbook.
    EXPECT_THAT(d.opened_links, ElementsAre("https://example.com/privacy"));
    EXPECT_TRUE(w.logbook().contains("open link https://example.com/privacy"));
    d.sleep_timeout = -1;
    d.system_memory_mb = 1024;
    EXPECT_FALSE(d.quit_requested);
    // Quitting only raises a flag, so the test process carries on.
    d.quit();
    EXPECT_TRUE(d.quit_requested);
}

}  // namespace

// Vector and rotation helpers, the hierarchy's paths and re-parenting.
#include <cmath>
#include <random>

#include <glm/gtx/norm.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/math.h"
#include "engine/world.h"

namespace {

using glm::quat;
using glm::vec3;

void expect_near(const vec3& a, const vec3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The same rotation (q and -q turn alike).
void expect_same_rotation(const quat& a, const quat& b, float eps = 1e-5f) {
    // For unit quaternions the dot product is the cosine of half the angle between them. It is
    // flat near 1: an eps of 1e-5 lets a difference of about half a degree pass, so comparing
    // turned vectors is the stricter check.
    EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, eps) << "a=" << a.w << "," << a.x << "," << a.y << "," << a.z
                                                      << " b=" << b.w << "," << b.x << "," << b.y << "," << b.z;
}

TEST(MoveTowards, StepsByAtMostTheDeltaAndNeverPast) {
    struct Case {
        vec3 from, to;
        float delta;
        vec3 want;
    };
    const Case cases[] = {
        {{0, 0, 0}, {10, 0, 0}, 3.0f, {3, 0, 0}},
        {{0, 0, 0}, {10, 0, 0}, 10.0f, {10, 0, 0}},
        {{0, 0, 0}, {10, 0, 0}, 25.0f, {10, 0, 0}},   // never past
        {{1, 1, 1}, {1, 1, 1}, 1.0f, {1, 1, 1}},      // already there
        {{0, 0, 0}, {0, 3, 4}, 2.5f, {0, 1.5f, 2}},   // along the diagonal
        {{5, 0, 0}, {5, 0, 0}, 0.0f, {5, 0, 0}},
        {{0, 0, 0}, {0, 0, 1e-4f}, 1.0f, {0, 0, 1e-4f}},
    };
    // In the diagonal case the distance is 5 (sides 3 and 4), so 2.5 covers half of it and gives
    // {0, 1.5, 2}. The second check, that the result is no farther from the target than the start,
    // also holds for a delta of 0.
    for (const Case& c : cases) {
        vec3 got = engine::move_towards(c.from, c.to, c.delta);
        expect_near(got, c.want);
        EXPECT_LE(glm::distance(got, c.to), glm::distance(c.from, c.to) + 1e-6f);
    }
    // Many small steps land exactly on the target, never beyond.
    vec3 p{0.0f};
    // The target is about 3.742 away, so 288 steps of 0.013 arrive and the other 712 must leave
    // the point where it is. The exact comparison below leaves no room for rounding drift.
    for (int i = 0; i < 1000; ++i) p = engine::move_towards(p, {1, 2, 3}, 0.013f);
    EXPECT_EQ(p, vec3(1, 2, 3));
}

TEST(FromToRotation, TurnsOneDirectionOntoTheOther) {
    const vec3 dirs[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 2, 3}, {-3, 0.5f, 2}};
    for (vec3 a : dirs)
        for (vec3 b : dirs) {
            // The loops take all 64 ordered pairs, among them each direction with itself. The
            // inputs may have any length, as {1, 2, 3} shows, while the result has to be a unit
            // quaternion.
            quat q = engine::from_to_rotation(a, b);
            EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
            expect_near(q * glm::normalize(a), glm::normalize(b), 1e-4f);
        }
}

TEST(FromToRotation, SameOppositeAndZeroCases) {
    expect_same_rotation(engine::from_to_rotation({0, 0, 2}, {0, 0, 5}), quat(1, 0, 0, 0));
    expect_same_rotation(engine::from_to_rotation({0, 0, 0}, {1, 0, 0}), quat(1, 0, 0, 0));
    expect_same_rotation(engine::from_to_rotation({1, 0, 0}, {0, 0, 0}), quat(1, 0, 0, 0));
    // Opposite: a half turn about an axis square to `from`.
    for (vec3 from : {vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1), vec3(0, 0, -1), vec3(1, 1, 0)}) {
        quat q = engine::from_to_rotation(from, -from);
        EXPECT_NEAR(std::fabs(q.w), 0.0f, 1e-6f) << "a half turn";
        vec3 axis(q.x, q.y, q.z);
        EXPECT_NEAR(glm::dot(axis, glm::normalize(from)), 0.0f, 1e-6f);
        expect_near(q * glm::normalize(from), -glm::normalize(from));
    }
    // Looking straight ahead then straight behind turns about y.
    quat back = engine::from_to_rotation({0, 0, 1}, {0, 0, -1});
    // The axis may come out as +y or -y, since a half turn is the same either way round; the
    // expected vector takes the sign that was returned.
    expect_near(vec3(back.x, back.y, back.z), vec3(0, 1, 0) * (back.y > 0 ? 1.0f : -1.0f));
}

TEST(Euler, AxesAndOrderOfApplication) {
    expect_near(engine::euler({0, 90, 0}) * vec3(0, 0, 1), {1, 0, 0});
    expect_near(engine::euler({90, 0, 0}) * vec3(0, 0, 1), {0, -1, 0});
    expect_near(engine::euler({0, 0, 90}) * vec3(1, 0, 0), {0, 1, 0});
    // z first, then x, then y.
    vec3 e{30, 45, 60};
    expect_same_rotation(engine::euler(e),
                         engine::euler({0, e.y, 0}) * engine::euler({e.x, 0, 0}) * engine::euler({0, 0, e.z}));
}

TEST(Euler, AnglesReadBackExactlyForOrdinaryAngles) {
    // In these cases x stays less than 90 degrees from level. Beyond that one rotation has two
    // triples, as {100, 0, 0} equals {80, 180, 180}, and the angles could not be expected back
    // unchanged.
    const vec3 cases[] = {{0, 0, 0},       {30, 45, 60},     {10, 350, 5},   {80, 120, 300}, {300, 10, 20},
                          {359, 359, 359}, {1, 0, 0},        {0, 180, 0},    {0, 0, 270},    {45, 270, 90},
                          {89, 45, 10},    {271, 200, 100}, {0.5f, 0.25f, 0}};
    for (vec3 e : cases) {
        SCOPED_TRACE(::testing::Message() << e.x << " " << e.y << " " << e.z);
        vec3 back = engine::euler_angles(engine::euler(e));
        expect_near(back, e, 1e-3f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        expect_same_rotation(engine::euler(back), engine::euler(e));
    }
    // Negative or large angles read back in [0, 360).
    expect_near(engine::euler_angles(engine::euler({-30, -90, 370})), {330, 270, 10}, 1e-3f);
    // Straight up or down: the same rotation, z folded into y.
    for (vec3 e : {vec3(90, 30, 0), vec3(270, 10, 40), vec3(90, 0, 25)})
        expect_same_rotation(engine::euler(engine::euler_angles(engine::euler(e))), engine::euler(e), 1e-4f);
}

TEST(Euler, RandomRotationsRoundTrip) {
    // The fixed seed repeats the same rotations on each run. They are compared as rotations, not
    // as angles, because different angles can mean the same turn.
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (int i = 0; i < 500; ++i) {
        quat q = glm::normalize(quat(d(gen), d(gen), d(gen), d(gen)));
        expect_same_rotation(engine::euler(engine::euler_angles(q)), q, 1e-5f);
    }
}

TEST(ApproxEqual, UsesASquaredDistanceOfOneInTenBillion) {
    EXPECT_TRUE(engine::approx_equal({1, 2, 3}, {1, 2, 3}));
    // Off by 5e-6, squared 2.5e-11, which is below the limit of 1e-10; the next pair is off by
    // 1e-4, squared 1e-8, and above it.
    EXPECT_TRUE(engine::approx_equal({1, 2, 3}, {1, 2, 3.000005f}));
    EXPECT_FALSE(engine::approx_equal({1, 2, 3}, {1, 2, 3.0001f}));
}

// ---- the hierarchy ----

struct Hierarchy : ::testing::Test {
    // Members are initialised in the order declared: the world first, then each parent before its
    // children. The two children named Hall tell a lookup that takes the first match from one that
    // searches on.
    engine::World w;
    engine::GameObject& house = w.create("House");
    engine::GameObject& hall = w.create("Hall", &house);
    engine::GameObject& door = w.create("Door", &hall);
    engine::GameObject& hall2 = w.create("Hall", &house);
    engine::GameObject& window = w.create("Window", &hall2);
};

TEST_F(Hierarchy, FindChildFollowsASlashJoinedPath) {
    struct Case {
        const char* path;
        engine::GameObject* want;
    };
    const Case cases[] = {
        {"Hall", &hall},           {"Hall/Door", &door}, {"Hall/Window", nullptr},  // the first Hall only
        {"Door", nullptr},         {"", nullptr},        {"Hall/Door/Knob", nullptr},
        {"Hall//Door", nullptr},   {"House", nullptr},
    };
    // The search starts below house, so the name of house itself does not match, whereas path()
    // begins with it. An empty path, or an empty part between two slashes, finds nothing.
    for (const Case& c : cases) EXPECT_EQ(house.find_child(c.path), c.want) << c.path;
    EXPECT_EQ(door.path(), "House/Hall/Door");
    EXPECT_EQ(house.child(1), &hall2);
    EXPECT_EQ(house.child(2), nullptr);
}

TEST_F(Hierarchy, WorldPoseComposesParents) {
    house.set_local_position({10, 0, 0});
    house.set_local_rotation(engine::euler({0, 90, 0}));
    house.set_local_scale(vec3(2.0f));
    hall.set_local_position({0, 0, 1});
    // hall's local {0, 0, 1} is doubled by house's scale, turned by 90 degrees about y to {2, 0,
    // 0} and moved by 10, which gives x = 12.
    expect_near(hall.position(), {12, 0, 0});
    expect_near(hall.forward(), {1, 0, 0});
    expect_near(hall.right(), {0, 0, -1});
    expect_near(hall.up(), {0, 1, 0});
    EXPECT_EQ(hall.lossy_scale(), vec3(2.0f));
    expect_near(vec3(hall.local_to_world()[3]), hall.position());
    door.set_position({0, 5, 0});
    expect_near(door.position(), {0, 5, 0});
}

TEST_F(Hierarchy, SetParentKeepsTheWorldPose) {
    house.set_local_position({10, 0, 0});
    house.set_local_rotation(engine::euler({0, 90, 0}));
    house.set_local_scale(vec3(2.0f));
    auto& lamp = w.create("Lamp");
    lamp.set_local_position({1, 2, 3});
    lamp.set_local_rotation(engine::euler({10, 20, 30}));
    lamp.set_local_scale(vec3(3.0f));
    vec3 pos = lamp.position();
    quat rot = lamp.rotation();

    lamp.set_parent(&hall);
    EXPECT_EQ(lamp.parent(), &hall);
    expect_near(lamp.position(), pos);
    expect_same_rotation(lamp.rotation(), rot);
    expect_near(lamp.lossy_scale(), vec3(3.0f));
    // hall has a world scale of 2 from house, so a lamp kept at 3 needs a local scale of 1.5.
    expect_near(lamp.local_scale(), vec3(1.5f));

    lamp.set_parent(nullptr);  // detach
    EXPECT_EQ(lamp.parent(), nullptr);
    expect_near(lamp.local_position(), pos);
    expect_same_rotation(lamp.local_rotation(), rot);
    expect_near(lamp.local_scale(), vec3(3.0f));
    EXPECT_THAT(hall.children(), ::testing::ElementsAre(&door));
}

TEST_F(Hierarchy, SetParentWithNonUniformScaleKeepsTheWorldPosition) {
    house.set_local_scale({2, 1, 4});
    hall.set_local_position({1, 1, 1});
    hall.set_local_rotation(engine::euler({0, 90, 0}));
    auto& lamp = w.create("Lamp");
    lamp.set_local_position({3, 4, 5});
    // Different scales per axis above a turned parent can shear, which a position, rotation and
    // scale cannot express. So only the position is checked, read both directly and from the
    // matrix.
    lamp.set_parent(&hall);
    expect_near(lamp.position(), {3, 4, 5}, 1e-4f);
    expect_near(vec3(lamp.local_to_world()[3]), {3, 4, 5}, 1e-4f);
}

TEST_F(Hierarchy, SetParentWithoutKeepingTheWorldKeepsTheLocalPose) {
    house.set_local_position({10, 0, 0});
    auto& lamp = w.create("Lamp");
    lamp.set_local_position({1, 2, 3});
    lamp.set_parent(&house, false);
    EXPECT_EQ(lamp.local_position(), vec3(1, 2, 3));
    EXPECT_EQ(lamp.position(), vec3(11, 2, 3));
}

TEST_F(Hierarchy, SetParentRefusesCyclesAndFollowsTheNewParentsActivity) {
    // door is a grandchild of house: hanging house beneath it would close a loop, so the call
    // leaves the parent as it was, as does making an object its own parent.
    house.set_parent(&door);
    EXPECT_EQ(house.parent(), nullptr);
    door.set_parent(&door);
    EXPECT_EQ(door.parent(), &hall);
    auto& shed = w.create("Shed");
    shed.set_active(false);
    door.set_parent(&shed);
    EXPECT_FALSE(door.active_in_scene());
    door.set_parent(&hall);
    EXPECT_TRUE(door.active_in_scene());
}

TEST_F(Hierarchy, RotateLocalTurnsAboutTheObjectsOwnAxes) {
    door.set_local_rotation(engine::euler({0, 90, 0}));
    door.rotate_local({0, 90, 0});
    expect_same_rotation(door.local_rotation(), engine::euler({0, 180, 0}));
    door.set_rotation(engine::euler({0, 0, 0}));
    expect_same_rotation(door.rotation(), quat(1, 0, 0, 0));
}

}  // namespace

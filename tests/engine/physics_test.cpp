/*
 * Runs scenes through the engine's physics and compares ray hits, events, velocities and positions
 * with numbers worked out by hand, with a test of every collider in turn, or with a second run. A
 * scene is built from named objects in a World, advanced by w.frame() or physics().step(), then
 * read through the physics and through Probes, which keep events as text. A collider with a body
 * is followed at each step, while one without is measured when it joins or is marked as moved, so
 * the order of moving, marking and stepping matters.
 */
#include "engine/physics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/world.h"

// Every allocation of the test program is counted, so that a test can tell
// whether a stretch of work allocated at all.
namespace {
// Initialised at compile time, so allocations made before main by other static objects are counted
// too. Tests use the difference between two readings; the total itself depends on what ran before.
std::atomic<std::size_t> allocations{0};
}  // namespace

void* operator new(std::size_t n) {
    // Relaxed order is enough: only the number matters, and no other data is published through it.
    // The array and nothrow forms of new end up here by default, so they are counted as well.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure, so a request for no bytes asks
    // for one.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Memory comes from malloc above, so both forms of delete must hand it to free; the sized form
// ignores the size, which free does not need. Replacing only one side of the pair would mix two
// allocators.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using engine::BoxCollider;
using engine::Collider;
using engine::Collision;
using engine::ForceMode;
using engine::GameObject;
using engine::Ray;
using engine::Rigidbody;
using engine::SphereCollider;
using engine::World;

// As the length of a ray it means no limit; the casts must accept it and still come to an end.
constexpr float kInf = std::numeric_limits<float>::infinity();
const glm::quat kNoTurn{1.0f, 0.0f, 0.0f, 0.0f};

// Records what its object is told.
struct Probe : engine::Behaviour<Probe, "Probe"> {
    std::vector<std::string> events;  // "enter Zone", "exit Zone", "touch Floor"
    // Copies, so that a contact's point and normal can be read after the step that delivered it.
    std::vector<Collision> touches;
    void on_trigger_enter(Collider& other) override { events.push_back("enter " + other.object().name()); }
    void on_trigger_exit(Collider& other) override { events.push_back("exit " + other.object().name()); }
    void on_collision_enter(const Collision& c) override {
        // c.object is the other party, so a probe on the floor records the item and the item's
        // probe records the floor.
        events.push_back("touch " + c.object->name());
        touches.push_back(c);
    }
    int count(const std::string& prefix) const {
        int n = 0;
        // rfind with position 0 can match only at the very start, so each event that begins with
        // the prefix adds one: "enter" counts both "enter ZoneA" and "enter ZoneB".
        for (auto& e : events) n += e.rfind(prefix, 0) == 0;
        return n;
    }
};

BoxCollider& add_box(World& w, const std::string& name, glm::vec3 pos, glm::vec3 size = glm::vec3(1.0f),
                     glm::quat rot = kNoTurn) {
    GameObject& o = w.create(name);
    // The pose is written before the collider is added. Without a body, a later move goes
    // unnoticed by the world's queries until the collider is marked as moved or measured again.
    o.set_local_position(pos);
    o.set_local_rotation(rot);
    auto& b = o.add<BoxCollider>();
    b.set_size(size);
    return b;
}

SphereCollider& add_ball(World& w, const std::string& name, glm::vec3 pos, float radius = 0.5f) {
    GameObject& o = w.create(name);
    o.set_local_position(pos);
    auto& s = o.add<SphereCollider>();
    s.set_radius(radius);
    return s;
}

// A trigger volume named "Zone" that records what enters and leaves it.
struct Zone {
    // Both refer to components that live in the World, so a Zone is of use only while its object
    // exists.
    BoxCollider& box;
    Probe& probe;
};
Zone add_zone(World& w, glm::vec3 pos, glm::vec3 size = glm::vec3(1.0f)) {
    BoxCollider& box = add_box(w, "Zone", pos, size);
    box.set_is_trigger(true);
    return {box, box.object().add<Probe>()};
}

void expect_near(const glm::vec3& got, const glm::vec3& want, float tol, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

std::vector<std::string> names_of(const std::vector<engine::RaycastHit>& hits) {
    std::vector<std::string> out;
    // Keeps the order of the hits, which lets tests check the sorting and the set in one
    // comparison.
    for (auto& h : hits) out.push_back(h.object->name());
    return out;
}

// ---- shapes ----

TEST(PhysicsShapes, BoundsContainsAndClosestPointFollowThePose) {
    World w;
    // A 2 x 1 x 4 box, stretched twice along its own y, turned a quarter about y.
    auto& box = add_box(w, "Box", {1, 0, 0}, {2, 1, 4}, engine::euler({0, 90, 0}));
    // The size becomes {2, 2, 4}, and the quarter turn swaps x and z, so the half sizes in the
    // world are 2, 1 and 1. Around {1, 0, 0} that gives x from -1 to 3.
    box.object().set_local_scale({1, 2, 1});
    // A sphere with a mirrored, non-uniform scale: the largest |component| counts.
    auto& ball = add_ball(w, "Ball", {0, 5, 0}, 0.5f);
    // The largest factor by size is 3, so the radius of 0.5 grows to 1.5 in all directions; the
    // sign does not matter for it.
    ball.object().set_local_scale({1, -3, 2});
    // The centre is scaled like a local point: 1 times -3 puts it at y = 5 - 3 = 2. With the
    // radius of 1.5 the bounds run from 0.5 to 3.5 in y.
    ball.set_center({0, 1, 0});  // local, scaled: 3 below the object (y scale is -3)

    engine::Aabb b = box.world_bounds();
    expect_near(b.min, {-1, -1, -1}, 1e-5f, "box min");
    expect_near(b.max, {3, 1, 1}, 1e-5f, "box max");
    engine::Aabb s = ball.world_bounds();
    expect_near(s.min, {-1.5f, 0.5f, -1.5f}, 1e-5f, "sphere min");
    expect_near(s.max, {1.5f, 3.5f, 1.5f}, 1e-5f, "sphere max");

    struct Case {
        glm::vec3 p;
        bool in_box;
        glm::vec3 closest_on_box;
    };
    const Case cases[] = {
        {{1, 0, 0}, true, {1, 0, 0}},          // centre: the point itself
        {{2.9f, 0.9f, 0.9f}, true, {2.9f, 0.9f, 0.9f}},
        {{1, 0, 2}, false, {1, 0, 1}},        // beyond the turned short side
        {{5, 3, 0}, false, {3, 1, 0}},        // off a corner edge
    };
    for (const Case& c : cases) {
        EXPECT_EQ(box.contains(c.p), c.in_box) << c.p.x << "," << c.p.y << "," << c.p.z;
        // The point is held within the box's limits: {5, 3, 0} is past x = 3 and y = 1, so both
        // are cut back and z stays. A point inside comes back unchanged.
        expect_near(box.closest_point(c.p), c.closest_on_box, 1e-5f, "closest on box");
    }
    EXPECT_TRUE(ball.contains({0, 2, 1.4f}));
    EXPECT_FALSE(ball.contains({0, 2, 1.6f}));
    expect_near(ball.closest_point({0, 2, 10}), {0, 2, 1.5f}, 1e-5f, "closest on sphere");
}

// ---- ray casts ----

TEST(PhysicsRaycast, DistanceAndNormalOnBoxesAndSpheres) {
    const float r2 = std::sqrt(0.5f);
    const glm::quat quarter_z = engine::euler({0, 0, 90});
    const glm::quat eighth_y = engine::euler({0, 45, 0});
    // The turned box is struck along its own x axis, squarely on a face one unit from the centre,
    // so from five units out the distance is 4, as in the unturned case.
    const glm::vec3 eighth_x = eighth_y * glm::vec3(1, 0, 0);  // the turned box's own x axis
    struct Case {
        const char* what;
        bool sphere;
        glm::vec3 pos;
        glm::quat rot;
        float scale;
        glm::vec3 size_or_radius;  // box size, or x = radius
        glm::vec3 origin, dir;
        float max;
        bool hit;
        float distance;
        glm::vec3 normal;
    };
    // Distances are the start less the half size: 10 - 3 for the box of size 2 scaled by 3. Off
    // centre by 0.6, a unit sphere is met sqrt(1 - 0.36) = 0.8 before its middle, at 5 - 0.8 =
    // 4.2. A ray that starts inside a shape or has no direction finds nothing.
    const Case cases[] = {
        {"box face", false, {0, 0, 0}, kNoTurn, 1, {2, 2, 2}, {0, 0, -5}, {0, 0, 1}, kInf, true, 4, {0, 0, -1}},
        {"box scaled", false, {0, 0, 0}, kNoTurn, 3, {2, 2, 2}, {0, -10, 0}, {0, 1, 0}, 100, true, 7, {0, -1, 0}},
        {"box turned a quarter", false, {0, 0, 0}, quarter_z, 1, {4, 1, 1}, {-5, 0, 0}, {1, 0, 0}, kInf, true,
         4.5f, {-1, 0, 0}},
        {"box turned an eighth", false, {0, 0, 0}, eighth_y, 1, {2, 2, 2}, -eighth_x * 5.0f, eighth_x, kInf, true, 4,
         -eighth_x},
        {"box not normalised dir", false, {0, 0, 0}, kNoTurn, 1, {2, 2, 2}, {5, 0, 0}, {-3, 0, 0}, kInf, true, 4,
         {1, 0, 0}},
        {"box beyond max", false, {0, 0, 0}, kNoTurn, 1, {2, 2, 2}, {0, 0, -5}, {0, 0, 1}, 3.9f, false, 0, {}},
        {"box from inside", false, {0, 0, 0}, kNoTurn, 1, {2, 2, 2}, {0.5f, 0, 0}, {1, 0, 0}, kInf, false, 0, {}},
        {"box behind", false, {0, 0, 0}, kNoTurn, 1, {2, 2, 2}, {0, 0, 5}, {0, 0, 1}, kInf, false, 0, {}},
        {"box zero dir", false, {0, 0, 0}, kNoTurn, 1, {2, 2, 2}, {0, 0, -5}, {0, 0, 0}, kInf, false, 0, {}},
        {"sphere centre on", true, {0, 0, 10}, kNoTurn, 2, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, kInf, true, 8,
         {0, 0, -1}},
        {"sphere off centre", true, {0, 0, 0}, kNoTurn, 1, {1, 0, 0}, {0.6f, 0, -5}, {0, 0, 1}, kInf, true, 4.2f,
         {0.6f, 0, -0.8f}},
        {"sphere diagonal", true, {0, 0, 0}, kNoTurn, 1, {1, 0, 0}, {-5, -5, 0}, {r2, r2, 0}, kInf, true,
         5 * std::sqrt(2.0f) - 1, {-r2, -r2, 0}},
        {"sphere from inside", true, {0, 0, 0}, kNoTurn, 1, {1, 0, 0}, {0, 0.5f, 0}, {0, 1, 0}, kInf, false, 0, {}},
        {"sphere missed", true, {0, 0, 0}, kNoTurn, 1, {1, 0, 0}, {1.1f, 0, -5}, {0, 0, 1}, kInf, false, 0, {}},
    };
    // Each case asks twice: the collider alone, which answers from its live pose, and the world's
    // search, which uses what it has measured. Both have to agree on the hit.
    for (const Case& c : cases) {
        World w;
        GameObject& o = w.create("Target");
        o.set_local_position(c.pos);
        o.set_local_rotation(c.rot);
        o.set_local_scale(glm::vec3(c.scale));
        Collider* col = nullptr;
        if (c.sphere) {
            auto& s = o.add<SphereCollider>();
            s.set_radius(c.size_or_radius.x);
            col = &s;
        } else {
            auto& b = o.add<BoxCollider>();
            b.set_size(c.size_or_radius);
            col = &b;
        }
        Ray ray{c.origin, c.dir};
        auto own = col->raycast(ray, c.max);
        auto world_hit = w.physics().raycast(ray, c.max);
        ASSERT_EQ(own.has_value(), c.hit) << c.what;
        ASSERT_EQ(world_hit.has_value(), c.hit) << c.what;
        // A miss has no distance or normal to compare, and the dereference below needs both hits
        // to exist.
        if (!c.hit) continue;
        for (const auto& h : {*own, *world_hit}) {
            EXPECT_EQ(h.collider, col) << c.what;
            EXPECT_EQ(h.object, &o) << c.what;
            EXPECT_NEAR(h.distance, c.distance, 1e-4f) << c.what;
            expect_near(h.normal, c.normal, 1e-4f, c.what);
            // Distances are in world units whatever the length of the direction, so the point is
            // found with the direction normalised: {-3, 0, 0} from x = 5 hits at distance 4, not
            // 4/3.
            expect_near(h.point, c.origin + glm::normalize(c.dir) * c.distance, 1e-4f, c.what);
        }
    }
}

TEST(PhysicsRaycast, NearestFirstAndEveryHitSorted) {
    World w;
    // Made out of order along the ray (+z from the origin).
    add_box(w, "Far", {0, 0, 30});
    // Its front lies at 5 - 0.5 = 4.5, which is why the ray limited to 4 below finds nothing. The
    // fronts of Middle and Far are at 11.5 and 29.5, on either side of the limit of 20.
    add_ball(w, "Near", {0, 0, 5});
    add_box(w, "Middle", {0, 0, 12});
    add_box(w, "Aside", {3, 0, 8});
    Ray ray{{0, 0, 0}, {0, 0, 1}};

    auto nearest = w.physics().raycast(ray, kInf);
    ASSERT_TRUE(nearest);
    EXPECT_EQ(nearest->object->name(), "Near");
    EXPECT_NEAR(nearest->distance, 4.5f, 1e-5f);
    EXPECT_EQ(names_of(w.physics().raycast_all(ray, kInf)), (std::vector<std::string>{"Near", "Middle", "Far"}));
    EXPECT_EQ(names_of(w.physics().raycast_all(ray, 20.0f)), (std::vector<std::string>{"Near", "Middle"}));
    EXPECT_TRUE(w.physics().raycast_all(ray, 4.0f).empty());
    // Endless rays that miss everything still end.
    EXPECT_FALSE(w.physics().raycast({{0, 0, 0}, {0, 0, -1}}, kInf));
    EXPECT_FALSE(w.physics().raycast({{0, 50, 0}, {0, 1, 0}}, kInf));
}

TEST(PhysicsRaycast, LayerMaskAndTriggers) {
    World w;
    const auto& layers = w.layers();
    auto& zone = add_box(w, "Zone", {0, 0, 3});
    zone.set_is_trigger(true);
    auto& item = add_box(w, "Item", {0, 0, 6});
    item.object().set_layer(layers.index("Item"));
    add_box(w, "Wall", {0, 0, 9});
    Ray ray{{0, 0, 0}, {0, 0, 1}};
    // Gives the name of the first hit under a mask, or a marker for none, so each line below reads
    // as mask and answer.
    auto first = [&](std::uint32_t mask) {
        auto h = w.physics().raycast(ray, kInf, mask);
        return h ? h->object->name() : std::string("(none)");
    };

    EXPECT_EQ(first(engine::Layers::all), "Zone");
    EXPECT_EQ(first(layers.mask({"Item"})), "Item");
    EXPECT_EQ(first(layers.mask({"Default"})), "Zone");
    EXPECT_EQ(first(layers.mask({"Water", "UI"})), "(none)");
    // Takes effect on the next query without a step. With triggers left out the ray passes through
    // Zone; the Default mask also leaves out Item, so Wall comes first.
    w.physics().queries_hit_triggers = false;
    EXPECT_EQ(first(engine::Layers::all), "Item");
    EXPECT_EQ(first(layers.mask({"Default"})), "Wall");
    EXPECT_EQ(names_of(w.physics().raycast_all(ray, kInf)), (std::vector<std::string>{"Item", "Wall"}));
}

TEST(PhysicsRaycast, QueriesSeeCollidersAsOfTheLastStep) {
    World w;
    auto& box = add_box(w, "Box", {0, 0, 5});
    Ray ray{{0, 0, 0}, {0, 0, 1}};
    ASSERT_TRUE(w.physics().raycast(ray, kInf));
    // From here the live pose and the measured one differ: the world still finds the box at x = 0,
    // while the box asked by itself is already out of the ray's way.
    box.object().set_local_position({10, 0, 5});
    EXPECT_TRUE(w.physics().raycast(ray, kInf)) << "moved, but no step yet";
    EXPECT_FALSE(box.raycast(ray, kInf)) << "the collider itself answers from its live pose";
    w.frame();
    EXPECT_TRUE(w.physics().raycast(ray, kInf)) << "a static collider is measured when it joins, not at each step";
    w.physics().mark_moved(box);
    EXPECT_FALSE(w.physics().raycast(ray, kInf)) << "marked as moved: measured again at once";
    // Adding or removing a collider brings queries up to date at once.
    add_box(w, "New", {0, 0, 7});
    EXPECT_EQ(w.physics().collider_count(), 2u);
    ASSERT_TRUE(w.physics().raycast(ray, kInf));
    EXPECT_EQ(w.physics().raycast(ray, kInf)->object->name(), "New");

    // A body the step moved is seen where it went, even out past everything
    // the step started with.
    auto& sled = add_box(w, "Sled", {12, 0, 0});
    auto& body = sled.object().add<Rigidbody>();
    body.set_use_gravity(false);
    // 60 units per second at 60 steps per second is one unit a step, so after step f the sled,
    // which began at 12, is at 13 + f. The ray starts 10 away in z and meets its face at 9.5.
    body.set_velocity({60, 0, 0});  // a unit per step: clear of its old cells each time
    for (int f = 0; f < 5; ++f) {
        w.frame();
        float x = sled.object().position().x;
        ASSERT_NEAR(x, 13.0f + f, 1e-4f);
        auto seen = w.physics().raycast({{x, 0, -10}, {0, 0, 1}}, kInf);
        ASSERT_TRUE(seen) << "step " << f;
        EXPECT_EQ(seen->object->name(), "Sled");
        EXPECT_NEAR(seen->distance, 9.5f, 1e-4f);
    }
}

// The broad phase must find exactly what testing every collider finds: in a
// compact scene, and in one whose few far outposts stretch the grid thin.
TEST(PhysicsRaycast, GridFindsWhatTestingEveryColliderFinds) {
    for (bool outposts : {false, true}) {
        SCOPED_TRACE(outposts ? "with far outposts" : "compact");
        World w;
        // A fixed seed makes the scene and the rays the same on each run, so a failure can be
        // repeated by its ray number.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(-100.0f, 100.0f), unit(0.0f, 1.0f), angle(0.0f, 360.0f);
        std::vector<Collider*> all;
        for (int i = 0; i < 600; ++i) {
            // Height is squeezed to a fifth, within 20 either way, which keeps the pieces above
            // the floor at -25.
            glm::vec3 p(pos(rng), pos(rng) * 0.2f, pos(rng));
            if (i % 3 == 0) {
                all.push_back(&add_ball(w, "S" + std::to_string(i), p, 0.2f + 2.0f * unit(rng)));
            } else {
                glm::vec3 size(0.2f + 3.0f * unit(rng), 0.2f + 3.0f * unit(rng), 0.2f + 3.0f * unit(rng));
                all.push_back(&add_box(w, "B" + std::to_string(i), p, size, engine::euler({angle(rng), angle(rng), 0})));
            }
        }
        all.push_back(&add_box(w, "Floor", {0, -25, 0}, {300, 1, 300}));  // too big for the cells
        if (outposts)
            for (glm::vec3 far : {glm::vec3(20000, 0, 0), glm::vec3(0, 3000, -20000), glm::vec3(-20000, -3000, 20000)})
                all.push_back(&add_box(w, "Outpost", far));
        w.frame();

        for (int i = 0; i < 300; ++i) {
            glm::vec3 o(pos(rng), pos(rng) * 0.3f, pos(rng));
            // The y part runs from -0.6 to 0.4 before scaling, so more rays point down, towards
            // the big floor, than up.
            glm::vec3 d = glm::normalize(glm::vec3(unit(rng) - 0.5f, unit(rng) - 0.6f, unit(rng) - 0.5f));
            if (outposts && i % 10 == 0) d = glm::normalize(glm::vec3(20000, 0, 0) - o);  // a long way to an outpost
            // Odd rays have no limit and even ones stop somewhere below 80, so both ways of ending
            // a search are tried.
            float max = i % 2 ? kInf : 80.0f * unit(rng);
            Ray ray{o, d};
            std::vector<std::pair<float, Collider*>> want;
            // The reference answer: each collider is asked by itself, with no broad phase in
            // between. Nothing has moved since the frame, so live poses and measured ones agree.
            for (Collider* c : all)
                if (auto h = c->raycast(ray, max)) want.emplace_back(h->distance, c);
            std::sort(want.begin(), want.end(), [](auto& a, auto& b) { return a.first < b.first; });
            auto got = w.physics().raycast_all(ray, max);
            ASSERT_EQ(got.size(), want.size()) << "ray " << i;
            for (std::size_t k = 0; k < got.size(); ++k) {
                EXPECT_EQ(got[k].collider, want[k].second) << "ray " << i << " hit " << k;
                EXPECT_NEAR(got[k].distance, want[k].first, 1e-3f);
            }
            auto nearest = w.physics().raycast(ray, max);
            ASSERT_EQ(nearest.has_value(), !want.empty()) << "ray " << i;
            if (nearest) {
                EXPECT_EQ(nearest->collider, want.front().second) << "ray " << i;
            }
        }
    }
}

// ---- trigger events ----

// A body moved only by writing its transform, through two trigger zones.
void check_mover(bool kinematic, bool collider_on_child) {
    World w;
    // Made B before A: events come in registration order.
    auto& zone_b = add_box(w, "ZoneB", {0.5f, 0, 10}, {2, 2, 2});
    // ZoneA spans x from -1.5 to 0.5 and ZoneB from -0.5 to 1.5, so a mover at x = 0 enters both
    // in one step and its events show their order.
    auto& zone_a = add_box(w, "ZoneA", {-0.5f, 0, 10}, {2, 2, 2});
    zone_a.set_is_trigger(true);
    zone_b.set_is_trigger(true);
    auto& probe_a = zone_a.object().add<Probe>();

    GameObject& mover = w.create("Mover");
    auto& body = mover.add<Rigidbody>();
    body.set_is_kinematic(kinematic);
    // With gravity on, a dynamic mover would fall between the writes to its transform, and the
    // last position check could not be exact.
    body.set_use_gravity(false);
    auto& mover_probe = mover.add<Probe>();
    GameObject& holder = collider_on_child ? w.create("Hand", &mover) : mover;
    auto& mover_col = holder.add<SphereCollider>();
    // With one object for both roles the same probe serves. With a child, both objects have a
    // probe, since an event reaches the object of the collider and the object of the body alike.
    auto& holder_probe = collider_on_child ? holder.add<Probe>() : mover_probe;

    w.run_frames(3);
    EXPECT_TRUE(probe_a.events.empty());
    // One write takes the mover from outside to inside; no call reports the move, so the step
    // itself has to notice it.
    mover.set_position({0, 0, 10});
    w.run_frames(5);  // inside for several steps: one enter only
    // The zone names the object with the collider, Hand in the child cases, not the one with the
    // body.
    EXPECT_EQ(probe_a.events, (std::vector<std::string>{"enter " + holder.name()}));
    EXPECT_EQ(mover_probe.events, (std::vector<std::string>{"enter ZoneB", "enter ZoneA"}));
    if (collider_on_child) {
        EXPECT_EQ(holder_probe.events, mover_probe.events);
    }

    mover.set_position({0, 0, 20});
    w.frame();
    EXPECT_EQ(probe_a.events, (std::vector<std::string>{"enter " + holder.name(), "exit " + holder.name()}));
    EXPECT_EQ(mover_probe.count("exit"), 2);
    EXPECT_EQ(mover_col.attached_body(), &body);
    EXPECT_EQ(mover.position(), glm::vec3(0, 0, 20)) << "no gravity, no velocity: stays where written";
}

TEST(PhysicsTriggers, BodyMovedByItsTransformEntersAndExits) {
    struct Case {
        const char* what;
        bool kinematic;
        bool collider_on_child;  // the body on the parent, the collider on a child
    };
    const Case cases[] = {
        {"dynamic", false, false},
        {"kinematic", true, false},
        {"kinematic, collider on a child", true, true},
        {"dynamic, collider on a child", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        check_mover(c.kinematic, c.collider_on_child);
    }
}

TEST(PhysicsEvents, NothingWithoutARigidBody) {
    World w;
    auto [zone, zone_probe] = add_zone(w, {0, 0, 0}, {2, 2, 2});
    auto& wall = add_box(w, "Wall", {5, 0, 0});
    auto& wall_probe = wall.object().add<Probe>();
    auto& crate = add_box(w, "Crate", {10, 0, 0});
    auto& crate_probe = crate.object().add<Probe>();
    w.frame();
    // Both objects are moved by their transforms, but a pair needs a body on at least one side, so
    // three steps bring no event, trigger or not.
    crate.object().set_position({0, 0, 0});  // into the zone
    wall.object().set_position({0.5f, 0, 0}); // into the crate and the zone
    w.run_frames(3);
    EXPECT_TRUE(zone_probe.events.empty());
    EXPECT_TRUE(wall_probe.events.empty());
    EXPECT_TRUE(crate_probe.events.empty());
}

// ---- contacts and solid response ----

// Drops an item (a 0.5 box, or a ball of radius 0.25) on a floor box 0.2 thick.
void check_drop(bool sphere, float start_y, float start_speed) {
    World w;
    auto& floor = add_box(w, "Floor", {0, 0, 0}, {10, 0.2f, 10});  // top at y = 0.1
    auto& floor_probe = floor.object().add<Probe>();
    GameObject& item = w.create("Item");
    item.set_local_position({0.3f, start_y, -0.2f});
    if (sphere)
        item.add<SphereCollider>().set_radius(0.25f);
    else
        item.add<BoxCollider>().set_size(glm::vec3(0.5f));
    auto& body = item.add<Rigidbody>();
    body.set_velocity({0, -start_speed, 0});
    auto& probe = item.add<Probe>();

    // The floor's top at 0.1 plus half the item's size: a ball of radius 0.25 and a box of 0.5
    // rest at the same height, 0.35.
    const float rest_y = 0.1f + 0.25f;
    int landed_at = -1;
    for (int f = 0; f < 240; ++f) {
        w.frame();
        if (landed_at < 0 && probe.count("touch") > 0) landed_at = f;
        ASSERT_GT(item.position().y, rest_y - 0.01f) << "frame " << f << ": into the floor";
        // Queries between steps see the item where this step left it.
        auto seen = w.physics().raycast({{-4.0f, item.position().y, -0.2f}, {1, 0, 0}}, kInf);
        ASSERT_TRUE(seen) << "frame " << f;
        ASSERT_EQ(seen->object, &item) << "frame " << f;
        // The ray starts at x = -4, level with the item, whose near side is at 0.3 - 0.25 = 0.05,
        // hence 4.05. It holds for the ball too, since the ray passes through its centre.
        ASSERT_NEAR(seen->distance, 4.05f, 1e-4f) << "frame " << f;
        // The landing frame and the one after may still be settling; from then on the height must
        // stay within a thousandth.
        if (landed_at >= 0 && f > landed_at + 1) {
            ASSERT_NEAR(item.position().y, rest_y, 1e-3f) << "frame " << f;
        }
    }
    ASSERT_GE(landed_at, 0) << "never landed";
    // Falling freely from 3 to 0.35 takes sqrt(2 x 2.65 / 9.81), about 0.74 s or 44 frames, well
    // within the limit.
    EXPECT_LT(landed_at, 120);
    EXPECT_NEAR(item.position().x, 0.3f, 1e-5f);
    EXPECT_NEAR(item.position().z, -0.2f, 1e-5f);
    // Leaves room for one step of gravity, 9.81 / 60 or about 0.16, that may still be in the
    // velocity.
    EXPECT_NEAR(body.velocity().y, 0.0f, 0.2f);
    // Lying in contact for the rest of the 240 frames gives no second touch: the event marks the
    // start of a contact, and each side hears it once.
    EXPECT_EQ(probe.events, (std::vector<std::string>{"touch Floor"}));
    EXPECT_EQ(floor_probe.events, (std::vector<std::string>{"touch Item"}));
    const Collision& mine = probe.touches.at(0);
    EXPECT_EQ(mine.collider, &floor);
    expect_near(mine.normal, {0, 1, 0}, 1e-4f, "normal towards the item");
    EXPECT_NEAR(mine.point.y, 0.1f, 0.02f);
    // The two sides get opposite normals, each pointing towards the one that is told.
    expect_near(floor_probe.touches.at(0).normal, {0, -1, 0}, 1e-4f, "normal towards the floor");
}

TEST(PhysicsContact, DroppedBodyTouchesOnceAndRestsOnTheFloor) {
    struct Case {
        const char* what;
        bool sphere;
        float start_y;
        float start_speed;  // downwards
    };
    // At 40 units per second the fast ones cover about 0.67 in a step, more than three times the
    // floor's 0.2, so a step could end with the item's centre below the floor unless the contact
    // is caught on the way.
    const Case cases[] = {
        {"box", false, 3.0f, 0.0f},
        {"ball", true, 3.0f, 0.0f},
        {"fast box", false, 6.0f, 40.0f},
        {"fast ball", true, 6.0f, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        check_drop(c.sphere, c.start_y, c.start_speed);
    }
}

// However fast it comes (up to the header's ~190 units/s at 60 steps/s), a
// body stops on a floor 0.1 thick: the sweep finds the floor, and the
// substeps against it do not jump over it.  Boxes beside the way (their
// bounds clear of the sweep) neither stop nor touch it.
TEST(PhysicsContact, FastBodiesDoNotTunnelThroughAThinFloor) {
    struct Case {
        const char* what;
        bool sphere;
        float speed;  // downwards
    };
    const Case cases[] = {
        {"box at 60", false, 60.0f},
        {"ball at 60", true, 60.0f},
        {"box at 185", false, 185.0f},
        {"ball at 185", true, 185.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        add_box(w, "Floor", {0, -0.05f, 0}, {10, 0.1f, 10});  // top at y = 0
        // These boxes begin at x = 0.55 and the falling item ends at 0.25, so a gap of 0.3 stays
        // all the way down. A sweep that took in too much would show up as a touch or a push in x.
        for (int i = 0; i < 10; ++i) add_box(w, "Beside" + std::to_string(i), {0.8f, 3.0f + 6.0f * i, 0}, glm::vec3(0.5f));
        GameObject& item = w.create("Item");
        item.set_local_position({0, 80, 0});
        if (c.sphere)
            item.add<SphereCollider>().set_radius(0.25f);
        else
            item.add<BoxCollider>().set_size(glm::vec3(0.5f));
        auto& body = item.add<Rigidbody>();
        body.set_use_gravity(false);
        // At 185 units per second a step covers about 3.1, some thirty times the floor's
        // thickness, and the item lands after about 26 steps; at 60 it needs about 80 of the 120.
        body.set_velocity({0, -c.speed, 0});
        auto& probe = item.add<Probe>();
        for (int f = 0; f < 120; ++f) {
            w.physics().step(1.0f / 60.0f);
            // On landing the item may sink by up to 0.06, less than the floor is thick; at the end
            // it has to be within 1e-4 of its resting height.
            ASSERT_GT(item.position().y, 0.25f - 0.06f) << "frame " << f << ": through the floor";
        }
        EXPECT_NEAR(item.position().y, 0.25f, 1e-4f);
        // Exact zeros: nothing may have pushed it sideways, and with gravity off a stopped body
        // has no velocity left.
        EXPECT_EQ(item.position().x, 0.0f);
        EXPECT_EQ(body.velocity(), glm::vec3(0.0f));
        EXPECT_EQ(probe.events, (std::vector<std::string>{"touch Floor"}));
    }
}

// A box sliding along a floor slows by the average of the two frictions
// times g each second, and stops for good.
TEST(PhysicsContact, FrictionIsTheAverageOfTheTwoCollidersAndStopsASlide) {
    struct Case {
        float item, floor;
    };
    const Case cases[] = {{0.6f, 0.6f}, {0.0f, 1.0f}, {0.2f, 0.4f}, {0.0f, 0.0f}};
    const float dt = 1.0f / 60.0f, g = 9.81f, speed = 3.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " on " << c.floor);
        World w;
        add_box(w, "Floor", {0, -0.5f, 0}, {100, 1, 100}).set_friction(c.floor);
        auto& item = add_box(w, "Item", {0, 0.25f, 0}, glm::vec3(0.5f));
        item.set_friction(c.item);
        auto& body = item.object().add<Rigidbody>();
        w.physics().step(dt);  // settled on the floor
        body.set_velocity({speed, 0, 0});
        w.physics().step(dt);
        // For 0.2 on 0.4 the mean is 0.3, and one step takes 0.3 x 9.81 / 60, about 0.049, off the
        // speed of 3.
        const float mu = 0.5f * (c.item + c.floor);
        EXPECT_NEAR(body.velocity().x, speed - mu * g * dt, 1e-4f);
        // Two more seconds. With the smallest mean above zero, 0.3, the slide ends after 3 / (0.3
        // x 9.81), about 1.02 s, so each case with friction has stopped by then.
        for (int f = 0; f < 120; ++f) w.physics().step(dt);
        if (mu == 0.0f) {
            EXPECT_NEAR(body.velocity().x, speed, 1e-4f) << "no friction: it slides on";
            continue;
        }
        EXPECT_EQ(body.velocity(), glm::vec3(0.0f)) << "stopped, not crawling";
        const float x = item.object().position().x;
        // For a mean of 0.3 this is 9 / 5.886, about 1.53. The tolerance of 0.05 is the way
        // covered in one step at full speed, since the steps slow the box in jumps.
        EXPECT_NEAR(x, speed * speed / (2.0f * mu * g), 0.05f) << "the stopping distance";
        for (int f = 0; f < 60; ++f) w.physics().step(dt);
        // Compared exactly with the place where it stopped: another second may not move it at all.
        EXPECT_EQ(item.object().position().x, x);
        EXPECT_NEAR(item.object().position().y, 0.25f, 1e-5f);
    }
}

TEST(PhysicsEvents, KinematicBodyOnASolidDoesNotTouch) {
    World w;
    auto& wall_probe = add_box(w, "Wall", {0, 0, 0}).object().add<Probe>();
    auto& arm = add_box(w, "Arm", {0.5f, 0, 0});
    // The arm overlaps the wall by half a unit from the start. A kinematic body against a solid
    // without a body is neither pushed out nor reported.
    arm.object().add<Rigidbody>().set_is_kinematic(true);
    w.run_frames(3);
    EXPECT_TRUE(wall_probe.events.empty());
    EXPECT_EQ(arm.object().position(), glm::vec3(0.5f, 0, 0)) << "a kinematic body is never pushed";
}

// ---- forces ----

TEST(PhysicsForces, EachModeTakesEffectAtTheNextStep) {
    const float dt = 1.0f / 60.0f;
    const glm::vec3 f(6, 0, -3);
    struct Case {
        ForceMode mode;
        glm::vec3 velocity;  // after one step, mass 2
    };
    // Only force and impulse are divided by the mass of 2, and only force and acceleration are
    // spread over the step. In x, the 6 gives 0.05, 0.1, 3 and 6.
    const Case cases[] = {
        {ForceMode::force, f * dt / 2.0f},
        {ForceMode::acceleration, f * dt},
        {ForceMode::impulse, f / 2.0f},
        {ForceMode::velocity_change, f},
    };
    for (const Case& c : cases) {
        World w;
        GameObject& o = w.create("Body");
        auto& body = o.add<Rigidbody>();
        body.mass = 2.0f;
        body.set_use_gravity(false);
        // Added twice: the entries wait side by side and sum up in the step, so the table's
        // velocity is doubled below.
        body.add_force(f, c.mode);
        body.add_force(f, c.mode);
        EXPECT_EQ(body.velocity(), glm::vec3(0.0f)) << "nothing before the step";
        EXPECT_EQ(body.forces().size(), 2u);
        w.frame();
        expect_near(body.velocity(), 2.0f * c.velocity, 1e-5f, "after one step");
        // The velocity is changed before the position, so the body already moves by the full new
        // velocity in this step.
        expect_near(o.position(), 2.0f * c.velocity * dt, 1e-6f, "moved with the new velocity");
        w.frame();
        expect_near(body.velocity(), 2.0f * c.velocity, 1e-5f, "used up by the first step");
    }
}

TEST(PhysicsForces, ExplosionFallsOffWithDistanceAndPushesUpAtTheCentre) {
    struct Case {
        const char* what;
        glm::vec3 body;
        float upwards;
        glm::vec3 velocity;  // after one step in velocity-change mode: force 100, radius 10, centre 0
    };
    const float r2 = std::sqrt(0.5f);
    // Strength falls in a line from 100 at the centre to 0 at the radius: 5 of 10 away leaves 50.
    // The upwards value lowers the centre for the direction only: from {0, -5, 0} to {5, 0, 0}
    // points equally along x and y, still with 50, as the distance is taken from the true centre.
    // At the centre itself there is no direction, and the push goes straight up.
    const Case cases[] = {
        {"at the centre", {0, 0, 0}, 0, {0, 100, 0}},
        {"at the centre, lowered centre", {0, 0, 0}, -3, {0, 100, 0}},
        {"half way", {5, 0, 0}, 0, {50, 0, 0}},
        {"half way, diagonal", {0, -3, 4}, 0, {0, -30, 40}},
        {"half way, lifted", {5, 0, 0}, 5, {50 * r2, 50 * r2, 0}},
        {"on the edge", {0, 0, -10}, 0, {0, 0, 0}},
        {"beyond", {12, 0, 0}, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        World w;
        GameObject& o = w.create("Body");
        o.set_local_position(c.body);
        auto& body = o.add<Rigidbody>();
        body.set_use_gravity(false);
        body.add_explosion_force(100.0f, {0, 0, 0}, 10.0f, c.upwards, ForceMode::velocity_change);
        ASSERT_EQ(body.explosions().size(), 1u) << c.what;
        EXPECT_EQ(body.explosions()[0].radius, 10.0f);
        EXPECT_EQ(body.explosions()[0].upwards, c.upwards);
        w.frame();
        // A direction taken from a zero distance would give NaN; this check names that failure
        // before the values are compared.
        ASSERT_TRUE(std::isfinite(body.velocity().x) && std::isfinite(body.velocity().y) && std::isfinite(body.velocity().z))
            << c.what;
        expect_near(body.velocity(), c.velocity, 1e-3f, c.what);
    }
    // Force mode, zero radius, the body at the centre: still finite, still up.
    World w;
    auto& body = w.create("Body").add<Rigidbody>();
    body.set_use_gravity(false);
    // At the centre of a zero radius the full 60 applies, with no division by the radius; over one
    // step of 1/60 at mass 1 it gives a velocity of 1 upwards.
    body.add_explosion_force(60.0f, {0, 0, 0}, 0.0f);
    w.frame();
    expect_near(body.velocity(), {0, 1, 0}, 1e-5f, "60 x dt / mass 1");
}

TEST(PhysicsForces, FrozenAxesNeitherMoveNorKeepVelocity) {
    World w;
    GameObject& o = w.create("Body");
    o.set_local_position({1, 2, 3});
    auto& body = o.add<Rigidbody>();
    // Gravity stays on and the impulse is large, but both act along frozen axes, so the exact
    // checks below show that neither leaks into y or z. Along x, 3 units per second for 60 frames
    // lead from 1 to 4.
    body.set_constraints(engine::freeze_position_y | engine::freeze_position_z);
    body.set_velocity({3, 5, 7});
    body.add_force({0, 100, 100}, ForceMode::impulse);
    GameObject& fixed = w.create("Fixed");
    auto& pinned = fixed.add<Rigidbody>();
    pinned.set_constraints(engine::freeze_all);
    pinned.add_force({10, 10, 10}, ForceMode::velocity_change);
    w.run_frames(60);
    EXPECT_NEAR(o.position().x, 4.0f, 1e-3f);
    EXPECT_EQ(o.position().y, 2.0f);
    EXPECT_EQ(o.position().z, 3.0f);
    EXPECT_EQ(body.velocity(), glm::vec3(3, 0, 0));
    EXPECT_EQ(fixed.position(), glm::vec3(0.0f));
}

// ---- colliders coming and going ----

TEST(PhysicsEvents, ColliderThatLeavesGoesSilentlyAndEntersAgainOnReturn) {
    // Either side of the pair may go, in two ways: the zone's collider alone, or the mover's whole
    // object.
    enum Way { disable_collider, hide_object };
    for (Way way : {disable_collider, hide_object}) {
        World w;
        auto [zone, zone_probe] = add_zone(w, {0, 0, 0}, {2, 2, 2});
        auto& mover = add_ball(w, "Mover", {0, 0, 0});
        mover.object().add<Rigidbody>().set_is_kinematic(true);
        auto& mover_probe = mover.object().add<Probe>();
        w.frame();
        ASSERT_EQ(zone_probe.events, (std::vector<std::string>{"enter Mover"}));

        // Takes the chosen one out when back is false and returns it when true. Nothing moves in
        // between, so on return the two overlap at once.
        auto leave = [&](bool back) {
            if (way == disable_collider)
                zone.set_enabled(back);
            else
                mover.object().set_active(back);
        };
        leave(false);
        w.run_frames(2);
        EXPECT_EQ(w.physics().collider_count(), 1u);
        leave(true);
        w.run_frames(2);
        // Two enters with no exit between them: the pair is dropped when a side leaves, so the
        // return counts as new.
        EXPECT_EQ(zone_probe.events, (std::vector<std::string>{"enter Mover", "enter Mover"})) << way;
        EXPECT_EQ(mover_probe.events, (std::vector<std::string>{"enter Zone", "enter Zone"})) << way;
    }
    // Destroyed: no exit either, and gone from the queries.
    World w;
    auto [zone, zone_probe] = add_zone(w, {0, 0, 0}, {2, 2, 2});
    auto& mover = add_ball(w, "Mover", {0, 0, 0});
    mover.object().add<Rigidbody>();
    // This mover is dynamic; gravity is switched off so that it stays in the zone until it is
    // destroyed.
    mover.object().get<Rigidbody>()->set_use_gravity(false);
    w.frame();
    w.destroy(mover.object());
    w.run_frames(2);
    EXPECT_EQ(zone_probe.events, (std::vector<std::string>{"enter Mover"}));
    EXPECT_EQ(w.physics().collider_count(), 1u);
    EXPECT_EQ(names_of(w.physics().raycast_all({{-5, 0, 0}, {1, 0, 0}}, kInf)), (std::vector<std::string>{"Zone"}));
}

// A zone whose enter handler pulls the ground from under the delivery.
struct Wrecker : engine::Behaviour<Wrecker, "Wrecker"> {
    bool load_scene = false;
    // Must be set before the handler runs unless load_scene is true; the handler does not test it
    // for null.
    Collider* victim = nullptr;
    // Runs in the middle of event delivery. Either way colliders that still have events to come
    // disappear: one is disabled, or the whole scene goes, this component included.
    void on_trigger_enter(Collider&) override {
        if (load_scene)
            world().load_scene_now("Empty");
        else
            victim->set_enabled(false);
    }
};

TEST(PhysicsEvents, HandlersMayTearDownWhatIsStillToBeTold) {
    for (bool load_scene : {false, true}) {
        SCOPED_TRACE(load_scene ? "scene loaded at once" : "the other collider disabled");
        engine::WorldOptions options;
        options.scenes.add(0, "Empty", [](World&) {});
        World w(std::move(options));
        auto& wrecked = add_box(w, "Wrecked", {0, 0, 0}, {2, 2, 2});  // registered first: told first
        auto& zone = add_box(w, "Zone", {0, 0, 0}, {2, 2, 2});
        wrecked.set_is_trigger(true);
        zone.set_is_trigger(true);
        auto& zone_probe = zone.object().add<Probe>();
        auto& mover = add_ball(w, "Mover", {0, 0, 10});
        mover.object().add<Rigidbody>().set_is_kinematic(true);
        auto& mover_probe = mover.object().add<Probe>();
        auto& wrecker = wrecked.object().add<Wrecker>();
        wrecker.load_scene = load_scene;
        wrecker.victim = &mover;
        // A first frame with the mover ten units away, so that the overlap is new in the next one.
        w.frame();

        mover.object().set_position({0, 0, 0});
        w.frame();  // must neither crash nor tell anyone about a collider that left
        // After a scene load the references above point to destroyed components, so this branch
        // asks only the world.
        if (load_scene) {
            EXPECT_EQ(w.object_count(), 0u);
            EXPECT_EQ(w.physics().collider_count(), 0u);
        } else {
            // Neither hears of the overlap: the mover's collider left during the first handler,
            // before the other zone's turn and before its own.
            EXPECT_TRUE(mover_probe.events.empty());
            EXPECT_TRUE(zone_probe.events.empty());
            EXPECT_EQ(w.physics().collider_count(), 2u);
        }
        // No collider here is on Water, so the answer is a miss in both cases; what counts is that
        // a query can run right after the change.
        EXPECT_FALSE(w.physics().raycast({{0, 0, -5}, {0, 0, 1}}, kInf, w.layers().mask({"Water"})));
        w.run_frames(2);
    }
}

TEST(PhysicsEvents, PausedStepMeasuresOverlapsButMovesNothing) {
    World w;
    auto [zone, zone_probe] = add_zone(w, {0, 0, 0}, {2, 2, 2});
    auto& falling = add_ball(w, "Falling", {0, 10, 0});
    auto& body = falling.object().add<Rigidbody>();
    body.set_velocity({1, 0, 0});
    body.add_force({0, 5, 0}, ForceMode::velocity_change);
    auto& carried = add_ball(w, "Carried", {0, 0, 20});
    carried.object().add<Rigidbody>().set_is_kinematic(true);

    // A scale of zero gives frames in which no game time passes. Velocity and force are set
    // beforehand to show that they are held back, neither lost nor applied early.
    w.set_time_scale(0.0f);
    carried.object().set_position({0, 0, 0});
    w.run_frames(3);
    EXPECT_EQ(falling.object().position(), glm::vec3(0, 10, 0));
    EXPECT_EQ(body.velocity(), glm::vec3(1, 0, 0));
    // Overlaps are still measured while paused, so an object moved by hand reports its enter, once
    // in three frames.
    EXPECT_EQ(zone_probe.events, (std::vector<std::string>{"enter Carried"}));

    w.set_time_scale(1.0f);
    w.frame();
    // The 5 from the waiting change less one step of gravity, 9.81 / 60 or 0.1635, gives about
    // 4.84.
    EXPECT_NEAR(body.velocity().y, 5.0f - 9.81f / 60.0f, 1e-4f) << "the waiting change applies once time runs";
}

// ---- what a step follows ----

// A kinematic ball out of a trigger zone, then one change that should bring
// it in: each is noticed by the next step with no help.
TEST(PhysicsFollow, BodyCollidersAreFollowedWhateverMovesThem) {
    struct Case {
        const char* what;
        void (*change)(GameObject& holder, SphereCollider& ball, GameObject& zone_spot);
    };
    // The ball starts at z = 1 + 2 = 3 and the zone ends at 1. Moving the parent to -1 brings the
    // ball to 1; turning or mirroring the parent gives 1 - 2 = -1; a radius of 2.5 reaches down to
    // 0.5; the shifted centre lies at 0.
    const Case cases[] = {
        {"its object moved", [](GameObject&, SphereCollider& b, GameObject&) { b.object().set_position({0, 0, 0}); }},
        {"a parent moved", [](GameObject& h, SphereCollider&, GameObject&) { h.set_local_position({0, 0, -1}); }},
        {"a parent turned", [](GameObject& h, SphereCollider&, GameObject&) { h.set_local_rotation(engine::euler({0, 180, 0})); }},
        {"a parent mirrored", [](GameObject& h, SphereCollider&, GameObject&) { h.set_local_scale({1, 1, -1}); }},
        {"grown", [](GameObject&, SphereCollider& b, GameObject&) { b.set_radius(2.5f); }},
        {"centre moved", [](GameObject&, SphereCollider& b, GameObject&) { b.set_center({0, 0, -3}); }},
        {"re-parented under another body",
         [](GameObject&, SphereCollider& b, GameObject& spot) {
             spot.add<Rigidbody>().set_is_kinematic(true);
             // Keeps the local {0, 0, 2}, so beneath spot at -2 the ball lands at the zone's
             // centre. Keeping the world pose would leave it outside.
             b.object().set_parent(&spot, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        auto [zone, zone_probe] = add_zone(w, {0, 0, 0}, {2, 2, 2});
        GameObject& spot = w.create("Spot");  // re-parented here, the ball lands in the zone
        spot.set_local_position({0, 0, -2});
        GameObject& holder = w.create("Holder");
        holder.set_local_position({0, 0, 1});
        holder.add<Rigidbody>().set_is_kinematic(true);
        GameObject& ball_obj = w.create("Ball", &holder);
        ball_obj.set_local_position({0, 0, 2});  // 3 from the zone's centre
        auto& ball = ball_obj.add<SphereCollider>();
        ball.set_radius(0.5f);
        w.run_frames(2);
        ASSERT_TRUE(zone_probe.events.empty());
        c.change(holder, ball, spot);
        w.frame();
        EXPECT_EQ(zone_probe.events, (std::vector<std::string>{"enter Ball"}));
    }
}

// No body: measured when it joins, again only when told (or when it joins again).
TEST(PhysicsFollow, StaticColliderIsMeasuredWhenItJoinsOrWhenTold) {
    World w;
    auto [zone, zone_probe] = add_zone(w, {0, 0, 10}, {2, 2, 2});
    auto& ball = add_ball(w, "Ball", {0, 0, 0});
    ball.object().add<Rigidbody>().set_is_kinematic(true);
    w.frame();

    zone.object().set_local_position({0, 0, 0});  // onto the ball
    w.run_frames(2);
    EXPECT_TRUE(zone_probe.events.empty()) << "a static collider is not expected to move";
    // Marking prepares the new measurement; the event itself comes with the next frame.
    w.physics().mark_moved(zone);
    w.frame();
    EXPECT_EQ(zone_probe.events, (std::vector<std::string>{"enter Ball"}));

    zone.object().set_local_position({0, 0, 10});
    w.physics().sync();  // everything measured again
    w.frame();
    EXPECT_EQ(zone_probe.events, (std::vector<std::string>{"enter Ball", "exit Ball"}));

    zone.object().set_local_position({0, 0, 0});
    // Off and on without a frame between. The exit has already been told, so the next step gives a
    // plain enter at the new place.
    zone.set_enabled(false);
    zone.set_enabled(true);  // joins again where it is now
    w.frame();
    EXPECT_EQ(zone_probe.count("enter"), 2);

    // Its trigger flag too is read when it is measured; a body's collider's
    // at every step.
    zone.set_is_trigger(false);
    // Unless it is marked, the zone goes on with the trigger flag read earlier. Once measured,
    // zone and ball are both solid, static against kinematic, and such a pair has no events.
    w.physics().mark_moved(zone);
    w.frame();
    EXPECT_EQ(zone_probe.count("exit"), 1) << "no longer a trigger: the pair ends silently";
    // One trigger in a pair is enough, so the ball's own flag brings the events back although the
    // zone is now solid.
    ball.set_is_trigger(true);
    w.frame();
    EXPECT_EQ(zone_probe.count("enter"), 3) << "the ball is a trigger now";
}

TEST(PhysicsFollow, BodiesThatComeAndGoChangeWhatTheirCollidersAre) {
    World w;
    auto [zone, zone_probe] = add_zone(w, {0, 0, 0}, {2, 2, 2});
    auto& crate = add_box(w, "Crate", {5, 0, 0});
    w.frame();
    EXPECT_EQ(w.physics().body_count(), 0u);

    auto& body = crate.object().add<Rigidbody>();
    // Kinematic, so it stays where it is written. Adding the body changes how the collider that is
    // already there is treated from the next step on.
    body.set_is_kinematic(true);
    EXPECT_EQ(w.physics().body_count(), 1u);
    crate.object().set_position({0, 0, 0});
    w.frame();
    EXPECT_EQ(zone_probe.events, (std::vector<std::string>{"enter Crate"})) << "followed once it has a body";

    // Only the body goes; the collider stays and becomes static where it was last measured.
    w.destroy(body);
    w.run_frames(2);
    EXPECT_EQ(w.physics().body_count(), 0u);
    EXPECT_EQ(zone_probe.events, (std::vector<std::string>{"enter Crate"})) << "no body, no pair: ends silently";
    crate.object().set_position({5, 0, 0});
    w.frame();
    EXPECT_FALSE(w.physics().raycast({{5, 0, -5}, {0, 0, 1}}, kInf)) << "static again: no longer followed";
    // The crate is still found at the origin, though its object stands at x = 5. The zone's face
    // at -1 comes before the crate's at -0.5.
    EXPECT_EQ(names_of(w.physics().raycast_all({{0, 0, -5}, {0, 0, 1}}, kInf)),
              (std::vector<std::string>{"Zone", "Crate"}));
}

// A body at rest (no gravity, no velocity) is left alone until something
// around it changes; then it is pushed out like any other.
TEST(PhysicsFollow, RestingBodyIsPushedWhenSomethingMovesIntoIt) {
    World w;
    auto& crate = add_box(w, "Crate", {0, 0, 0});
    auto& body = crate.object().add<Rigidbody>();
    body.set_use_gravity(false);
    auto& pusher = add_box(w, "Pusher", {-3, 0, 0});
    pusher.object().add<Rigidbody>().set_is_kinematic(true);
    auto& probe = crate.object().add<Probe>();
    w.run_frames(3);
    EXPECT_EQ(crate.object().position(), glm::vec3(0, 0, 0));

    // The pusher's face is at -0.7 + 0.5 = -0.2 and the crate's at -0.5. The pusher is kinematic
    // and does not give way, so the crate moves by the whole overlap.
    pusher.object().set_position({-0.7f, 0, 0});  // 0.3 into the crate
    w.frame();
    EXPECT_NEAR(crate.object().position().x, 0.3f, 1e-4f);
    EXPECT_EQ(probe.events, (std::vector<std::string>{"touch Pusher"}));
    w.run_frames(3);
    EXPECT_NEAR(crate.object().position().x, 0.3f, 1e-4f) << "at rest again";
}

// Once the scene has settled into its rhythm (resting items, a walking
// player, a falling ball bouncing between the same cells), a step allocates
// nothing.
TEST(PhysicsFollow, SteadyStepsAllocateNothing) {
    World w;
    add_box(w, "Floor", {0, -0.1f, 0}, {20, 0.2f, 20});
    for (int i = 0; i < 5; ++i) {
        // At half its height above a floor whose top is at 0, an item touches the floor from the
        // start, and without gravity it stays at rest.
        auto& item = add_box(w, "Item" + std::to_string(i), {-4.0f + 2.0f * i, 0.25f, 3}, glm::vec3(0.5f));
        auto& rb = item.object().add<Rigidbody>();
        rb.set_use_gravity(false);
        item.object().add<Probe>();
    }
    auto& zone = add_box(w, "Zone", {0, 1, 0}, {6, 2, 6});
    zone.set_is_trigger(true);
    auto& player = add_box(w, "Player", {0, 1, -1}, {0.6f, 1.8f, 0.6f});
    player.object().add<Rigidbody>().set_is_kinematic(true);
    auto& dropped = add_ball(w, "Dropped", {6, 2, 6}, 0.25f);
    dropped.object().add<Rigidbody>();

    // The player walks back and forth inside the zone, across many cells.
    auto walk = [&](int f) {
        // f % 80 - 40 runs from -40 to 39, so its size goes from 40 to 0 and back, and z swings
        // between 1 and -1 in 80 steps, well inside the zone.
        float z = -1.0f + 0.05f * static_cast<float>(std::abs(f % 80 - 40));
        player.object().set_position({0, 1, z});
    };
    const float dt = 1.0f / 60.0f;
    // Three full walks to warm up: storage may grow to the size it needs before the counting
    // starts.
    for (int f = 0; f < 240; ++f) {
        walk(f);
        w.physics().step(dt);
    }
    std::size_t before = allocations.load();
    for (int f = 240; f < 480; ++f) {
        walk(f);
        w.physics().step(dt);
        (void)w.physics().raycast({{0, 1.5f, -8}, {0, 0, 1}}, 8.0f);
    }
    EXPECT_EQ(allocations.load() - before, 0u);
}

// ---- sleep ----

// What a run of the physics did, step by step: every body's position and
// velocity, and every event with the step it came in.
struct Played {
    std::vector<glm::vec3> motion;  // position, velocity, for each body, each step
    std::vector<std::string> events;
    // Shows that the sleeping run did put bodies to sleep; without it, two equal runs would prove
    // nothing.
    std::size_t most_asleep = 0;
};

// Bodies falling onto a floor, onto a shelf and onto each other, coming to
// rest; then a shelf that goes, velocities and forces written, a kinematic
// pusher sweeping through, bodies destroyed under others, a static box
// dropped into the pile, and the gravity turned.
Played play_pile(bool sleeping) {
    World w;
    // Set before the first object joins, so that the two runs differ in this switch alone.
    w.physics().set_sleeping(sleeping);
    Played out;
    std::vector<Rigidbody*> bodies;
    int step = 0;
    // The first callback records each step, the second each event with the number of steps counted
    // so far in front, so that two runs can be compared entry by entry.
    w.physics().watch({[&] {
                           ++step;
                           for (Rigidbody* b : bodies) {
                               // A destroyed body leaves zeros, not a gap: each step adds exactly
                               // two entries per body, and the comparison relies on that to turn
                               // an index back into step and body.
                               out.motion.push_back(b ? b->object().position() : glm::vec3(0.0f));
                               out.motion.push_back(b ? b->velocity() : glm::vec3(0.0f));
                           }
                           out.most_asleep = std::max(out.most_asleep, w.physics().asleep_count());
                       },
                       [&](const Collider& a, const Collider& b, const char* what) {
                           out.events.push_back(std::to_string(step) + " " + what + " " + a.object().name() + " " +
                                                b.object().name());
                       }});
    add_box(w, "Floor", {0, -0.5f, 0}, {30, 1, 30});
    for (float x : {-9.0f, 9.0f}) add_box(w, "Wall", {x, 2, 0}, {0.5f, 4, 18});
    auto& shelf = add_box(w, "Shelf", {4, 2, 4}, {3, 0.2f, 3});
    add_zone(w, {-4, 0.5f, -4}, {3, 1, 3});
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> across(-7.0f, 7.0f), up(0.5f, 9.0f), size(0.3f, 0.8f);
    for (int i = 0; i < 80; ++i) {
        glm::vec3 at{across(rng), up(rng), across(rng)};
        // Every eighth body starts above the shelf instead, each of them 0.8 higher than the one
        // before, so that they come down one after another.
        if (i % 8 == 0) at = {4.0f + 0.2f * static_cast<float>(i % 3), 3.0f + static_cast<float>(i) * 0.1f, 4.0f};
        GameObject& o = w.create("Body" + std::to_string(i));
        o.set_local_position(at);
        if (i % 3 == 0)
            o.add<SphereCollider>().set_radius(0.5f * size(rng));
        else
            o.add<BoxCollider>().set_size(glm::vec3(size(rng), size(rng), size(rng)));
        auto& rb = o.add<Rigidbody>();
        // Bodies 9, 19 and so on up to 79, eight in all.
        rb.set_use_gravity(i % 10 != 9);  // a few float where they are
        bodies.push_back(&rb);
    }
    GameObject& pusher = add_box(w, "Pusher", {-12, 0.5f, 0}, {1, 1, 6}).object();
    pusher.add<Rigidbody>().set_is_kinematic(true);

    for (int f = 0; f < 600; ++f) {
        if (f == 150) shelf.object().set_active(false);
        if (f == 200)
            for (int i = 1; i < 80; i += 9) {
                Rigidbody& b = *bodies[static_cast<std::size_t>(i)];
                b.set_velocity(b.velocity() + glm::vec3(2, 0, 1));
            }
        // One step of 300 at mass 1 adds 300 / 60 = 5 units per second upwards, less that step's
        // gravity.
        if (f == 220) bodies[5]->add_force({0, 300, 0});
        // 0.1 a frame is 6 units per second, from x = -12 to 2.9 in 150 frames. Being kinematic,
        // it passes the wall at -9 unhindered and pushes the bodies in its way.
        if (f >= 250 && f < 400) pusher.set_position({-12.0f + 0.1f * static_cast<float>(f - 250), 0.5f, 0});
        if (f == 420)
            for (int i = 2; i < 80; i += 11) {
                w.destroy(bodies[static_cast<std::size_t>(i)]->object());
                // Cleared at once, because the object is gone after this frame and the step
                // callback goes on reading the list.
                bodies[static_cast<std::size_t>(i)] = nullptr;
            }
        if (f == 450) add_box(w, "Dropped", {0, 0.3f, 0}, glm::vec3(2.0f));
        if (f == 500) w.physics().gravity = {0.5f, -9.81f, 0};
        w.frame();
    }
    return out;
}

// Sleeping leaves out steps that would change nothing: with it off, every
// position, velocity and event is the same.
TEST(PhysicsSleep, OnAndOffPlayTheSame) {
    Played on = play_pile(true);
    Played off = play_pile(false);
    // More than half of the 80 bodies at one time; with few asleep the comparison would say little
    // about sleep.
    EXPECT_GT(on.most_asleep, 40u) << "most of the pile came to sleep";
    EXPECT_EQ(off.most_asleep, 0u);
    EXPECT_EQ(on.events, off.events);
    EXPECT_GT(on.events.size(), 80u);
    ASSERT_EQ(on.motion.size(), off.motion.size());
    // Reports the first five differences and only counts the rest, since one early split can
    // change much of what follows. An index splits into step, body and kind: 325 is step 2, body
    // 2, velocity, counted from 0.
    std::size_t differ = 0;
    for (std::size_t i = 0; i < on.motion.size(); ++i)
        if (glm::length(on.motion[i] - off.motion[i]) > 1e-4f && differ++ < 5)
            ADD_FAILURE() << "step " << i / 2 / 80 << " body " << i / 2 % 80 << (i % 2 ? " velocity " : " position ")
                          << on.motion[i].x << " " << on.motion[i].y << " " << on.motion[i].z << " against "
                          << off.motion[i].x << " " << off.motion[i].y << " " << off.motion[i].z;
}

// A body lying on the floor sleeps; what changes near it wakes it, what
// changes far from it does not.
TEST(PhysicsSleep, ARestingBodySleepsUntilSomethingNearItChanges) {
    World w;
    add_box(w, "Floor", {0, -0.5f, 0}, {30, 1, 30});
    auto& crate = add_box(w, "Crate", {0, 0.25f, 0}, glm::vec3(0.5f));
    auto& body = crate.object().add<Rigidbody>();
    auto& far_box = add_box(w, "Far", {8, 0.25f, 8}, glm::vec3(0.5f));
    // Kinematic, and not counted among the sleepers: the expected count of 1 is the crate alone.
    far_box.object().add<Rigidbody>().set_is_kinematic(true);
    w.run_frames(3);
    EXPECT_EQ(w.physics().asleep_count(), 1u);
    EXPECT_EQ(body.velocity(), glm::vec3(0.0f));
    EXPECT_EQ(crate.object().position(), glm::vec3(0, 0.25f, 0));

    struct Case {
        const char* what;
        std::function<void()> change;
        bool wakes;
    };
    // Shared by four cases, which must run in the order listed: one makes the collider and the
    // next hides it.
    GameObject* near_one = nullptr;
    // The cases run in one world and build on each other. A neighbour 0.3 away (0.8 - 0.25 - 0.25)
    // leaves the crate asleep; one 0.05 away wakes it, and so does its leaving. Gravity off and on
    // again changes nothing for a crate that lies still on the floor, but for one that floats it
    // does.
    const Case cases[] = {
        {"something far moves", [&] { far_box.object().set_position({8, 0.25f, 7}); }, false},
        {"a velocity written", [&] { body.set_velocity({0, 0.5f, 0}); }, true},
        {"a force added", [&] { body.add_force({0, 100, 0}); }, true},
        {"its pose written", [&] { crate.object().set_position({0, 0.3f, 0}); }, true},
        {"a collider joins 0.3 away", [&] { near_one = &add_box(w, "Near", {0.8f, 0.25f, 0}, glm::vec3(0.5f)).object(); }, false},
        {"it leaves", [&] { near_one->set_active(false); }, false},
        {"a collider joins 0.05 away", [&] { near_one = &add_box(w, "Near", {0.55f, 0.25f, 0}, glm::vec3(0.5f)).object(); }, true},
        {"it leaves", [&] { near_one->set_active(false); }, true},
        {"its gravity turned off", [&] { body.set_use_gravity(false); }, false},
        {"and on again, as when it fell asleep", [&] { body.set_use_gravity(true); }, false},
        {"the world's gravity changed", [&] { w.physics().gravity = {0, -5, 0}; }, true},
        {"lifted, its gravity off", [&] { body.set_use_gravity(false); crate.object().set_position({0, 2, 0}); }, true},
        {"floating: its gravity on", [&] { body.set_use_gravity(true); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // More than three seconds: enough to drop back after a change and fall asleep again before
        // the next.
        w.run_frames(200);  // back to sleep
        ASSERT_EQ(w.physics().asleep_count(), 1u);
        c.change();
        w.frame();
        // Looked at one frame after the change, before a woken crate has had time to fall asleep
        // again.
        EXPECT_EQ(w.physics().asleep_count(), c.wakes ? 0u : 1u);
    }
    w.run_frames(200);
    EXPECT_NEAR(crate.object().position().y, 0.25f, 1e-5f) << "fell back to the floor";
}

// Every setter that may change a sleeping body tells the physics: a write to
// it, to a parent, to its collider or to a collider lying next to it wakes
// it at the next step; a write far away does not.
TEST(PhysicsSleep, EveryWriteThroughASetterWakesWhatItMayChange) {
    struct Scene {
        // Declared first because shelf is made from it; members are initialised in this order.
        World w;
        GameObject& shelf = w.create("Shelf");  // no body: the crate's parent
        BoxCollider* crate = nullptr;
        SphereCollider* ball = nullptr;
        GameObject* far = nullptr;
        Scene() {
            add_box(w, "Floor", {0, -0.5f, 0}, {30, 1, 30});
            crate = &add_box(w, "Crate", {0, 0.25f, 0}, glm::vec3(0.5f));
            // Keeps the world pose by default, so the crate stays on the floor at 0.25, now with a
            // parent that can be moved.
            crate->object().set_parent(&shelf);
            crate->object().add<Rigidbody>();
            // The ball's near side is at 0.55 - 0.25 = 0.3 and the crate's at 0.25: close enough
            // for a change to one to wake the other, but not touching.
            ball = &add_ball(w, "Ball", {0.55f, 0.25f, 0}, 0.25f);  // 0.05 from the crate
            ball->object().add<Rigidbody>();
            far = &add_box(w, "Far", {8, 0.25f, 8}, glm::vec3(0.5f)).object();
            far->add<Rigidbody>().set_is_kinematic(true);
            w.run_frames(3);
        }
        Rigidbody& body() { return *crate->object().get<Rigidbody>(); }
    };
    struct Case {
        const char* what;
        void (*change)(Scene&);
        std::size_t asleep_after;  // of the two, crate and ball
    };
    // 2 means that both sleep on, 1 that one of them does, 0 that neither is counted asleep. New
    // constraints on the crate do not concern its neighbour, so the ball sleeps on. A crate made
    // kinematic is no longer counted, while the ball beside it wakes.
    const Case cases[] = {
        {"something far moves", [](Scene& s) { s.far->set_local_position({8, 0.25f, 7}); }, 2},
        {"its position written", [](Scene& s) { s.crate->object().set_local_position({0, 0.3f, 0}); }, 0},
        {"its rotation written", [](Scene& s) { s.crate->object().set_local_rotation(engine::euler({0, 45, 0})); }, 0},
        {"its scale written", [](Scene& s) { s.crate->object().set_local_scale({1.2f, 1, 1}); }, 0},
        {"its parent moved", [](Scene& s) { s.shelf.set_local_position({0, 0.1f, 0}); }, 0},
        {"re-parented where it is", [](Scene& s) { s.crate->object().set_parent(nullptr); }, 0},
        {"its constraints written", [](Scene& s) { s.body().set_constraints(engine::Constraints::freeze_position_x); }, 1},
        {"made kinematic", [](Scene& s) { s.body().set_is_kinematic(true); }, 0},
        {"its collider made a trigger", [](Scene& s) { s.crate->set_is_trigger(true); }, 0},
        {"its collider's friction", [](Scene& s) { s.crate->set_friction(0.1f); }, 0},
        {"its collider resized", [](Scene& s) { s.crate->set_size(glm::vec3(0.45f)); }, 0},
        {"its collider's centre moved", [](Scene& s) { s.crate->set_center({0, 0.01f, 0}); }, 0},
        {"the ball next to it grown", [](Scene& s) { s.ball->set_radius(0.26f); }, 0},
        {"the ball next to it made a trigger", [](Scene& s) { s.ball->set_is_trigger(true); }, 0},
        // The ball moves after the crate's turn: the crate wakes for the next step.
        {"the ball next to it given a velocity", [](Scene& s) { s.ball->object().get<Rigidbody>()->set_velocity({-1, 0, 0}); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh scene for each case, so that the cases do not depend on their order.
        Scene s;
        ASSERT_EQ(s.w.physics().asleep_count(), 2u);
        c.change(s);
        s.w.frame();
        EXPECT_EQ(s.w.physics().asleep_count(), c.asleep_after);
    }
}

// ---- layers ----

TEST(PhysicsLayers, NamesIndicesAndMasks) {
    engine::Layers layers;
    const std::pair<const char*, int> known[] = {{"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", 2},
                                                 {"Water", 4},   {"UI", 5},            {"Item", 8},
                                                 {"GroundedItem", 9}};
    for (auto [name, index] : known) {
        EXPECT_EQ(layers.index(name), index) << name;
        EXPECT_EQ(layers.name(index), name);
    }
    // An unknown or empty name gives -1. The other way round, an index without a name, such as 3,
    // or one out of range, such as 99, gives an empty string and no error.
    EXPECT_EQ(layers.index("Nothing"), -1);
    EXPECT_EQ(layers.index(""), -1);
    EXPECT_EQ(layers.name(3), "");
    EXPECT_EQ(layers.name(99), "");
    EXPECT_EQ(layers.mask({"Item", "GroundedItem"}), (1u << 8) | (1u << 9));
    // An unknown name adds no bit, so its -1 must not reach the shift; an empty list gives 0, a
    // mask without any layer.
    EXPECT_EQ(layers.mask({"Default", "Nothing"}), 1u);
    EXPECT_EQ(layers.mask({}), 0u);
}

}  // namespace

// Physics: collider shapes, rigid bodies, overlap and contact events, ray
// casts over a uniform grid.
//
// Where engines differ, this is what ours does:
//
// Shapes and queries
//  - A box is oriented: centre and size in local space, scaled by the object's
//    lossy scale (the per-axis product of the scales up the hierarchy, so a
//    rotated parent with a non-uniform scale is only approximated) and turned
//    by the object's world rotation.  A sphere's radius is scaled by the
//    largest absolute lossy-scale component.
//  - Physics::raycast / raycast_all see the colliders as of the last physics
//    step (bodies' colliders) or as measured (static ones, below); colliders
//    added, removed or marked since are brought up to date before the query.
//    A Collider's own raycast / contains / closest_point use its live pose.
//
// Static colliders and bodies' colliders
//  - A collider with no attached rigid body is static: its shape, bounds,
//    grid cells and trigger flag are measured when it joins (created, enabled
//    or shown; in practice at the first step or query after that) and kept
//    until it leaves.  Static colliders are not expected to move: move things
//    through a (kinematic) rigid body.  One that is moved, resized, re-parented
//    or flips its trigger flag anyway is seen anew after
//    Physics::mark_moved(collider), after Physics::sync() (everything
//    measured again), or when it leaves and joins again.
//  - A collider with an attached body (kinematic or not) is followed at every
//    step: its shape is measured again when the local pose of its object or
//    of any parent, its parents themselves, or its centre / size / radius
//    changed, and it moves to other grid cells only when its cells changed.
//    Its trigger flag and its body's kinematic flag are read at every step.
//  - Rigid bodies join when first created and leave when destroyed.  A
//    collider's attached body is worked out again whenever a body joins or
//    leaves, or a collider joins.  A static collider re-parented under a body
//    (or a body's collider under another one) counts as moved: see above for
//    the static case; a followed collider notices its new parents itself.
//  - A ray that starts inside a collider does not hit it.  Directions are
//    normalised; a zero direction hits nothing; a negative or NaN distance
//    hits nothing; infinity is unlimited.  contains() counts the surface as
//    inside; closest_point() of an inside point is the point itself.
//  - The layer mask tests the hit object's layer.  Layers::all hits every
//    layer, "Ignore Raycast" included: callers that want those skipped leave
//    that layer out of their mask.  queries_hit_triggers decides whether
//    triggers are hit at all.
//
// Rigid bodies
//  - Semi-implicit Euler: velocity first (gravity, pending force x dt / mass,
//    pending velocity change), then position += velocity x dt.
//  - Every force mode takes effect at the next step, impulse and velocity
//    change included: velocity read right after add_force is unchanged.
//    Acceleration is kept as force x mass at the time of the call.
//  - Masses below 1e-7 count as 1e-7.
//  - A kinematic body is moved only by its transform; forces added to it are
//    dropped at the next step.  While the game is paused (dt == 0) nothing
//    moves and pending forces wait for the next step with time.
//  - Frozen position axes: velocity on them is zeroed and neither motion nor
//    push-out moves them.  Rotation is not simulated, so rotation freezes
//    change nothing.
//  - A rigid body has no on/off switch of its own: it acts while its object
//    is active in the scene; its enabled flag is not looked at.
//  - add_force records every call in forces(); add_explosion_force records
//    every call in explosions() (not in forces()).  The fall-off uses the
//    distance from the true centre to the body's position (not to its
//    collider's surface); the push direction is from the centre lowered by the
//    upwards modifier.  A body at the centre itself gets the full force
//    straight up.  With a radius of 0 or less only a body at the centre is
//    pushed.
//
// Solid response
//  - Only a non-kinematic body moves: each of its solid colliders that
//    overlaps a solid collider of another body or of no body is pushed out
//    along the least penetration (exact separating axes for box/box, closest
//    point for spheres), and the velocity into that surface is removed.  No
//    bounce, friction or rotation.
//  - Motion is split into substeps of at most 0.05 units (at most 64 per
//    step), so a floor of 0.1 or more is not tunnelled below ~190 units/s at
//    60 steps/s.  Bodies move one after the other in the order they joined,
//    each against the others' poses of that moment (a body's colliders are
//    measured again as soon as it moved); obstacles are taken in registration
//    order.
//  - A body at rest (no gravity, zero velocity, nothing pending) is not
//    integrated, so not pushed out either, until something changes near it:
//    a collider within reach that moved, joined or changed its flags, or its
//    own pose written.
//  - Colliders attached to the same body never touch each other.
//
// Events
//  - A pair of colliders on different objects is considered only when at
//    least one has an attached rigid body (kinematic counts).
//  - Either a trigger: on_trigger_enter when they start to overlap (touching
//    counts), on_trigger_exit when they stop.  Both solid, with a
//    non-kinematic body on one side: on_collision_enter when they come within
//    0.01 of each other; there is no collision exit or stay.  The contact
//    point is approximate for box/box (between the boxes, near the middle of
//    the contact).
//  - Each side's object is told (its enabled components), and also the object
//    of the rigid body the collider is attached to when that is another one.
//  - A collider that is disabled, hidden or destroyed leaves its pairs
//    silently; back while overlapping, it enters again.  A pair that stops
//    qualifying (its body removed, a trigger flag flipped) also ends silently.
//  - Overlaps are measured from the poses after the step's motion, so bodies
//    moved by writing their transform get events the same way.  Only pairs
//    with a side that changed in this step (moved, joined, flags or body
//    changed) are measured again; the others stand as they stood.  Two
//    colliders whose bounds are further apart than the margin never touch.
//  - Order: exits first, then enters, each in pair order (by collider
//    registration).  An event whose collider leaves during delivery is
//    dropped.
//  - Collider types other than box and sphere touch with their world bounds.
#include "engine/physics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <tuple>
#include <unordered_map>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/norm.hpp>

#include "engine/object.h"
#include "engine/world.h"

namespace engine {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kContactMargin = 0.01f;
constexpr float kMaxSubstepTravel = 0.05f;
constexpr int kMaxSubsteps = 64;
constexpr int kResolvePasses = 4;
constexpr float kMinMass = 1e-7f;
constexpr float kCandidateMargin = 0.1f;

// ---- shapes ----

struct Shape {
    enum Kind : std::uint8_t { box, sphere, other } kind = box;
    glm::vec3 center{0.0f};
    glm::mat3 axes{1.0f};  // box: world directions of the local x, y, z axes (columns)
    glm::vec3 half{0.0f};  // box: half extents along those axes
    float radius = 0.0f;   // sphere
};

struct ShapeHit {
    float distance;
    glm::vec3 point;
    glm::vec3 normal;
};

// How two shapes stand: separation (negative when they overlap), the normal
// pointing from the second towards the first, and a point of the contact.
struct Contact {
    float separation;
    glm::vec3 normal;
    glm::vec3 point;
};

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

glm::quat unit(const glm::quat& q) {
    float l = glm::length(q);
    return l > 1e-12f && std::isfinite(l) ? q / l : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

Shape box_shape(const GameObject& o, const glm::vec3& center, const glm::vec3& size) {
    glm::vec3 s = o.lossy_scale();
    glm::quat r = unit(o.rotation());
    Shape sh;
    sh.kind = Shape::box;
    sh.center = o.position() + r * (s * center);
    sh.axes = glm::mat3_cast(r);
    sh.half = glm::abs(size * s) * 0.5f;
    return sh;
}

Shape sphere_shape(const GameObject& o, const glm::vec3& center, float radius) {
    glm::vec3 s = o.lossy_scale();
    glm::vec3 a = glm::abs(s);
    Shape sh;
    sh.kind = Shape::sphere;
    sh.center = o.position() + unit(o.rotation()) * (s * center);
    sh.radius = std::max(radius, 0.0f) * std::max({a.x, a.y, a.z});
    return sh;
}

Shape bounds_shape(const Aabb& b) {
    Shape sh;
    sh.kind = Shape::other;
    sh.center = (b.min + b.max) * 0.5f;
    sh.half = (b.max - b.min) * 0.5f;
    return sh;
}

Shape::Kind kind_of(const Collider& c) {
    if (dynamic_cast<const BoxCollider*>(&c)) return Shape::box;
    if (dynamic_cast<const SphereCollider*>(&c)) return Shape::sphere;
    return Shape::other;
}

// The collider's shape at its current pose (`kind` from kind_of, decided once).
Shape shape_of(const Collider& c, Shape::Kind kind) {
    if (kind == Shape::box) {
        auto& b = static_cast<const BoxCollider&>(c);
        return box_shape(c.object(), b.center, b.size);
    }
    if (kind == Shape::sphere) {
        auto& s = static_cast<const SphereCollider&>(c);
        return sphere_shape(c.object(), s.center, s.radius);
    }
    return bounds_shape(c.world_bounds());
}

// The live rigid body on `o` itself.  Compares type tables rather than
// casting: this runs for every collider at every step.
Rigidbody* body_on(const GameObject& o) {
    for (auto& c : o.components())
        if (&c->type() == &Rigidbody::static_type() && !c->destroyed()) return static_cast<Rigidbody*>(c.get());
    return nullptr;
}

Shape translated(Shape s, const glm::vec3& by) {
    s.center += by;
    return s;
}

Aabb bounds(const Shape& s) {
    glm::vec3 e;
    if (s.kind == Shape::sphere) {
        e = glm::vec3(s.radius);
    } else {
        for (int i = 0; i < 3; ++i)
            e[i] = std::fabs(s.axes[0][i]) * s.half.x + std::fabs(s.axes[1][i]) * s.half.y +
                   std::fabs(s.axes[2][i]) * s.half.z;
    }
    return {s.center - e, s.center + e};
}

glm::vec3 to_local(const Shape& s, const glm::vec3& p) { return glm::transpose(s.axes) * (p - s.center); }
glm::vec3 to_world(const Shape& s, const glm::vec3& local) { return s.center + s.axes * local; }

bool shape_contains(const Shape& s, const glm::vec3& p) {
    if (s.kind == Shape::sphere) return glm::length2(p - s.center) <= s.radius * s.radius;
    glm::vec3 l = to_local(s, p);
    return std::fabs(l.x) <= s.half.x && std::fabs(l.y) <= s.half.y && std::fabs(l.z) <= s.half.z;
}

glm::vec3 shape_closest(const Shape& s, const glm::vec3& p) {
    if (s.kind == Shape::sphere) {
        glm::vec3 d = p - s.center;
        float l2 = glm::length2(d);
        if (l2 <= s.radius * s.radius) return p;
        return s.center + d * (s.radius / std::sqrt(l2));
    }
    return to_world(s, glm::clamp(to_local(s, p), -s.half, s.half));
}

// `dir` is unit length.
std::optional<ShapeHit> shape_raycast(const Shape& s, const glm::vec3& origin, const glm::vec3& dir, float max_distance) {
    if (s.kind == Shape::sphere) {
        if (s.radius <= 0.0f) return std::nullopt;
        glm::vec3 m = origin - s.center;
        float b = glm::dot(m, dir);
        float c = glm::dot(m, m) - s.radius * s.radius;
        if (c < 0.0f) return std::nullopt;  // starts inside
        if (b > 0.0f) return std::nullopt;  // outside and heading away
        float disc = b * b - c;
        if (disc < 0.0f) return std::nullopt;
        float t = std::max(0.0f, -b - std::sqrt(disc));
        if (!(t <= max_distance)) return std::nullopt;
        glm::vec3 p = origin + dir * t;
        glm::vec3 n = p - s.center;
        float nl = glm::length(n);
        n = nl > 0.0f ? n / nl : -dir;
        return ShapeHit{t, p, n};
    }
    glm::vec3 lo = to_local(s, origin);
    glm::vec3 ld = glm::transpose(s.axes) * dir;
    float tmin = -kInf, tmax = kInf;
    int axis = -1;
    float sign = 1.0f;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(ld[i]) < 1e-12f) {
            if (std::fabs(lo[i]) > s.half[i]) return std::nullopt;
            continue;
        }
        float t1 = (-s.half[i] - lo[i]) / ld[i];
        float t2 = (s.half[i] - lo[i]) / ld[i];
        float near = std::min(t1, t2), far = std::max(t1, t2);
        if (near > tmin) {
            tmin = near;
            axis = i;
            sign = ld[i] > 0.0f ? -1.0f : 1.0f;
        }
        tmax = std::min(tmax, far);
    }
    if (axis < 0 || tmin > tmax || tmin < 0.0f) return std::nullopt;  // inside, behind or missed
    if (!(tmin <= max_distance)) return std::nullopt;
    return ShapeHit{tmin, origin + dir * tmin, s.axes[axis] * sign};
}

Contact sphere_sphere(const Shape& a, const Shape& b) {
    glm::vec3 d = a.center - b.center;
    float dist = glm::length(d);
    glm::vec3 n = dist > 1e-6f ? d / dist : glm::vec3(0.0f, 1.0f, 0.0f);
    float sep = dist - a.radius - b.radius;
    return {sep, n, b.center + n * (b.radius + 0.5f * sep)};
}

// Sphere a against box b.
Contact sphere_box(const Shape& a, const Shape& b) {
    glm::vec3 p = to_local(b, a.center);
    glm::vec3 q = glm::clamp(p, -b.half, b.half);
    glm::vec3 d = p - q;
    float dist = glm::length(d);
    if (dist > 1e-6f) {
        glm::vec3 n = b.axes * (d / dist);
        return {dist - a.radius, n, to_world(b, q)};
    }
    // The centre is inside the box: out through the nearest face.
    int best = 0;
    float face = kInf;
    for (int i = 0; i < 3; ++i) {
        float f = b.half[i] - std::fabs(p[i]);
        if (f < face) {
            face = f;
            best = i;
        }
    }
    float sign = p[best] < 0.0f ? -1.0f : 1.0f;
    glm::vec3 on = p;
    on[best] = sign * b.half[best];
    return {-(face + a.radius), b.axes[best] * sign, to_world(b, on)};
}

Contact box_box(const Shape& a, const Shape& b) {
    glm::vec3 d = a.center - b.center;
    float best = -kInf;
    glm::vec3 normal(0.0f, 1.0f, 0.0f);
    auto test = [&](glm::vec3 axis, float bias) {
        float l = glm::length(axis);
        if (l < 1e-6f) return;
        axis /= l;
        float ra = a.half.x * std::fabs(glm::dot(a.axes[0], axis)) + a.half.y * std::fabs(glm::dot(a.axes[1], axis)) +
                   a.half.z * std::fabs(glm::dot(a.axes[2], axis));
        float rb = b.half.x * std::fabs(glm::dot(b.axes[0], axis)) + b.half.y * std::fabs(glm::dot(b.axes[1], axis)) +
                   b.half.z * std::fabs(glm::dot(b.axes[2], axis));
        float dist = glm::dot(d, axis);
        float sep = std::fabs(dist) - ra - rb;
        if (sep > best + bias) {
            best = sep;
            normal = dist < 0.0f ? -axis : axis;
        }
    };
    for (int i = 0; i < 3; ++i) test(b.axes[i], 0.0f);
    for (int i = 0; i < 3; ++i) test(a.axes[i], 1e-5f);  // faces of the obstacle first on ties
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) test(glm::cross(a.axes[i], b.axes[j]), 1e-4f);
    glm::vec3 on_b = shape_closest(b, a.center);
    glm::vec3 on_a = shape_closest(a, on_b);
    return {best, normal, (on_a + on_b) * 0.5f};
}

Contact contact(const Shape& a, const Shape& b) {
    bool sa = a.kind == Shape::sphere, sb = b.kind == Shape::sphere;
    if (sa && sb) return sphere_sphere(a, b);
    if (sa) return sphere_box(a, b);
    if (sb) {
        Contact c = sphere_box(b, a);
        c.normal = -c.normal;
        return c;
    }
    return box_box(a, b);
}

bool overlap(const Aabb& a, const Aabb& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}

Aabb merged(const Aabb& a, const Aabb& b) { return {glm::min(a.min, b.min), glm::max(a.max, b.max)}; }
Aabb grown(const Aabb& a, float by) { return {a.min - glm::vec3(by), a.max + glm::vec3(by)}; }

glm::vec3 free_axes(unsigned constraints) {
    return {constraints & Constraints::freeze_position_x ? 0.0f : 1.0f,
            constraints & Constraints::freeze_position_y ? 0.0f : 1.0f,
            constraints & Constraints::freeze_position_z ? 0.0f : 1.0f};
}

// What a force of `mode` leaves for the next step.
void add_pending(glm::vec3& force_acc, glm::vec3& velocity_acc, const glm::vec3& f, float mass, ForceMode mode) {
    float m = mass >= kMinMass ? mass : kMinMass;
    switch (mode) {
        case ForceMode::force: force_acc += f; break;
        case ForceMode::acceleration: force_acc += f * m; break;
        case ForceMode::impulse: velocity_acc += f / m; break;
        case ForceMode::velocity_change: velocity_acc += f; break;
    }
}

// Tells every enabled component of `obj` (a copy of the list: handlers may
// add or destroy components) while `still_valid` holds.
template <class Valid, class Call>
void tell(World& world, GameObject& obj, const char* what, Valid&& still_valid, Call&& call) {
    std::vector<Ref<Component>> comps;
    comps.reserve(obj.components().size());
    for (auto& c : obj.components())
        if (!c->destroyed()) comps.emplace_back(c.get());
    Ref<GameObject> self(&obj);
    for (auto& r : comps) {
        Component* c = r.get();
        if (!c || c->destroyed() || !c->enabled() || !self || self->destroyed()) continue;
        if (!still_valid()) return;
        world.guarded(*c, what, [&] { call(*c); });
    }
}

}  // namespace

// ---- broad phase and state ----

struct Physics::Impl {
    explicit Impl(World& w) : world(w) {}

    struct Registered {
        Collider* collider;
        std::uint64_t serial;
        Shape::Kind kind;
    };

    // Where an entry sits in the broad phase.
    enum class Place : std::uint8_t { none, cells, moving_cells, roaming, oversize };

    struct Entry {
        Collider* collider;
        std::uint64_t serial;
        GameObject* object;
        Rigidbody* body;
        std::int32_t body_slot;  // in `bodies`, -1 when none (or not yet joined)
        bool trigger;
        bool kinematic;  // its body is kinematic
        bool moved;      // shape, flags or body changed since the pairs were last measured
        bool remeasure;  // mark_moved: measure again at the next rebuild
        Place place;
        glm::ivec3 lo{0}, hi{0};  // moving_cells: the cells it is in
        Shape shape;
        Aabb box;
    };

    // What a body's collider was measured from: the local pose of its object
    // and of every parent up to the root, and the collider's own centre and
    // size.  Any difference means a new shape.
    struct Link {
        const GameObject* object;
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
    };
    static constexpr int kMaxLinks = 8;
    struct PoseKey {
        std::array<Link, kMaxLinks> links;
        int depth = -1;  // -1: never measured, or too deep to remember
        glm::vec3 center{0.0f}, size{0.0f};
    };

    struct BodySlot {
        Rigidbody* body;
        bool woken;                           // something near it changed: integrate even at rest
        std::vector<std::uint32_t> entries;   // its colliders, as of the last rebuild
    };

    struct Pair {
        std::uint64_t a, b;  // serials, a < b
        bool trigger;
        Contact contact;     // normal from b towards a
        auto key() const { return std::tuple(a, b, trigger); }
    };

    World& world;
    std::vector<Registered> order;                          // registration order; stale slots until rebuild
    std::unordered_map<const Collider*, std::uint64_t> live;  // registered colliders
    std::uint64_t next_serial = 0;
    bool dirty = true;    // colliders or bodies came or went, or were marked, since the last rebuild
    bool removed = false;  // `order` holds stale slots
    std::vector<BodySlot> bodies;  // joined rigid bodies, in joining order
    bool any_dynamic = true;       // some joined body is not kinematic (as of the step's start)

    std::vector<Entry> entries;  // as of the last rebuild, in registration order
    std::vector<PoseKey> keys;   // parallel to entries; used for entries with a body
    std::vector<Pair> touching;  // pairs overlapping after the last step, sorted by key

    // The grid over the extent occupied at the last rebuild.
    glm::vec3 grid_min{0.0f}, grid_max{0.0f};
    float cell = 1.0f;
    glm::ivec3 dims{0};
    // A spatial hash: every cell maps to one of `buckets` (a power of two,
    // about four times the cell entries), so the table grows with the colliders,
    // not with the extent.  Cells sharing a bucket only cost extra exact tests.
    // Static colliders sit in a packed table built at the rebuild; colliders
    // with a body sit in small per-bucket lists they move between.
    std::size_t buckets = 0;
    std::size_t occupied = 0;            // static cell entries in all
    std::vector<std::uint32_t> starts;   // items of bucket b: starts[b] .. starts[b+1]
    std::vector<std::uint32_t> items;    // entry indices
    std::size_t moving_mask = 0;         // moving bucket count - 1
    std::size_t moving_occupied = 0;     // cell entries of bodies' colliders
    std::vector<std::vector<std::uint32_t>> moving;  // bodies' colliders by bucket
    std::vector<std::uint32_t> oversize; // static entries too large (or not finite) for the grid
    std::vector<std::uint32_t> roaming;  // bodies' colliders outside the grid (or too large for it)
    std::vector<std::uint32_t> bodied;   // entries attached to a rigid body
    std::vector<std::uint32_t> changed;  // entries with `moved` set
    // Scratch kept between steps and rebuilds, so that a step allocates nothing.
    std::vector<std::pair<glm::ivec3, glm::ivec3>> ranges;
    std::vector<std::uint32_t> gridded, fill, near;
    std::vector<float> extents;
    std::vector<Entry> old_entries;
    std::vector<PoseKey> old_keys;
    std::unordered_map<const Rigidbody*, std::int32_t> body_slots;
    std::vector<Shape> own, obstacles;
    std::vector<Pair> now, exits, enters;

    // Per-query visit marks, so an entry in several cells is tested once.
    mutable std::vector<std::uint32_t> marks;
    mutable std::uint32_t mark = 0;

    bool registered(const Collider* c, std::uint64_t serial) const {
        auto it = live.find(c);
        return it != live.end() && it->second == serial;
    }

    std::int32_t index_by_serial(std::uint64_t serial) const {
        auto it = std::lower_bound(entries.begin(), entries.end(), serial,
                                   [](const Entry& e, std::uint64_t s) { return e.serial < s; });
        return it != entries.end() && it->serial == serial ? static_cast<std::int32_t>(it - entries.begin()) : -1;
    }
    const Entry* entry_by_serial(std::uint64_t serial) const {
        std::int32_t i = index_by_serial(serial);
        return i < 0 ? nullptr : &entries[static_cast<std::size_t>(i)];
    }

    std::uint32_t next_mark() const {
        if (++mark == 0) {
            std::fill(marks.begin(), marks.end(), 0u);
            mark = 1;
        }
        return mark;
    }

    glm::ivec3 cell_of(const glm::vec3& p) const {
        glm::vec3 f = glm::floor((p - grid_min) / cell);
        glm::ivec3 c;
        for (int i = 0; i < 3; ++i) {
            float v = std::clamp(f[i], 0.0f, static_cast<float>(dims[i] - 1));
            c[i] = static_cast<int>(v);
        }
        return c;
    }

    static std::size_t hash(const glm::ivec3& c) {
        auto h = static_cast<std::uint32_t>(c.x) * 73856093u ^ static_cast<std::uint32_t>(c.y) * 19349663u ^
                 static_cast<std::uint32_t>(c.z) * 83492791u;
        return static_cast<std::size_t>(h);
    }
    std::size_t bucket_of(const glm::ivec3& c) const { return hash(c) & (buckets - 1); }

    // Calls f(cell) for every cell of the inclusive range.
    template <class F>
    static void each_cell(const glm::ivec3& lo, const glm::ivec3& hi, F&& f) {
        for (int z = lo.z; z <= hi.z; ++z)
            for (int y = lo.y; y <= hi.y; ++y)
                for (int x = lo.x; x <= hi.x; ++x) f(glm::ivec3(x, y, z));
    }

    bool inside_grid(const Aabb& b) const {
        if (dims.x == 0 || !finite(b.min) || !finite(b.max)) return false;
        for (int i = 0; i < 3; ++i)
            if (b.min[i] < grid_min[i] || b.max[i] > grid_max[i]) return false;
        return true;
    }

    void rebuild(bool remeasure_all);
    void build_grid();
    void place_moving(std::uint32_t i);
    void unplace_moving(std::uint32_t i);
    void touch(std::uint32_t i) {
        if (entries[i].moved) return;
        entries[i].moved = true;
        changed.push_back(i);
    }
    void measure(std::uint32_t i);
    bool pose_unchanged(std::uint32_t i) const;
    bool parents_unchanged(std::uint32_t i) const;
    void refresh_body_entries(std::uint32_t slot);
    void wake_near(std::uint32_t i);

    // Calls f(entry index) once for every entry whose cells meet `box`
    // (a superset of those whose bounds meet it).
    template <class F>
    void for_each_near(const Aabb& box, F&& f) const {
        std::uint32_t m = next_mark();
        auto visit = [&](std::uint32_t i) {
            if (marks[i] == m) return;
            marks[i] = m;
            f(i);
        };
        for (std::uint32_t i : oversize) visit(i);
        for (std::uint32_t i : roaming) visit(i);
        if (occupied + moving_occupied == 0) return;
        for (int i = 0; i < 3; ++i)
            if (box.max[i] < grid_min[i] || box.min[i] > grid_max[i] || !(box.min[i] <= box.max[i])) return;
        glm::ivec3 lo = cell_of(box.min), hi = cell_of(box.max);
        std::uint64_t cells = static_cast<std::uint64_t>(hi.x - lo.x + 1) * static_cast<std::uint64_t>(hi.y - lo.y + 1) *
                              static_cast<std::uint64_t>(hi.z - lo.z + 1);
        if (cells > std::max<std::size_t>(occupied + moving_occupied, 64)) {  // larger than what is occupied: every entry
            for (std::uint32_t i = 0; i < entries.size(); ++i) visit(i);
            return;
        }
        each_cell(lo, hi, [&](const glm::ivec3& c) { visit_cell(c, visit); });
    }

    template <class V>
    void visit_cell(const glm::ivec3& c, V& visit) const {
        std::size_t h = hash(c);
        if (occupied) {
            std::size_t b = h & (buckets - 1);
            for (std::uint32_t k = starts[b], last = starts[b + 1]; k < last; ++k) visit(items[k]);
        }
        if (moving_occupied)
            for (std::uint32_t i : moving[h & moving_mask]) visit(i);
    }

    // Walks the cells the ray crosses within [0, max_distance], nearest
    // first; f(entry index) returns the distance beyond which nothing more
    // is wanted (infinity: everything).
    template <class F>
    void walk_ray(const glm::vec3& o, const glm::vec3& d, float max_distance, F&& f) const {
        std::uint32_t m = next_mark();
        float wanted = kInf;
        auto visit = [&](std::uint32_t i) {
            if (marks[i] == m) return;
            marks[i] = m;
            wanted = f(i);
        };
        for (std::uint32_t i : oversize) visit(i);
        for (std::uint32_t i : roaming) visit(i);
        if (occupied + moving_occupied == 0) return;
        // Clip the ray to the grid's extent: even an endless ray ends there.
        float t0 = 0.0f, t1 = max_distance;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(d[i]) < 1e-12f) {
                if (o[i] < grid_min[i] || o[i] > grid_max[i]) return;
                continue;
            }
            float a = (grid_min[i] - o[i]) / d[i], b = (grid_max[i] - o[i]) / d[i];
            t0 = std::max(t0, std::min(a, b));
            t1 = std::min(t1, std::max(a, b));
        }
        if (!(t0 <= t1)) return;
        glm::ivec3 c = cell_of(o + d * t0);
        glm::ivec3 step;
        glm::vec3 next, delta;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(d[i]) < 1e-12f) {
                step[i] = 0;
                next[i] = kInf;
                delta[i] = kInf;
                continue;
            }
            step[i] = d[i] > 0.0f ? 1 : -1;
            float boundary = grid_min[i] + static_cast<float>(c[i] + (d[i] > 0.0f ? 1 : 0)) * cell;
            next[i] = (boundary - o[i]) / d[i];
            delta[i] = cell / std::fabs(d[i]);
        }
        for (;;) {
            visit_cell(c, visit);
            int axis = next.x < next.y ? (next.x < next.z ? 0 : 2) : (next.y < next.z ? 1 : 2);
            float leave = next[axis];
            if (leave >= t1 || wanted <= leave) return;
            c[axis] += step[axis];
            if (c[axis] < 0 || c[axis] >= dims[axis]) return;
            next[axis] += delta[axis];
        }
    }

    bool integrate(BodySlot& slot, float dt, const glm::vec3& gravity);
    void update_contacts();
    void deliver(const Pair& p, int kind);
    template <class Hit>
    void cast(const Ray& ray, float max_distance, std::uint32_t mask, bool hit_triggers, Hit&& hit) const;
};

// The shape of a body's collider from its live pose, remembering what it was
// measured from.
void Physics::Impl::measure(std::uint32_t i) {
    Entry& e = entries[i];
    e.shape = shape_of(*e.collider, e.shape.kind);
    e.box = bounds(e.shape);
    PoseKey& k = keys[i];
    k.depth = 0;
    for (const GameObject* o = e.object; o; o = o->parent()) {
        if (k.depth == kMaxLinks) {
            k.depth = -1;  // too deep to remember: measured at every step
            break;
        }
        k.links[static_cast<std::size_t>(k.depth++)] = {o, o->local_position, o->local_rotation, o->local_scale};
    }
    if (e.shape.kind == Shape::box) {
        auto& b = static_cast<const BoxCollider&>(*e.collider);
        k.center = b.center;
        k.size = b.size;
    } else if (e.shape.kind == Shape::sphere) {
        auto& s = static_cast<const SphereCollider&>(*e.collider);
        k.center = s.center;
        k.size = glm::vec3(s.radius);
    } else {
        k.depth = -1;  // other kinds: their bounds are asked at every step
    }
}

bool Physics::Impl::pose_unchanged(std::uint32_t i) const {
    const Entry& e = entries[i];
    const PoseKey& k = keys[i];
    if (k.depth < 0) return false;
    const GameObject* o = e.object;
    for (int d = 0; d < k.depth; ++d, o = o->parent()) {
        const Link& l = k.links[static_cast<std::size_t>(d)];
        if (o != l.object || o->local_position != l.position || o->local_rotation != l.rotation ||
            o->local_scale != l.scale)
            return false;
    }
    if (o) return false;  // a new parent further up
    if (e.shape.kind == Shape::box) {
        auto& b = static_cast<const BoxCollider&>(*e.collider);
        return b.center == k.center && b.size == k.size;
    }
    auto& s = static_cast<const SphereCollider&>(*e.collider);
    return s.center == k.center && s.radius == k.size.x;
}

// The same chain of parents as when last measured (poses aside).
bool Physics::Impl::parents_unchanged(std::uint32_t i) const {
    const PoseKey& k = keys[i];
    if (k.depth < 0) return true;  // not remembered: looked at by the attached body itself
    const GameObject* o = entries[i].object;
    for (int d = 0; d < k.depth; ++d, o = o->parent())
        if (o != k.links[static_cast<std::size_t>(d)].object) return false;
    return o == nullptr;
}

void Physics::Impl::place_moving(std::uint32_t i) {
    Entry& e = entries[i];
    constexpr std::uint64_t kMaxCellsPerEntry = 256;
    if (inside_grid(e.box)) {
        glm::ivec3 lo = cell_of(e.box.min), hi = cell_of(e.box.max);
        std::uint64_t n = static_cast<std::uint64_t>(hi.x - lo.x + 1) * static_cast<std::uint64_t>(hi.y - lo.y + 1) *
                          static_cast<std::uint64_t>(hi.z - lo.z + 1);
        if (n <= kMaxCellsPerEntry) {
            if (e.place == Place::moving_cells && lo == e.lo && hi == e.hi) return;  // same cells
            unplace_moving(i);
            e.place = Place::moving_cells;
            e.lo = lo;
            e.hi = hi;
            each_cell(lo, hi, [&](const glm::ivec3& c) { moving[hash(c) & moving_mask].push_back(i); });
            moving_occupied += static_cast<std::size_t>(n);
            return;
        }
    }
    if (e.place == Place::roaming) return;
    unplace_moving(i);
    e.place = Place::roaming;
    roaming.push_back(i);
}

void Physics::Impl::unplace_moving(std::uint32_t i) {
    Entry& e = entries[i];
    if (e.place == Place::moving_cells) {
        each_cell(e.lo, e.hi, [&](const glm::ivec3& c) {
            auto& list = moving[hash(c) & moving_mask];
            auto it = std::find(list.begin(), list.end(), i);
            if (it != list.end()) {
                *it = list.back();
                list.pop_back();
            }
            --moving_occupied;
        });
    } else if (e.place == Place::roaming) {
        auto it = std::find(roaming.begin(), roaming.end(), i);
        if (it != roaming.end()) roaming.erase(it);
    }
    e.place = Place::none;
}

// Something changed at entry i: the resting bodies around it (and its own)
// are integrated at the next chance, so that they are pushed out again.
void Physics::Impl::wake_near(std::uint32_t i) {
    if (entries[i].body_slot >= 0) bodies[static_cast<std::size_t>(entries[i].body_slot)].woken = true;
    if (!any_dynamic) return;  // only kinematic bodies: nobody to push
    for_each_near(grown(entries[i].box, kCandidateMargin), [&](std::uint32_t j) {
        const Entry& e = entries[j];
        if (e.body_slot >= 0 && !e.kinematic) bodies[static_cast<std::size_t>(e.body_slot)].woken = true;
    });
}

// New shapes for the colliders of one body whose pose changed.
void Physics::Impl::refresh_body_entries(std::uint32_t slot) {
    for (std::uint32_t i : bodies[slot].entries) {
        if (pose_unchanged(i)) continue;
        measure(i);
        place_moving(i);
        touch(i);
        wake_near(i);
    }
}

void Physics::Impl::rebuild(bool remeasure_all) {
    // Drop the slots of colliders that left (or registered again since).
    if (removed) std::erase_if(order, [&](const Registered& r) { return !registered(r.collider, r.serial); });
    removed = false;
    old_entries.swap(entries);
    old_keys.swap(keys);
    entries.clear();
    keys.clear();
    entries.reserve(order.size());
    keys.reserve(order.size());
    bodied.clear();
    changed.clear();
    body_slots.clear();
    for (std::size_t s = 0; s < bodies.size(); ++s) {
        body_slots.emplace(bodies[s].body, static_cast<std::int32_t>(s));
        bodies[s].entries.clear();
    }
    std::size_t k = 0;  // walks old_entries, also in serial order
    for (const Registered& r : order) {
        Collider* c = r.collider;
        if (!c->active_and_enabled()) continue;
        while (k < old_entries.size() && old_entries[k].serial < r.serial) ++k;
        const Entry* old = k < old_entries.size() && old_entries[k].serial == r.serial ? &old_entries[k] : nullptr;
        const auto i = static_cast<std::uint32_t>(entries.size());
        Entry e;
        e.collider = c;
        e.serial = r.serial;
        e.object = &c->object();
        e.body = c->attached_body();
        auto slot = e.body ? body_slots.find(e.body) : body_slots.end();
        e.body_slot = slot != body_slots.end() ? slot->second : -1;
        e.trigger = c->is_trigger;
        e.kinematic = e.body && e.body->is_kinematic;
        e.remeasure = false;
        e.place = Place::none;
        e.shape.kind = r.kind;
        bool same = old && old->body == e.body && old->trigger == e.trigger && old->kinematic == e.kinematic;
        e.moved = !same || old->moved;
        entries.push_back(e);
        keys.push_back(old ? old_keys[k] : PoseKey{});
        Entry& n = entries.back();
        if (old && !remeasure_all && !old->remeasure && (e.body || !old->body)) {
            n.shape = old->shape;
            n.box = old->box;
        } else {
            measure(i);
            if (old && (n.box.min != old->box.min || n.box.max != old->box.max || n.shape.center != old->shape.center ||
                        n.shape.axes != old->shape.axes || n.shape.half != old->shape.half ||
                        n.shape.radius != old->shape.radius))
                n.moved = true;
        }
        if (n.moved) changed.push_back(i);
        if (e.body) {
            bodied.push_back(i);
            if (e.body_slot >= 0) bodies[static_cast<std::size_t>(e.body_slot)].entries.push_back(i);
        }
    }
    old_entries.clear();
    old_keys.clear();
    marks.assign(entries.size(), 0u);
    mark = 0;
    build_grid();
    dirty = false;
    for (std::uint32_t i : changed) wake_near(i);
}

void Physics::Impl::build_grid() {
    items.clear();
    oversize.clear();
    roaming.clear();
    gridded.clear();
    extents.clear();
    for (auto& list : moving) list.clear();
    occupied = 0;
    moving_occupied = 0;
    buckets = 0;
    dims = glm::ivec3(0);
    Aabb all{glm::vec3(kInf), glm::vec3(-kInf)};
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const Aabb& b = entries[i].box;
        if (!finite(b.min) || !finite(b.max)) continue;
        all = merged(all, b);
        glm::vec3 e = b.max - b.min;
        extents.push_back(std::max({e.x, e.y, e.z}));
    }
    if (!extents.empty()) {
        // Cells about twice the usual collider, but never more than 1024 along
        // an axis of the occupied extent (an endless ray walks at most that far).
        auto mid = extents.begin() + static_cast<std::ptrdiff_t>(extents.size() / 2);
        std::nth_element(extents.begin(), mid, extents.end());
        glm::vec3 span = all.max - all.min;
        cell = std::max(2.0f * *mid, 0.25f);
        cell = std::max({cell, span.x / 1024.0f, span.y / 1024.0f, span.z / 1024.0f});
        grid_min = all.min;
        grid_max = all.max;
        for (int i = 0; i < 3; ++i) dims[i] = std::max(1, static_cast<int>(std::ceil(span[i] / cell)) + 1);
    }

    // Static colliders covering many cells are tested by every query instead.
    constexpr std::uint64_t kMaxCellsPerEntry = 256;
    ranges.resize(entries.size());
    std::size_t moving_cells = 0;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        if (!inside_grid(e.box)) {
            if (e.body) {
                e.place = Place::roaming;
                roaming.push_back(i);
            } else {
                e.place = Place::oversize;
                oversize.push_back(i);
            }
            continue;
        }
        glm::ivec3 lo = cell_of(e.box.min), hi = cell_of(e.box.max);
        std::uint64_t n = static_cast<std::uint64_t>(hi.x - lo.x + 1) * static_cast<std::uint64_t>(hi.y - lo.y + 1) *
                          static_cast<std::uint64_t>(hi.z - lo.z + 1);
        if (n > kMaxCellsPerEntry) {
            e.place = e.body ? Place::roaming : Place::oversize;
            (e.body ? roaming : oversize).push_back(i);
            continue;
        }
        if (e.body) {
            moving_cells += static_cast<std::size_t>(n);
            continue;  // placed below, once the moving table is sized
        }
        e.place = Place::cells;
        ranges[i] = {lo, hi};
        gridded.push_back(i);
        occupied += static_cast<std::size_t>(n);
    }

    // Bodies' colliders: per-bucket lists, a few times as many as their cells.
    std::size_t want = std::bit_ceil(std::max<std::size_t>(64, moving_cells * 4));
    if (moving.size() < want) moving.resize(want);
    moving_mask = want - 1;
    for (std::uint32_t i : bodied)
        if (entries[i].place == Place::none) place_moving(i);

    if (gridded.empty()) return;
    // Counting sort into the buckets (entry order kept within each).
    buckets = std::bit_ceil(std::max<std::size_t>(64, occupied * 4));
    starts.assign(buckets + 1, 0u);
    for (std::uint32_t i : gridded)
        each_cell(ranges[i].first, ranges[i].second, [&](const glm::ivec3& c) { ++starts[bucket_of(c) + 1]; });
    for (std::size_t b = 1; b <= buckets; ++b) starts[b] += starts[b - 1];
    items.resize(occupied);
    fill.assign(starts.begin(), starts.end() - 1);
    for (std::uint32_t i : gridded)
        each_cell(ranges[i].first, ranges[i].second, [&](const glm::ivec3& c) { items[fill[bucket_of(c)]++] = i; });
}

// Calls hit(RaycastHit, serial) for every hit within reach; hit returns the
// distance beyond which nothing more is wanted.
template <class Hit>
void Physics::Impl::cast(const Ray& ray, float max_distance, std::uint32_t mask, bool hit_triggers, Hit&& hit) const {
    float len = glm::length(ray.direction);
    if (!(len > 1e-12f) || !std::isfinite(len) || !finite(ray.origin) || !(max_distance >= 0.0f)) return;
    glm::vec3 dir = ray.direction / len;
    Ray unit_ray{ray.origin, dir};
    float limit = max_distance;
    walk_ray(ray.origin, dir, max_distance, [&](std::uint32_t i) -> float {
        const Entry& e = entries[i];
        if (e.trigger && !hit_triggers) return limit;
        std::optional<RaycastHit> h;
        if (e.shape.kind == Shape::other) {
            h = e.collider->raycast(unit_ray, limit);
        } else if (auto s = shape_raycast(e.shape, ray.origin, dir, limit)) {
            h = RaycastHit{e.collider, e.object, s->point, s->normal, s->distance};
        }
        if (h) {  // the layer only now: it lives on the object, far from the cached shape
            int layer = e.object->layer();
            if (layer < 0 || layer > 31 || !(mask & (1u << layer))) h.reset();
        }
        if (h) {
            h->collider = e.collider;
            h->object = e.object;
            limit = std::min(limit, hit(*h, e.serial));
        }
        return limit;
    });
}

// Moves one body through its step; true when it moved.
bool Physics::Impl::integrate(BodySlot& slot, float dt, const glm::vec3& gravity) {
    Rigidbody& body = *slot.body;
    float mass = body.mass >= kMinMass ? body.mass : kMinMass;
    glm::vec3 keep = free_axes(body.constraints);
    glm::vec3 v = body.velocity;
    if (body.use_gravity) v += gravity * dt;
    v += body.pending_force_ * (dt / mass) + body.pending_velocity_change_;
    body.pending_force_ = glm::vec3(0.0f);
    body.pending_velocity_change_ = glm::vec3(0.0f);
    v *= keep;

    // Its own solid colliders, and the solid colliders it may meet on the way.
    own.clear();
    obstacles.clear();
    Aabb reach{glm::vec3(kInf), glm::vec3(-kInf)};
    for (std::uint32_t i : slot.entries) {
        const Entry& e = entries[i];
        if (e.trigger) continue;
        own.push_back(e.shape);
        reach = merged(reach, merged(e.box, Aabb{e.box.min + v * dt, e.box.max + v * dt}));
    }
    if (!own.empty() && finite(reach.min) && finite(reach.max)) {
        near.clear();
        for_each_near(grown(reach, kCandidateMargin), [&](std::uint32_t i) {
            const Entry& e = entries[i];
            if (e.trigger || e.body == &body) return;
            near.push_back(i);
        });
        std::sort(near.begin(), near.end());  // in registration order, however the grid holds them
        for (std::uint32_t i : near) obstacles.push_back(entries[i].shape);
    }

    GameObject& obj = body.object();
    glm::vec3 offset(0.0f);
    float travel = glm::length(v) * dt;
    int n = 1;
    if (travel > kMaxSubstepTravel && std::isfinite(travel))
        n = std::min(kMaxSubsteps, static_cast<int>(std::ceil(travel / kMaxSubstepTravel)));
    float h = dt / static_cast<float>(n);
    for (int step = 0; step < n; ++step) {
        offset += v * h;
        for (int pass = 0; pass < kResolvePasses && !obstacles.empty(); ++pass) {
            bool pushed = false;
            for (const Shape& base : own) {
                for (const Shape& other : obstacles) {
                    Contact c = contact(translated(base, offset), other);
                    if (!(c.separation < 0.0f)) continue;
                    glm::vec3 push = c.normal * -c.separation * keep;
                    if (glm::length2(push) > 0.0f) {
                        offset += push;
                        pushed = true;
                    }
                    float into = glm::dot(v, c.normal);
                    if (into < 0.0f) v = (v - c.normal * into) * keep;
                }
            }
            if (!pushed) break;
        }
    }
    body.velocity = v;
    if (offset == glm::vec3(0.0f)) return false;
    obj.set_position(obj.position() + offset);
    return true;
}

void Physics::Impl::update_contacts() {
    now.clear();
    // Pairs whose sides are both unchanged stand as they stood.
    for (const Pair& p : touching) {
        std::int32_t a = index_by_serial(p.a), b = index_by_serial(p.b);
        if (a < 0 || b < 0) continue;
        if (!entries[static_cast<std::size_t>(a)].moved && !entries[static_cast<std::size_t>(b)].moved) now.push_back(p);
    }
    // The changed ones are measured again against what is around them.
    for (std::uint32_t i : changed) {
        for_each_near(grown(entries[i].box, kContactMargin), [&](std::uint32_t j) {
            if (j == i || (entries[j].moved && j < i)) return;  // a pair of two changed ones is found from the first
            const Entry& a = entries[std::min(i, j)];
            const Entry& b = entries[std::max(i, j)];
            if (!a.body && !b.body) return;
            if (a.object == b.object || (a.body && a.body == b.body)) return;
            bool trigger = a.trigger || b.trigger;
            if (!trigger && !((a.body && !a.kinematic) || (b.body && !b.kinematic))) return;
            if (!overlap(grown(a.box, trigger ? 0.0f : kContactMargin), b.box)) return;  // bounds apart: shapes too
            Contact c = contact(a.shape, b.shape);
            if (trigger ? c.separation <= 0.0f : c.separation <= kContactMargin)
                now.push_back({a.serial, b.serial, trigger, c});
        });
    }
    for (std::uint32_t i : changed) entries[i].moved = false;
    changed.clear();
    auto by_key = [](const Pair& x, const Pair& y) { return x.key() < y.key(); };
    std::sort(now.begin(), now.end(), by_key);

    // Still a pair that could overlap (both present, on different objects,
    // with a body, of the same kind), so that it ends with an exit.
    auto still_eligible = [&](const Pair& p) {
        const Entry* a = entry_by_serial(p.a);
        const Entry* b = entry_by_serial(p.b);
        if (!a || !b || a->object == b->object || (!a->body && !b->body) || (a->body && a->body == b->body))
            return false;
        return (a->trigger || b->trigger) == p.trigger;
    };
    exits.clear();
    enters.clear();
    std::set_difference(touching.begin(), touching.end(), now.begin(), now.end(), std::back_inserter(exits), by_key);
    std::set_difference(now.begin(), now.end(), touching.begin(), touching.end(), std::back_inserter(enters), by_key);
    touching.swap(now);  // before any handler runs: a collider leaving now drops its pairs from here
    if (exits.empty() && enters.empty()) return;

    // Handlers may end up here again only through a new step, never during
    // this one; still, deliver from copies so the scratch lists stay ours.
    std::vector<Pair> out, in;
    out.swap(exits);
    in.swap(enters);
    for (const Pair& p : out)
        if (p.trigger && still_eligible(p)) deliver(p, 0);
    for (const Pair& p : in) deliver(p, p.trigger ? 1 : 2);
    out.clear();
    in.clear();
    if (exits.capacity() < out.capacity()) exits.swap(out);
    if (enters.capacity() < in.capacity()) enters.swap(in);
}

// kind 0: trigger exit, 1: trigger enter, 2: collision enter.
void Physics::Impl::deliver(const Pair& p, int kind) {
    const Entry* ea = entry_by_serial(p.a);
    const Entry* eb = entry_by_serial(p.b);
    if (!ea || !eb) return;
    Collider* ca = ea->collider;
    Collider* cb = eb->collider;
    std::uint64_t sa = p.a, sb = p.b;
    // An earlier handler may have disabled either, or freed it (a scene
    // loaded at once): look them up again before each use.
    auto valid = [&] { return registered(ca, sa) && registered(cb, sb); };
    if (!valid()) return;
    static const char* const names[] = {"on_trigger_exit", "on_trigger_enter", "on_collision_enter"};

    auto tell_side = [&](Collider& self, Collider& other, const glm::vec3& normal) {
        if (!valid()) return;
        std::vector<GameObject*> receivers{&self.object()};
        if (Rigidbody* rb = self.attached_body(); rb && &rb->object() != &self.object())
            receivers.push_back(&rb->object());
        std::vector<Ref<GameObject>> refs(receivers.begin(), receivers.end());
        for (auto& r : refs) {
            GameObject* o = r.get();
            if (!o || o->destroyed() || !valid()) continue;
            tell(world, *o, names[kind], valid, [&](Component& c) {
                if (kind == 0)
                    c.on_trigger_exit(other);
                else if (kind == 1)
                    c.on_trigger_enter(other);
                else
                    c.on_collision_enter(Collision{&other, &other.object(), p.contact.point, normal});
            });
        }
    };
    tell_side(*ca, *cb, p.contact.normal);
    if (valid()) tell_side(*cb, *ca, -p.contact.normal);
}


// ---- Physics ----

Physics::Physics(World& world) : impl_(std::make_unique<Impl>(world)) {}
Physics::~Physics() = default;

void Physics::add(Collider& c) {
    Impl& m = *impl_;
    if (m.live.contains(&c)) return;
    std::uint64_t serial = ++m.next_serial;
    m.live.emplace(&c, serial);
    m.order.push_back({&c, serial, kind_of(c)});
    m.dirty = true;
}

void Physics::remove(Collider& c) {
    Impl& m = *impl_;
    auto it = m.live.find(&c);
    if (it == m.live.end()) return;
    std::uint64_t serial = it->second;
    m.live.erase(it);
    std::erase_if(m.touching, [&](const Impl::Pair& p) { return p.a == serial || p.b == serial; });
    m.dirty = true;
    m.removed = true;
}

std::size_t Physics::collider_count() const { return impl_->live.size(); }

void Physics::add(Rigidbody& b) {
    Impl& m = *impl_;
    for (const auto& s : m.bodies)
        if (s.body == &b) return;
    m.bodies.push_back({&b, true, {}});
    m.dirty = true;
}

void Physics::remove(Rigidbody& b) {
    Impl& m = *impl_;
    auto it = std::find_if(m.bodies.begin(), m.bodies.end(), [&](const Impl::BodySlot& s) { return s.body == &b; });
    if (it == m.bodies.end()) return;
    m.bodies.erase(it);
    m.dirty = true;
}

std::size_t Physics::body_count() const { return impl_->bodies.size(); }

void Physics::sync() const { impl_->rebuild(true); }

void Physics::mark_moved(Collider& c) {
    Impl& m = *impl_;
    auto it = m.live.find(&c);
    if (it == m.live.end()) return;
    if (std::int32_t i = m.index_by_serial(it->second); i >= 0) m.entries[static_cast<std::size_t>(i)].remeasure = true;
    m.dirty = true;
}

void Physics::step(float dt) {
    Impl& m = *impl_;
    m.any_dynamic = true;  // while a rebuild wakes what is near the newcomers
    if (m.dirty) m.rebuild(false);
    m.any_dynamic = false;
    for (const auto& slot : m.bodies) m.any_dynamic = m.any_dynamic || !slot.body->is_kinematic;
    // The colliders of bodies: their flags, their bodies' and their poses,
    // whatever moved them.
    for (std::uint32_t i : m.bodied) {
        Impl::Entry& e = m.entries[i];
        bool kinematic = e.body->is_kinematic;
        bool trigger = e.collider->is_trigger;
        bool same_pose = m.pose_unchanged(i);
        if (kinematic == e.kinematic && trigger == e.trigger && same_pose) continue;
        e.kinematic = kinematic;
        e.trigger = trigger;
        if (!same_pose) {
            // Re-parented under another body (or none): worked out again below.
            if ((!m.parents_unchanged(i) || m.keys[i].depth < 0) && e.collider->attached_body() != e.body)
                m.dirty = true;
            m.measure(i);
            m.place_moving(i);
        }
        m.touch(i);
        m.wake_near(i);
    }
    if (m.dirty) m.rebuild(false);
    if (dt > 0.0f) {
        for (std::size_t s = 0; s < m.bodies.size(); ++s) {
            Impl::BodySlot& slot = m.bodies[s];
            Rigidbody& b = *slot.body;
            if (!b.object().active_in_scene()) continue;
            if (b.is_kinematic) {
                b.pending_force_ = glm::vec3(0.0f);
                b.pending_velocity_change_ = glm::vec3(0.0f);
                continue;
            }
            bool resting = !b.use_gravity && b.velocity == glm::vec3(0.0f) && b.pending_force_ == glm::vec3(0.0f) &&
                           b.pending_velocity_change_ == glm::vec3(0.0f);
            if (resting && !slot.woken) continue;
            slot.woken = false;
            if (m.integrate(slot, dt, gravity)) m.refresh_body_entries(static_cast<std::uint32_t>(s));
        }
    }
    m.update_contacts();
}

std::optional<RaycastHit> Physics::raycast(const Ray& ray, float max_distance, std::uint32_t layer_mask) const {
    Impl& m = *impl_;
    if (m.dirty) m.rebuild(false);
    std::optional<RaycastHit> best;
    std::uint64_t best_serial = 0;
    m.cast(ray, max_distance, layer_mask, queries_hit_triggers, [&](const RaycastHit& h, std::uint64_t serial) {
        if (!best || h.distance < best->distance || (h.distance == best->distance && serial < best_serial)) {
            best = h;
            best_serial = serial;
        }
        return best->distance;
    });
    return best;
}

std::vector<RaycastHit> Physics::raycast_all(const Ray& ray, float max_distance, std::uint32_t layer_mask) const {
    Impl& m = *impl_;
    if (m.dirty) m.rebuild(false);
    std::vector<std::pair<RaycastHit, std::uint64_t>> hits;
    m.cast(ray, max_distance, layer_mask, queries_hit_triggers, [&](const RaycastHit& h, std::uint64_t serial) {
        hits.emplace_back(h, serial);
        return kInf;
    });
    std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
        return a.first.distance < b.first.distance || (a.first.distance == b.first.distance && a.second < b.second);
    });
    std::vector<RaycastHit> out;
    out.reserve(hits.size());
    for (auto& h : hits) out.push_back(h.first);
    return out;
}

// ---- colliders ----

Rigidbody* Collider::attached_body() const {
    for (GameObject* o = &object(); o; o = o->parent())
        if (Rigidbody* b = body_on(*o)) return b;
    return nullptr;
}

void Collider::awake() {
    if (active_and_enabled()) world().physics().add(*this);
}
void Collider::on_enable() { world().physics().add(*this); }
void Collider::on_disable() { world().physics().remove(*this); }
void Collider::on_destroy() { world().physics().remove(*this); }

Aabb BoxCollider::world_bounds() const { return bounds(box_shape(object(), center, size)); }
std::optional<RaycastHit> BoxCollider::raycast(const Ray& ray, float max_distance) const {
    float len = glm::length(ray.direction);
    if (!(len > 1e-12f) || !std::isfinite(len)) return std::nullopt;
    auto h = shape_raycast(box_shape(object(), center, size), ray.origin, ray.direction / len, max_distance);
    if (!h) return std::nullopt;
    return RaycastHit{const_cast<BoxCollider*>(this), &object(), h->point, h->normal, h->distance};
}
bool BoxCollider::contains(const glm::vec3& p) const { return shape_contains(box_shape(object(), center, size), p); }
glm::vec3 BoxCollider::closest_point(const glm::vec3& p) const {
    return shape_closest(box_shape(object(), center, size), p);
}

Aabb SphereCollider::world_bounds() const { return bounds(sphere_shape(object(), center, radius)); }
std::optional<RaycastHit> SphereCollider::raycast(const Ray& ray, float max_distance) const {
    float len = glm::length(ray.direction);
    if (!(len > 1e-12f) || !std::isfinite(len)) return std::nullopt;
    auto h = shape_raycast(sphere_shape(object(), center, radius), ray.origin, ray.direction / len, max_distance);
    if (!h) return std::nullopt;
    return RaycastHit{const_cast<SphereCollider*>(this), &object(), h->point, h->normal, h->distance};
}
bool SphereCollider::contains(const glm::vec3& p) const {
    return shape_contains(sphere_shape(object(), center, radius), p);
}
glm::vec3 SphereCollider::closest_point(const glm::vec3& p) const {
    return shape_closest(sphere_shape(object(), center, radius), p);
}

// ---- rigid bodies ----

void Rigidbody::awake() { world().physics().add(*this); }
void Rigidbody::on_destroy() { world().physics().remove(*this); }

void Rigidbody::add_force(const glm::vec3& force, ForceMode mode) {
    forces_.push_back(force);
    add_pending(pending_force_, pending_velocity_change_, force, mass, mode);
}

void Rigidbody::add_explosion_force(float force, const glm::vec3& center, float radius, float upwards_modifier,
                                    ForceMode mode) {
    explosions_.push_back({force, center, radius, upwards_modifier});
    glm::vec3 p = object().position();
    float distance = glm::length(p - center);
    if (!std::isfinite(distance) || (distance > 0.0f && !(distance <= radius))) return;  // beyond the radius
    glm::vec3 dir(0.0f, 1.0f, 0.0f);
    float magnitude = force;
    if (distance > 0.0f) {
        magnitude = force * (1.0f - distance / radius);
        glm::vec3 away = p - (center - glm::vec3(0.0f, upwards_modifier, 0.0f));
        float l = glm::length(away);
        if (l > 1e-12f && std::isfinite(l)) dir = away / l;
    }
    if (!std::isfinite(magnitude)) return;
    add_pending(pending_force_, pending_velocity_change_, dir * magnitude, mass, mode);
}

// ---- layers ----

Layers::Layers() : names_(32) {
    names_[0] = "Default";
    names_[1] = "TransparentFX";
    names_[2] = "Ignore Raycast";
    names_[4] = "Water";
    names_[5] = "UI";
    names_[8] = "Item";
    names_[9] = "GroundedItem";
}

int Layers::index(const std::string& name) const {
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return static_cast<int>(i);
    return -1;
}

const std::string& Layers::name(int index) const {
    static const std::string none;
    if (index < 0 || static_cast<std::size_t>(index) >= names_.size()) return none;
    return names_[static_cast<std::size_t>(index)];
}

std::uint32_t Layers::mask(std::initializer_list<const char*> names) const {
    std::uint32_t m = 0;
    for (const char* n : names)
        if (n)
            if (int i = index(n); i >= 0) m |= 1u << i;
    return m;
}

}  // namespace engine

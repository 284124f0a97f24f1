#pragma once
// What the physics files share: the shapes and their exact tests, and the
// engine's state (the registered colliders, the bodies, the grid, the pairs).
// Only the physics files include this.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/physics.h"

namespace engine {
namespace physics_detail {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kContactMargin = 0.01f;
constexpr float kMaxSubstepTravel = 0.05f;
constexpr int kMaxSubsteps = 64;
constexpr int kResolvePasses = 4;
constexpr float kMinMass = 1e-7f;
constexpr float kCandidateMargin = 0.1f;
// Shapes this close count as touching for a body at rest on them, and
// overlaps this shallow are not pushed out: a body lying on its supports
// stays exactly where it lies.
constexpr float kRestSlop = 1e-4f;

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

inline bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The shapes (physics_shapes.cpp).
Shape box_shape(const GameObject& o, const glm::vec3& center, const glm::vec3& size);
Shape sphere_shape(const GameObject& o, const glm::vec3& center, float radius);
Shape::Kind kind_of(const Collider& c);
// The collider's shape at its current pose (`kind` from kind_of, decided once).
Shape shape_of(const Collider& c, Shape::Kind kind);
Shape translated(Shape s, const glm::vec3& by);
Aabb bounds(const Shape& s);
bool shape_contains(const Shape& s, const glm::vec3& p);
glm::vec3 shape_closest(const Shape& s, const glm::vec3& p);
// `dir` is unit length.
std::optional<ShapeHit> shape_raycast(const Shape& s, const glm::vec3& origin, const glm::vec3& dir,
                                      float max_distance);
Contact contact(const Shape& a, const Shape& b);

inline bool overlap(const Aabb& a, const Aabb& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}
inline Aabb merged(const Aabb& a, const Aabb& b) { return {glm::min(a.min, b.min), glm::max(a.max, b.max)}; }
inline Aabb grown(const Aabb& a, float by) { return {a.min - glm::vec3(by), a.max + glm::vec3(by)}; }

}  // namespace physics_detail

using namespace physics_detail;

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
        float friction;
        bool kinematic;  // its body is kinematic
        bool moved;      // shape, flags or body changed since the pairs were last measured
        bool remeasure;  // mark_moved: measure again at the next rebuild
        bool flagged;    // a setting of its collider or body was written: looked at in the next step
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

    // The awake set: the bodies a step looks at.  A body leaves it when it
    // falls asleep (or, kinematic, once its forces are dropped); anything
    // that may change it puts it back (wake_slot).
    struct BodySlot {
        Rigidbody* body = nullptr;
        bool woken = true;                    // something near it changed: integrate even at rest
        bool in_awake = true;                 // in `awake` (or in `woke`, on its way back)
        bool left_asleep = false;             // out of the set because it sleeps: counted in `sleepers`
        bool kinematic = false;               // as counted for any_dynamic
        std::vector<std::uint32_t> entries;   // its colliders, as of the last rebuild
        // Asleep: its last step left it where it was with no velocity; what
        // that step went by, so that a change of any of it wakes the body.
        bool asleep = false;
        bool slept_with_gravity = false;
        unsigned slept_constraints = 0;
        glm::vec3 slept_gravity{0.0f};
    };

    struct Pair {
        std::uint64_t a, b;  // serials, a < b
        bool trigger;
        Contact contact;     // normal from b towards a
        auto key() const { return std::tuple(a, b, trigger); }
    };
    using Sides = std::pair<std::uint64_t, std::uint64_t>;

    World& world;
    std::vector<Registered> order;                          // registration order; stale slots until rebuild
    std::unordered_map<const Collider*, std::uint64_t> live;  // registered colliders
    std::uint64_t next_serial = 0;
    bool dirty = true;    // colliders or bodies came or went, or were marked, since the last rebuild
    bool removed = false;  // `order` holds stale slots
    std::vector<BodySlot> bodies;  // joined rigid bodies, in joining order
    bool any_dynamic = true;       // some joined body is not kinematic (as of the step's start)
    bool recount = true;           // a kinematic flag changed: has_dynamic worked out again
    bool has_dynamic = true;       // some joined body is not kinematic
    // Holds the bounds of every collider of a body that is not kinematic
    // (grows as they move, is worked out again at each rebuild): nothing
    // outside it can wake anyone.
    Aabb dynamic_bounds{glm::vec3(kInf), glm::vec3(-kInf)};
    std::vector<std::uint32_t> awake, still_awake;  // the awake set, in joining order; scratch
    std::vector<std::uint32_t> woke;   // put back into it since the step's body pass began
    std::ptrdiff_t stepping = -1;      // the place in `awake` being stepped, -1 outside the pass
    std::size_t sleepers = 0;          // bodies out of the set asleep
    bool check_all = true;             // rebuilt: every body's collider looked at in the next step
    std::vector<std::uint32_t> flagged;  // entries whose settings were written
    std::vector<GameObject*> moved_objects, walk;  // objects whose pose was written; scratch
    std::vector<std::uint32_t> looks;    // the bodies' colliders a step looks at
    std::vector<std::pair<const GameObject*, std::uint32_t>> bodied_at;  // bodies' colliders by object
    std::vector<std::uint32_t> polled;   // bodies' colliders whose pose is not remembered
    glm::vec3 stepped_gravity{0.0f, -9.81f, 0.0f};
    Watch watcher;
    bool sleeping = true;          // bodies at rest are left alone until something near them changes
    std::size_t asleep = 0;        // bodies the last step with time left asleep

    std::vector<Entry> entries;  // as of the last rebuild, in registration order
    std::vector<PoseKey> keys;   // parallel to entries; used for entries with a body
    std::map<Sides, Pair> touching;  // pairs overlapping after the last step, by their sides
    std::set<Sides> touching_by_b;   // the same pairs' sides, (b, a)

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
    std::vector<Aabb> left;  // rebuild: where colliders that left or moved were
    std::vector<PoseKey> old_keys;
    std::unordered_map<const Rigidbody*, std::int32_t> body_slots;
    std::vector<Shape> own, obstacles;
    std::vector<float> own_friction, obstacle_friction;  // parallel to own, obstacles
    std::vector<Pair> now, before, exits, enters;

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
    // Something near body slot s changed: it is stepped at least once more.
    void wake_slot(std::uint32_t s);
    // A setting of the body was written: whether it may sleep is asked again.
    void look_again(std::uint32_t s);
    void wake_near(std::uint32_t i);
    void wake_moved(std::uint32_t i, const Aabb& before);
    void note_dynamic(std::uint32_t i) {
        const Entry& e = entries[i];
        if (!e.body || e.kinematic) return;
        if (finite(e.box.min) && finite(e.box.max))
            dynamic_bounds = merged(dynamic_bounds, e.box);
        else
            dynamic_bounds = {glm::vec3(-kInf), glm::vec3(kInf)};
    }
    void flag(std::uint32_t i) {
        if (entries[i].flagged) return;
        entries[i].flagged = true;
        flagged.push_back(i);
    }
    void awake_from_flags();
    void gather_looks();
    void stand(const Pair& p) {
        touching[{p.a, p.b}] = p;
        touching_by_b.insert({p.b, p.a});
    }
    void unstand(std::uint64_t a, std::uint64_t b) {
        touching.erase({a, b});
        touching_by_b.erase({b, a});
    }
    // Every standing pair with `serial` on a side, appended to `into`.
    void standing_of(std::uint64_t serial, std::vector<Pair>& into) const;
    void wake_around(const Aabb& box);
    bool may_sleep(const BodySlot& slot, const glm::vec3& gravity) const;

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

}  // namespace engine

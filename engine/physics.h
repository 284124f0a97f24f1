#pragma once
// A small physics engine of our own: box and sphere colliders (solid or
// trigger), rigid bodies, trigger enter/exit and contact-enter events, and ray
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
//  - A collider with an attached body (kinematic or not) is followed: its
//    shape is measured again when the local pose of its object or of any
//    parent, its parents themselves, or its centre / size / radius changed,
//    and it moves to other grid cells only when its cells changed; its
//    trigger flag, friction and its body's kinematic flag are read again when
//    written.  Writes are told, not looked for: poses, parents and these
//    settings change only through setters, which tell the world (objects) or
//    the physics (colliders, bodies), and a step looks only at the colliders
//    at or under a written object and those whose settings were written.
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
//    bounce and no rotation.
//  - Friction: every collider has a friction value (default 0.6); a contact
//    uses the average of its two colliders' values.  Removing a velocity of
//    u into a surface also takes up to friction x u off the velocity along
//    it (down to zero, never turning it back), so a body lying on a floor
//    under gravity slides slowing by friction x g and stops.  Friction is
//    read as the trigger flag is: a static collider's when it joins and
//    whenever the broad phase is rebuilt (colliders or bodies came or went,
//    mark_moved, sync), a body's collider's whenever it is written.
//  - Each moving body's solid colliders sweep their bounds through the step;
//    only the neighbours whose bounds meet that sweep (grown by 0.1) are
//    tested exactly.  With none, the body makes its whole move at once, so a
//    body in empty space costs one bounds test per neighbour however fast it
//    goes.  Against the neighbours it meets, motion is split into substeps of
//    at most 0.05 units (at most 64 per step), so a floor of 0.1 or more is
//    not tunnelled below ~190 units/s at 60 steps/s.  Bodies move one after the other in the order they joined,
//    each against the others' poses of that moment (a body's colliders are
//    measured again as soon as it moved); obstacles are taken in registration
//    order.
//  - Before it moves, a body's velocity into what it already touches (within
//    1e-4) is removed, with friction; overlaps of 1e-4 or less are not pushed
//    out.  So a body lying on its supports stays exactly where it lies, with
//    a velocity of exactly zero.
//  - Sleep: a body whose step left it exactly where it was with zero velocity
//    is not stepped again until something could make a difference: a force,
//    a velocity or a pose written to it (or to a parent); a collider within
//    0.1 of its bounds that moves (from where it was or to where it goes),
//    joins, leaves or changes its flags or body; its own use of gravity or
//    constraints, or the gravity, changed.  A body with no gravity, no
//    velocity and nothing pending sleeps from the start the same way.  Sleep
//    is exact, not a threshold: the skipped steps are ones that would change
//    nothing, so Physics::set_sleeping(false) (every awake body stepped every
//    step) plays the same.  A step goes through the awake set only (the
//    bodies not asleep, and not kinematic with nothing pending, in joining
//    order): a body asleep costs nothing until a wake puts it back.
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
//
// The engine's files, one concept each:
//  - physics_shapes.cpp: box and sphere shapes, their bounds, and the exact
//    tests (containment, closest point, ray, shape against shape).
//  - physics_grid.cpp: the uniform grid (a spatial hash) over the colliders,
//    rebuilt when colliders or bodies come or go.
//  - physics_body.cpp: the body step: following bodies' colliders,
//    integration, substeps, push-out; forces on rigid bodies.
//  - physics_events.cpp: trigger enter/exit and contact-enter events.
//  - physics_queries.cpp: ray casts.
//  - physics_world.cpp: colliders and bodies joining and leaving; layers.
//  - physics_impl.h: the state they share.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/camera.h"
#include "engine/component.h"

namespace engine {

class Rigidbody;
class World;

struct Aabb {
    glm::vec3 min{0.0f}, max{0.0f};
};

// What a collider's object is told about the other side of a contact.
struct Collision {
    Collider* collider = nullptr;  // the other collider
    GameObject* object = nullptr;  // its object
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};  // pointing from the other towards this one
};

struct RaycastHit {
    Collider* collider = nullptr;
    GameObject* object = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

class Collider : public Component {
public:
    bool is_trigger() const { return is_trigger_; }
    void set_is_trigger(bool on);
    float friction() const { return friction_; }  // against another collider: the average of the two
    void set_friction(float f);

    // The rigid body on this object or the nearest parent that has one.
    Rigidbody* attached_body() const;
    virtual Aabb world_bounds() const = 0;
    // Nearest entry of the ray into this collider within max_distance; a ray
    // that starts inside reports nothing.
    virtual std::optional<RaycastHit> raycast(const Ray& ray, float max_distance) const = 0;
    virtual bool contains(const glm::vec3& world_point) const = 0;
    virtual glm::vec3 closest_point(const glm::vec3& world_point) const = 0;

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

protected:
    void changed();  // tells the physics

private:
    bool is_trigger_ = false;
    float friction_ = 0.6f;
};

class BoxCollider : public Behaviour<BoxCollider, "BoxCollider", Collider> {
public:
    const glm::vec3& center() const { return center_; }
    void set_center(const glm::vec3& c) {
        center_ = c;
        changed();
    }
    const glm::vec3& size() const { return size_; }
    void set_size(const glm::vec3& s) {
        size_ = s;
        changed();
    }
    Aabb world_bounds() const override;
    std::optional<RaycastHit> raycast(const Ray& ray, float max_distance) const override;
    bool contains(const glm::vec3& p) const override;
    glm::vec3 closest_point(const glm::vec3& p) const override;
    static void describe(TypeBuilder<BoxCollider>& t) {
        t.property<bool>("isTrigger", &BoxCollider::is_trigger, &BoxCollider::set_is_trigger);
        t.property<float>("friction", &BoxCollider::friction, &BoxCollider::set_friction);
    }

private:
    glm::vec3 center_{0.0f};
    glm::vec3 size_{1.0f};
};

class SphereCollider : public Behaviour<SphereCollider, "SphereCollider", Collider> {
public:
    const glm::vec3& center() const { return center_; }
    void set_center(const glm::vec3& c) {
        center_ = c;
        changed();
    }
    float radius() const { return radius_; }
    void set_radius(float r) {
        radius_ = r;
        changed();
    }
    Aabb world_bounds() const override;
    std::optional<RaycastHit> raycast(const Ray& ray, float max_distance) const override;
    bool contains(const glm::vec3& p) const override;
    glm::vec3 closest_point(const glm::vec3& p) const override;
    static void describe(TypeBuilder<SphereCollider>& t) {
        t.property<bool>("isTrigger", &SphereCollider::is_trigger, &SphereCollider::set_is_trigger);
        t.property<float>("friction", &SphereCollider::friction, &SphereCollider::set_friction);
        t.property("radius", &SphereCollider::radius, &SphereCollider::set_radius);
    }

private:
    glm::vec3 center_{0.0f};
    float radius_ = 0.5f;
};

enum class ForceMode { force, acceleration, impulse, velocity_change };

// Freeze flags, combinable.
enum Constraints : unsigned {
    none = 0,
    freeze_position_x = 1 << 1, freeze_position_y = 1 << 2, freeze_position_z = 1 << 3,
    freeze_rotation_x = 1 << 4, freeze_rotation_y = 1 << 5, freeze_rotation_z = 1 << 6,
    freeze_position = freeze_position_x | freeze_position_y | freeze_position_z,
    freeze_rotation = freeze_rotation_x | freeze_rotation_y | freeze_rotation_z,
    freeze_all = freeze_position | freeze_rotation,
};

class Rigidbody : public Behaviour<Rigidbody, "Rigidbody"> {
public:
    float mass = 1.0f;  // read only with forces, which wake the body anyway
    // Every write wakes the body.
    const glm::vec3& velocity() const { return velocity_; }
    void set_velocity(const glm::vec3& v);
    bool use_gravity() const { return use_gravity_; }
    void set_use_gravity(bool on);
    bool is_kinematic() const { return is_kinematic_; }
    void set_is_kinematic(bool on);
    unsigned constraints() const { return constraints_; }
    void set_constraints(unsigned c);

    void add_force(const glm::vec3& force, ForceMode mode = ForceMode::force);
    // Pushes away from `center` with `force` falling off linearly to 0 at
    // `radius`; beyond the radius nothing.  A body whose position is the
    // centre itself is pushed straight up with the full force.
    void add_explosion_force(float force, const glm::vec3& center, float radius,
                             float upwards_modifier = 0.0f, ForceMode mode = ForceMode::force);

    // Joins the physics when first created, leaves when destroyed.
    void awake() override;
    void on_destroy() override;
    // Shown or hidden: looked at again in the next step.
    void on_enable() override;
    void on_disable() override;

    struct Explosion {
        float force;
        glm::vec3 center;
        float radius;
        float upwards;
    };
    const std::vector<Explosion>& explosions() const { return explosions_; }
    const std::vector<glm::vec3>& forces() const { return forces_; }

    static void describe(TypeBuilder<Rigidbody>& t) {
        t.field("mass", &Rigidbody::mass);
        t.property("useGravity", &Rigidbody::use_gravity, &Rigidbody::set_use_gravity);
        t.property("isKinematic", &Rigidbody::is_kinematic, &Rigidbody::set_is_kinematic);
    }

private:
    friend class Physics;
    void changed();  // tells the physics
    glm::vec3 velocity_{0.0f};
    bool use_gravity_ = true;
    bool is_kinematic_ = false;
    unsigned constraints_ = Constraints::none;
    glm::vec3 pending_velocity_change_{0.0f};  // applied at the next step
    glm::vec3 pending_force_{0.0f};            // force mode, times dt/mass at the next step
    std::vector<Explosion> explosions_;
    std::vector<glm::vec3> forces_;
};

// Layer names and indices; "Default" is 0.
class Layers {
public:
    Layers();
    int index(const std::string& name) const;  // -1 when unknown
    const std::string& name(int index) const;
    static constexpr std::uint32_t all = 0xffffffffu;
    std::uint32_t mask(std::initializer_list<const char*> names) const;

private:
    std::vector<std::string> names_;
};

class Physics {
public:
    explicit Physics(World& world);
    ~Physics();

    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    bool queries_hit_triggers = true;

    // One step: integrate bodies, resolve solid overlaps of moving bodies,
    // then deliver trigger enter/exit and contact-enter events.
    void step(float dt);

    // Whether bodies at rest sleep (on by default); off, every body is
    // stepped at every step, which plays the same, only slower.
    void set_sleeping(bool on);
    bool sleeping() const;
    // Bodies left asleep (not stepped) by the last step with time; none
    // while sleeping is off.
    std::size_t asleep_count() const;

    // For tools and tests that follow the physics: `stepped` is called at
    // the end of every step, `event` for every event as it is delivered
    // ("on_trigger_enter", "on_trigger_exit" or "on_collision_enter", with
    // the pair's colliders in registration order).
    struct Watch {
        std::function<void()> stepped;
        std::function<void(const Collider&, const Collider&, const char*)> event;
    };
    void watch(Watch w);

    // Nearest hit along the ray within max_distance (infinity: unlimited).
    std::optional<RaycastHit> raycast(const Ray& ray, float max_distance,
                                      std::uint32_t layer_mask = Layers::all) const;
    // Every hit, nearest first.
    std::vector<RaycastHit> raycast_all(const Ray& ray, float max_distance,
                                        std::uint32_t layer_mask = Layers::all) const;

    void add(Collider& c);
    void remove(Collider& c);
    std::size_t collider_count() const;
    void add(Rigidbody& b);
    void remove(Rigidbody& b);
    std::size_t body_count() const;
    // Rebuilds the broad phase from every collider's current pose and body,
    // static colliders included.  Steps do this only for colliders with a
    // rigid body; a static collider is measured when it joins.
    void sync() const;
    // A static collider was moved (or resized, or re-parented): measure it
    // again before the next query or step.
    void mark_moved(Collider& c);
    // A collider's or a body's setting was written (their setters call
    // these): the next step looks at it again and wakes what it may change.
    void changed(Collider& c);
    void changed(Rigidbody& b);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine

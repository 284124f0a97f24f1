#pragma once
// A small physics engine of our own: box and sphere colliders (solid or
// trigger), rigid bodies, trigger enter/exit and contact-enter events, and ray
// casts.  See physics.cpp for the choices where engines differ.
#include <cstdint>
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
    bool is_trigger = false;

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
};

class BoxCollider : public Behaviour<BoxCollider, "BoxCollider", Collider> {
public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    Aabb world_bounds() const override;
    std::optional<RaycastHit> raycast(const Ray& ray, float max_distance) const override;
    bool contains(const glm::vec3& p) const override;
    glm::vec3 closest_point(const glm::vec3& p) const override;
    static void describe(TypeBuilder<BoxCollider>& t) { t.field("isTrigger", &BoxCollider::is_trigger); }
};

class SphereCollider : public Behaviour<SphereCollider, "SphereCollider", Collider> {
public:
    glm::vec3 center{0.0f};
    float radius = 0.5f;
    Aabb world_bounds() const override;
    std::optional<RaycastHit> raycast(const Ray& ray, float max_distance) const override;
    bool contains(const glm::vec3& p) const override;
    glm::vec3 closest_point(const glm::vec3& p) const override;
    static void describe(TypeBuilder<SphereCollider>& t) {
        t.field("isTrigger", &SphereCollider::is_trigger);
        t.field("radius", &SphereCollider::radius);
    }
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
    float mass = 1.0f;
    glm::vec3 velocity{0.0f};
    bool use_gravity = true;
    bool is_kinematic = false;
    unsigned constraints = Constraints::none;

    void add_force(const glm::vec3& force, ForceMode mode = ForceMode::force);
    // Pushes away from `center` with `force` falling off linearly to 0 at
    // `radius`; beyond the radius nothing.  A body whose position is the
    // centre itself is pushed straight up with the full force.
    void add_explosion_force(float force, const glm::vec3& center, float radius,
                             float upwards_modifier = 0.0f, ForceMode mode = ForceMode::force);

    // Joins the physics when first created, leaves when destroyed.
    void awake() override;
    void on_destroy() override;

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
        t.field("useGravity", &Rigidbody::use_gravity);
        t.field("isKinematic", &Rigidbody::is_kinematic);
    }

private:
    friend class Physics;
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

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine

// The body step: following bodies' colliders, integrating each moving body,
// splitting its motion into substeps and pushing it out of what it meets;
// forces added to rigid bodies.
#include "engine/physics_impl.h"

#include <glm/gtx/norm.hpp>

#include "engine/object.h"
#include "engine/world.h"

namespace engine {

namespace {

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

// The velocity left by a contact along `normal` (out of the obstacle) with
// the combined `friction`: what goes into the surface is removed, and up to
// friction times that is taken off what slides along it.
glm::vec3 after_contact(glm::vec3 v, const glm::vec3& normal, float friction, const glm::vec3& keep) {
    float into = glm::dot(v, normal);
    if (!(into < 0.0f)) return v;
    v -= normal * into;
    float slide = glm::length(v);
    float stop = friction * -into;
    v = slide <= stop ? glm::vec3(0.0f) : v * (1.0f - stop / slide);
    return v * keep;
}

}  // namespace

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
        k.links[static_cast<std::size_t>(k.depth++)] = {o, o->local_position(), o->local_rotation(), o->local_scale()};
    }
    if (e.shape.kind == Shape::box) {
        auto& b = static_cast<const BoxCollider&>(*e.collider);
        k.center = b.center();
        k.size = b.size();
    } else if (e.shape.kind == Shape::sphere) {
        auto& s = static_cast<const SphereCollider&>(*e.collider);
        k.center = s.center();
        k.size = glm::vec3(s.radius());
    } else {
        k.depth = -1;  // other kinds: their bounds are asked at every step
    }
    note_dynamic(i);
    if (k.depth < 0 && e.body && std::find(polled.begin(), polled.end(), i) == polled.end()) polled.push_back(i);
}

bool Physics::Impl::pose_unchanged(std::uint32_t i) const {
    const Entry& e = entries[i];
    const PoseKey& k = keys[i];
    if (k.depth < 0) return false;
    const GameObject* o = e.object;
    for (int d = 0; d < k.depth; ++d, o = o->parent()) {
        const Link& l = k.links[static_cast<std::size_t>(d)];
        if (o != l.object || o->local_position() != l.position || o->local_rotation() != l.rotation ||
            o->local_scale() != l.scale)
            return false;
    }
    if (o) return false;  // a new parent further up
    if (e.shape.kind == Shape::box) {
        auto& b = static_cast<const BoxCollider&>(*e.collider);
        return b.center() == k.center && b.size() == k.size;
    }
    auto& s = static_cast<const SphereCollider&>(*e.collider);
    return s.center() == k.center && s.radius() == k.size.x;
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

void Physics::Impl::wake_slot(std::uint32_t s) {
    bodies[s].woken = true;
    look_again(s);
}

// Back into the awake set: looked at in its turn if the body pass has not
// reached it yet, from the next step otherwise.
void Physics::Impl::look_again(std::uint32_t s) {
    BodySlot& slot = bodies[s];
    if (slot.in_awake) return;
    slot.in_awake = true;
    if (stepping < 0 || s < awake[static_cast<std::size_t>(stepping)]) {
        woke.push_back(s);
        return;
    }
    awake.insert(std::lower_bound(awake.begin() + stepping + 1, awake.end(), s), s);
    if (slot.left_asleep) {
        slot.left_asleep = false;
        --sleepers;
    }
}

void Physics::Impl::wake_near(std::uint32_t i) {
    if (entries[i].body_slot >= 0) wake_slot(static_cast<std::uint32_t>(entries[i].body_slot));
    wake_around(entries[i].box);
}

// The bodies whose colliders are within reach of `box`.
void Physics::Impl::wake_around(const Aabb& box) {
    const Aabb reach = grown(box, kCandidateMargin);
    if (!any_dynamic || !overlap(reach, dynamic_bounds)) return;  // nobody there to push
    for_each_near(reach, [&](std::uint32_t j) {
        const Entry& e = entries[j];
        if (e.body_slot >= 0 && !e.kinematic && overlap(reach, e.box))
            wake_slot(static_cast<std::uint32_t>(e.body_slot));
    });
}

// New shapes for the colliders of one body whose pose changed; what lay
// around them where they were is woken too.
void Physics::Impl::refresh_body_entries(std::uint32_t slot) {
    for (std::uint32_t i : bodies[slot].entries) {
        if (pose_unchanged(i)) continue;
        const Aabb before = entries[i].box;
        measure(i);
        place_moving(i);
        touch(i);
        wake_moved(i, before);
    }
}

// Entry i moved from `before`: its own body and what lay around it where it
// was and where it is (one query over both when they are close).
void Physics::Impl::wake_moved(std::uint32_t i, const Aabb& before) {
    const Aabb& now = entries[i].box;
    if (!overlap(grown(before, kCandidateMargin), now)) {
        wake_near(i);
        wake_around(before);
        return;
    }
    if (entries[i].body_slot >= 0) wake_slot(static_cast<std::uint32_t>(entries[i].body_slot));
    wake_around(merged(before, now));
}

// Whether a step of the body would leave it as it is: its last step left it
// where it was with no velocity, nothing was written to it or changed near
// it since (that wakes it), and the step would go by the same gravity and
// constraints.  A body without gravity, velocity or anything pending is at
// rest wherever it is.
bool Physics::Impl::may_sleep(const BodySlot& slot, const glm::vec3& gravity) const {
    const Rigidbody& b = *slot.body;
    if (!sleeping || slot.woken || b.velocity() != glm::vec3(0.0f) || b.pending_force_ != glm::vec3(0.0f) ||
        b.pending_velocity_change_ != glm::vec3(0.0f))
        return false;
    if (!b.use_gravity()) return true;
    return slot.asleep && slot.slept_with_gravity && slot.slept_constraints == b.constraints() &&
           slot.slept_gravity == gravity;
}

// Moves one body through its step; true when it moved.  Sets whether it is
// asleep after it.
bool Physics::Impl::integrate(BodySlot& slot, float dt, const glm::vec3& gravity) {
    Rigidbody& body = *slot.body;
    float mass = body.mass >= kMinMass ? body.mass : kMinMass;
    glm::vec3 keep = free_axes(body.constraints());
    glm::vec3 v = body.velocity();
    if (body.use_gravity()) v += gravity * dt;
    v += body.pending_force_ * (dt / mass) + body.pending_velocity_change_;
    body.pending_force_ = glm::vec3(0.0f);
    body.pending_velocity_change_ = glm::vec3(0.0f);
    v *= keep;

    // Its own solid colliders, and the bounds they sweep through in the step.
    own.clear();
    own_friction.clear();
    obstacles.clear();
    obstacle_friction.clear();
    Aabb sweep{glm::vec3(kInf), glm::vec3(-kInf)};
    for (std::uint32_t i : slot.entries) {
        const Entry& e = entries[i];
        if (e.trigger) continue;
        own.push_back(e.shape);
        own_friction.push_back(e.friction);
        sweep = merged(sweep, merged(e.box, Aabb{e.box.min + v * dt, e.box.max + v * dt}));
    }
    // The solid colliders it may meet on the way: the neighbours whose bounds
    // meet the sweep.  Only those are tested exactly, substep by substep.
    if (!own.empty() && finite(sweep.min) && finite(sweep.max)) {
        const Aabb reach = grown(sweep, kCandidateMargin);
        near.clear();
        for_each_near(reach, [&](std::uint32_t i) {
            const Entry& e = entries[i];
            if (e.trigger || e.body == &body || !overlap(reach, e.box)) return;
            near.push_back(i);
        });
        std::sort(near.begin(), near.end());  // in registration order, however the grid holds them
        for (std::uint32_t i : near) {
            obstacles.push_back(entries[i].shape);
            obstacle_friction.push_back(entries[i].friction);
        }
    }

    // What it lies on or against already: the velocity into those surfaces
    // goes (with friction) before it moves.  Only an overlap deeper than the
    // slop needs pushing out.
    bool overlapping = false;
    for (std::size_t a = 0; a < own.size(); ++a) {
        for (std::size_t o = 0; o < obstacles.size(); ++o) {
            Contact c = contact(own[a], obstacles[o]);
            if (c.separation < -kRestSlop) overlapping = true;
            if (c.separation <= kRestSlop)
                v = after_contact(v, c.normal, 0.5f * (own_friction[a] + obstacle_friction[o]), keep);
        }
    }

    GameObject& obj = body.object();
    glm::vec3 offset(0.0f);
    float travel = glm::length(v) * dt;
    int n = 1;  // nothing in the way: one move, however far
    if (!obstacles.empty() && travel > kMaxSubstepTravel && std::isfinite(travel))
        n = std::min(kMaxSubsteps, static_cast<int>(std::ceil(travel / kMaxSubstepTravel)));
    if (v == glm::vec3(0.0f) && !overlapping) n = 0;  // held where it is
    float h = dt / static_cast<float>(std::max(n, 1));
    for (int step = 0; step < n; ++step) {
        offset += v * h;
        for (int pass = 0; pass < kResolvePasses && !obstacles.empty(); ++pass) {
            bool pushed = false;
            for (std::size_t a = 0; a < own.size(); ++a) {
                for (std::size_t o = 0; o < obstacles.size(); ++o) {
                    Contact c = contact(translated(own[a], offset), obstacles[o]);
                    if (!(c.separation < -kRestSlop)) continue;
                    glm::vec3 push = c.normal * -c.separation * keep;
                    if (glm::length2(push) > 0.0f) {
                        offset += push;
                        pushed = true;
                    }
                    v = after_contact(v, c.normal, 0.5f * (own_friction[a] + obstacle_friction[o]), keep);
                }
            }
            if (!pushed) break;
        }
    }
    body.velocity_ = v;
    // Left where it was with no velocity: the same step would do the same
    // again, so it sleeps until something changes.
    slot.asleep = sleeping && offset == glm::vec3(0.0f) && v == glm::vec3(0.0f);
    slot.slept_with_gravity = body.use_gravity();
    slot.slept_constraints = body.constraints();
    slot.slept_gravity = gravity;
    if (offset == glm::vec3(0.0f)) return false;
    const bool written = obj.moved();
    obj.set_position(obj.position() + offset);
    // Its colliders are measured again right after this; with no children,
    // nothing else under it needs looking at in the next step.
    if (!written && obj.children().empty()) obj.unnote_moved();
    return true;
}

// The bodies' colliders a step looks at: after a rebuild every one, then
// those whose settings were written, those at or under an object whose pose
// or parent was written, and those whose pose is not remembered.
void Physics::Impl::gather_looks() {
    looks.clear();
    world.take_moved(moved_objects);
    if (check_all) {
        looks = bodied;
        check_all = false;
    } else {
        looks.insert(looks.end(), flagged.begin(), flagged.end());
        looks.insert(looks.end(), polled.begin(), polled.end());
        for (GameObject* o : moved_objects) {
            if (!o) continue;  // destroyed since
            walk.assign(1, o);
            while (!walk.empty()) {
                GameObject* at = walk.back();
                walk.pop_back();
                auto first = std::lower_bound(bodied_at.begin(), bodied_at.end(),
                                              std::pair<const GameObject*, std::uint32_t>(at, 0));
                for (auto it = first; it != bodied_at.end() && it->first == at; ++it) looks.push_back(it->second);
                walk.insert(walk.end(), at->children().begin(), at->children().end());
            }
        }
        std::sort(looks.begin(), looks.end());
        looks.erase(std::unique(looks.begin(), looks.end()), looks.end());
    }
    for (std::uint32_t i : flagged) entries[i].flagged = false;
    flagged.clear();
    for (GameObject* o : moved_objects)
        if (o) o->clear_moved();
}

void Physics::step(float dt) {
    Impl& m = *impl_;
    m.any_dynamic = true;  // while a rebuild wakes what is near the newcomers
    if (m.dirty) m.rebuild(false);
    if (m.recount) {
        m.has_dynamic = false;
        for (auto& slot : m.bodies) {
            slot.kinematic = slot.body->is_kinematic();
            m.has_dynamic = m.has_dynamic || !slot.kinematic;
        }
        m.recount = false;
    }
    m.any_dynamic = m.has_dynamic;
    if (gravity != m.stepped_gravity) {
        m.stepped_gravity = gravity;
        for (std::uint32_t s = 0; s < m.bodies.size(); ++s) m.look_again(s);
    }
    // The colliders of bodies that something was written to: their flags,
    // their bodies' and their poses, whatever moved them.
    m.gather_looks();
    for (std::uint32_t i : m.looks) {
        Impl::Entry& e = m.entries[i];
        bool kinematic = e.body->is_kinematic();
        bool trigger = e.collider->is_trigger();
        float friction = e.collider->friction();
        bool same_pose = m.pose_unchanged(i);
        if (kinematic == e.kinematic && trigger == e.trigger && friction == e.friction && same_pose) continue;
        e.kinematic = kinematic;
        e.trigger = trigger;
        e.friction = friction;
        const Aabb before = e.box;
        if (!same_pose) {
            // Re-parented under another body (or none): worked out again below.
            if ((!m.parents_unchanged(i) || m.keys[i].depth < 0) && e.collider->attached_body() != e.body)
                m.dirty = true;
            m.measure(i);
            m.place_moving(i);
        }
        m.note_dynamic(i);  // perhaps no longer kinematic
        m.touch(i);
        if (same_pose)
            m.wake_near(i);
        else
            m.wake_moved(i, before);
    }
    if (m.dirty) m.rebuild(false);
    if (dt > 0.0f) {
        // The awake set, with those put back since, in joining order.
        for (std::uint32_t s : m.woke) {
            m.awake.push_back(s);
            if (m.bodies[s].left_asleep) {
                m.bodies[s].left_asleep = false;
                --m.sleepers;
            }
        }
        if (!m.woke.empty()) std::sort(m.awake.begin(), m.awake.end());
        m.woke.clear();
        m.still_awake.clear();
        for (std::size_t k = 0; k < m.awake.size(); ++k) {
            m.stepping = static_cast<std::ptrdiff_t>(k);
            const std::uint32_t s = m.awake[k];
            Impl::BodySlot& slot = m.bodies[s];
            Rigidbody& b = *slot.body;
            if (!b.object().active_in_scene()) {
                m.still_awake.push_back(s);  // hidden: looked at again at every step
                continue;
            }
            if (b.is_kinematic()) {
                b.pending_force_ = glm::vec3(0.0f);
                b.pending_velocity_change_ = glm::vec3(0.0f);
                slot.in_awake = false;  // back when a force or a setting is written
                continue;
            }
            if (m.may_sleep(slot, gravity)) {
                slot.in_awake = false;
                slot.left_asleep = true;
                ++m.sleepers;
                continue;
            }
            slot.woken = false;
            if (m.integrate(slot, dt, gravity)) m.refresh_body_entries(s);
            m.still_awake.push_back(s);
        }
        m.stepping = -1;
        m.awake.swap(m.still_awake);
        m.asleep = m.sleepers;
    }
    m.update_contacts();
    if (m.watcher.stepped) m.watcher.stepped();
}

// ---- rigid bodies ----

void Rigidbody::awake() { world().physics().add(*this); }
void Rigidbody::on_destroy() { world().physics().remove(*this); }
void Rigidbody::on_enable() { changed(); }
void Rigidbody::on_disable() { changed(); }
void Rigidbody::changed() { world().physics().changed(*this); }

void Rigidbody::set_velocity(const glm::vec3& v) {
    velocity_ = v;
    changed();
}
void Rigidbody::set_use_gravity(bool on) {
    use_gravity_ = on;
    changed();
}
void Rigidbody::set_is_kinematic(bool on) {
    is_kinematic_ = on;
    changed();
}
void Rigidbody::set_constraints(unsigned c) {
    constraints_ = c;
    changed();
}

void Rigidbody::add_force(const glm::vec3& force, ForceMode mode) {
    forces_.push_back(force);
    add_pending(pending_force_, pending_velocity_change_, force, mass, mode);
    changed();
}

void Rigidbody::add_explosion_force(float force, const glm::vec3& center, float radius, float upwards_modifier,
                                    ForceMode mode) {
    explosions_.push_back({force, center, radius, upwards_modifier});
    changed();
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

}  // namespace engine

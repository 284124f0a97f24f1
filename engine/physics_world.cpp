// The physics world: colliders and bodies joining and leaving, and the
// layers.
#include "engine/physics_impl.h"

#include "engine/object.h"
#include "engine/world.h"

namespace engine {

namespace {

// The live rigid body on `o` itself.  Compares type tables rather than
// casting: this runs for every collider at every step.
Rigidbody* body_on(const GameObject& o) {
    // Only the exact type matches, and a destroyed body still in the list is passed over.
    for (auto& c : o.components())
        if (&c->type() == &Rigidbody::static_type() && !c->destroyed()) return static_cast<Rigidbody*>(c.get());
    return nullptr;
}

}  // namespace

// ---- Physics ----

Physics::Physics(World& world) : impl_(std::make_unique<Impl>(world)) {}
Physics::~Physics() = default;

// Adding twice does nothing, which matters because awake and on_enable may both call this. A
// collider that leaves and returns gets a new, higher serial, so it then loses ties in raycast to
// those that stayed.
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
    // The list is borrowed as scratch space: filled with the pairs of this serial, each handed to
    // unstand, and emptied again for its next user.
    m.before.clear();
    m.standing_of(serial, m.before);
    for (const Impl::Pair& p : m.before) m.unstand(p.a, p.b);
    m.before.clear();
    m.dirty = true;
    // The collider's record in order is not erased here, only its place in live, so a pointer from
    // order must not be followed before live confirms it.
    m.removed = true;
}

std::size_t Physics::collider_count() const { return impl_->live.size(); }

void Physics::add(Rigidbody& b) {
    Impl& m = *impl_;
    for (const auto& s : m.bodies)
        if (s.body == &b) return;
    Impl::BodySlot slot;
    slot.body = &b;
    m.bodies.push_back(std::move(slot));
    m.dirty = true;
}

void Physics::remove(Rigidbody& b) {
    Impl& m = *impl_;
    auto it = std::find_if(m.bodies.begin(), m.bodies.end(), [&](const Impl::BodySlot& s) { return s.body == &b; });
    if (it == m.bodies.end()) return;
    // Erasing moves later bodies down a slot, so the indices in body_slots are out of date until
    // the rebuild.
    m.bodies.erase(it);
    m.dirty = true;
}

std::size_t Physics::body_count() const { return impl_->bodies.size(); }

void Physics::sync() const { impl_->rebuild(true); }

void Physics::set_sleeping(bool on) {
    Impl& m = *impl_;
    m.sleeping = on;
    // Every body is woken whichever way the switch goes.
    for (std::uint32_t s = 0; s < m.bodies.size(); ++s) m.wake_slot(s);
}

bool Physics::sleeping() const { return impl_->sleeping; }

std::size_t Physics::asleep_count() const { return impl_->asleep; }

void Physics::watch(Watch w) { impl_->watcher = std::move(w); }

void Physics::mark_moved(Collider& c) {
    Impl& m = *impl_;
    auto it = m.live.find(&c);
    if (it == m.live.end()) return;
    // The index is negative when the collider has no entry; setting dirty below still brings on a
    // rebuild.
    if (std::int32_t i = m.index_by_serial(it->second); i >= 0) m.entries[static_cast<std::size_t>(i)].remeasure = true;
    m.dirty = true;
}

void Physics::changed(Collider& c) {
    Impl& m = *impl_;
    if (m.dirty) return;  // the rebuild looks at every one
    auto it = m.live.find(&c);
    if (it == m.live.end()) return;
    std::int32_t i = m.index_by_serial(it->second);
    // Entries without a body are not flagged.
    if (i >= 0 && m.entries[static_cast<std::size_t>(i)].body) m.flag(static_cast<std::uint32_t>(i));
}

void Physics::changed(Rigidbody& b) {
    Impl& m = *impl_;
    std::int32_t s = -1;
    // While dirty, body_slots may hold old indices, so the slot is found by searching the list
    // itself.
    if (m.dirty) {  // slots not yet worked out again
        auto it = std::find_if(m.bodies.begin(), m.bodies.end(), [&](const Impl::BodySlot& x) { return x.body == &b; });
        if (it != m.bodies.end()) s = static_cast<std::int32_t>(it - m.bodies.begin());
    } else if (auto it = m.body_slots.find(&b); it != m.body_slots.end()) {
        s = it->second;
    }
    if (s < 0) return;
    Impl::BodySlot& slot = m.bodies[static_cast<std::size_t>(s)];
    // The slot keeps the kinematic state last seen, so this notices a switch in either direction.
    if (b.is_kinematic() != slot.kinematic) m.recount = true;
    m.look_again(static_cast<std::uint32_t>(s));
    // The slot's entry indices are used only while the entries are current; otherwise the pending
    // rebuild covers them.
    if (!m.dirty)
        for (std::uint32_t i : slot.entries) m.flag(i);
}

// ---- colliders ----

void Collider::set_is_trigger(bool on) {
    is_trigger_ = on;
    changed();
}
void Collider::set_friction(float f) {
    friction_ = f;
    changed();
}
void Collider::changed() { world().physics().changed(*this); }

Rigidbody* Collider::attached_body() const {
    // The nearest body wins: the collider's own object first, then each parent in turn. Null means
    // there is none up to the root.
    for (GameObject* o = &object(); o; o = o->parent())
        if (Rigidbody* b = body_on(*o)) return b;
    return nullptr;
}

void Collider::awake() {
    if (active_and_enabled()) world().physics().add(*this);
}
void Collider::on_enable() { world().physics().add(*this); }
void Collider::on_disable() { world().physics().remove(*this); }
// Disabling may already have removed the collider; the second remove finds nothing and returns.
void Collider::on_destroy() { world().physics().remove(*this); }

// ---- layers ----

Layers::Layers() : names_(32) {
    // There are 32 slots, one for each bit of a layer mask. Those not named here stay empty
    // strings.
    names_[0] = "Default";
    names_[1] = "TransparentFX";
    names_[2] = "Ignore Raycast";
    names_[4] = "Water";
    names_[5] = "UI";
    names_[8] = "Item";
    names_[9] = "GroundedItem";
}

int Layers::index(const std::string& name) const {
    // Without this check an empty name would match the first unnamed slot, 3.
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return static_cast<int>(i);
    return -1;
}

const std::string& Layers::name(int index) const {
    // Static, because the caller receives a reference that must outlive this call.
    static const std::string none;
    if (index < 0 || static_cast<std::size_t>(index) >= names_.size()) return none;
    return names_[static_cast<std::size_t>(index)];
}

std::uint32_t Layers::mask(std::initializer_list<const char*> names) const {
    // Null and unknown names add nothing, so a list of only those gives 0, which no layer passes
    // in cast. "Default" with "Water" gives 1 | 16 = 17.
    std::uint32_t m = 0;
    for (const char* n : names)
        if (n)
            if (int i = index(n); i >= 0) m |= 1u << i;
    return m;
}

}  // namespace engine

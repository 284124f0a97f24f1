// Events: which pairs touch after a step, and the trigger enter/exit and
// contact-enter calls to the objects on both sides.
#include "engine/physics_impl.h"

#include <iterator>

#include "engine/object.h"
#include "engine/world.h"

namespace engine {

namespace {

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

void Physics::Impl::update_contacts() {
    // Pairs whose sides are both unchanged stand as they stood: with nothing
    // changed, every pair does.
    if (changed.empty()) return;
    now.clear();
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
    auto by_key = [](const Pair& x, const Pair& y) { return x.key() < y.key(); };
    std::sort(now.begin(), now.end(), by_key);
    // The pairs that stood before with a changed side, taken out of the
    // standing ones.
    before.clear();
    for (std::uint32_t i : changed) standing_of(entries[i].serial, before);
    std::sort(before.begin(), before.end(), by_key);
    before.erase(std::unique(before.begin(), before.end(), [](const Pair& x, const Pair& y) { return x.key() == y.key(); }),
                 before.end());
    for (std::uint32_t i : changed) entries[i].moved = false;
    changed.clear();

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
    std::set_difference(before.begin(), before.end(), now.begin(), now.end(), std::back_inserter(exits), by_key);
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(enters), by_key);
    // Before any handler runs: a collider leaving now drops its pairs from
    // here.  Pairs that still stand are only measured anew.
    for (const Pair& p : exits) unstand(p.a, p.b);
    for (const Pair& p : now) {
        auto it = touching.find({p.a, p.b});
        if (it == touching.end())
            stand(p);
        else
            it->second = p;
    }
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

void Physics::Impl::standing_of(std::uint64_t serial, std::vector<Pair>& into) const {
    for (auto it = touching.lower_bound({serial, 0}); it != touching.end() && it->first.first == serial; ++it)
        into.push_back(it->second);
    for (auto it = touching_by_b.lower_bound({serial, 0}); it != touching_by_b.end() && it->first == serial; ++it)
        into.push_back(touching.at({it->second, serial}));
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
    if (watcher.event) watcher.event(*ca, *cb, names[kind]);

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

}  // namespace engine

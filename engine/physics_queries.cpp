// Queries: ray casts against the colliders as of the last step.
#include "engine/physics_impl.h"

#include "engine/object.h"

namespace engine {

// distance beyond which nothing more is wanted.
template <class Hit>
void Physics::Impl::cast(const Ray& ray, float max_distance, std::uint32_t mask, bool hit_triggers, Hit&& hit) const {
    float len = glm::length(ray.direction);
    // The tests are negated so that NaN fails them too: a NaN length or max_distance ends the cast
    // here, with no hit reported.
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
            // The cached shape has already given the hit in world space, so no virtual call is
            // needed for boxes and spheres.
            h = RaycastHit{e.collider, e.object, s->point, s->normal, s->distance};
        }
        if (h) {  // the layer only now: it lives on the object, far from the cached shape
            int layer = e.object->layer();
            // The range check must come before the shift, because shifting by a negative count or
            // by 32 and more is undefined. Layer 9 tests bit 0x200.
            if (layer < 0 || layer > 31 || !(mask & (1u << layer))) h.reset();
        }
        if (h) {
            h->collider = e.collider;
            h->object = e.object;
            // The limit can only shrink: a callback returning kInf leaves it alone, and one
            // returning its best distance shortens the rest of the walk.
            limit = std::min(limit, hit(*h, e.serial));
        }
        return limit;
    });
}

std::optional<RaycastHit> Physics::raycast(const Ray& ray, float max_distance, std::uint32_t layer_mask) const {
    Impl& m = *impl_;
    if (m.dirty) m.rebuild(false);
    std::optional<RaycastHit> best;
    std::uint64_t best_serial = 0;
    m.cast(ray, max_distance, layer_mask, queries_hit_triggers, [&](const RaycastHit& h, std::uint64_t serial) {
        // shape_raycast accepts a hit exactly at the limit, so ties do arrive here. The lower
        // serial, the collider added earlier, wins, whatever order the walk visits them in.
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
        // Infinity keeps the limit at max_distance, so a near hit does not hide the ones behind
        // it.
        return kInf;
    });
    // Serials break ties, as in raycast, which makes the order repeatable although std::sort is
    // not stable.
    std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
        return a.first.distance < b.first.distance || (a.first.distance == b.first.distance && a.second < b.second);
    });
    std::vector<RaycastHit> out;
    out.reserve(hits.size());
    for (auto& h : hits) out.push_back(h.first);
    return out;
}

}  // namespace engine

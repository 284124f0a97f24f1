// The broad phase: a uniform grid over the occupied extent, hashed into
// buckets; static colliders in a packed table built at each rebuild, bodies'
// colliders in small per-bucket lists they move between.
#include "engine/physics_impl.h"

#include <bit>

namespace engine {

// Keeps the entry list and the tables that box and ray queries read. rebuild makes the entries
// afresh from the registered colliders, carrying over shapes that still hold, then has build_grid
// size the cells and give each entry its place: the packed table, the moving lists, or one of two
// lists that queries visit in full. Between rebuilds place_moving re-sorts a single entry by its
// current box, with unplace_moving taking it out of its old cells first. Extent, cell size and
// masks must stay fixed between builds, because stored cells and buckets are worked out from them.
void Physics::Impl::place_moving(std::uint32_t i) {
    Entry& e = entries[i];
    constexpr std::uint64_t kMaxCellsPerEntry = 256;
    if (inside_grid(e.box)) {
        glm::ivec3 lo = cell_of(e.box.min), hi = cell_of(e.box.max);
        std::uint64_t n = static_cast<std::uint64_t>(hi.x - lo.x + 1) * static_cast<std::uint64_t>(hi.y - lo.y + 1) *
                          static_cast<std::uint64_t>(hi.z - lo.z + 1);
        if (n <= kMaxCellsPerEntry) {
            // A move within the same cells leaves the lists as they are, since they hold only the
            // index and not the box.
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

// Finds the lists again from the stored lo and hi, not from the box, which may have changed since.
// Must run before those are overwritten.
void Physics::Impl::unplace_moving(std::uint32_t i) {
    Entry& e = entries[i];
    if (e.place == Place::moving_cells) {
        each_cell(e.lo, e.hi, [&](const glm::ivec3& c) {
            // Two cells of one entry can share a bucket, which then holds the index twice; one
            // copy goes per cell, so none is left over. Order within a list does not matter, so
            // the last item fills the gap.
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

// Walks `order` and the old entries side by side, both ascending by serial, so each collider meets
// its former entry in one pass. The new entries come out sorted too, which index_by_serial needs
// for its binary search.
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
    left.clear();
    body_slots.clear();
    for (std::size_t s = 0; s < bodies.size(); ++s) {
        body_slots.emplace(bodies[s].body, static_cast<std::int32_t>(s));
        bodies[s].entries.clear();
    }
    flagged.clear();
    dynamic_bounds = {glm::vec3(kInf), glm::vec3(-kInf)};
    bodied_at.clear();
    polled.clear();
    std::size_t k = 0;  // walks old_entries, also in serial order
    for (const Registered& r : order) {
        Collider* c = r.collider;
        // An inactive collider keeps its slot in `order` but gets no entry, so further down it
        // counts as one that left.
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
        e.trigger = c->is_trigger();
        e.friction = c->friction();
        e.kinematic = e.body && e.body->is_kinematic();
        e.remeasure = false;
        e.flagged = false;
        e.place = Place::none;
        e.shape.kind = r.kind;
        bool same = old && old->body == e.body && old->trigger == e.trigger && old->kinematic == e.kinematic &&
                    old->friction == e.friction;
        // An old mark is carried over: `changed` was emptied above, and a move whose pairs were
        // not yet measured would otherwise be lost.
        e.moved = !same || old->moved;
        entries.push_back(e);
        keys.push_back(old ? old_keys[k] : PoseKey{});
        Entry& n = entries.back();
        // A collider that has just lost its body is measured anew: the next step looks again only
        // at bodies' colliders, so a copied shape could stay out of date.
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
        // Both ends of a move count: the new place through `changed`, the old one through `left`.
        if (n.moved) {
            changed.push_back(i);
            if (old) left.push_back(old->box);
        }
        note_dynamic(i);
        if (e.body) {
            bodied.push_back(i);
            if (e.body_slot >= 0) bodies[static_cast<std::size_t>(e.body_slot)].entries.push_back(i);
        }
    }
    // Where the colliders that left were (both lists in serial order).
    for (std::size_t o = 0, n = 0; o < old_entries.size(); ++o) {
        while (n < entries.size() && entries[n].serial < old_entries[o].serial) ++n;
        if (n == entries.size() || entries[n].serial != old_entries[o].serial) left.push_back(old_entries[o].box);
    }
    old_entries.clear();
    old_keys.clear();
    // No entry carries the first mark a query will draw, which is 1.
    marks.assign(entries.size(), 0u);
    mark = 0;
    build_grid();
    dirty = false;
    // What a step looks at: every body's collider once, then only what is written.
    for (std::uint32_t i : bodied) {
        bodied_at.emplace_back(entries[i].object, i);
        if (keys[i].depth < 0) polled.push_back(i);
    }
    std::sort(bodied_at.begin(), bodied_at.end());
    check_all = true;
    recount = true;
    // Empties and refills the awake set, so it has to come before the wake calls below.
    awake_from_flags();
    for (std::uint32_t i : changed) wake_near(i);
    for (const Aabb& box : left) wake_around(box);
    // The pairs of colliders that left end silently.
    for (auto it = touching.begin(); it != touching.end();) {
        const auto [a, b] = it->first;
        if (index_by_serial(a) >= 0 && index_by_serial(b) >= 0) {
            ++it;
            continue;
        }
        // a and b are copies, so they outlive the erase of the map node; both containers must drop
        // the pair together.
        touching_by_b.erase({b, a});
        it = touching.erase(it);
    }
}

// The awake set again from the bodies' own marks, once bodies came or went.
void Physics::Impl::awake_from_flags() {
    awake.clear();
    woke.clear();
    sleepers = 0;
    for (std::size_t s = 0; s < bodies.size(); ++s) {
        BodySlot& slot = bodies[s];
        // The flag also covers bodies waiting in `woke`, so clearing that list loses nobody. A
        // slot with neither flag set is out of the set without being counted as a sleeper.
        if (slot.in_awake) {
            slot.left_asleep = false;
            awake.push_back(static_cast<std::uint32_t>(s));
        } else if (slot.left_asleep) {
            ++sleepers;
        }
    }
}

// Expects every entry's place to be none, as rebuild leaves it. With no finite box, dims stays
// zero, inside_grid refuses everything, and all entries land in `roaming` or `oversize`.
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
        // One infinite or NaN box would spoil the extent for everyone; such an entry is left out
        // here and ends in a list every query visits.
        if (!finite(b.min) || !finite(b.max)) continue;
        all = merged(all, b);
        glm::vec3 e = b.max - b.min;
        extents.push_back(std::max({e.x, e.y, e.z}));
    }
    if (!extents.empty()) {
        // Cells about twice the usual collider, but never more than 1024 along
        // an axis of the occupied extent (an endless ray walks at most that far).
        auto mid = extents.begin() + static_cast<std::ptrdiff_t>(extents.size() / 2);
        // The median longest side, so a few huge colliders do not inflate the cells: sides 1, 1
        // and 40 give 1, hence a cell of 2.
        std::nth_element(extents.begin(), mid, extents.end());
        glm::vec3 span = all.max - all.min;
        cell = std::max(2.0f * *mid, 0.25f);
        cell = std::max({cell, span.x / 1024.0f, span.y / 1024.0f, span.z / 1024.0f});
        grid_min = all.min;
        grid_max = all.max;
        // The extra cell gives a box lying on the far edge a cell of its own: a span of 100 with
        // cells of 2 gives 51, and 100 / 2 falls in cell 50.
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
        // A box over 6 x 6 x 6 cells (216) is gridded, one over 7 x 7 x 7 (343) is not.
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
    // The table never shrinks, so the mask comes from `want` and not from its size: 20 cells want
    // 80, rounded up to 128, mask 127. Lists beyond that stay empty.
    moving_mask = want - 1;
    for (std::uint32_t i : bodied)
        if (entries[i].place == Place::none) place_moving(i);

    // `starts` and `items` may still hold an earlier build here; visit_cell reads them only when
    // `occupied` is not zero.
    if (gridded.empty()) return;
    // Counting sort into the buckets (entry order kept within each).
    buckets = std::bit_ceil(std::max<std::size_t>(64, occupied * 4));
    starts.assign(buckets + 1, 0u);
    for (std::uint32_t i : gridded)
        each_cell(ranges[i].first, ranges[i].second, [&](const glm::ivec3& c) { ++starts[bucket_of(c) + 1]; });
    // Counts were stored one place up, so the running sum turns them into offsets: 2, 0 and 3
    // items give starts 0, 2, 2, 5, and bucket 1 is the empty range 2 to 2.
    for (std::size_t b = 1; b <= buckets; ++b) starts[b] += starts[b - 1];
    items.resize(occupied);
    // A copy serves as write positions, because filling moves them on while `starts` must keep the
    // bucket limits.
    fill.assign(starts.begin(), starts.end() - 1);
    for (std::uint32_t i : gridded)
        each_cell(ranges[i].first, ranges[i].second, [&](const glm::ivec3& c) { items[fill[bucket_of(c)]++] = i; });
}

// Calls hit(RaycastHit, serial) for every hit within reach; hit returns the

}  // namespace engine

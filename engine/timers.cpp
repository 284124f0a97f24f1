/*
 * Runs delayed calls, waiting coroutines and delayed destructions from one binary heap ordered by
 * TimerKey. A heap item carries only a key and a slot number; the slot holds the entry and its
 * current heap position, so an entry can be cancelled from the middle of the heap. Components keep
 * their own lists of pending calls and sequence ids, which have to stay in step with the slots.
 * run_due() frees an entry's slot before acting on it, so the code it calls may schedule and
 * cancel freely, while entries added during the run wait for the next one.
 */
#include "engine/timers.h"

#include <algorithm>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/world.h"

namespace engine {

namespace {
// Due calls run when game time has reached their time; the margin absorbs
// the rounding of summed frame times.
constexpr double kDueMargin = 1e-9;
}  // namespace

Scheduler::~Scheduler() {
    // The handles were released from their Sequence objects in start(), so suspended frames still
    // listed here have no other owner.
    for (auto& [id, r] : sequences_)
        if (r.handle) r.handle.destroy();
}

// ---- the queue ----

void Scheduler::place(std::size_t i, const HeapItem& item) {
    heap_[i] = item;
    // Updated with each move, because remove() finds an item's heap index through its slot.
    slots_[item.slot].pos = i;
}

void Scheduler::sift_up(std::size_t i) {
    // The item is held aside while larger parents move down, then written once. That last write
    // happens even if nothing moved, which is how a newly pushed item gets its position. Index 5
    // has its parent at (5 - 1) / 2 = 2.
    HeapItem item = heap_[i];
    while (i > 0) {
        std::size_t parent = (i - 1) / 2;
        if (!(item.key < heap_[parent].key)) break;
        place(i, heap_[parent]);
        i = parent;
    }
    place(i, item);
}

void Scheduler::sift_down(std::size_t i) {
    HeapItem item = heap_[i];
    const std::size_t n = heap_.size();
    for (;;) {
        std::size_t child = 2 * i + 1;
        if (child >= n) break;
        // The smaller child has to move up, or it would end up below its larger sibling. Index 1
        // has children 3 and 4.
        if (child + 1 < n && heap_[child + 1].key < heap_[child].key) ++child;
        if (!(heap_[child].key < item.key)) break;
        place(i, heap_[child]);
        i = child;
    }
    place(i, item);
}

std::uint32_t Scheduler::push(double due, Entry e) {
    std::uint32_t id;
    if (!free_.empty()) {
        id = free_.back();
        free_.pop_back();
    } else {
        id = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[id];
    s.entry = std::move(e);
    // Each push takes a fresh sequence number, which tells apart successive uses of one slot and
    // shows run_due() what was added during its run.
    s.key = TimerKey{due, next_seq_++};
    heap_.push_back(HeapItem{s.key, id});
    sift_up(heap_.size() - 1);
    return id;
}

void Scheduler::release(std::uint32_t slot) {
    Slot& s = slots_[slot];
    // Resetting the entry drops what it holds, and kFree turns a later remove() into a no-op until
    // push() hands the slot out again.
    s.entry = Entry{};
    s.pos = kFree;
    free_.push_back(slot);
}

void Scheduler::remove(std::uint32_t slot) {
    std::size_t i = slots_[slot].pos;
    if (i == kFree) return;
    // A held entry is already off the heap, so freeing its slot is enough; run_due() then skips
    // its stale item.
    if (i != kHeld) {
        HeapItem last = heap_.back();
        heap_.pop_back();
        if (i < heap_.size()) {
            place(i, last);
            // The last item fills the gap but may come from another branch, so it can be smaller
            // than its new parent as well as larger than its children.
            if (i > 0 && last.key < heap_[(i - 1) / 2].key)
                sift_up(i);
            else
                sift_down(i);
        }
    }
    release(slot);
}

// ---- delayed calls ----

bool Scheduler::schedule(Component& c, const std::string& method, double delay, double interval) {
    if (c.destroyed()) return false;
    const MethodInfo* m = c.type().method(method);
    if (!m || m->arg != ValueKind::none) {
        world_.log_error(c.object().path() + ": " + c.type().name + " has no method \"" + method +
                         "\" that can be called by name without an argument");
        return false;
    }
    if (delay < 0.0) delay = 0.0;
    if (interval >= 0.0 && interval < 1e-5) interval = 1e-5;  // a repeat of 0 would never end a frame
    Entry e;
    e.kind = Kind::call;
    e.owner = &c;
    e.method = m;
    // Negative means a single call; run_due() repeats only for 0 or more.
    e.interval = interval;
    std::uint32_t slot = push(world_.time() + delay, std::move(e));
    // The component's record is what cancel(), pending() and forget() go by, so it must name the
    // slot just taken.
    c.timers().invokes.push_back({m, slot, slots_[slot].key.seq});
    return true;
}

void Scheduler::cancel(Component& c, const std::string& method) {
    const MethodInfo* m = c.type().method(method);
    if (!m || !c.timers_) return;
    auto& mine = c.timers_->invokes;
    for (std::size_t i = 0; i < mine.size();) {
        if (mine[i].method == m) {
            remove(mine[i].slot);
            // The last record takes this place, so i stays put and that record is checked next.
            mine[i] = mine.back();
            mine.pop_back();
        } else {
            ++i;
        }
    }
}

void Scheduler::cancel_all(Component& c) {
    if (!c.timers_) return;
    for (auto& p : c.timers_->invokes) remove(p.slot);
    c.timers_->invokes.clear();
}

bool Scheduler::pending(const Component& c, const std::string& method) const {
    // A one-off call no longer counts as pending while it runs, but a repeating one does, since
    // its next round is already queued.
    const MethodInfo* m = c.type().method(method);
    if (!m || !c.timers_) return false;
    const auto& mine = c.timers_->invokes;
    return std::any_of(mine.begin(), mine.end(), [&](const auto& p) { return p.method == m; });
}

// ---- timed sequences ----

SequenceId Scheduler::start(Component& owner, Sequence seq) {
    // From here the handle belongs to the scheduler, so a refused start has to destroy it.
    Sequence::Handle h = seq.release();
    if (!h || owner.destroyed() || !owner.object().active_in_scene()) {
        if (h) h.destroy();
        return 0;
    }
    SequenceId id = next_id_++;
    sequences_[id] = Running{h, &owner, std::nullopt, false, false};
    owner.timers().sequences.push_back(id);
    // Runs the first segment now. The sequence is registered beforehand so that its body can be
    // stopped from within; if it ends at once, the caller gets 0.
    resume(id);
    return sequences_.count(id) ? id : 0;
}

void Scheduler::resume(SequenceId id) {
    auto it = sequences_.find(id);
    // A coroutine that is already running must not be resumed again, for instance from something
    // its own body calls.
    if (it == sequences_.end() || it->second.running) return;
    Sequence::Handle h = it->second.handle;
    it->second.running = true;
    h.resume();
    // The body may have started or stopped sequences: look it up again.
    it = sequences_.find(id);
    if (it == sequences_.end()) return;
    it->second.running = false;
    Component* owner = it->second.owner;  // null when the owner went away meanwhile
    if (h.promise().error) {
        // Copied out first, because end_sequence() destroys the promise that holds it.
        std::exception_ptr error = h.promise().error;
        end_sequence(id);
        if (owner) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                world_.report_exception(*owner, "timed sequence", e.what());
            } catch (...) {
                world_.report_exception(*owner, "timed sequence", "unknown exception");
            }
        }
        return;
    }
    if (h.done() || it->second.stop_requested || !owner) {
        end_sequence(id);
        return;
    }
    Entry e;
    e.kind = Kind::resume;
    e.owner = owner;
    e.sequence = id;
    // A wait of 0 is due immediately, but its new sequence number keeps the current run_due() from
    // picking it up, so it resumes in the next run.
    std::uint32_t slot = push(world_.time() + h.promise().wait_seconds, std::move(e));
    sequences_.find(id)->second.slot = slot;
}

void Scheduler::end_sequence(SequenceId id) {
    auto it = sequences_.find(id);
    if (it == sequences_.end()) return;
    // A queued resume must go too, or its slot would stay taken for a sequence that is gone.
    if (it->second.slot) remove(*it->second.slot);
    if (Component* owner = it->second.owner) {
        auto& mine = owner->timers().sequences;
        mine.erase(std::remove(mine.begin(), mine.end(), id), mine.end());
    }
    Sequence::Handle h = it->second.handle;
    // Unlisted before the frame is destroyed, so a destructor in the frame that calls stop() with
    // this id finds nothing.
    sequences_.erase(it);
    h.destroy();
}

void Scheduler::stop(SequenceId id) {
    auto it = sequences_.find(id);
    if (it == sequences_.end()) return;
    if (it->second.running) {
        // Never destroy a coroutine from inside itself (or from a sequence it
        // started): it ends when it next suspends.
        it->second.stop_requested = true;
        return;
    }
    end_sequence(id);
}

void Scheduler::stop_all(Component& owner) {
    if (!owner.timers_) return;
    // A copy, since end_sequence() removes ids from the owner's list during the loop.
    std::vector<SequenceId> ids = owner.timers_->sequences;
    for (SequenceId id : ids) stop(id);
}

// ---- delayed destruction ----

void Scheduler::destroy_later(GameObject& obj, double delay) {
    Entry e;
    e.kind = Kind::destroy;
    // Held weakly: if the object is destroyed earlier, the entry comes due and does nothing.
    e.target = Ref<GameObject>(&obj);
    push(world_.time() + delay, std::move(e));
}

// Cuts the ties between a component and the scheduler, so that no queued entry or sequence still
// points at it.
void Scheduler::forget(Component& c) {
    if (!c.timers_) return;
    cancel_all(c);
    std::vector<SequenceId> ids = c.timers_->sequences;
    for (SequenceId id : ids) {
        auto it = sequences_.find(id);
        if (it == sequences_.end()) continue;
        if (it->second.running) {
            // Still on the stack: detach it from its owner, end it when it suspends.
            it->second.owner = nullptr;
            it->second.stop_requested = true;
        } else {
            end_sequence(id);
        }
    }
    // Detached sequences no longer reach this list through end_sequence(), so their ids are
    // cleared here.
    c.timers_->sequences.clear();
}

// ---- running what is due ----

void Scheduler::run_due(double now) {
    // Entries numbered from here on were added during this run. With a limit of 40, entry 39 may
    // run and entry 40 waits, so a call that schedules itself with no delay cannot keep the loop
    // going.
    const std::uint64_t limit = next_seq_;
    // The range is taken and reset, so it holds entries back for one run only.
    const std::uint64_t held_from = drain_begin_, held_to = drain_end_;
    drain_begin_ = drain_end_ = 0;
    while (!heap_.empty()) {
        const HeapItem top = heap_.front();
        if (top.key.due > now + kDueMargin) break;
        // Take it off the heap.
        HeapItem last = heap_.back();
        heap_.pop_back();
        if (!heap_.empty()) {
            place(0, last);
            sift_down(0);
        }
        if (top.key.seq >= limit || (top.key.seq >= held_from && top.key.seq < held_to)) {
            // Scheduled during this run, or by a posted callback this frame: next frame.
            slots_[top.slot].pos = kHeld;
            // Kept off the heap so the loop can reach its end, yet marked in the slot so it can
            // still be cancelled.
            held_.push_back(top);
            continue;
        }
        Entry e = std::move(slots_[top.slot].entry);
        // Freed before the entry acts, as the callback may push, which can reuse this slot or grow
        // slots_.
        release(top.slot);
        switch (e.kind) {
            case Kind::call: {
                Component& c = *e.owner;
                auto& mine = c.timers().invokes;
                auto k = std::find_if(mine.begin(), mine.end(), [&](const auto& p) { return p.slot == top.slot; });
                if (e.interval >= 0.0) {
                    // Rescheduled before the call, so that the call can cancel its own repeat.
                    Entry next;
                    next.kind = Kind::call;
                    next.owner = &c;
                    next.method = e.method;
                    next.interval = e.interval;
                    // Counted from the due time, not from now, so lateness does not add up: due at
                    // 1.0 with interval 0.5 gives 1.5 even if run at 1.02. After a long frame the
                    // repeat still runs once per run_due().
                    std::uint32_t slot = push(top.key.due + e.interval, std::move(next));
                    Component::PendingCall p{e.method, slot, slots_[slot].key.seq};
                    if (k != mine.end())
                        *k = p;
                    else
                        mine.push_back(p);
                } else if (k != mine.end()) {
                    *k = mine.back();
                    mine.pop_back();
                }
                const MethodInfo* m = e.method;
                world_.guarded(c, m->name.c_str(), [&] { m->call(c, Value{}); });
                break;
            }
            case Kind::resume: {
                auto s = sequences_.find(e.sequence);
                if (s != sequences_.end()) {
                    // The slot is already free and may be reused; a number left here would make
                    // end_sequence() remove another entry.
                    s->second.slot.reset();
                    resume(e.sequence);
                }
                break;
            }
            case Kind::destroy:
                if (GameObject* o = e.target.get()) world_.destroy(*o);
                break;
        }
    }
    // Back on the heap with their places and order unchanged, unless they
    // were cancelled meanwhile.
    for (const HeapItem& h : held_) {
        Slot& s = slots_[h.slot];
        // The position shows whether it was cancelled; the sequence number catches a slot that was
        // cancelled, reused and held again in the same run.
        if (s.pos != kHeld || s.key.seq != h.key.seq) continue;
        heap_.push_back(h);
        sift_up(heap_.size() - 1);
    }
    held_.clear();
}

}  // namespace engine

#pragma once
// Delayed calls by method name, timed sequences and delayed destruction, all
// in one queue ordered by due game time (ties in scheduling order).
//
// The queue is a binary heap over a table of entries with stable places, so
// that scheduling and cancelling cost about the same with a hundred or a
// hundred thousand calls pending.  Each component keeps the places of its
// own pending calls, so cancelling by name touches only those calls, never
// the whole queue.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ref.h"
#include "engine/sequence.h"

namespace engine {

class Component;
class GameObject;
class World;
struct MethodInfo;

struct TimerKey {
    double due;
    std::uint64_t seq;
    bool operator<(const TimerKey& o) const { return due < o.due || (due == o.due && seq < o.seq); }
};

class Scheduler {
public:
    explicit Scheduler(World& world) : world_(world) {}
    ~Scheduler();

    // interval < 0: once.  False (and an error line) when the component has
    // no by-name method of that name taking no argument.
    bool schedule(Component& c, const std::string& method, double delay, double interval);
    void cancel(Component& c, const std::string& method);
    void cancel_all(Component& c);
    bool pending(const Component& c, const std::string& method) const;

    SequenceId start(Component& owner, Sequence seq);
    void stop(SequenceId id);
    void stop_all(Component& owner);

    void destroy_later(GameObject& obj, double delay);

    // Runs every entry due by `now` that was scheduled before this call
    // began, except those scheduled between begin_drain() and end_drain()
    // of this frame (the main-loop queue's callbacks): they wait a frame.
    void run_due(double now);
    void begin_drain() { drain_begin_ = next_seq_; }
    void end_drain() { drain_end_ = next_seq_; }
    // A component is going away: its calls and sequences end.
    void forget(Component& c);
    std::size_t size() const { return heap_.size() + held_.size(); }
    std::size_t running_sequences() const { return sequences_.size(); }

private:
    enum class Kind : std::uint8_t { call, resume, destroy };
    struct Entry {
        Kind kind = Kind::call;
        Component* owner = nullptr;
        const MethodInfo* method = nullptr;
        double interval = -1.0;
        SequenceId sequence = 0;
        Ref<GameObject> target;
    };
    static constexpr std::size_t kFree = ~std::size_t{0};
    static constexpr std::size_t kHeld = kFree - 1;  // taken off the heap for this run only
    struct Slot {
        Entry entry;
        TimerKey key{0.0, 0};
        std::size_t pos = kFree;  // index in heap_, kHeld, or kFree
    };
    struct HeapItem {
        TimerKey key;
        std::uint32_t slot;
    };
    struct Running {
        Sequence::Handle handle;
        Component* owner = nullptr;
        std::optional<std::uint32_t> slot;  // its pending resume
        bool stop_requested = false;
        bool running = false;  // inside its resume: ended when it next suspends
    };

    std::uint32_t push(double due, Entry e);  // the new entry's slot
    void remove(std::uint32_t slot);           // off the queue, wherever it is
    void release(std::uint32_t slot);
    void place(std::size_t i, const HeapItem& item);
    void sift_up(std::size_t i);
    void sift_down(std::size_t i);
    void resume(SequenceId id);
    void end_sequence(SequenceId id);

    World& world_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::vector<HeapItem> heap_;
    std::vector<HeapItem> held_;  // during run_due: due, but waiting for the next frame
    std::unordered_map<SequenceId, Running> sequences_;
    std::uint64_t next_seq_ = 0;
    std::uint64_t drain_begin_ = 0, drain_end_ = 0;
    SequenceId next_id_ = 1;
};

}  // namespace engine

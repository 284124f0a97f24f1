/*
 * Implements what components share: their release, weak-handle tokens, enabling, timers and calls
 * by name. Most of it forwards to the world or its scheduler, reached through the owning object,
 * so those calls need an attached component. Delayed calls and sequences are recorded in a Timers
 * block made on first use, and tokens are likewise made on demand.
 */
#include "engine/component.h"

#include "engine/object.h"
#include "engine/timers.h"
#include "engine/world.h"

namespace engine {

Component::~Component() = default;

void ComponentDelete::operator()(Component* c) const noexcept {
    // The arena, size and block address are all read before the destructor runs, because they come
    // from the object it ends.
    Arena& arena = c->object_->arena();
    const std::size_t bytes = c->type().size;
    void* block = dynamic_cast<void*>(c);  // the block holds the most derived object
    c->~Component();
    arena.deallocate(block, bytes);
}

std::shared_ptr<Life> Component::life() const {
    if (life_ || destroyed_ || !object_ || object_->destroyed()) return life_;
    // A low slot number uses a token from the object's shared block; any other gets its own
    // allocation.
    life_ = life_slot_ < GameObject::kSharedLives ? object_->shared_life(life_slot_) : std::make_shared<Life>();
    life_->object = object_;
    life_->component = const_cast<Component*>(this);
    return life_;
}

void Component::end_life() {
    if (!life_) return;
    // Handles share this token, so it is cleared first; dropping only this reference would leave
    // them pointing at the component.
    life_->clear();
    life_.reset();
}

Component::Timers& Component::timers() {
    if (!timers_) timers_ = std::make_unique<Timers>();
    return *timers_;
}

World& Component::world() const { return object_->world(); }
const std::string& Component::name() const { return object_->name(); }

void Component::set_enabled(bool on) {
    if (on == enabled_ || destroyed_) return;
    enabled_ = on;
    // On a hidden object only the flag changes, and no enable or disable is passed to the world.
    if (!object_ || !object_->active_in_scene()) return;
    if (on)
        world().enable_component(*this);
    else
        world().disable_component(*this);
}

bool Component::active_and_enabled() const {
    return enabled_ && !destroyed_ && object_ && object_->active_in_scene();
}

bool Component::invoke(const std::string& method, double delay) {
    // The interval of -1 marks a call that doesn't repeat.
    return world().scheduler().schedule(*this, method, delay, -1.0);
}
bool Component::invoke_repeating(const std::string& method, double delay, double interval) {
    return world().scheduler().schedule(*this, method, delay, interval);
}
void Component::cancel_invoke(const std::string& method) { world().scheduler().cancel(*this, method); }
void Component::cancel_invoke() { world().scheduler().cancel_all(*this); }
bool Component::is_invoking(const std::string& method) const {
    return world().scheduler().pending(*this, method);
}
bool Component::is_invoking() const { return timers_ && !timers_->invokes.empty(); }

SequenceId Component::start_sequence(Sequence seq) { return world().scheduler().start(*this, std::move(seq)); }
void Component::stop_sequence(SequenceId id) { world().scheduler().stop(id); }
void Component::stop_all_sequences() { world().scheduler().stop_all(*this); }

bool Component::call(const std::string& method, const Value& arg) {
    const MethodInfo* m = type().method(method);
    if (!m) {
        log_error(object_->path() + ": " + type().name + " has no method \"" + method + "\"");
        return false;
    }
    Value a;
    // A method without a parameter ignores whatever argument was passed; otherwise a value that
    // can't be coerced stops the call before the method runs.
    if (m->arg != ValueKind::none) {
        auto c = coerce(arg, m->arg);
        if (!c) {
            log_error(object_->path() + ": " + type().name + "." + method + " takes a " + kind_name(m->arg) +
                      ", not " + (arg.index() == 0 ? std::string("nothing") : to_text(arg)));
            return false;
        }
        a = *c;
    }
    world().guarded(*this, method.c_str(), [&] { m->call(*this, a); });
    return true;
}

void Component::log(const std::string& line) const { world().log(line); }
void Component::log_error(const std::string& line) const { world().log_error(line); }

}  // namespace engine

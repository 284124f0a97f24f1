/*
 * Records what an animator was asked to do as strings, and routes animation events to the object's
 * components.
 */
#include "engine/animation.h"

#include "engine/object.h"

namespace engine {

void Animator::play(const std::string& state) {
    last_ = state;
    state_ = state;
    history_.push_back(state);
}

void Animator::set_trigger(const std::string& trigger) {
    last_ = trigger;
    history_.push_back(trigger);
    triggers_.push_back(trigger);
}

// The first live component with the method settles the result: if its call fails on the argument,
// later ones aren't tried.
bool Animator::fire_event(const std::string& method, const Value& arg) {
    for (auto& c : object().components())
        if (!c->destroyed() && c->type().method(method)) return c->call(method, arg);
    log_error(object().path() + ": no component has the animation event's method \"" + method + "\"");
    return false;
}

}  // namespace engine

/*
 * Runs the by-name calls bound to buttons and sliders, and keeps slider values and image fills
 * within range. Slider changes and button clicks both go through run_bindings, which gives each
 * live target its argument.
 */
#include "engine/ui.h"

#include <algorithm>

#include "engine/object.h"
#include "engine/world.h"

namespace engine {

void run_bindings(const std::vector<Binding>& bindings, const Value& value) {
    std::vector<Binding> copy = bindings;  // a call may change the list
    for (auto& b : copy) {
        Component* target = b.target.get();
        if (!target) continue;
        target->call(b.method, b.pass_value ? value : b.arg);
    }
}

void Image::set_fill_amount(float f) { fill_ = f >= 0.0f ? std::min(f, 1.0f) : 0.0f; }  // NaN reads as empty

float Slider::clamp(float v) const {
    float lo = std::min(min_value, max_value), hi = std::max(min_value, max_value);
    // Ends of 10 and 0 still clamp 12 to 10; NaN fails the comparison and gives the lower end.
    return v >= lo ? std::min(v, hi) : lo;
}

void Slider::set_value(float v) {
    float c = clamp(v);
    // Stopping here keeps a listener that sets the same value again from looping.
    if (c == value_) return;
    value_ = c;
    run_bindings(on_value_changed, Value{c});
}

void Slider::set_value_silently(float v) { value_ = clamp(v); }

Slider& Slider::bind(Component& target, std::string method) {
    on_value_changed.push_back(Binding{Ref<Component>(&target), std::move(method), {}, true});
    return *this;
}

bool Button::click() {
    if (!active_and_enabled() || !interactable) return false;
    run_bindings(on_click);
    return true;
}

Button& Button::bind(Component& target, std::string method, Value arg) {
    on_click.push_back(Binding{Ref<Component>(&target), std::move(method), std::move(arg), false});
    return *this;
}

}  // namespace engine

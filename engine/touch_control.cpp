/*
 * Each update asks the world's touch kit about the control by name and runs the matching bindings;
 * the swipe-in option lives in the kit, with no copy here.
 */
#include "engine/touch_control.h"

#include <utility>

#include "engine/world.h"

namespace engine {

void TouchControl::update() {
    const TouchControls& kit = world().touch();
    // When the kit reports both in one update, the press calls run first.
    if (kit.pressed(control)) run_bindings(on_press);
    if (kit.released(control)) run_bindings(on_release);
}

TouchControl& TouchControl::bind_press(Component& target, std::string method) {
    on_press.push_back(Binding{Ref<Component>(&target), std::move(method), {}, false});
    return *this;
}

TouchControl& TouchControl::bind_release(Component& target, std::string method) {
    on_release.push_back(Binding{Ref<Component>(&target), std::move(method), {}, false});
    return *this;
}

bool TouchControl::swipe_in() const { return world().touch().swipe_in(control); }
void TouchControl::set_swipe_in(bool on) { world().touch().set_swipe_in(control, on); }

}  // namespace engine

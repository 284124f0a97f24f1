#pragma once
// The scene's side of one of the touch-controls kit's on-screen controls (a
// stick or a pad), reached by the kit's name for it: runs the calls the scene
// binds to a touch taking hold of it and to that touch letting go, and shows
// its swipe-in option as a value field.  A hidden control takes no touches.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/ui.h"

namespace engine {

class TouchControl : public Behaviour<TouchControl, "TouchControl"> {
public:
    std::string control;             // the kit's name
    std::vector<Binding> on_press;   // a stick: its move starts
    std::vector<Binding> on_release;  // a stick: its move stops

    void update() override;

    TouchControl& bind_press(Component& target, std::string method);
    TouchControl& bind_release(Component& target, std::string method);

    bool swipe_in() const;
    void set_swipe_in(bool on);

    static void describe(TypeBuilder<TouchControl>& t) {
        t.field("control", &TouchControl::control)
            .property("swipeIn", &TouchControl::swipe_in, &TouchControl::set_swipe_in);
    }
};

}  // namespace engine

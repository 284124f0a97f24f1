#pragma once
// The outline effect drawn around a pickable object.  It has no settings the
// game changes: the game switches it on and off through its enabled flag.
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {

class Outline : public Behaviour<Outline, "Outline"> {
public:
    glm::vec4 color{1.0f, 0.85f, 0.2f, 1.0f};
    float width = 2.0f;

    void on_enable() override { ++shown_; }
    // How often it has been switched on (its first enabling included).
    std::int32_t times_shown() const { return shown_; }

    // "on" reads and sets the enabled flag, so scripts can look at it.
    bool on() const { return enabled(); }
    void set_on(bool v) { set_enabled(v); }

    static void describe(TypeBuilder<Outline>& t) {
        t.property("on", &Outline::on, &Outline::set_on);
        t.field("width", &Outline::width);
        t.field("timesShown", &Outline::shown_);
    }

private:
    std::int32_t shown_ = 0;
};

}  // namespace engine

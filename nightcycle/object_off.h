#pragma once
// Hides its own object `time` game seconds after each time it is switched on.
#include "engine/engine.h"

namespace game {

class ObjectOff : public engine::Behaviour<ObjectOff, "ObjectOff"> {
public:
    float time = 0.0f;

    void on_enable() override { invoke("objoff", time); }
    void objoff() { object().set_active(false); }

    static void describe(engine::TypeBuilder<ObjectOff>& t) {
        t.method("objoff", &ObjectOff::objoff).field("time", &ObjectOff::time);
    }
};

}  // namespace game

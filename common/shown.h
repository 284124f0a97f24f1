#pragma once
// Showing and hiding the scene objects that components hold by reference.
#include "engine/object.h"
#include "engine/ref.h"

namespace game {

// Shows or hides the object; a reference that reads empty does nothing.
inline void set_shown(const engine::Ref<engine::GameObject>& obj, bool on) {
    if (engine::GameObject* o = obj.get()) o->set_active(on);
}

}  // namespace game

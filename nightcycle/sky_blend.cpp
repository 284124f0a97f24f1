#include "nightcycle/sky_blend.h"

#include <algorithm>

#include "engine/world.h"

namespace game {

float blend_sky(engine::World& w, const engine::Material* from, const engine::Material* to, float elapsed,
                float duration) {
    // A blend of no length (or a paused one of no length: 0 / 0) is complete.
    float t = duration > 0.0f ? std::clamp(elapsed / duration, 0.0f, 1.0f) : 1.0f;
    if (engine::Material* sky = w.render().sky.get(); sky && from && to) sky->blend(*from, *to, t);
    w.render().refresh_environment();
    return t;
}

}  // namespace game

#pragma once
// The sky blend that both day cycles run while a change of phase lasts.
#include "engine/render.h"

namespace engine {
class World;
}

namespace game {

// One frame of a blend that has run for `elapsed` of its `duration` seconds:
// the fraction reached, clamped to [0, 1] (1 at once for a blend of no
// length), written in place into the sky material active at this moment as
// the mix of `from` and `to`; then the environment lighting is refreshed.
// Returns the fraction.  A missing material leaves the sky as it is.
float blend_sky(engine::World& w, const engine::Material* from, const engine::Material* to, float elapsed,
                float duration);

}  // namespace game

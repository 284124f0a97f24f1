#pragma once
// An empty component some scene objects carry; it has no fields and does nothing.
#include "engine/engine.h"

namespace game {

class GameManager : public engine::Behaviour<GameManager, "GameManager"> {};

}  // namespace game

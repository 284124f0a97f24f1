#pragma once
// The gameplay scene "HollowVisitor" is built in two shares: the night cycle
// (house, visitors, door, inspection, fridge, panels) and the player (camera,
// look ray, hand, items, hunger, gun).  The night share builds first and hands
// the player share what it needs.
#include "engine/world.h"

namespace game {

struct NightShare {
    engine::GameObject* game_manager = nullptr;  // carries Game_Manager
    engine::GameObject* canvas = nullptr;        // the screen-space UI root
    engine::GameObject* controls = nullptr;      // the walking and looking controls, put away by the door talk
    engine::GameObject* player = nullptr;        // tagged "Player", with its collider
    engine::GameObject* house = nullptr;         // the static level geometry root
};

NightShare build_night_share(engine::World& w);
void build_player_share(engine::World& w, const NightShare& night);

}  // namespace game

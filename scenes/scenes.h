#pragma once
// The contents of the four scenes, built in code.
#include "engine/world.h"

namespace game {

// Registers the four scenes under their names and build indices.
void register_scenes(engine::SceneRegistry& registry);
engine::SceneRegistry all_scenes();

// The front end: the launch screen, the main menu and the intro.
void build_launch(engine::World& w);
void build_main_menu(engine::World& w);
void build_cut_scene(engine::World& w);

// The gameplay scene.
void build_hollow_visitor(engine::World& w);

}  // namespace game

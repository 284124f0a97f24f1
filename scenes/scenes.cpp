/*
 * Pairs each scene's build index and name with its builder function; registering passes the
 * builders on without calling them.
 */
#include "scenes/scenes.h"

#include "common/scene_names.h"
#include "engine/engine.h"
#include "scenes/ad_panels.h"
#include "scenes/hollow_visitor.h"

namespace game {

void register_scenes(engine::SceneRegistry& r) {
    r.add(scenes::Launch.build_index, scenes::Launch.name, build_launch);
    r.add(scenes::MainMenu.build_index, scenes::MainMenu.name, build_main_menu);
    r.add(scenes::CutScene.build_index, scenes::CutScene.name, build_cut_scene);
    r.add(scenes::HollowVisitor.build_index, scenes::HollowVisitor.name, build_hollow_visitor);
}

// Each call fills a new registry, so changes to one result don't reach another.
engine::SceneRegistry all_scenes() {
    engine::SceneRegistry r;
    register_scenes(r);
    return r;
}

void build_hollow_visitor(engine::World& w) {
    NightShare night = build_night_share(w);
    build_player_share(w, night);
    place_gameplay_ad_panels(night);
}

}  // namespace game

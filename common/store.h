#pragma once
// The game's thin layer over the engine's preference store and scene loading.
#include <cstdint>

#include "common/scene_names.h"
#include "common/stored_keys.h"
#include "engine/world.h"

namespace game {

inline std::int32_t read(engine::World& w, const keys::IntKey& k) { return w.prefs().get_int(k.name, k.read_default); }
inline float read(engine::World& w, const keys::FloatKey& k) { return w.prefs().get_float(k.name, k.read_default); }
inline void write(engine::World& w, const keys::IntKey& k, std::int32_t v) { w.prefs().set_int(k.name, v); }
inline void write(engine::World& w, const keys::FloatKey& k, float v) { w.prefs().set_float(k.name, v); }
inline void flush_store(engine::World& w) { w.prefs().flush(); }

inline void load(engine::World& w, const SceneName& s) { w.load_scene(s.name); }

// Adds `coin` to the stored purse and returns the new purse.  The purse stays
// within the 32-bit range instead of wrapping round.
std::int32_t add_coins(engine::World& w, std::int32_t coin);

}  // namespace game

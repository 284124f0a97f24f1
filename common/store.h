#pragma once
// The game's thin layer over the engine's preference store and scene loading.
#include <cstdint>
#include <limits>

#include "common/scene_names.h"
#include "common/stored_keys.h"
#include "engine/world.h"

namespace game {

inline std::int32_t read(engine::World& w, const keys::IntKey& k) { return w.prefs().get_int(k.name, k.read_default); }
inline float read(engine::World& w, const keys::FloatKey& k) { return w.prefs().get_float(k.name, k.read_default); }
inline void write(engine::World& w, const keys::IntKey& k, std::int32_t v) { w.prefs().set_int(k.name, v); }
inline void write(engine::World& w, const keys::FloatKey& k, float v) { w.prefs().set_float(k.name, v); }
inline void flush_store(engine::World& w) { w.prefs().flush(); }

// Counters held within the 32-bit range instead of wrapping round.
inline std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    const std::int64_t sum = std::int64_t{a} + std::int64_t{b};
    return static_cast<std::int32_t>(sum < lo ? lo : sum > hi ? hi : sum);
}

// Stored "Coins" += coin (0 when missing), saturating; a negative coin lowers the purse.
inline void add_stored_coins(engine::World& w, std::int32_t coin) {
    write(w, keys::Coins, saturating_add(read(w, keys::Coins), coin));
}

inline void load(engine::World& w, const SceneName& s) { w.load_scene(s.name); }

}  // namespace game

#pragma once
// The front end's tests play the game's own scenes: a world with every scene
// of the build, opened at one of them, and a few ways to look inside.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/store.h"
#include "engine/engine.h"
#include "nightcycle/night_rig.h"
#include "scenes/scenes.h"

namespace frontrig {

using engine::GameObject;
using engine::World;
namespace keys = game::keys;
using game::read;
using game::write;
using nightrig::errors;
using nightrig::run_until;
using nightrig::temp_dir;

// A world with the build's scenes and a store in `prefs_file` (in memory
// when empty); `before` runs before `scene` loads (to store earlier runs'
// values).  The scene is loaded but its first frame has not run.
inline std::unique_ptr<World> open(const game::SceneName& scene, const std::function<void(World&)>& before = {},
                                   std::filesystem::path prefs_file = {}) {
    engine::WorldOptions o;
    o.scenes = game::all_scenes();
    o.prefs_file = std::move(prefs_file);
    auto w = std::make_unique<World>(std::move(o));
    if (before) before(*w);
    w->load_scene_now(scene.name);
    return w;
}

// The object of that name, or of that path ending ("one/textBox").
inline GameObject& obj(World& w, std::string_view path) {
    GameObject* found = nullptr;
    for (GameObject* o : w.objects()) {
        const std::string full = o->path();
        if (full == path || (full.size() > path.size() && full.ends_with(path) &&
                             full[full.size() - path.size() - 1] == '/')) {
            EXPECT_EQ(found, nullptr) << "two objects named " << path;
            found = o;
        }
    }
    if (!found) {
        ADD_FAILURE() << "no object named " << path;
        return w.create(std::string(path));
    }
    return *found;
}

inline bool shown(World& w, std::string_view path) { return obj(w, path).active_in_scene(); }

template <class T>
T& the(World& w) {
    T* t = w.find_first<T>();
    if (!t) {
        ADD_FAILURE() << "no component " << T::static_type().name;
        return w.create("missing").add<T>();
    }
    return *t;
}

inline bool press(World& w, std::string_view path) {
    auto* b = obj(w, path).get<engine::Button>();
    return b && b->click();
}

// The game time at which the world first shows `scene`, counted from `from`;
// a negative number when it did not within `limit` seconds.
inline double time_until_scene(World& w, std::string_view scene, double from, double limit) {
    if (!run_until(w, [&] { return w.active_scene() == scene; }, limit)) return -1.0;
    return w.time() - from;
}

}  // namespace frontrig

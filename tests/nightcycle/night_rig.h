#pragma once
// A small night for the night cycle's tests: the day cycle with two skies, a
// light, the night volume and its labels, and (unless left out) a scene
// manager with its visitors and panels.  It is registered as the scene
// "HollowVisitor", so the manager's reload builds it again.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "nightcycle/game_manager.h"
#include "nightcycle/night_day_system.h"
#include "nightcycle/people_manager.h"

namespace nightrig {

using engine::GameObject;
using engine::World;

// Reads and writes value fields by name, private ones included.
inline engine::Value field(const engine::Component& c, const std::string& name) {
    const engine::FieldInfo* f = c.type().field(name);
    EXPECT_NE(f, nullptr) << c.type().name << " has no field " << name;
    return f ? f->get(c) : engine::Value{};
}
template <class T>
T value(const engine::Component& c, const std::string& name) {
    engine::Value v = field(c, name);
    return std::holds_alternative<T>(v) ? std::get<T>(v) : T{};
}

// Two skies that differ in one colour and one number.
inline engine::MaterialRef sky(const char* name, float exposure, const glm::vec4& tint) {
    auto m = std::make_shared<engine::Material>();
    m->name = name;
    m->properties["_Exposure"] = glm::vec4(exposure, 0.0f, 0.0f, 0.0f);
    m->properties["_SkyTint"] = tint;
    return m;
}
inline float exposure(const engine::MaterialRef& m) { return m->get("_Exposure").x; }

struct Room {
    bool manager = true;
    int visitors = 4;
    bool counter_label = true;
    float cycle = 180.0f;
    float transition = 10.0f;
    float fps = 60.0f;
    // Runs once the room is made, inside the same build (to take a reference away...).
    std::function<void(game::NightDaySystem&, game::Game_Manager*)> tweak;
};

// A room with shorter phases.
inline Room timed(float cycle, float transition) {
    Room r;
    r.cycle = cycle;
    r.transition = transition;
    return r;
}
// Frame times that add up exactly (1/64 s), for counting frames.
inline Room exact(Room r) {
    r.fps = 64.0f;
    return r;
}
inline Room without_manager(Room r = {}) {
    r.manager = false;
    return r;
}

inline GameObject& hidden(GameObject& o) {
    o.set_active(false);
    return o;
}

inline void build_room(World& w, const Room& room) {
    auto& cycle = w.create("NightDaySystem").add<game::NightDaySystem>();
    cycle.cycleDuration = room.cycle;
    cycle.transitionDuration = room.transition;
    cycle.daySkybox = sky("Day", 1.0f, glm::vec4(0.5f, 0.7f, 1.0f, 1.0f));
    cycle.nightSkybox = sky("Night", 0.2f, glm::vec4(0.0f, 0.0f, 0.1f, 1.0f));
    cycle.DirectionalLight = hidden(w.create("DirectionalLight"));
    cycle.BoxVolume = w.create("BoxVolume");
    cycle.Infos = w.create("Infos").add<engine::Text>();
    if (room.counter_label) cycle.dayCounterText = w.create("dayCounterText").add<engine::Text>();

    game::Game_Manager* manager = nullptr;
    if (room.manager) {
        auto& gm = w.create("Game_Manager").add<game::Game_Manager>();
        manager = &gm;
        GameObject& people = w.create("people");
        gm.people = people;
        for (int i = 0; i < room.visitors; ++i) {
            GameObject& v = hidden(w.create("Visitor" + std::to_string(i), &people));
            auto& knock = v.add<engine::AudioSource>();
            knock.play_on_enable = true;
            knock.set_enabled(false);
            w.create("PeopleManager", &v).add<game::PeopleManager>();
            gm.People.push_back(v);
        }
        gm.CoinsCounter = w.create("CoinsCounter").add<engine::Text>();
        gm.CoinsParticles = hidden(w.create("CoinsParticles"));
        gm.FailPanel = hidden(w.create("FailPanel"));
        gm.PausePanel = hidden(w.create("PausePanel"));
        gm.Loading = hidden(w.create("Loading"));
        gm.sleeptimemsg = hidden(w.create("sleeptimemsg"));
        gm.arrows = hidden(w.create("arrows"));
        gm.knockknocktext = hidden(w.create("knockknocktext"));
        gm.eyesopen = hidden(w.create("eyesopen"));
        gm.eyesclosed = hidden(w.create("eyesclosed"));
    }
    if (room.tweak) room.tweak(cycle, manager);
}

inline engine::WorldOptions options(std::function<void(World&)> build, float fps = 60.0f,
                                    std::filesystem::path prefs_file = {}) {
    engine::WorldOptions o;
    o.fps = fps;
    o.prefs_file = std::move(prefs_file);
    o.scenes.add(1, "MainMenu", [](World&) {});
    o.scenes.add(3, "HollowVisitor", std::move(build));
    return o;
}

// A world whose "HollowVisitor" is `room`, loaded but not yet started.
inline std::unique_ptr<World> night(Room room = {}, std::function<void(World&)> before_load = {}) {
    auto w = std::make_unique<World>(options([room](World& world) { build_room(world, room); }, room.fps));
    if (before_load) before_load(*w);
    w->load_scene_now("HollowVisitor");
    return w;
}

// The one scene object of that name (hidden ones too).
inline GameObject& obj(World& w, std::string_view name) {
    GameObject* found = nullptr;
    for (GameObject* o : w.objects())
        if (o->name() == name) {
            EXPECT_EQ(found, nullptr) << "two objects named " << name;
            found = o;
        }
    if (!found) {
        ADD_FAILURE() << "no object named " << name;
        return w.create(std::string(name));
    }
    return *found;
}

template <class T>
T& the(World& w) {
    for (GameObject* o : w.objects())
        if (T* t = o->get<T>()) return *t;
    ADD_FAILURE() << "no component " << T::static_type().name;
    return w.create("missing").add<T>();
}

inline std::vector<std::string> errors(World& w) {
    std::vector<std::string> out;
    for (auto& l : w.logbook().lines())
        if (l.error) out.push_back(l.text);
    return out;
}

// Frames until `done` holds (at most `limit` seconds); false when it never did.
inline bool run_until(World& w, const std::function<bool()>& done, double limit) {
    auto frames = static_cast<std::uint64_t>(limit * static_cast<double>(w.fps()));
    for (std::uint64_t i = 0; i < frames; ++i) {
        if (done()) return true;
        w.frame();
    }
    return done();
}

// A fresh folder for a store kept in a file.
inline std::filesystem::path temp_dir(const std::string& name) {
    const char* base = std::getenv("HV_TEST_TMP");
    std::filesystem::path dir = std::filesystem::path(base && *base ? base : "/tmp") / ("nightcycle-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace nightrig

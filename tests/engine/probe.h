#pragma once
// A component that writes every life-cycle call it gets into a journal
// ("label.hook"), for the engine's tests.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"

namespace enginetest {

using Journal = std::vector<std::string>;

class Probe : public engine::Behaviour<Probe, "Probe"> {
public:
    std::string label = "p";
    Journal* journal = nullptr;
    bool note_steps = true;  // also journal update / late_update
    // Runs after each journaled call (to destroy, throw, deactivate...).
    std::function<void(Probe&, const std::string& hook)> on_hook;
    std::int32_t updates = 0;
    std::int32_t pings = 0;
    float last_delta = -1.0f;

    Probe() = default;
    Probe(Journal* j, std::string l, bool steps = false) : label(std::move(l)), journal(j), note_steps(steps) {}

    void awake() override { note("awake"); }
    void on_enable() override { note("on_enable"); }
    void start() override { note("start"); }
    void update() override {
        ++updates;
        last_delta = world().delta_time();
        if (note_steps) note("update");
    }
    void late_update() override {
        if (note_steps) note("late_update");
    }
    void on_disable() override { note("on_disable"); }
    void on_destroy() override { note("on_destroy"); }
    void on_app_pause(bool paused) override { note(paused ? "pause" : "resume"); }
    void on_app_focus(bool focused) override { note(focused ? "focus" : "blur"); }
    void on_app_quit() override { note("quit"); }

    void ping() {
        ++pings;
        note("ping");
    }
    void tick() { note("tick"); }
    void say(std::string what) { note("say " + what); }

    static void describe(engine::TypeBuilder<Probe>& t) {
        t.method("ping", &Probe::ping)
            .method("tick", &Probe::tick)
            .method("say", &Probe::say)
            .field("label", &Probe::label)
            .field("updates", &Probe::updates)
            .field("pings", &Probe::pings);
    }

private:
    void note(const std::string& hook) {
        if (journal) journal->push_back(label + "." + hook);
        if (on_hook) on_hook(*this, hook);
    }
};

// A probe on a new object named `label`, journaling from after its creation
// (its awake and on_enable are not in the journal) and not its frame steps.
inline Probe& probe(engine::World& w, Journal& j, const std::string& label, engine::GameObject* parent = nullptr) {
    Probe& p = w.create(label, parent).add<Probe>();
    p.label = label;
    p.journal = &j;
    p.note_steps = false;
    return p;
}

inline engine::WorldOptions at_fps(float fps, std::uint32_t seed = 0) {
    engine::WorldOptions o;
    o.fps = fps;
    o.seed = seed;
    return o;
}

inline std::vector<std::string> errors(engine::World& w) {
    std::vector<std::string> out;
    for (auto& l : w.logbook().lines())
        if (l.error) out.push_back(l.text);
    return out;
}

}  // namespace enginetest

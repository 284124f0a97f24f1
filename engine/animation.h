#pragma once
// Animation controllers and particle systems, recorded as data.
#include <string>
#include <vector>

#include "engine/component.h"

namespace engine {

class Animator : public Behaviour<Animator, "Animator"> {
public:
    void play(const std::string& state);
    void set_trigger(const std::string& trigger);
    // An animation event: calls the by-name method on the first component of
    // this object whose class has it; false (and an error line) when none has.
    bool fire_event(const std::string& method, const Value& arg = {});
    // The last state played or trigger set; every one in order.
    const std::string& last() const { return last_; }
    const std::vector<std::string>& history() const { return history_; }
    // The last state played ("" before any); the triggers set, in order.
    const std::string& state() const { return state_; }
    const std::vector<std::string>& triggers() const { return triggers_; }
    static void describe(TypeBuilder<Animator>& t) {
        t.field("last", &Animator::last_);
        t.field("state", &Animator::state_);
    }

private:
    std::string last_;
    std::string state_;
    std::vector<std::string> history_;
    std::vector<std::string> triggers_;
};

class ParticleSystem : public Behaviour<ParticleSystem, "ParticleSystem"> {
public:
    void play() { ++plays_; playing_ = true; }
    void stop() { ++stops_; playing_ = false; }
    void emit(int count) { emitted_ += count > 0 ? count : 0; }
    bool playing() const { return playing_; }
    int plays() const { return plays_; }
    int stops() const { return stops_; }
    int emitted() const { return emitted_; }
    static void describe(TypeBuilder<ParticleSystem>& t) {
        t.field("plays", &ParticleSystem::plays_);
        t.field("emitted", &ParticleSystem::emitted_);
        t.field("isPlaying", &ParticleSystem::playing_);
    }

private:
    int plays_ = 0, stops_ = 0, emitted_ = 0;
    bool playing_ = false;
};

}  // namespace engine

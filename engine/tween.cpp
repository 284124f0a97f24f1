/*
 * Keeps running tweens in one list: the move and turn calls append to it and step advances it. A
 * tween takes its start pose at its first step, eases toward its target, and leaves the list once
 * it completes or its object is gone. Two tweens may drive the same object; the one made later
 * then writes last.
 */
#include "engine/tween.h"

#include <algorithm>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

namespace {
// Fast at first, slowing to a stop: 0.5 gives 0.75 and 1 gives 1.
float ease_out_quad(float t) { return t * (2.0f - t); }
}  // namespace

void Tweens::move_local(GameObject& obj, const glm::vec3& target, float duration, Done on_complete) {
    Tween t;
    t.target = Ref<GameObject>(&obj);
    t.to_pos = target;
    t.duration = duration;
    t.done = std::move(on_complete);
    tweens_.push_back(std::move(t));
}

void Tweens::rotate_local(GameObject& obj, const glm::vec3& euler_degrees, float duration, Done on_complete) {
    Tween t;
    t.target = Ref<GameObject>(&obj);
    t.rotation = true;
    t.to_rot = euler(euler_degrees);
    t.duration = duration;
    t.done = std::move(on_complete);
    tweens_.push_back(std::move(t));
}

void Tweens::kill(const GameObject& obj) {
    // Only this object's tweens; those of destroyed objects go at the next step.
    std::erase_if(tweens_, [&](const Tween& t) { return t.target.get() == &obj; });
}

bool Tweens::active(const GameObject& obj) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [&](const Tween& t) { return t.target.get() == &obj; });
}

void Tweens::step(float dt) {
    std::vector<Done> finished;
    // Completion callbacks run after the pass, so the list is stable here.
    for (auto& t : tweens_) {
        GameObject* o = t.target.get();
        if (!o) continue;
        if (!t.started) {  // starts from where the object stands at its first step
            t.started = true;
            t.from_pos = o->local_position();
            t.from_rot = o->local_rotation();
        }
        t.elapsed += dt;
        // A duration of zero or less counts as complete, which also avoids dividing by zero.
        float f = t.duration <= 0.0f ? 1.0f : std::min(1.0f, t.elapsed / t.duration);
        float e = ease_out_quad(f);
        if (t.rotation) {
            // q and -q are the same rotation; a negative dot product marks the long way round, so
            // the sign is flipped.
            glm::quat to = glm::dot(t.from_rot, t.to_rot) < 0.0f ? -t.to_rot : t.to_rot;  // the short way
            o->set_local_rotation(f >= 1.0f ? t.to_rot : glm::normalize(glm::slerp(t.from_rot, to, e)));
        } else {
            o->set_local_position(f >= 1.0f ? t.to_pos : t.from_pos + (t.to_pos - t.from_pos) * e);
        }
        if (f >= 1.0f) {
            if (t.done) finished.push_back(std::move(t.done));
            t.target.reset();
        }
    }
    // Finished tweens leave before their calls run, so a call sees active() without them and may
    // add new ones.
    std::erase_if(tweens_, [](const Tween& t) { return !t.target; });
    for (auto& d : finished) {
        try {
            d();
        } catch (const std::exception& e) {
            if (error_sink_) error_sink_(std::string("a tween's completion call threw: ") + e.what());
        } catch (...) {
            if (error_sink_) error_sink_("a tween's completion call threw an unknown exception");
        }
    }
}

}  // namespace engine

#pragma once
// Tweening: move or turn an object's local pose to a target over a time in
// game seconds (ease out quad), with a completion callback.  A duration of 0
// completes at the first step.
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/ref.h"

namespace engine {

class GameObject;

class Tweens {
public:
    using Done = std::function<void()>;
    void move_local(GameObject& obj, const glm::vec3& target, float duration, Done on_complete = {});
    // Turns to the Euler angles (degrees) the shortest way.
    void rotate_local(GameObject& obj, const glm::vec3& euler_degrees, float duration, Done on_complete = {});
    // Stops every tween of the object where it stands; no completion call.
    void kill(const GameObject& obj);
    bool active(const GameObject& obj) const;
    std::size_t size() const { return tweens_.size(); }
    // Advances every tween by dt game seconds; completion calls run after the
    // pass, in the order the tweens were made.  One that throws is reported
    // to the error sink (the world's log) and the others still run.
    void step(float dt);
    void set_error_sink(std::function<void(const std::string&)> sink) { error_sink_ = std::move(sink); }

private:
    struct Tween {
        Ref<GameObject> target;
        bool rotation = false;
        glm::vec3 from_pos{0.0f}, to_pos{0.0f};
        glm::quat from_rot{1, 0, 0, 0}, to_rot{1, 0, 0, 0};
        float duration = 0.0f;
        float elapsed = 0.0f;
        bool started = false;
        Done done;
    };
    std::vector<Tween> tweens_;
    std::function<void(const std::string&)> error_sink_;
};

}  // namespace engine

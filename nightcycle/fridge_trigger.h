#pragma once
// The fridge hint: coming to the fridge opens its door, shows a hunger tip
// and ends the guide arrows for good; walking away closes the door and
// brings the night's message back.
#include "engine/engine.h"

namespace game {

class FridgeTrigger : public engine::Behaviour<FridgeTrigger, "FridgeTrigger"> {
public:
    engine::Ref<engine::Animator> Animator;  // the door: "FridgeDoor", "FridgeDoorClose"
    engine::Ref<engine::Text> text;           // the message label

    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;

private:
    void say(const char* line);
};

}  // namespace game

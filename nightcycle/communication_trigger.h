#pragma once
// The door talk: coming close to the door opens the talk screen; its talk
// button freezes the player's controls and silences the footsteps and the
// knocking visitors.  Switched off by the scene, it gives the controls and
// its trigger volume back.
#include "engine/engine.h"

namespace game {

class CommunicationTrigger : public engine::Behaviour<CommunicationTrigger, "CommunicationTrigger"> {
public:
    engine::Ref<engine::GameObject> PlayerControls;
    engine::Ref<engine::GameObject> CommunicationCanvas;  // the talk screen
    engine::Ref<engine::GameObject> FootSteps;            // carries the footsteps' sound source

    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;
    void on_disable() override;

    void letstalk();

    static void describe(engine::TypeBuilder<CommunicationTrigger>& t) {
        t.method("letstalk", &CommunicationTrigger::letstalk);
    }

private:
    void switch_off_volume();
};

}  // namespace game

#include "nightcycle/communication_trigger.h"

#include "nightcycle/game_manager.h"
#include "nightcycle/scene_refs.h"

namespace game {

void CommunicationTrigger::on_trigger_enter(engine::Collider& other) {
    if (other.object().compare_tag("Player")) set_shown(*this, CommunicationCanvas, "CommunicationCanvas", true);
}

void CommunicationTrigger::on_trigger_exit(engine::Collider& other) {
    if (other.object().compare_tag("Player")) set_shown(*this, CommunicationCanvas, "CommunicationCanvas", false);
}

void CommunicationTrigger::letstalk() {
    set_shown(*this, PlayerControls, "PlayerControls", false);
    switch_off_volume();
    if (engine::GameObject* steps = need(*this, FootSteps, "FootSteps"))
        if (auto* sound = steps->get<engine::AudioSource>()) sound->set_enabled(false);
    // Every visitor falls silent, also those who have not knocked yet.
    Game_Manager* gm = Game_Manager::instance.get();
    if (!gm) return report_unset(*this, "Game_Manager.instance");
    for (auto& visitor : gm->People)
        if (engine::GameObject* v = visitor.get())
            if (auto* knock = v->get<engine::AudioSource>()) knock->set_enabled(false);
}

void CommunicationTrigger::on_disable() {
    // Gives back what the talk took, except the sounds: the footsteps and
    // the visitors stay silent.  Quietly, since this also runs while the
    // scene is unloaded and the screen may already be gone.
    if (engine::GameObject* screen = CommunicationCanvas.get()) screen->set_active(false);
    if (auto* volume = get<engine::BoxCollider>()) volume->set_enabled(true);
    if (engine::GameObject* controls = PlayerControls.get()) controls->set_active(true);
}

void CommunicationTrigger::switch_off_volume() {
    if (auto* volume = get<engine::BoxCollider>())
        volume->set_enabled(false);
    else
        log_error("CommunicationTrigger: its object has no box collider");
}

}  // namespace game

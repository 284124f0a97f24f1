/*
 * Answers the player's entering and leaving the fridge's trigger volume by playing the door
 * animation and changing the message label; other colliders are ignored.
 */
#include "nightcycle/fridge_trigger.h"

#include "common/store.h"
#include "nightcycle/game_manager.h"
#include "nightcycle/night_texts.h"
#include "nightcycle/scene_refs.h"

namespace game {

void FridgeTrigger::on_trigger_enter(engine::Collider& other) {
    if (!other.object().compare_tag("Player")) return;
    say("Eat or drink something to keep your energy up.");
    if (engine::Animator* door = need(*this, Animator, "Animator")) {
        door->set_enabled(true);
        door->play("FridgeDoor");
    }
    // Written before the manager is looked up, so it is recorded even without one. Game_Manager's
    // start shows the arrows while this key reads 0, so later loads keep them hidden.
    write(world(), keys::startarrows, 1);
    Game_Manager* gm = Game_Manager::instance.get();
    if (!gm) return report_unset(*this, "Game_Manager.instance");
    set_shown(*this, gm->arrows, "arrows of Game_Manager", false);
}

void FridgeTrigger::on_trigger_exit(engine::Collider& other) {
    if (!other.object().compare_tag("Player")) return;
    if (engine::Animator* door = need(*this, Animator, "Animator")) door->play("FridgeDoorClose");
    say(texts::NightMessage);
}

void FridgeTrigger::say(const char* line) {
    if (engine::Text* label = need(*this, text, "text")) label->text = line;
}

}  // namespace game

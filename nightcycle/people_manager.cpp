/*
 * Places visitor copies and keeps the stored `NoAnswer` flag: answerpreff sets it to 1, and
 * switching off clears it before the `Night` check.
 */
#include "nightcycle/people_manager.h"

#include "common/store.h"
#include "nightcycle/scene_refs.h"

namespace game {

void PeopleManager::assignposition() {
    // Both lookups run before the test, so two missing references give two error lines.
    engine::GameObject* marker = need(*this, position, "position");
    engine::GameObject* original = need(*this, prefab, "prefab");
    if (!marker || !original) return;
    world().instantiate(*original, marker->position(), marker->rotation());
}

void PeopleManager::answerpreff() { write(world(), keys::NoAnswer, 1); }

void PeopleManager::on_disable() {
    write(world(), keys::NoAnswer, 0);
    if (read(world(), keys::Night) != 0) return;
    if (engine::GameObject* visitor = object().parent())
        visitor->set_active(false);
    else
        log_error("PeopleManager: " + object().name() + " has no parent object to hide");
}

}  // namespace game

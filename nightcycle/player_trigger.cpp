/*
 * Shows one picture of a pair, healthy or not, behind a shared five-second timer. The trigger
 * handlers only switch the panel, so pictures already up outlast the player's leaving and go when
 * allimagesoff runs.
 */
#include "nightcycle/player_trigger.h"

#include "nightcycle/random_value.h"
#include "nightcycle/scene_refs.h"

namespace game {

void PlayerTrigger::on_trigger_enter(engine::Collider& other) {
    if (other.object().compare_tag("Test")) set_shown(*this, Panel, "Panel", true);
}

void PlayerTrigger::on_trigger_exit(engine::Collider& other) {
    if (other.object().compare_tag("Test")) set_shown(*this, Panel, "Panel", false);
}

void PlayerTrigger::showeye() { show({&PlayerTrigger::NormalEye, "NormalEye", &PlayerTrigger::DamagedEye, "DamagedEye"}); }

void PlayerTrigger::showteeth() {
    show({&PlayerTrigger::NormalTeeth, "NormalTeeth", &PlayerTrigger::WhiteTeeth, "WhiteTeeth"});
}

void PlayerTrigger::showhands() { show({&PlayerTrigger::Hands, "Hands", &PlayerTrigger::MuddyHands, "MuddyHands"}); }

void PlayerTrigger::show(const Pair& pair) {
    // Earlier pictures stay up beside this one until everything hides.
    set_shown(*this, BG, "BG", true);
    // Without a RandomValue only the backdrop appears and an error is logged; the hide is still
    // scheduled.
    if (RandomValue* draw = RandomValue::instance.get()) {
        if (draw->value == 1)
            set_shown(*this, this->*pair.healthy, pair.healthy_name, true);
        else
            set_shown(*this, this->*pair.unhealthy, pair.unhealthy_name, true);
    } else {
        report_unset(*this, "RandomValue.instance");
    }
    invoke("allimagesoff", 5.0);
}

void PlayerTrigger::allimagesoff() {
    // Pending hides of later presses go too: all hides 5 s after the earliest.
    for (auto field : {&PlayerTrigger::BG, &PlayerTrigger::NormalEye, &PlayerTrigger::DamagedEye,
                       &PlayerTrigger::NormalTeeth, &PlayerTrigger::WhiteTeeth, &PlayerTrigger::Hands,
                       &PlayerTrigger::MuddyHands})
        if (engine::GameObject* o = (this->*field).get()) o->set_active(false);
    // After presses at 0 and 3 s everything hides at 5 s. Left pending, the second timer would
    // fire at 8 s and cut a picture opened at 6 s down to two seconds.
    cancel_invoke("allimagesoff");
}

}  // namespace game

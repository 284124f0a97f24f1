#pragma once
// The inspection: standing at the inspection spot opens a panel whose three
// buttons show the visitor's eyes, teeth or hands, healthy or not as the
// scene's RandomValue says, for 5 seconds from the earliest press.
#include "engine/engine.h"

namespace game {

class PlayerTrigger : public engine::Behaviour<PlayerTrigger, "PlayerTrigger"> {
public:
    engine::Ref<engine::GameObject> Panel;  // the three buttons
    engine::Ref<engine::GameObject> NormalEye;
    engine::Ref<engine::GameObject> DamagedEye;
    engine::Ref<engine::GameObject> NormalTeeth;
    engine::Ref<engine::GameObject> WhiteTeeth;
    engine::Ref<engine::GameObject> Hands;
    engine::Ref<engine::GameObject> MuddyHands;
    engine::Ref<engine::GameObject> BG;  // the backdrop behind the pictures

    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;

    void showeye();
    void showteeth();
    void showhands();
    void allimagesoff();

    static void describe(engine::TypeBuilder<PlayerTrigger>& t) {
        t.method("showeye", &PlayerTrigger::showeye)
            .method("showteeth", &PlayerTrigger::showteeth)
            .method("showhands", &PlayerTrigger::showhands)
            .method("allimagesoff", &PlayerTrigger::allimagesoff);
    }

private:
    struct Pair {
        engine::Ref<engine::GameObject> PlayerTrigger::*healthy;
        const char* healthy_name;
        engine::Ref<engine::GameObject> PlayerTrigger::*unhealthy;
        const char* unhealthy_name;
    };
    void show(const Pair& pair);
};

}  // namespace game

#pragma once
// The punch object that PlayerDetection shows when the player arms a punch.
// Attack plays a burst after a short delay (one for the enemy, another for
// anything else) and then hides the punch object again.  It deals no damage.
#include "engine/engine.h"

namespace game {

class Punching : public engine::Behaviour<Punching, "Punching"> {
public:
    engine::Ref<engine::ParticleSystem> PunchParticles;  // a punch on the enemy
    engine::Ref<engine::ParticleSystem> dustParticles;   // a punch on anything else

    // Delays of the bursts and of the hiding after a burst.
    static constexpr double kMordelDelay = 0.1;
    static constexpr double kOtherDelay = 0.15;
    static constexpr double kHideDelay = 0.25;

    void Attack(bool isMordel);
    void HitMordel();
    void HitOther();
    // Hiding the punch (by itself or by anyone) drops a burst still pending.
    void on_disable() override;

    static void describe(engine::TypeBuilder<Punching>& t) {
        t.method("Attack", &Punching::Attack)
            .method("HitMordel", &Punching::HitMordel)
            .method("HitOther", &Punching::HitOther)
            .method("DisablePunch", &Punching::DisablePunch)
            .field("isAttack", &Punching::isAttack);
    }

private:
    void DisablePunch();
    bool isAttack = false;
};

}  // namespace game

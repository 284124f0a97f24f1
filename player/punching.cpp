/*
 * Runs a punch as a chain of timed calls: Attack queues a burst and the burst queues the hide, 0.1
 * + 0.25 = 0.35 seconds in all for the enemy.
 */
#include "player/punching.h"

namespace game {

void Punching::Attack(bool isMordel) {
    if (isAttack) return;  // a punch under way: ignored, not queued
    log("Attack Punch");
    isAttack = true;
    if (isMordel)
        invoke("HitMordel", kMordelDelay);
    else
        invoke("HitOther", kOtherDelay);
}

void Punching::HitMordel() {
    if (engine::ParticleSystem* p = PunchParticles.get()) p->play();
    invoke("DisablePunch", kHideDelay);
}

void Punching::HitOther() {
    if (engine::ParticleSystem* p = dustParticles.get()) p->play();
    invoke("DisablePunch", kHideDelay);
}

void Punching::DisablePunch() {
    object().set_active(false);
    isAttack = false;
}

void Punching::on_disable() {
    cancel_invoke();
    // Cancelling also drops a queued DisablePunch, so the flag is cleared here; left true, it
    // would make Attack ignore later punches.
    isAttack = false;
}

}  // namespace game

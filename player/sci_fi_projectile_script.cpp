/*
 * Swaps each template reference for the copy it spawns, so that the projectile's end works on its
 * own effects and not on the shared templates. Both contact callbacks lead to impact, which
 * hasCollided lets through once. There the trails are freed before the projectile is destroyed, an
 * order that must be kept.
 */
#include "player/sci_fi_projectile_script.h"

#include "engine/math.h"

namespace game {

void SciFiProjectileScript::start() {
    engine::World& w = world();
    engine::GameObject& self = object();
    if (engine::GameObject* tmpl = projectileParticle.get()) {
        engine::GameObject& copy = w.instantiate(*tmpl, self.position(), self.rotation());
        projectileParticle = &copy;
        copy.set_parent(&self, true);
    }
    if (engine::GameObject* tmpl = muzzleParticle.get()) {
        engine::GameObject& copy = w.instantiate(*tmpl, self.position(), self.rotation());
        muzzleParticle = &copy;
        copy.set_rotation(self.rotation() * engine::euler({180.0f, 0.0f, 0.0f}));  // faces back along the launch
        w.destroy(copy, kMuzzleLife);
    }
}

void SciFiProjectileScript::on_collision_enter(const engine::Collision& contact) { impact(contact.object); }

void SciFiProjectileScript::on_trigger_enter(engine::Collider& other) {
    if (other.object().compare_tag("Mordel")) impact(nullptr);
}

void SciFiProjectileScript::impact(engine::GameObject* struck) {
    // Several contacts can arrive before the projectile is gone; the later ones must not spawn a
    // second impact effect.
    if (hasCollided) return;
    hasCollided = true;
    engine::World& w = world();
    engine::GameObject& self = object();

    engine::GameObject* impact_copy = nullptr;
    if (engine::GameObject* tmpl = impactParticle.get()) {
        // Turns the effect's up axis onto impactNormal, which is a field and not the contact's
        // normal; the default (0, 1, 0) leaves it unrotated.
        impact_copy = &w.instantiate(*tmpl, self.position(),
                                     engine::from_to_rotation({0.0f, 1.0f, 0.0f}, impactNormal));
        impactParticle = impact_copy;
    }

    if (struck && struck->compare_tag("Destructible")) w.destroy(*struck);

    engine::GameObject* travelling = projectileParticle.get();
    if (travelling) {
        for (auto& trail : trailParticles) {
            engine::GameObject* named = trail.get();
            if (!named) continue;
            // The path starts with the copy's current name, since start replaced the template in
            // projectileParticle.
            if (engine::GameObject* found = self.find_child(travelling->name() + "/" + named->name())) {
                // Detached first, because a trail still under the projectile would go with it
                // instead of lingering.
                found->set_parent(nullptr, true);
                w.destroy(*found, kTrailLife);
            }
        }
        w.destroy(*travelling, kTrailLife);
    }
    if (impact_copy) w.destroy(*impact_copy, kImpactLife);
    w.destroy(self);
}

}  // namespace game

#pragma once
// Dresses a projectile (such as a special-attack ball) with its particle
// effects and ends it.  At its start it attaches a copy of its travelling
// effect and leaves a short muzzle effect behind; on its first real contact
// (a collision with anything, or the enemy entering its trigger volume) it
// places an impact effect, destroys what it hit when that is "Destructible"
// (collisions only), lets its trails linger for 3 seconds and destroys
// itself.  It never moves the projectile.
#include <vector>

#include <glm/glm.hpp>

#include "engine/engine.h"

namespace game {

class SciFiProjectileScript : public engine::Behaviour<SciFiProjectileScript, "SciFiProjectileScript"> {
public:
    engine::Ref<engine::GameObject> impactParticle;      // template; then its copy
    engine::Ref<engine::GameObject> projectileParticle;  // template; then its copy, a child of the projectile
    engine::Ref<engine::GameObject> muzzleParticle;      // optional template; then its copy
    std::vector<engine::Ref<engine::GameObject>> trailParticles;  // children of the travelling effect, by name
    glm::vec3 impactNormal{0.0f, 1.0f, 0.0f};

    static constexpr double kMuzzleLife = 1.5;
    static constexpr double kTrailLife = 3.0;
    static constexpr double kImpactLife = 5.0;

    void start() override;
    void on_collision_enter(const engine::Collision& contact) override;
    void on_trigger_enter(engine::Collider& other) override;

    static void describe(engine::TypeBuilder<SciFiProjectileScript>& t) {
        t.field("hasCollided", &SciFiProjectileScript::hasCollided);
    }

private:
    // `struck` is the object hit in a collision (tested for "Destructible"),
    // null for a trigger contact.
    void impact(engine::GameObject* struck);

    bool hasCollided = false;
};

}  // namespace game

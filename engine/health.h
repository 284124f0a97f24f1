#pragma once
// The weapons package's health component, on anything that can be shot.
// ChangeHealth adds the amount (negative for damage), caps the result at the
// maximum, and kills the target at zero or below when it may die.  Every call
// is recorded, so tests can see each hit.
#include <cstdint>
#include <vector>

#include "engine/component.h"

namespace engine {

class Health : public Behaviour<Health, "Health"> {
public:
    float health = 100.0f;
    float maxHealth = 100.0f;
    bool canDie = true;
    bool isDead = false;

    void ChangeHealth(float amount);
    // The amounts of every call, in order.
    const std::vector<float>& changes() const { return changes_; }

    static void describe(TypeBuilder<Health>& t) {
        t.method("ChangeHealth", &Health::ChangeHealth);
        t.field("health", &Health::health)
            .field("maxHealth", &Health::maxHealth)
            .field("canDie", &Health::canDie)
            .field("isDead", &Health::isDead)
            .property("hits", &Health::hits, &Health::set_hits);
    }

private:
    std::int32_t hits() const { return static_cast<std::int32_t>(changes_.size()); }
    void set_hits(std::int32_t) {}  // a count of calls: read only
    std::vector<float> changes_;
};

}  // namespace engine

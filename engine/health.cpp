#include "engine/health.h"

#include <algorithm>

namespace engine {

void Health::ChangeHealth(float amount) {
    changes_.push_back(amount);
    if (isDead) return;  // a dead target takes no more
    health = std::min(health + amount, maxHealth);
    if (health <= 0.0f && canDie) isDead = true;
}

}  // namespace engine

/*
 * Keeps the first component to awake as `instance` and redraws `value` at each enable, for
 * PlayerTrigger::show to read.
 */
#include "nightcycle/random_value.h"

#include <string>

namespace game {

engine::Ref<RandomValue> RandomValue::instance;

namespace {
engine::StaticReset reset_instance{[] { RandomValue::instance.reset(); }};
}  // namespace

void RandomValue::awake() {
    if (!instance) instance = this;
}

void RandomValue::on_enable() {
    value = world().random().range(0, 2);
    log(object().name() + std::to_string(value));
}

}  // namespace game

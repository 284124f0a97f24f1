#pragma once
// The scene's coin toss for the inspection: every time it is switched on it
// draws 0 or 1 (1: the visitor shows healthy signs) and writes its object's
// name and the digit to the log.
#include <cstdint>

#include "engine/engine.h"

namespace game {

class RandomValue : public engine::Behaviour<RandomValue, "RandomValue"> {
public:
    static engine::Ref<RandomValue> instance;

    std::int32_t value = 0;

    void awake() override;
    void on_enable() override;

    static void describe(engine::TypeBuilder<RandomValue>& t) { t.field("value", &RandomValue::value); }
};

}  // namespace game

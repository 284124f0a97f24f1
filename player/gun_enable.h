#pragma once
// The gun-mode switch, a scene singleton: `isgun` is true exactly while the
// component is enabled.  PlayerDetection copies the flag each frame and, while
// it is set, stops its item, food and aim detection.  Enabling it wakes the
// physics of every item in the scene so that they can be knocked about;
// disabling it wakes the same items again, so they stay woken.
#include <vector>

#include "engine/engine.h"

namespace game {

class Item;

class GunEnable : public engine::Behaviour<GunEnable, "GunEnable"> {
public:
    static engine::Ref<GunEnable> Instance;

    bool isgun = false;
    std::vector<engine::Ref<Item>> items;  // the scene's items when last enabled

    void awake() override;
    void on_enable() override;
    void on_disable() override;

    static void describe(engine::TypeBuilder<GunEnable>& t) { t.field("isgun", &GunEnable::isgun); }

private:
    void wake_items();
};

}  // namespace game

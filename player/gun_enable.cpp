#include "player/gun_enable.h"

#include "player/item.h"

namespace game {

engine::Ref<GunEnable> GunEnable::Instance;

namespace {
engine::StaticReset reset_instance{[] { GunEnable::Instance.reset(); }};
}  // namespace

void GunEnable::awake() {
    if (!Instance) Instance = this;
}

void GunEnable::on_enable() {
    items.clear();
    for (Item* i : world().find_all<Item>()) items.emplace_back(i);
    isgun = true;
    wake_items();
}

void GunEnable::on_disable() {
    isgun = false;
    wake_items();
}

void GunEnable::wake_items() {
    // Items destroyed since the list was taken read empty; broken ones have
    // lost their rigid body and are passed over by effectson itself.
    for (auto& ref : items)
        if (Item* i = ref.get()) i->effectson();
}

}  // namespace game

/*
 * Keeps two borrowed pointers that gameplay reads through plain getters; both are null until a
 * setter runs, and the reset hook nulls them again.
 */
#include "common/ads_hooks.h"

#include "engine/world.h"

namespace game {

namespace {
AdsService* g_ads = nullptr;
RemoteSwitches* g_remote = nullptr;
engine::StaticReset reset_hooks{[] {
    g_ads = nullptr;
    g_remote = nullptr;
}};
}  // namespace

AdsService* ads_instance() { return g_ads; }
RemoteSwitches* remote_switches_instance() { return g_remote; }
void set_ads_instance(AdsService* ads) { g_ads = ads; }
void set_remote_switches_instance(RemoteSwitches* remote) { g_remote = remote; }

}  // namespace game

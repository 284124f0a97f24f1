#pragma once
// The launch scene's ads object in a test world, on healthy stand-ins.
#include "ads/ads_manager.h"
#include "ads/remote_configuration_setting.h"
#include "engine/world.h"
#include "scenes/ads_object.h"

namespace adsrig {

// How long the stand-ins take to start and load by default: the mediation
// SDK is ready after 0.5 s and fills 0.5 s later; the fetch ends after 1.2 s.
inline constexpr double kStartUp = 1.25;
// A shown rewarded ad grants its reward after 5 s.
inline constexpr double kWatch = 5.05;

// Builds the ads object and runs the world until its first ads have loaded.
inline game::Ads_Manager& ready_ads(engine::World& w) {
    engine::GameObject& obj = game::build_ads_object(w);
    w.run_seconds(kStartUp);
    return *obj.get<game::Ads_Manager>();
}

}  // namespace adsrig

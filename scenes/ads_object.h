#pragma once
// The launch scene's long-lived ads object: Ads_Manager with its remote
// switches component, its SDK key and ad unit identifiers taken from the ad
// settings.  It keeps itself across scene loads.
#include "engine/world.h"

namespace game {

// Makes the object (inside a scene build, or on its own as a build of one).
engine::GameObject& build_ads_object(engine::World& w);

}  // namespace game

#pragma once
// The show-on-enable ad panels, where a player meets them.
#include "engine/world.h"
#include "scenes/hollow_visitor.h"

namespace game {

// Gameplay: the medium rectangle on the pause panel; the second network's
// interstitial on the fail panel; on the loading screen on the way back to
// the menu, the interstitial of the SDK that "SecondAdAdmob" picks.
void place_gameplay_ad_panels(const NightShare& night);

// Main menu: the banner, on an object of its own under the menu's canvas.
void place_menu_ad_panels(engine::World& w, engine::GameObject& canvas);

// Intro: the mediation interstitial on the loading panel that ends it.
void place_intro_ad_panels(engine::GameObject& loading);

}  // namespace game

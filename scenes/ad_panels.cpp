/*
 * Adds ad components to panels that must exist beforehand; the menu banner alone gets a new
 * object, made here under the canvas.
 */
#include "scenes/ad_panels.h"

#include "ads/banner_adz.h"
#include "ads/show_inter_max.h"
#include "ads/show_admob_interstitial_ad.h"
#include "ads/show_inter_admob.h"
#include "ads/show_medium_rectangle.h"
#include "nightcycle/game_manager.h"

namespace game {

void place_gameplay_ad_panels(const NightShare& night) {
    // The game manager object must already carry its Game_Manager, with all three panels set, as
    // none is tested for empty.
    Game_Manager& gm = *night.game_manager->get<Game_Manager>();
    gm.PausePanel->add<ShowMediumRectangle>();
    gm.FailPanel->add<ShowInterAdmob>();
    gm.Loading->add<Show_Admob_InterstitialAd>().isAdmob = false;
}

void place_menu_ad_panels(engine::World& w, engine::GameObject& canvas) {
    w.create("BannerAdz", &canvas).add<BannerAdz>();
}

void place_intro_ad_panels(engine::GameObject& loading) { loading.add<ShowInterMax>(); }

}  // namespace game

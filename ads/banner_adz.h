#pragma once
// A panel that asks for the mediation SDK's banner, each time it is enabled; hiding the panel leaves the banner up.
#include "ads/ad_panel.h"

namespace game {

class BannerAdz : public AdPanel<BannerAdz, "BannerAdz"> {
public:
    void on_enable() override {
        if (Ads_Manager* a = gate()) a->ShowSmallBanner();
    }
};

}  // namespace game

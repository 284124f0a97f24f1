#pragma once
// A panel that asks for the mediation SDK's interstitial, each time it is enabled.
#include "ads/ad_panel.h"

namespace game {

class ShowInterMax : public AdPanel<ShowInterMax, "ShowInterMax"> {
public:
    void on_enable() override {
        if (Ads_Manager* a = gate()) a->ShowInterstitial();
    }
};

}  // namespace game

#pragma once
// A panel that asks for the second ad network's interstitial, each time it is enabled.
#include "ads/ad_panel.h"

namespace game {

class ShowInterAdmob : public AdPanel<ShowInterAdmob, "ShowInterAdmob"> {
public:
    void on_enable() override {
        if (Ads_Manager* a = gate()) a->ShowAdmobInterstitial();
    }
};

}  // namespace game

#pragma once
// A panel that shows the mediation SDK's medium rectangle each time it is
// enabled, and hides it again whenever it stops being active (hidden,
// switched off, destroyed, its scene left), online or not.
#include "ads/ad_panel.h"

namespace game {

class ShowMediumRectangle : public AdPanel<ShowMediumRectangle, "ShowMediumRectangle"> {
public:
    void on_enable() override {
        if (Ads_Manager* a = gate()) a->ShowMediumBanner();
    }
    void on_disable() override {
        if (Ads_Manager* a = ads()) a->HideMediumBanner();
    }
};

}  // namespace game

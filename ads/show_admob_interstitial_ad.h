#pragma once
// A panel that asks for an interstitial each time it is enabled, of the SDK
// its remote switch picks at that moment: `isAdmob` on obeys "FirstAdAdmob",
// off "SecondAdAdmob"; the switch on asks the second ad network, off the
// mediation SDK.  Before the remote switches have started, both read off.
#include "ads/ad_panel.h"
#include "ads/remote_configuration_setting.h"

namespace game {

class Show_Admob_InterstitialAd : public AdPanel<Show_Admob_InterstitialAd, "Show_Admob_InterstitialAd"> {
public:
    bool isAdmob = false;

    void on_enable() override {
        Ads_Manager* a = gate();
        if (!a) return;
        const RemoteConfigurationSetting* remote = RemoteConfigurationSetting::instance.get();
        bool admob = remote && (isAdmob ? remote->FirstAdAdmob : remote->SecondAdAdmob);
        if (admob)
            a->ShowAdmobInterstitial();
        else
            a->ShowInterstitial();
    }

    static void describe(engine::TypeBuilder<Show_Admob_InterstitialAd>& t) {
        t.field("isAdmob", &Show_Admob_InterstitialAd::isAdmob);
    }
};

}  // namespace game

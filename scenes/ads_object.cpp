#include "scenes/ads_object.h"

#include "ads/ads_manager.h"
#include "ads/remote_configuration_setting.h"
#include "sdk/ad_settings.h"

namespace game {

engine::GameObject& build_ads_object(engine::World& w) {
    const sdk::AdSettings& settings = sdk::AdSettings::of(w);
    engine::GameObject* made = nullptr;
    w.build([&] {
        engine::GameObject& obj = w.create("AdsManager");
        auto& ads = obj.add<Ads_Manager>();
        auto& remote = obj.add<RemoteConfigurationSetting>();
        ads.remoteSetting = &remote;
        ads.MaxSdkKey = settings.sdk_key();
        ads.LovinBanner = settings.mediation.banner;
        ads.LovinMRec = settings.mediation.mrec;
        ads.LovinInterstitial = settings.mediation.interstitial;
        ads.LovinRewarded = settings.mediation.rewarded;
        ads.LovinAppOpen = settings.mediation.app_open;
        // The banners wait for a panel (or a show call) to ask for them; the
        // second network's stands at the bottom, full screen width.
        ads.isShowBanner = false;
        ads._AdmobBannerPos = BannerPos::Bottom;
        ads._AdmobBannerSize = BannerSize::Adaptive;
        ads.ADMOB_ID.ADMOB_BANNER_AD_ID = settings.admob.banner;
        ads.ADMOB_ID.ADMOB_INTERTITIAL_AD_ID = settings.admob.interstitial;
        ads.ADMOB_ID.ADMOB_AppOpen_AD_ID = settings.admob.app_open;
        made = &obj;
    });
    return *made;
}

}  // namespace game

#pragma once
// The one long-lived ads object: it starts the ad mediation SDK and the
// second ad network, loads, shows, hides and reloads every ad format with
// its retries, reports the mediation SDK's ad revenue, grants rewards through
// a callback and shows an app-open ad when the player comes back to the app.
// It sits on the launch scene's ads object beside RemoteConfigurationSetting
// and survives every scene load.  The gameplay code reaches it through
// `instance`:
//   if (auto* ads = Ads_Manager::instance.get())
//       ads->ShowRewardedVideo(reward_for(*this, &Game_Manager::getreward));
//
// Where the code lives: creation, start-up and the focus rule in
// ads_manager.cpp; rewarded ads in ads_rewarded.cpp; banner, medium
// rectangle, interstitial and app-open ad in ads_mediation_formats.cpp; the
// revenue report in ads_revenue.cpp; the second ad network in ads_admob.cpp.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/admob_id.h"
#include "engine/engine.h"
#include "sdk/max_sdk.h"
#include "sdk/mobile_ads.h"

namespace game {

class RemoteConfigurationSetting;

// Load state of the second network's banner and interstitial.
enum class AdLoadingStatus : std::int32_t { NotLoaded = 0, Loading = 1, Loaded = 2, NoInventory = 3 };
// The memory gate.
enum class AdType : std::int32_t { NoAds = 0, Ads = 1 };
// Size and position of the second network's banner, chosen in the scene.
enum class BannerSize : std::int32_t { Small = 0, Smart = 1, LeaderBoard = 2, Adaptive = 3 };
enum class BannerPos : std::int32_t { Top = 0, TopLeft = 1, TopRight = 2, Bottom = 3, BottomLeft = 4, BottomRight = 5 };

// A date and time to the microsecond, from year 1 on (UTC or local, as each
// field says).
using DateTime = std::chrono::sys_time<std::chrono::microseconds>;
inline constexpr DateTime ZeroDateTime{std::chrono::sys_days{std::chrono::year{1} / 1 / 1}};

// The wait before a failed load is asked for again: 2 raised to the failures
// in a row, at most 64 seconds.
inline float retry_delay(std::int32_t attempt) {
    return static_cast<float>(std::pow(2.0, static_cast<double>(std::min(6, attempt))));
}

class Ads_Manager : public engine::Behaviour<Ads_Manager, "Ads_Manager"> {
public:
    // Grants one reward.
    using RewardUserDelegate = std::function<void()>;

    // ---- instance fields, in declaration order ----
    engine::Ref<RemoteConfigurationSetting> remoteSetting;
    bool isShowBanner = false;
    // The SDK key and ad unit identifiers come from the ad settings (see
    // build_ads_object).  The key is no value field: never dumped or shown.
    std::string MaxSdkKey;
    std::string LovinBanner;
    std::string LovinMRec;
    std::string LovinInterstitial;
    std::string LovinRewarded;
    std::string LovinAppOpen;
    sdk::MaxBannerPosition _BannerPosition = sdk::MaxBannerPosition::TopCenter;

private:
    bool isBannerShowing = false;
    bool isMRecShowing = false;
    std::int32_t interstitialRetryAttempt = 0;
    std::int32_t rewardedRetryAttempt = 0;

public:
    bool isAdmobBanner = false;
    bool isAdmobAppOpen = false;

    // ---- second network ----
private:
    // Derived from the two scene choices below when the component is created.
    sdk::mobileads::AdPosition AdmobBannerPos = sdk::mobileads::AdPosition::top;

public:
    BannerPos _AdmobBannerPos = BannerPos::Top;
    BannerSize _AdmobBannerSize = BannerSize::Small;

private:
    sdk::mobileads::AdSize bannerSize;

public:
    // ---- end of second network ----
    AdmobId ADMOB_ID;

private:
    bool isAdmobInitialized = false;
    bool isAdmobBannerInitialized = false;
    // ---- second network ----
    std::shared_ptr<sdk::mobileads::BannerView> banner;
    std::shared_ptr<sdk::mobileads::InterstitialAd> interstitialAd;
    std::shared_ptr<sdk::mobileads::AppOpenAd> appOpenAd;
    // ---- end of second network ----
    const std::chrono::hours APPOPEN_TIMEOUT{4};
    DateTime appOpenExpireTime = ZeroDateTime;  // local time

public:
    // ---- class-wide values, in declaration order ----
    static engine::Ref<Ads_Manager> instance;
    static bool OppenApp_Not_Shown;

private:
    static RewardUserDelegate NotifyReward;
    static DateTime TimeForAppOpenAds;  // UTC
    // Every class-wide value back to its start in a new world.
    static engine::StaticReset reset_statics_;

public:
    static bool firstOpen;
    static AdType adsStatus;
    static AdLoadingStatus smallBannerStatus;
    static AdLoadingStatus iAdStatus;
    static bool isSmallBannerLoaded;

    // ---- the ads object (ads_manager.cpp) ----
    void awake() override;
    void start() override;
    void on_app_focus(bool focus) override;
    void on_disable() override;

    void InitializeMaxlovin();
    void LoadAllAds();
    void LoadSmallBanner();
    void LoadAppOpen();
    void LoadMediumBanner();
    void LoadInterstitial();
    bool isDealayCompleteForAppOpenAds();
    void setTime1ForAds();
    void SetBannerPos(BannerPos Pos);

    // ---- rewarded ads (ads_rewarded.cpp) ----
    void ShowRewardedVideo(RewardUserDelegate _delegate);
    void LoadRewardedVideo();

    // ---- banner, medium rectangle, interstitial, app-open (ads_mediation_formats.cpp) ----
    void InitializeSmallBanner();
    void ShowSmallBanner();
    void HideSmallBanner();
    void ResetBannerPos(sdk::MaxBannerPosition pos);
    void InitializeMediumBanner();
    void ShowMediumBanner();
    void HideMediumBanner();
    void ResetMediumBannerPos(sdk::MaxAdViewPosition pos);
    void ShowInterstitial();
    void ShowAppOpen();

    // ---- second network (ads_admob.cpp) ----
    void LoadAdmobSmallBanner();
    void LoadAdmobBannerAd(std::string ID);
    void ShowAdmobSmallBanner(BannerPos position);
    void ShowAdmobSmallBanner();
    void HideAdmobSmallBanner();
    void DestroyBannerAd();
    void LoadAdmobInterstitial();
    void LoadInterAd(std::string ID);
    void ShowAdmobInterstitial();
    void DestroyInterstitialAd();
    void LoadAdmobAppOpenAd();
    void LoadAdmobOpenAd(std::string ID);
    bool IsAppOpenAdAvailable() const;
    void ShowAdmobAppOpenAd();
    void DestroyAppOpenAd();

    static void describe(engine::TypeBuilder<Ads_Manager>& t);

private:
    friend struct AdsManagerProbe;  // tests read the private state

    // The mediation SDK's ready event.
    void OnSdkInitialized();
    // The second network (ads_admob.cpp).
    void InitializeAdmob();
    void OnAdmobInitialized(const sdk::mobileads::AdapterStatusMap& initStatus);
    void MediationAdapterConsent(std::string AdapterClassname);
    // bannerSize from _AdmobBannerSize, at creation.
    void ChooseAdmobBannerSize();
    void ShowAdmobSmallBannerAt(std::optional<BannerPos> position);
    sdk::mobileads::AdRequest CreateAdRequest();

    // Rewarded ads.
    void InitializeRewardedAds();
    void OnRewardedAdLoadedEvent(const std::string& adUnitId, const sdk::MaxAdInfo& adInfo);
    void OnRewardedAdFailedEvent(const std::string& adUnitId, const sdk::MaxErrorInfo& errorInfo);
    void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, const sdk::MaxErrorInfo& errorInfo,
                                          const sdk::MaxAdInfo& adInfo);
    void OnRewardedAdClickedEvent(const std::string& adUnitId, const sdk::MaxAdInfo& adInfo);
    void OnRewardedAdDismissedEvent(const std::string& adUnitId, const sdk::MaxAdInfo& adInfo);
    void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const sdk::MaxReward& reward,
                                         const sdk::MaxAdInfo& adInfo);

    // Banner, medium rectangle, interstitial, app-open.
    void InitializeInterstitialAds();
    void InitializeAppOppen();
    void OnBannerAdLoadedEvent(const std::string& adUnitId, const sdk::MaxAdInfo& adInfo);
    void OnBannerAdFailedEvent(const std::string& adUnitId, const sdk::MaxErrorInfo& errorInfo);
    void OnBannerAdClickedEvent(const std::string& adUnitId, const sdk::MaxAdInfo& adInfo);
    void OnMRecAdLoadedEvent(const std::string& adUnitId, const sdk::MaxAdInfo& adInfo);
    void OnMRecAdFailedEvent(const std::string& adUnitId, const sdk::MaxErrorInfo& errorInfo);
    void OnMRecAdClickedEvent(const std::string& adUnitId, const sdk::MaxAdInfo& adInfo);
    void OnInterstitialLoadedEvent(const std::string& adUnitId, const sdk::MaxAdInfo& adInfo);
    void OnInterstitialFailedEvent(const std::string& adUnitId, const sdk::MaxErrorInfo& errorInfo);
    void InterstitialFailedToDisplayEvent(const std::string& adUnitId, const sdk::MaxErrorInfo& errorInfo,
                                          const sdk::MaxAdInfo& adInfo);
    void OnInterstitialDismissedEvent(const std::string& adUnitId, const sdk::MaxAdInfo& adInfo);
    void OnInterstitialAdClickedEvent(const std::string& adUnitId, const sdk::MaxAdInfo& adInfo);
    void OnAppOpenLoadedEvent(const std::string& LovinAppOpen, const sdk::MaxAdInfo& adInfo);
    void OnAppOpenClickedEvent(const std::string& adUnitId, const sdk::MaxAdInfo& adInfo);
    void OnAppOpenDismissedEvent(const std::string& adUnitId, const sdk::MaxAdInfo& adInfo);

    // The revenue report (ads_revenue.cpp).
    void OnAdRevenuePaidEvent(const std::string& adUnitId, const sdk::MaxAdInfo& impressionData);

    // A handler for an SDK event that calls `method` while this component
    // lives (the SDK outlives every scene object).
    template <class... Args>
    std::function<void(Args...)> handler(void (Ads_Manager::*method)(Args...)) {
        engine::Ref<Ads_Manager> self(this);
        return [self, method](Args... args) {
            if (Ads_Manager* a = self.get()) (a->*method)(args...);
        };
    }
    sdk::MaxSdk& max() const { return sdk::MaxSdk::of(world()); }
    bool reachable() const { return world().device().online(); }
    // The switches read through remoteSetting: off while it is unset.
    bool GameAdInit() const;
    bool GameAppOpen() const;
    // This object is the one that claimed `instance` at creation (a
    // duplicate destroys itself and starts nothing).
    bool claimed_ = false;
    // The app-open ads this object has shown that have not yet closed or
    // failed to show.  One of them that is let go (replaced by a newer load)
    // is destroyed only once it has closed, so its events still come.
    std::vector<std::shared_ptr<sdk::mobileads::AppOpenAd>> appOpenOnScreen_;
    // Lets go of the held app-open ad: destroyed now unless it is on screen.
    void LetGoOfAppOpenAd();
    // Takes `ad` off the list of those on screen; returns it if it was there.
    std::shared_ptr<sdk::mobileads::AppOpenAd> TakeOffScreen(const std::shared_ptr<sdk::mobileads::AppOpenAd>& ad);
};

// A reward callback that holds its target weakly: once the component is gone
// (its scene unloaded while the ad played) the reward grants nothing.
template <class T>
Ads_Manager::RewardUserDelegate reward_for(T& target, void (T::*method)()) {
    engine::Ref<T> weak(&target);
    return [weak, method] {
        if (T* t = weak.get()) (t->*method)();
    };
}

// The same, with what the reward still owes the player once the component is
// gone: `orphan` runs in its place.
template <class T>
Ads_Manager::RewardUserDelegate reward_for(T& target, void (T::*method)(), Ads_Manager::RewardUserDelegate orphan) {
    engine::Ref<T> weak(&target);
    return [weak, method, orphan = std::move(orphan)] {
        if (T* t = weak.get())
            (t->*method)();
        else if (orphan)
            orphan();
    };
}

}  // namespace game

/*
 * Creates the single ads object, starts the mediation SDK and decides when a return to the app may
 * show an app-open ad. The first object to wake claims `instance`, and only that one goes on to
 * start the SDK, whose ready event then sets up the individual formats. LoadAllAds is a separate
 * entry point that requests the mediation ads and starts the second network. The two scene flags
 * isAdmobBanner and isAdmobAppOpen decide which network serves the banner and the app-open ad, and
 * they are tested the same way at set-up, at load and on return. Class-wide values carry the load
 * states and the timing between these steps.
 */
#include "ads/ads_manager.h"

#include "ads/remote_configuration_setting.h"

namespace game {

engine::Ref<Ads_Manager> Ads_Manager::instance;
bool Ads_Manager::OppenApp_Not_Shown = false;
Ads_Manager::RewardUserDelegate Ads_Manager::NotifyReward;
// Starting at year 1 makes the first gap check pass, since far more than 30 seconds have gone by.
DateTime Ads_Manager::TimeForAppOpenAds = ZeroDateTime;
bool Ads_Manager::firstOpen = true;
AdType Ads_Manager::adsStatus = AdType::NoAds;
AdLoadingStatus Ads_Manager::smallBannerStatus = AdLoadingStatus::NotLoaded;
AdLoadingStatus Ads_Manager::iAdStatus = AdLoadingStatus::NotLoaded;
bool Ads_Manager::isSmallBannerLoaded = false;

// Repeats the initial values given above. A new class-wide value needs a line here too, or it
// would carry its old contents into the next world.
engine::StaticReset Ads_Manager::reset_statics_{[] {
    instance.reset();
    OppenApp_Not_Shown = false;
    NotifyReward = nullptr;
    TimeForAppOpenAds = ZeroDateTime;
    firstOpen = true;
    adsStatus = AdType::NoAds;
    smallBannerStatus = AdLoadingStatus::NotLoaded;
    iAdStatus = AdLoadingStatus::NotLoaded;
    isSmallBannerLoaded = false;
}};

namespace {

// The app-open gap, in seconds since the last let-through.
constexpr double AppOpenGap = 30.0;
}  // namespace

// Each string is written separately from its member pointer, so renaming a member does not change
// the name registered here.
void Ads_Manager::describe(engine::TypeBuilder<Ads_Manager>& t) {
    t.method("InitializeMaxlovin", &Ads_Manager::InitializeMaxlovin)
        .method("LoadAllAds", &Ads_Manager::LoadAllAds)
        .method("LoadSmallBanner", &Ads_Manager::LoadSmallBanner)
        .method("LoadAppOpen", &Ads_Manager::LoadAppOpen)
        .method("LoadMediumBanner", &Ads_Manager::LoadMediumBanner)
        .method("LoadInterstitial", &Ads_Manager::LoadInterstitial)
        .method("isDealayCompleteForAppOpenAds", &Ads_Manager::isDealayCompleteForAppOpenAds)
        .method("setTime1ForAds", &Ads_Manager::setTime1ForAds)
        .method("LoadRewardedVideo", &Ads_Manager::LoadRewardedVideo)
        .method("InitializeSmallBanner", &Ads_Manager::InitializeSmallBanner)
        .method("ShowSmallBanner", &Ads_Manager::ShowSmallBanner)
        .method("HideSmallBanner", &Ads_Manager::HideSmallBanner)
        .method("InitializeMediumBanner", &Ads_Manager::InitializeMediumBanner)
        .method("ShowMediumBanner", &Ads_Manager::ShowMediumBanner)
        .method("HideMediumBanner", &Ads_Manager::HideMediumBanner)
        .method("ShowInterstitial", &Ads_Manager::ShowInterstitial)
        .method("ShowAppOpen", &Ads_Manager::ShowAppOpen)
        .field("isShowBanner", &Ads_Manager::isShowBanner)
        .field("LovinBanner", &Ads_Manager::LovinBanner)
        .field("LovinMRec", &Ads_Manager::LovinMRec)
        .field("LovinInterstitial", &Ads_Manager::LovinInterstitial)
        .field("LovinRewarded", &Ads_Manager::LovinRewarded)
        .field("LovinAppOpen", &Ads_Manager::LovinAppOpen)
        .field("isBannerShowing", &Ads_Manager::isBannerShowing)
        .field("isMRecShowing", &Ads_Manager::isMRecShowing)
        .field("interstitialRetryAttempt", &Ads_Manager::interstitialRetryAttempt)
        .field("rewardedRetryAttempt", &Ads_Manager::rewardedRetryAttempt)
        .field("isAdmobBanner", &Ads_Manager::isAdmobBanner)
        .field("isAdmobAppOpen", &Ads_Manager::isAdmobAppOpen)
        .field("isAdmobInitialized", &Ads_Manager::isAdmobInitialized)
        .field("isAdmobBannerInitialized", &Ads_Manager::isAdmobBannerInitialized);
}

// ---- creation and start-up ----

void Ads_Manager::awake() {
    world().device().sleep_timeout = -1;  // never sleep
    // A second ads object goes away and starts nothing; the first one stays.
    if (instance && instance.get() != this) {
        // The rest of this function still runs for the duplicate, but claimed_ stays false, and
        // that is what stops its start() and on_disable(). If an earlier owner no longer exists,
        // `instance` is empty and the new object claims it instead.
        world().destroy(object());
    } else {
        instance = this;
        claimed_ = true;
        world().keep_across_loads(object());
    }
    // The limit is exclusive: 1024 gives no ads, 1025 does. The second network's loads and shows
    // test the result; LoadAppOpen and LoadInterstitial below do not.
    if (world().device().system_memory_mb > 1024) {
        log("ZK >> System Memory is greater than 1024, Showing Ads");
        adsStatus = AdType::Ads;
    } else {
        log("ZK >> System Memory is less than or equal to 1024, Not Showing Ads");
        adsStatus = AdType::NoAds;
    }
    // Turns the scene's size and position choices into the network's own types, which must happen
    // before LoadAdmobBannerAd creates a view from them.
    ChooseAdmobBannerSize();
    SetBannerPos(_AdmobBannerPos);
}

void Ads_Manager::start() {
    if (!claimed_) return;
    world().keep_across_loads(object());
    instance = this;
    OppenApp_Not_Shown = false;
    InitializeMaxlovin();
}

void Ads_Manager::InitializeMaxlovin() {
    max().SetHasUserConsent(true);
    log("Initial Max AppLovin");
    // The handler and the key are in place before InitializeSdk, so the ready event cannot be
    // missed. Each call adds a handler, so run this once per object.
    max().OnSdkInitializedEvent += handler(&Ads_Manager::OnSdkInitialized);
    max().SetSdkKey(MaxSdkKey);
    max().InitializeSdk();
}

// Every handler is registered whatever the reachability: only the loads
// need the network, and they test it themselves.
void Ads_Manager::OnSdkInitialized() {
    log("InitSuccess");
    // A format given to the second network is not set up here. LoadAllAds has to test the same
    // flags, or it would request a format that has no handlers.
    if (!isAdmobBanner) InitializeSmallBanner();
    if (!isAdmobAppOpen) InitializeAppOppen();
    InitializeMediumBanner();
    InitializeInterstitialAds();
    InitializeRewardedAds();
}

// With no remote settings object the switch reads as off, which holds back the loads that depend
// on it.
bool Ads_Manager::GameAdInit() const {
    const RemoteConfigurationSetting* remote = remoteSetting.get();
    return remote && remote->GameAdInit;
}

bool Ads_Manager::GameAppOpen() const {
    const RemoteConfigurationSetting* remote = remoteSetting.get();
    return remote && remote->GameAppOpen;
}

// ---- the loads the remote switches start ----

void Ads_Manager::LoadAllAds() {
    if (!isAdmobBanner) LoadSmallBanner();
    if (!isAdmobAppOpen) LoadAppOpen();
    LoadMediumBanner();
    LoadInterstitial();
    // Started whatever the two flags say, because the second network also has its own
    // interstitial. Its loads follow later, once its adapter reports ready.
    InitializeAdmob();
}

void Ads_Manager::LoadSmallBanner() {
    log("Initialized Banner");
    max().CreateBanner(LovinBanner, _BannerPosition);
    // Adaptive sizing is switched off for this ad unit, and a fixed width is set in its place.
    max().SetBannerExtraParameter(LovinBanner, "adaptive_banner", "false");
    max().SetBannerWidth(LovinBanner, 300.0f);
}

void Ads_Manager::LoadAppOpen() {
    // The app-open ad needs both remote switches, while the interstitial needs only GameAdInit.
    // When the test fails nothing is requested, but the listener is still unpaused.
    if (GameAppOpen() && GameAdInit() && reachable()) {
        log("Load AppOpen AppLovin");
        max().LoadAppOpenAd(LovinAppOpen);
    }
    world().listener().paused = false;
}

void Ads_Manager::LoadMediumBanner() {
    log("Initial MRec AppLovin");
    max().CreateMRec(LovinMRec, sdk::MaxAdViewPosition::BottomLeft);
}

void Ads_Manager::LoadInterstitial() {
    if (GameAdInit() && reachable()) {
        log("Load Inters AppLovin");
        max().LoadInterstitial(LovinInterstitial);
    }
    world().listener().paused = false;
}

// ---- the return to the app ----

void Ads_Manager::on_app_focus(bool focus) {
    if (!focus) return;
    world().listener().paused = false;
    // Until the first app-open ad has had its turn, a return shows nothing and does not touch the
    // timer.
    if (firstOpen) return;
    // Skips exactly one return, such as the one after an interstitial. It comes before the gap
    // check, so the skipped return does not restart the 30 seconds.
    if (OppenApp_Not_Shown) {
        OppenApp_Not_Shown = false;
        return;
    }
    // Kept as the last test because passing it restarts the gap, even if the show that follows
    // finds no ad ready.
    if (!isDealayCompleteForAppOpenAds()) return;
    if (isAdmobAppOpen)
        ShowAdmobAppOpenAd();
    else
        ShowAppOpen();
}

bool Ads_Manager::isDealayCompleteForAppOpenAds() {
    const auto now = std::chrono::floor<std::chrono::microseconds>(world().device().utc);
    const double since = std::chrono::duration<double>(now - TimeForAppOpenAds).count();
    // Let through at 12:00:00, a return at 12:00:30 exactly is refused and one at 12:00:31 passes
    // and becomes the new starting point. A refusal leaves the old time in place, so frequent
    // returns do not push the next ad back.
    if (since > AppOpenGap) {
        setTime1ForAds();
        return true;
    }
    return false;
}

void Ads_Manager::setTime1ForAds() {
    TimeForAppOpenAds = std::chrono::floor<std::chrono::microseconds>(world().device().utc);
}

// A duplicate leaves the class-wide banner state alone.
void Ads_Manager::on_disable() {
    if (!claimed_) return;
    DestroyBannerAd();
    // DestroyBannerAd does not touch these two values. Left at Loading or Loaded, they would make
    // LoadAdmobSmallBanner refuse to replace the banner just destroyed.
    smallBannerStatus = AdLoadingStatus::NotLoaded;
    isSmallBannerLoaded = false;
}

}  // namespace game

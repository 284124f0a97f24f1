// The mediation SDK's banner, medium rectangle, interstitial and app-open
// ad: their handlers, shows, hides, moves, reloads and retries.
#include "ads/ads_manager.h"

namespace game {

namespace {
std::string code_name(const sdk::MaxErrorInfo& e) { return sdk::error_code_name(e.Code); }
}  // namespace

// ---- banner ----

void Ads_Manager::InitializeSmallBanner() {
    // The reference binds to the SDK's own event set, so the handlers are attached there;
    // attaching them to a copy would leave the SDK with nothing to call.
    sdk::MaxFormatEvents& e = max().Banner;
    e.OnAdLoadedEvent += handler(&Ads_Manager::OnBannerAdLoadedEvent);
    e.OnAdLoadFailedEvent += handler(&Ads_Manager::OnBannerAdFailedEvent);
    e.OnAdClickedEvent += handler(&Ads_Manager::OnBannerAdClickedEvent);
    // The interstitial, app-open, medium rectangle and rewarded formats register this same
    // handler, which reads the format from the ad info it is given.
    e.OnAdRevenuePaidEvent += handler(&Ads_Manager::OnAdRevenuePaidEvent);
}

void Ads_Manager::OnBannerAdLoadedEvent(const std::string&, const sdk::MaxAdInfo&) {
    log("Banner ad loaded");
    // Despite its name, the flag means that a banner has loaded, not that it is on screen.
    // ShowSmallBanner tests it, so it must be set before the call on the next line, which would
    // otherwise return at once.
    isBannerShowing = true;
    if (isShowBanner) ShowSmallBanner();
}

void Ads_Manager::OnBannerAdFailedEvent(const std::string&, const sdk::MaxErrorInfo& errorInfo) {
    log("Banner ad failed to load with error code: " + code_name(errorInfo));
    // From here on ShowSmallBanner returns early, until a later load event sets the flag again.
    isBannerShowing = false;
}

void Ads_Manager::OnBannerAdClickedEvent(const std::string&, const sdk::MaxAdInfo&) {
    log("Banner ad clicked");
    // The medium rectangle's click, the interstitial's click and its dismissal raise the same
    // flag; an app-open click does not.
    OppenApp_Not_Shown = true;
}

void Ads_Manager::ShowSmallBanner() {
    // A request made offline or before the first load is dropped without a log line. It is not
    // queued, but with isShowBanner on the next load event shows the banner anyway.
    if (!reachable() || !isBannerShowing) return;
    max().ShowBanner(LovinBanner);
    log("Show Banner");
}

void Ads_Manager::HideSmallBanner() {
    // Hiding has no network or load check, unlike showing, so the banner can also be taken down
    // offline.
    max().HideBanner(LovinBanner);
    log("Hide Banner");
}

void Ads_Manager::ResetBannerPos(sdk::MaxBannerPosition pos) {
    // Hide, move, show, in that order and without the checks of ShowSmallBanner. The sequence ends
    // in a show, so a banner that was hidden before the call does not stay hidden.
    max().HideBanner(LovinBanner);
    max().UpdateBannerPosition(LovinBanner, pos);
    max().ShowBanner(LovinBanner);
    log("Show Banner on New Position");
}

// ---- medium rectangle ----

void Ads_Manager::InitializeMediumBanner() {
    sdk::MaxFormatEvents& e = max().MRec;
    e.OnAdLoadedEvent += handler(&Ads_Manager::OnMRecAdLoadedEvent);
    e.OnAdLoadFailedEvent += handler(&Ads_Manager::OnMRecAdFailedEvent);
    e.OnAdClickedEvent += handler(&Ads_Manager::OnMRecAdClickedEvent);
    e.OnAdRevenuePaidEvent += handler(&Ads_Manager::OnAdRevenuePaidEvent);
}

void Ads_Manager::OnMRecAdLoadedEvent(const std::string&, const sdk::MaxAdInfo&) {
    log("MRec ad loaded");
    // Unlike the banner's handler, this one only records the load. A ShowMediumBanner call that
    // came too early is not replayed, and the caller has to ask again.
    isMRecShowing = true;
}

void Ads_Manager::OnMRecAdFailedEvent(const std::string&, const sdk::MaxErrorInfo& errorInfo) {
    log("MRec ad failed to load with error code: " + code_name(errorInfo));
    isMRecShowing = false;
}

void Ads_Manager::OnMRecAdClickedEvent(const std::string&, const sdk::MaxAdInfo&) {
    log("MRec ad clicked");
    OppenApp_Not_Shown = true;
}

void Ads_Manager::ShowMediumBanner() {
    if (!reachable() || !isMRecShowing) return;
    log("Show MRec AppLovin");
    max().ShowMRec(LovinMRec);
}

void Ads_Manager::HideMediumBanner() {
    log("Hide MRec AppLovin");
    max().HideMRec(LovinMRec);
}

void Ads_Manager::ResetMediumBannerPos(sdk::MaxAdViewPosition pos) {
    max().HideMRec(LovinMRec);
    max().UpdateMRecPosition(LovinMRec, pos);
    max().ShowMRec(LovinMRec);
    log("Show MRec on New Position");
}

// ---- interstitial ----

void Ads_Manager::InitializeInterstitialAds() {
    log("Initial Inters AppLovin");
    // Only handlers are attached here; no load is started, unlike in InitializeRewardedAds. The
    // failure and hidden handlers each lead back to LoadInterstitial, which keeps a next ad on its
    // way.
    sdk::MaxFormatEvents& e = max().Interstitial;
    e.OnAdLoadedEvent += handler(&Ads_Manager::OnInterstitialLoadedEvent);
    e.OnAdLoadFailedEvent += handler(&Ads_Manager::OnInterstitialFailedEvent);
    e.OnAdDisplayFailedEvent += handler(&Ads_Manager::InterstitialFailedToDisplayEvent);
    e.OnAdHiddenEvent += handler(&Ads_Manager::OnInterstitialDismissedEvent);
    e.OnAdRevenuePaidEvent += handler(&Ads_Manager::OnAdRevenuePaidEvent);
    e.OnAdClickedEvent += handler(&Ads_Manager::OnInterstitialAdClickedEvent);
}

void Ads_Manager::ShowInterstitial() {
    if (!reachable()) return;
    log("Inters AppLovin Show Call");
    if (max().IsInterstitialReady(LovinInterstitial)) {
        log("Inters AppLovin Will Display");
        max().ShowInterstitial(LovinInterstitial);
    } else {
        log("Inters AppLovin Not Loaded");
        // This request ends here: when the ad arrives, its handler only resets the retry count, so
        // the ad waits for the next ShowInterstitial call.
        LoadInterstitial();
    }
}

void Ads_Manager::OnInterstitialLoadedEvent(const std::string&, const sdk::MaxAdInfo&) {
    log("Interstitial loaded");
    interstitialRetryAttempt = 0;
}

void Ads_Manager::OnInterstitialFailedEvent(const std::string&, const sdk::MaxErrorInfo& errorInfo) {
    // Counted before the delay is worked out, so the first failure in a row asks retry_delay for
    // attempt 1, the second for 2, the third for 3. Only a successful load sets the count back to
    // 0.
    ++interstitialRetryAttempt;
    const float delay = retry_delay(interstitialRetryAttempt);
    log("Interstitial failed to load with error code: " + code_name(errorInfo));
    // The method is named by text, so the compiler will not notice a rename of LoadInterstitial;
    // this string has to change with it.
    invoke("LoadInterstitial", delay);
}

void Ads_Manager::InterstitialFailedToDisplayEvent(const std::string&, const sdk::MaxErrorInfo& errorInfo,
                                                   const sdk::MaxAdInfo&) {
    log("Interstitial failed to display with error code: " + code_name(errorInfo));
    // A display failure asks for a new ad at once and leaves the retry count alone; the back-off
    // applies to failed loads only.
    LoadInterstitial();
}

void Ads_Manager::OnInterstitialDismissedEvent(const std::string&, const sdk::MaxAdInfo&) {
    log("Interstitial dismissed");
    // Time scale and sound are set to their running values outright, not to what they were before
    // the ad.
    world().set_time_scale(1.0f);
    world().listener().paused = false;
    LoadInterstitial();
    OppenApp_Not_Shown = true;
}

void Ads_Manager::OnInterstitialAdClickedEvent(const std::string&, const sdk::MaxAdInfo&) {
    log("Interstitial Ad is Clicked");
    OppenApp_Not_Shown = true;
}

// ---- app-open ad ----

void Ads_Manager::InitializeAppOppen() {
    log("Initial AppOpen AppLovin");
    sdk::MaxFormatEvents& e = max().AppOpen;
    e.OnAdHiddenEvent += handler(&Ads_Manager::OnAppOpenDismissedEvent);
    e.OnAdClickedEvent += handler(&Ads_Manager::OnAppOpenClickedEvent);
    e.OnAdRevenuePaidEvent += handler(&Ads_Manager::OnAdRevenuePaidEvent);
    e.OnAdLoadedEvent += handler(&Ads_Manager::OnAppOpenLoadedEvent);
}

void Ads_Manager::ShowAppOpen() {
    // All three conditions must hold; if one fails, the request is dropped and no load is started
    // either.
    if (!GameAdInit() || !GameAppOpen() || !reachable()) return;
    log("AppOpen AppLovin Show Call");
    if (max().IsAppOpenAdReady(LovinAppOpen)) {
        log("Ready To Show AppOpen AppLovin");
        max().ShowAppOpenAd(LovinAppOpen);
    } else {
        LoadAppOpen();
    }
}

// The first app-open ad of the run is offered at once; later ones wait for
// the return to the app.
void Ads_Manager::OnAppOpenLoadedEvent(const std::string&, const sdk::MaxAdInfo&) {
    if (!firstOpen) return;
    // Cleared before the show: if the ad is not ready, ShowAppOpen starts another load, and its
    // loaded event must not come through here a second time.
    firstOpen = false;
    log("FirstOpen AppOpen Ad");
    ShowAppOpen();
}

void Ads_Manager::OnAppOpenDismissedEvent(const std::string&, const sdk::MaxAdInfo&) {
    // Only the sound is resumed; the time scale is left as it is, unlike after an interstitial.
    // The load that follows prepares the ad for the next return to the app.
    world().listener().paused = false;
    LoadAppOpen();
}

void Ads_Manager::OnAppOpenClickedEvent(const std::string&, const sdk::MaxAdInfo&) { log("AppOpen AD is Clicked"); }

}  // namespace game

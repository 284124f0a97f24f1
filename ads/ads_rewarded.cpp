// Rewarded ads: the request with its held callback, the loads with their
// retry back-off, and the rewarded format's events.
#include "ads/ads_manager.h"

namespace game {

void Ads_Manager::InitializeRewardedAds() {
    log("Initial Reward AppLovin");
    sdk::MaxFormatEvents& e = max().Rewarded;
    e.OnAdLoadedEvent += handler(&Ads_Manager::OnRewardedAdLoadedEvent);
    e.OnAdLoadFailedEvent += handler(&Ads_Manager::OnRewardedAdFailedEvent);
    e.OnAdDisplayFailedEvent += handler(&Ads_Manager::OnRewardedAdFailedToDisplayEvent);
    e.OnAdClickedEvent += handler(&Ads_Manager::OnRewardedAdClickedEvent);
    e.OnAdHiddenEvent += handler(&Ads_Manager::OnRewardedAdDismissedEvent);
    e.OnAdReceivedRewardEvent += handler(&Ads_Manager::OnRewardedAdReceivedRewardEvent);
    e.OnAdRevenuePaidEvent += handler(&Ads_Manager::OnAdRevenuePaidEvent);
    // The first load comes after the handlers are attached, so that its outcome reaches them and a
    // failure enters the retry path.
    LoadRewardedVideo();
}

void Ads_Manager::LoadRewardedVideo() {
    if (reachable()) {
        log("Load Reward AppLovin");
        max().LoadRewardedAd(LovinRewarded);
    }
    // Outside the network check on purpose of effect: the sound resumes offline too, although no
    // load is asked for then.
    world().listener().paused = false;
}

void Ads_Manager::ShowRewardedVideo(RewardUserDelegate _delegate) {
    if (!reachable()) return;
    log("Reward AppLovin Show Call");
    if (max().IsRewardedAdReady(LovinRewarded)) {
        log("Reward AppLovin Will Display");
        // Stored before the show, so that the reward event finds it. A request turned down offline
        // or for want of a loaded ad never gets this far: its callback is dropped and the one held
        // before stays.
        NotifyReward = std::move(_delegate);
        max().ShowRewardedAd(LovinRewarded);
    } else {
        log("Reward AppLovin Not Loaded");
        LoadRewardedVideo();
    }
}

void Ads_Manager::OnRewardedAdLoadedEvent(const std::string&, const sdk::MaxAdInfo&) {
    log("Rewarded ad loaded");
    rewardedRetryAttempt = 0;
}

void Ads_Manager::OnRewardedAdFailedEvent(const std::string&, const sdk::MaxErrorInfo& errorInfo) {
    // Rewarded ads keep a count of their own, so failed interstitial loads do not lengthen the
    // wait here. As there, the first failure passes 1 to retry_delay.
    ++rewardedRetryAttempt;
    const float delay = retry_delay(rewardedRetryAttempt);
    log(std::string("Rewarded ad failed to load with error code: ") + sdk::error_code_name(errorInfo.Code));
    world().listener().paused = false;
    // LoadRewardedVideo is looked up by this text; keep the two names in step.
    invoke("LoadRewardedVideo", delay);
}

void Ads_Manager::OnRewardedAdFailedToDisplayEvent(const std::string&, const sdk::MaxErrorInfo& errorInfo,
                                                   const sdk::MaxAdInfo&) {
    log(std::string("Rewarded ad failed to display with error code: ") + sdk::error_code_name(errorInfo.Code));
    // Loads a replacement at once, with no back-off. The held callback is not called, so an ad
    // that could not be displayed grants nothing.
    LoadRewardedVideo();
}

void Ads_Manager::OnRewardedAdClickedEvent(const std::string&, const sdk::MaxAdInfo&) {
    log("Rewarded ad clicked");
    OppenApp_Not_Shown = true;
    world().listener().paused = false;
}

void Ads_Manager::OnRewardedAdDismissedEvent(const std::string&, const sdk::MaxAdInfo&) {
    log("Rewarded ad dismissed");
    OppenApp_Not_Shown = true;
    LoadRewardedVideo();
    world().listener().paused = false;
}

// The game runs again before the grant; a callback whose component has gone
// (its scene was unloaded) grants nothing.
void Ads_Manager::OnRewardedAdReceivedRewardEvent(const std::string&, const sdk::MaxReward&, const sdk::MaxAdInfo&) {
    log("Rewarded ad received reward");
    world().set_time_scale(1.0f);
    // The grant hangs on this event, not on the dismissal, so closing an ad without earning the
    // reward grants nothing. The SDK's reward value is ignored; the callback alone decides what is
    // given.
    if (NotifyReward) NotifyReward();
    world().listener().paused = false;
}

}  // namespace game

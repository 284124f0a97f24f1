/*
 * Runs a chain in which each step starts when the one before reports back: services core, fetch,
 * switches, ad loads. The component may be destroyed while a request is under way, so the
 * callbacks hold a Ref and test it before they touch the component. The fetch handler is
 * registered before the fetch is asked for, so that its result cannot be missed, and is removed
 * again on destruction. The ads object receives its network flags before its loads begin.
 */
#include "ads/remote_configuration_setting.h"

#include "ads/ads_manager.h"
#include "sdk/remote_config.h"

namespace game {

engine::Ref<RemoteConfigurationSetting> RemoteConfigurationSetting::instance_;
// Bound to the private handle itself, so readers see each later change, including the reset for a
// new world.
const engine::Ref<RemoteConfigurationSetting>& RemoteConfigurationSetting::instance = instance_;

engine::StaticReset RemoteConfigurationSetting::reset_instance_{[] { instance_.reset(); }};

void RemoteConfigurationSetting::start() {
    instance_ = this;
    engine::Ref<RemoteConfigurationSetting> self(this);
    InitializeRemoteConfigAsync([self] {
        RemoteConfigurationSetting* me = self.get();
        if (!me) return;
        sdk::RemoteConfig& config = sdk::RemoteConfig::of(me->world());
        me->fetch_handler_ = config.AddFetchCompleted([self](const sdk::ConfigResponse& response) {
            if (RemoteConfigurationSetting* r = self.get()) r->OnRemoteConfigFetched(response);
        });
        config.FetchConfigs(UserAttributes{}, AppAttributes{});
    });
}

void RemoteConfigurationSetting::on_destroy() {
    // The handler is still 0 if the component goes before the services step has finished; there is
    // nothing to remove then.
    if (fetch_handler_) sdk::RemoteConfig::of(world()).RemoveFetchCompleted(fetch_handler_);
    fetch_handler_ = 0;
}

void RemoteConfigurationSetting::InitializeRemoteConfigAsync(std::function<void()> then) {
    engine::Ref<RemoteConfigurationSetting> self(this);
    sdk::RemoteConfig::of(world()).InitializeServices(
        [self, then = std::move(then)](bool ok, const std::string& message) {
            if (RemoteConfigurationSetting* me = self.get()) {
                if (ok)
                    me->log("Services initialized successfully.");
                else
                    me->log_error("Services failed to initialize: " + message);
            }
            // Runs after a failed start-up too, and even when the component has gone. The fetch is
            // therefore still tried after a failure, and the callback from start() must make its
            // own check of the Ref.
            then();
        });
}

void RemoteConfigurationSetting::OnRemoteConfigFetched(const sdk::ConfigResponse& configResponse) {
    switch (configResponse.requestOrigin) {
        case sdk::ConfigOrigin::Remote: log("Using remote configuration values."); break;
        case sdk::ConfigOrigin::Cached: log("Using cached configuration values."); break;
        case sdk::ConfigOrigin::Default: log("Using default configuration values."); break;
    }
    const sdk::RemoteConfig& config = sdk::RemoteConfig::of(world());
    // Each switch is written on every result with false as the fallback, so a key that is absent
    // this time turns off a switch that an earlier fetch had turned on.
    InGameAd = config.GetBool("InGameAd", false);
    GameAdInit = config.GetBool("GameAdInit", false);
    GameAppOpen = config.GetBool("GameAppOpen", false);
    AdmobBanner = config.GetBool("AdmobBanner", false);
    AdmobAppOpen = config.GetBool("AdmobAppOpen", false);
    FirstAdAdmob = config.GetBool("FirstAdAdmob", false);
    SecondAdAdmob = config.GetBool("SecondAdAdmob", false);
    // Without an ads object beside it there is nothing to start.
    if (GameAdInit)
        if (Ads_Manager* ads = get<Ads_Manager>()) {
            // Both flags must be set before LoadAllAds, so that the loads start with the fetched
            // choice of network.
            ads->isAdmobAppOpen = AdmobAppOpen;
            ads->isAdmobBanner = AdmobBanner;
            ads->LoadAllAds();
        }
    log("Fetched value for 'someKey': " + config.GetString("someKey", "defaultValue"));
}

}  // namespace game

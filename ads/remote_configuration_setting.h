#pragma once
// The ad switches from the remote configuration service.  Before its first
// frame it starts the services core, then fetches the configuration once;
// each fetch result sets the seven switches and, with "GameAdInit" on, tells
// the ads object on the same scene object which formats the second network
// serves and starts its loads.  Others read the switches through `instance`:
//   auto* remote = RemoteConfigurationSetting::instance.get();
//   if (remote && remote->InGameAd) ...
#include <cstdint>
#include <functional>

#include "engine/engine.h"

namespace sdk {
struct ConfigResponse;
}

namespace game {

class RemoteConfigurationSetting : public engine::Behaviour<RemoteConfigurationSetting, "RemoteConfigurationSetting"> {
public:
    // The last component that started; read-only outside the class.
    static const engine::Ref<RemoteConfigurationSetting>& instance;

    bool InGameAd = false;
    bool GameAdInit = false;
    bool GameAppOpen = false;
    bool AdmobBanner = false;
    bool AdmobAppOpen = false;
    bool FirstAdAdmob = false;
    bool SecondAdAdmob = false;

    // Handed to the fetch; the game sets nothing on them.
    struct UserAttributes {};
    struct AppAttributes {};

    void start() override;
    void on_destroy() override;

    static void describe(engine::TypeBuilder<RemoteConfigurationSetting>& t) {
        t.field("InGameAd", &RemoteConfigurationSetting::InGameAd)
            .field("GameAdInit", &RemoteConfigurationSetting::GameAdInit)
            .field("GameAppOpen", &RemoteConfigurationSetting::GameAppOpen)
            .field("AdmobBanner", &RemoteConfigurationSetting::AdmobBanner)
            .field("AdmobAppOpen", &RemoteConfigurationSetting::AdmobAppOpen)
            .field("FirstAdAdmob", &RemoteConfigurationSetting::FirstAdAdmob)
            .field("SecondAdAdmob", &RemoteConfigurationSetting::SecondAdAdmob);
    }

private:
    static engine::Ref<RemoteConfigurationSetting> instance_;
    static engine::StaticReset reset_instance_;  // a new world starts without one

    // The services start-up step; `then` runs once it has completed.
    void InitializeRemoteConfigAsync(std::function<void()> then);
    void OnRemoteConfigFetched(const sdk::ConfigResponse& configResponse);

    std::int64_t fetch_handler_ = 0;  // the registration to remove when destroyed; 0: none
};

}  // namespace game

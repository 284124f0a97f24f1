#pragma once
// How the gameplay code reaches the long-lived ads object and the remote
// switches.  Until an ads object registers itself here, both read as absent
// and every request for an ad does nothing.
#include <functional>

#include "engine/ref.h"

namespace game {

// Grants one reward; the ads object calls it once per reward event.
using RewardUserDelegate = std::function<void()>;

// A reward callback that holds its target weakly: once the component is
// gone (a scene reload while the ad played) the reward does nothing.
template <class T>
RewardUserDelegate reward_for(T& target, void (T::*method)()) {
    engine::Ref<T> weak(&target);
    return [weak, method] {
        if (T* t = weak.get()) (t->*method)();
    };
}

// The same, with what the reward still owes the player once the component is
// gone: `orphan` runs in its place.
template <class T>
RewardUserDelegate reward_for(T& target, void (T::*method)(), RewardUserDelegate orphan) {
    engine::Ref<T> weak(&target);
    return [weak, method, orphan = std::move(orphan)] {
        if (T* t = weak.get())
            (t->*method)();
        else if (orphan)
            orphan();
    };
}

class AdsService {
public:
    virtual ~AdsService() = default;
    virtual void ShowRewardedVideo(RewardUserDelegate reward) = 0;
    virtual void ShowInterstitial() = 0;
};

class RemoteSwitches {
public:
    virtual ~RemoteSwitches() = default;
    virtual bool InGameAd() const = 0;
};

// The live ads object and remote-switch object, or nullptr.
AdsService* ads_instance();
RemoteSwitches* remote_switches_instance();
void set_ads_instance(AdsService* ads);
void set_remote_switches_instance(RemoteSwitches* remote);

}  // namespace game

#pragma once
// Stand-in for the ad mediation SDK.  It serves five formats (banner, medium
// rectangle, interstitial, rewarded, app-open) for ad unit identifiers, and
// raises every event on the world's main-loop queue after a latency in
// unscaled time, never inside the call that caused it.
//
// A healthy network by default: ready 0.5 s after InitializeSdk; every load
// (a created banner or medium rectangle loads by itself) fills 0.5 s after it
// is asked; a shown full-screen ad opens at once and pays its revenue; a
// rewarded ad grants its reward after 5 s and is hidden just after (the same
// frame); an interstitial or app-open ad is hidden after 5 s.  A load asked
// for before the ready event is served after it.  Each event goes to the
// handlers registered when it is raised; with none it is dropped.
//
// Scripts and tests steer it through the controls at the end.  Every call
// and every event is a journal line, "max: ...", documented in the README.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {
class World;
}

namespace sdk {

enum class MaxErrorCode : std::int32_t {
    Unspecified = -1,
    NoFill = 204,
    AdLoadFailed = -5001,
    NetworkError = -1000,
    NetworkTimeout = -1001,
    NoNetwork = -1009,
    FullscreenAdAlreadyShowing = -23,
    FullscreenAdNotReady = -24,
    AdDisplayFailed = -4205,
};
// "NoFill"; and back, empty for an unknown name.
const char* error_code_name(MaxErrorCode code);
std::optional<MaxErrorCode> error_code_named(std::string_view name);
// Every name, "NoFill|AdLoadFailed|...", for the runner's messages.
const std::string& error_code_names();

struct MaxAdInfo {
    std::string AdUnitIdentifier;
    std::string AdFormat;     // "BANNER", "MREC", "INTER", "REWARDED", "APPOPEN"
    std::string NetworkName;  // the network that served the ad
    double Revenue = 0.0;     // US dollars
};

struct MaxErrorInfo {
    MaxErrorCode Code = MaxErrorCode::Unspecified;
    std::string Message;
};

struct MaxReward {
    std::string Label;
    std::int32_t Amount = 0;
};

enum class MaxBannerPosition { TopLeft, TopCenter, TopRight, Centered, CenterLeft, CenterRight, BottomLeft, BottomCenter, BottomRight };
enum class MaxAdViewPosition { TopLeft, TopCenter, TopRight, Centered, CenterLeft, CenterRight, BottomLeft, BottomCenter, BottomRight };
const char* position_name(MaxBannerPosition p);
const char* position_name(MaxAdViewPosition p);

// A list of handlers: one added twice is called twice.
template <class... Args>
class MaxEvent {
public:
    using Handler = std::function<void(Args...)>;
    MaxEvent& operator+=(Handler h) {
        handlers_.push_back(std::move(h));
        return *this;
    }
    std::size_t size() const { return handlers_.size(); }
    // Handlers added while it is raised wait for the next event.
    void raise(const Args&... args) const {
        auto now = handlers_;
        for (auto& h : now) h(args...);
    }

private:
    std::vector<Handler> handlers_;
};

enum class MaxFormat { banner, mrec, interstitial, rewarded, app_open };
const char* format_name(MaxFormat f);  // "banner", "mrec", "interstitial", "rewarded", "appopen"
std::optional<MaxFormat> format_named(std::string_view name);

// The events of one format.  Banner and medium rectangle never raise the
// display-failed, hidden or reward events; only the rewarded ad rewards.
struct MaxFormatEvents {
    MaxEvent<std::string, MaxAdInfo> OnAdLoadedEvent;
    MaxEvent<std::string, MaxErrorInfo> OnAdLoadFailedEvent;
    MaxEvent<std::string, MaxErrorInfo, MaxAdInfo> OnAdDisplayFailedEvent;
    MaxEvent<std::string, MaxAdInfo> OnAdClickedEvent;
    MaxEvent<std::string, MaxAdInfo> OnAdHiddenEvent;
    MaxEvent<std::string, MaxReward, MaxAdInfo> OnAdReceivedRewardEvent;
    MaxEvent<std::string, MaxAdInfo> OnAdRevenuePaidEvent;
};

class MaxSdk {
public:
    explicit MaxSdk(engine::World& world);
    static MaxSdk& of(engine::World& world);

    // ---- what the game calls ----
    void SetHasUserConsent(bool consent);
    void SetSdkKey(std::string key);  // kept, never written anywhere
    MaxEvent<> OnSdkInitializedEvent;
    void InitializeSdk();

    MaxFormatEvents Banner, MRec, Interstitial, Rewarded, AppOpen;

    void CreateBanner(const std::string& unit, MaxBannerPosition position);
    void SetBannerExtraParameter(const std::string& unit, const std::string& key, const std::string& value);
    void SetBannerWidth(const std::string& unit, float width);
    void ShowBanner(const std::string& unit);
    void HideBanner(const std::string& unit);
    void UpdateBannerPosition(const std::string& unit, MaxBannerPosition position);

    void CreateMRec(const std::string& unit, MaxAdViewPosition position);
    void ShowMRec(const std::string& unit);
    void HideMRec(const std::string& unit);
    void UpdateMRecPosition(const std::string& unit, MaxAdViewPosition position);

    void LoadInterstitial(const std::string& unit);
    bool IsInterstitialReady(const std::string& unit);
    void ShowInterstitial(const std::string& unit);
    void LoadRewardedAd(const std::string& unit);
    bool IsRewardedAdReady(const std::string& unit);
    void ShowRewardedAd(const std::string& unit);
    void LoadAppOpenAd(const std::string& unit);
    bool IsAppOpenAdReady(const std::string& unit);
    void ShowAppOpenAd(const std::string& unit);

    // ---- controls for scripts and tests ----
    struct LoadOutcome {
        bool fill = true;
        MaxErrorCode code = MaxErrorCode::NoFill;  // when it does not fill
        double latency = 0.5;                      // unscaled seconds after the request
    };
    // The next load of a format (a created banner's or medium rectangle's
    // own load included); later loads are healthy again.
    void set_next_load(MaxFormat format, LoadOutcome outcome);

    enum class Show {
        watched,         // to the end: (reward, then) hidden
        hidden_first,    // rewarded: hidden, then the reward
        closed,          // closed before the reward: hidden only
        clicked,         // clicked at once, then watched to the end
        display_failed,  // display failed with `code`; nothing else
        two_rewards,     // rewarded: two reward events, then hidden
    };
    // What the next shown full-screen ad does.
    void set_next_show(Show show, MaxErrorCode code = MaxErrorCode::AdDisplayFailed);
    // Held, the ready event waits until released (or forever).
    void hold_ready(bool hold);
    // Revenue and network of the ads served from now on.
    void set_revenue(double revenue) { revenue_ = revenue; }
    void set_network(std::string name) { network_ = std::move(name); }

    // ---- what tests look at ----
    bool consent() const { return consent_; }
    bool has_sdk_key() const { return !sdk_key_.empty(); }
    bool ready() const { return ready_; }
    bool ad_ready(MaxFormat format, const std::string& unit) const;
    bool view_shown(MaxFormat format, const std::string& unit) const;  // banner, mrec

private:
    struct Unit {
        bool loading = false;
        bool loaded = false;
        bool shown = false;  // a banner or medium rectangle on screen
        bool paid = false;   // its revenue was paid for this load
    };
    Unit& unit(MaxFormat f, const std::string& id);
    MaxFormatEvents& events(MaxFormat f);
    MaxAdInfo info(MaxFormat f, const std::string& id) const;
    void load(MaxFormat f, const std::string& id);
    void serve(MaxFormat f, const std::string& id);
    bool is_ready(MaxFormat f, const std::string& id);
    void show(MaxFormat f, const std::string& id);
    void show_view(MaxFormat f, const std::string& id, bool on);
    void become_ready();
    void journal(const std::string& line);
    // Raises `event` on the main loop after `delay` unscaled seconds, with
    // its journal line then ("(no handler)" when it is dropped).
    template <class... A>
    void raise_later(double delay, std::string line, const MaxEvent<A...>& event, A... args);

    engine::World& world_;
    bool consent_ = false;
    std::string sdk_key_;
    bool initializing_ = false;
    bool ready_ = false;
    bool hold_ready_ = false;
    bool ready_due_ = false;  // the ready time has come while held
    std::vector<std::pair<MaxFormat, std::string>> waiting_;  // loads asked before ready
    std::unordered_map<std::string, Unit> units_;             // by format and identifier
    std::unordered_map<int, LoadOutcome> next_load_;
    Show next_show_ = Show::watched;
    MaxErrorCode next_show_code_ = MaxErrorCode::AdDisplayFailed;
    double revenue_ = 0.0012;
    std::string network_ = "AppLovin";
};

}  // namespace sdk

#pragma once
// The second ad network's stand-in: initialise with per-adapter readiness, a
// banner view, interstitial and app-open ads, and a plain ad request.
//
// Nothing is raised inside the call that causes it: completions and events
// come through the world's main-loop queue after latencies in unscaled time
// (so they still arrive while the game is paused).  An ad owns its handlers
// and is shared-owned: an event keeps its ad alive while it runs, and calls a
// copy of the handler, so an ad destroyed (or let go) inside its own handler
// is safe.  A destroyed ad raises nothing more.  Events with no handler are
// dropped.
//
// Defaults, a healthy network: initialise completes after 0.3 s with the
// network's own adapter "MobileAds" ready; every load fills after 0.5 s; a
// shown full-screen ad opens, records an impression and pays 1000 USD at once
// and closes after 5 s; a banner that has loaded records an impression and
// pays 1000 USD once it is visible.  The script side queues other outcomes: the
// adapter map of the next initialise, the outcome of the next load of a
// format, what the next shown full-screen ad does.
//
// Journal lines (sdk::Journal), one for every call received and every event
// raised; UNIT is the ad unit identifier, FORMAT is `interstitial` or
// `app-open`:
//   admob: initialize
//   admob: initialized NAME=ready NAME=not-ready ...     (the completion, in map order)
//   admob: banner create UNIT SIZE POSITION              (SIZE e.g. banner-320x50, POSITION e.g. top-left)
//   admob: banner load|show|hide|destroy UNIT
//   admob: banner position UNIT POSITION
//   admob: banner loaded|impression|click|opened|closed UNIT
//   admob: banner load failed UNIT "MESSAGE"
//   admob: banner paid UNIT AMOUNT CURRENCY
//   admob: FORMAT load|show|destroy UNIT
//   admob: FORMAT loaded|load empty UNIT
//   admob: FORMAT load failed UNIT "MESSAGE"
//   admob: FORMAT can show UNIT: yes|no
//   admob: FORMAT opened|impression|click|closed UNIT
//   admob: FORMAT failed to show UNIT "MESSAGE"
//   admob: FORMAT paid UNIT AMOUNT CURRENCY
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class World;
}

namespace sdk::mobileads {

enum class AdapterState { not_ready, ready };
struct AdapterStatus {
    AdapterState state = AdapterState::ready;
    std::string description;
};
// Adapter class name -> its status, in the order the network reports them.
using AdapterStatusMap = std::vector<std::pair<std::string, AdapterStatus>>;

// A plain ad request: nothing is set on it.
struct AdRequest {};
// Load errors and show errors alike: only their message is read.
struct AdError {
    std::string message;
};
// What an ad earned: an integer amount and a currency code.
struct AdValue {
    std::int64_t value = 0;
    std::string currency_code;
};

enum class Orientation { portrait, landscape };

struct AdSize {
    std::string name;
    int width = 0;
    int height = 0;
    static AdSize banner();       // 320 x 50
    static AdSize smart_banner();  // full width x 50
    static AdSize leaderboard();   // 728 x 90
    // Anchored adaptive: `width` wide, its height chosen for the orientation.
    static AdSize anchored_adaptive(Orientation orientation, int width);
    std::string text() const;  // "banner-320x50"
};

// Where a banner stands, in the network's own numbering.
enum class AdPosition : int { top = 0, bottom = 1, top_left = 2, top_right = 3, bottom_left = 4, bottom_right = 5 };
const char* position_name(AdPosition p);  // "top", "bottom-left"

enum class Format { banner, interstitial, app_open };
const char* format_name(Format f);  // "banner", "interstitial", "app-open"

// How the next load of a format ends.  A banner load that is `empty` is never
// answered.
struct LoadOutcome {
    enum class Kind { filled, error, empty };
    Kind kind = Kind::filled;
    std::string message;  // of an error
};

// What the next shown full-screen ad does.
struct ShowOutcome {
    enum class Kind { closed, clicked, failed };
    Kind kind = Kind::closed;
    std::string message;                // of a failure to show
    AdValue paid{1000, "USD"};
};

// One per world (world.service<MobileAds>()): the network's state and the
// outcomes the script side has queued.
class MobileAds {
public:
    explicit MobileAds(engine::World& world) : world_(world) {}
    static MobileAds& of(engine::World& world);

    static constexpr double init_latency = 0.3;
    static constexpr double load_latency = 0.5;
    static constexpr double close_after = 5.0;
    static constexpr const char* own_adapter = "MobileAds";

    using InitCompletion = std::function<void(const AdapterStatusMap& status)>;
    void initialize(InitCompletion done);

    // ---- the script side ----
    // One adapter of the next initialise's map, in order (none: the default map).
    void add_next_adapter(std::string class_name, AdapterStatus status);
    void queue_load(Format f, LoadOutcome outcome);
    void queue_show(ShowOutcome outcome);
    // The player taps the banner on screen (the last one created that has
    // loaded and is visible): click, full-screen opened, and closed after 5 s.
    // False when there is none.
    bool tap_banner();

    // ---- for the ads ----
    engine::World& world() { return world_; }
    void journal(std::string line);
    LoadOutcome next_load(Format f);
    ShowOutcome next_show();
    void add_banner(std::weak_ptr<class BannerView> b) { banners_.push_back(std::move(b)); }

private:
    engine::World& world_;
    AdapterStatusMap next_adapters_;
    std::deque<LoadOutcome> loads_[3];
    std::deque<ShowOutcome> shows_;
    std::vector<std::weak_ptr<BannerView>> banners_;
};

// What the three formats share: the unit, the journal, being destroyed, and
// raising an event later through the main-loop queue.
class Ad : public std::enable_shared_from_this<Ad> {
public:
    Ad(const Ad&) = delete;
    Ad& operator=(const Ad&) = delete;
    virtual ~Ad() = default;

    const std::string& unit() const { return unit_; }
    Format format() const { return format_; }
    bool destroyed() const { return destroyed_; }

protected:
    Ad(MobileAds& network, Format format, std::string unit)
        : network_(network), format_(format), unit_(std::move(unit)) {}

    void journal(const std::string& what) const;
    void journal_call(const char* what) const { journal(std::string(what) + " " + unit_); }
    // After `delay` s: unless destroyed by then, journals "WHAT UNIT[ DETAIL]"
    // and calls (a copy of) the handler of Self named by `which`.
    template <class Self, class... A>
    void raise(double delay, std::function<void(A...)> Self::*which, std::string what, std::string detail,
               std::type_identity_t<std::decay_t<A>>... args);
    void mark_destroyed() { destroyed_ = true; }

    MobileAds& network_;

private:
    Format format_;
    std::string unit_;
    bool destroyed_ = false;
};

class BannerView : public Ad {
    struct Made {};

public:
    BannerView(Made, MobileAds& network, std::string unit, AdSize size, AdPosition position);
    // A new view, visible, not loaded.
    static std::shared_ptr<BannerView> create(engine::World& world, std::string unit, AdSize size,
                                              AdPosition position);

    std::function<void()> on_loaded;
    std::function<void(const AdError&)> on_load_failed;
    std::function<void()> on_impression;
    std::function<void()> on_click;
    std::function<void()> on_opened;
    std::function<void()> on_closed;
    std::function<void(const AdValue&)> on_paid;

    void load(const AdRequest& request);
    void show();
    void hide();
    void set_position(AdPosition position);
    // Gone for good: its handlers are let go and nothing more is raised.
    void destroy();

    bool visible() const { return visible_; }
    bool loaded() const { return loaded_; }
    AdPosition position() const { return position_; }
    const AdSize& size() const { return size_; }

    void tap();  // MobileAds::tap_banner

private:
    void impression_if_due();

    AdSize size_;
    AdPosition position_;
    bool visible_ = true;
    bool loaded_ = false;
    bool impression_ = false;
};

// An interstitial or an app-open ad: shown once, full screen.
class FullScreenAd : public Ad {
public:
    std::function<void()> on_opened;
    std::function<void()> on_closed;
    std::function<void()> on_impression;
    std::function<void()> on_click;
    std::function<void(const AdError&)> on_failed_to_show;
    std::function<void(const AdValue&)> on_paid;

    // False once shown or destroyed.
    bool can_show() const;
    void show();
    void destroy();

protected:
    FullScreenAd(MobileAds& network, Format format, std::string unit) : Ad(network, format, std::move(unit)) {}

private:
    bool shown_ = false;
};

// The two full-screen formats, each with its static load: after the load
// latency the completion gets the ad, an error, or neither.
template <Format F>
class FullScreenAdOf : public FullScreenAd {
    struct Made {};

public:
    FullScreenAdOf(Made, MobileAds& network, std::string unit) : FullScreenAd(network, F, std::move(unit)) {}
    using Completion = std::function<void(std::shared_ptr<FullScreenAdOf> ad, std::optional<AdError> error)>;
    static void load(engine::World& world, std::string unit, const AdRequest& request, Completion done);
};
using InterstitialAd = FullScreenAdOf<Format::interstitial>;
using AppOpenAd = FullScreenAdOf<Format::app_open>;

}  // namespace sdk::mobileads

/*
 * Plays an ad mediation SDK: calls are journaled, and their results come back later as events on
 * the world's main loop. A load goes through load() to serve(), or waits in waiting_ until
 * become_ready() runs. serve() picks an outcome, updates the Unit for that format and identifier
 * and announces it through raise_later(). Showing reads the same Unit: show() uses up a loaded
 * full-screen ad, while show_view() switches a banner or medium rectangle on or off. The
 * set_next_load() and set_next_show() settings are each used once, so they must be made before the
 * load is served or the ad is shown.
 */
#include "sdk/max_sdk.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "engine/world.h"
#include "sdk/journal.h"

namespace sdk {

namespace {

constexpr std::array<std::pair<MaxErrorCode, const char*>, 9> kErrorNames{{
    {MaxErrorCode::Unspecified, "Unspecified"},
    {MaxErrorCode::NoFill, "NoFill"},
    {MaxErrorCode::AdLoadFailed, "AdLoadFailed"},
    {MaxErrorCode::NetworkError, "NetworkError"},
    {MaxErrorCode::NetworkTimeout, "NetworkTimeout"},
    {MaxErrorCode::NoNetwork, "NoNetwork"},
    {MaxErrorCode::FullscreenAdAlreadyShowing, "FullscreenAdAlreadyShowing"},
    {MaxErrorCode::FullscreenAdNotReady, "FullscreenAdNotReady"},
    {MaxErrorCode::AdDisplayFailed, "AdDisplayFailed"},
}};

// Indexed by the enumerator's value for both position enums, so the order must match
// MaxBannerPosition and MaxAdViewPosition alike; BottomCenter, for instance, is 7 in each.
constexpr std::array<const char*, 9> kPositionNames{"TopLeft",     "TopCenter",  "TopRight",
                                                    "Centered",    "CenterLeft", "CenterRight",
                                                    "BottomLeft",  "BottomCenter", "BottomRight"};

// Indexed by MaxFormat, as is kAdFormats below, so a new format needs an entry at the same place
// in both. These names go into unit keys and journal lines, the others into MaxAdInfo.
constexpr std::array<const char*, 5> kFormatNames{"banner", "mrec", "interstitial", "rewarded", "appopen"};
constexpr std::array<const char*, 5> kAdFormats{"BANNER", "MREC", "INTER", "REWARDED", "APPOPEN"};

// How long a shown full-screen ad stays up, and a rewarded ad until it is
// closed early.
constexpr double kWatch = 5.0;
constexpr double kClosedEarly = 2.0;

// The format is part of the key, so one identifier used for two formats gives two separate units.
// The same text, such as "rewarded abc", names the unit in the journal.
std::string key_of(MaxFormat f, const std::string& id) { return std::string(format_name(f)) + ' ' + id; }

std::string number_text(double r) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", r);
    // Fifteen digits keep ordinary values short (0.0012 stays "0.0012"); seventeen are used only
    // when reading the short text back gives a different double, as with 0.1 + 0.2, which would
    // otherwise print as "0.3".
    if (std::strtod(buf, nullptr) != r) std::snprintf(buf, sizeof buf, "%.17g", r);
    return buf;
}

}  // namespace

const char* error_code_name(MaxErrorCode code) {
    for (auto& [c, name] : kErrorNames)
        if (c == code) return name;
    // A code outside the table reads as "Unspecified", so the result is never null.
    return "Unspecified";
}

std::optional<MaxErrorCode> error_code_named(std::string_view name) {
    for (auto& [c, n] : kErrorNames)
        if (name == n) return c;
    return std::nullopt;
}

const std::string& error_code_names() {
    static const std::string names = [] {
        std::string s;
        for (auto& [c, n] : kErrorNames) s += (s.empty() ? "" : "|") + std::string(n);
        return s;
    }();
    return names;
}

const char* position_name(MaxBannerPosition p) { return kPositionNames[static_cast<std::size_t>(p)]; }
const char* position_name(MaxAdViewPosition p) { return kPositionNames[static_cast<std::size_t>(p)]; }

const char* format_name(MaxFormat f) { return kFormatNames[static_cast<std::size_t>(f)]; }

std::optional<MaxFormat> format_named(std::string_view name) {
    for (std::size_t i = 0; i < kFormatNames.size(); ++i)
        if (name == kFormatNames[i]) return static_cast<MaxFormat>(i);
    return std::nullopt;
}

MaxSdk::MaxSdk(engine::World& world) : world_(world) {}

MaxSdk& MaxSdk::of(engine::World& world) { return world.service<MaxSdk>(); }

void MaxSdk::journal(const std::string& line) { Journal::of(world_).write("max: " + line); }

template <class... A>
void MaxSdk::raise_later(double delay, std::string line, const MaxEvent<A...>& event, A... args) {
    // The event is held by reference and the arguments by value, so this object must still exist
    // when the queue runs the callback, while the caller's strings need not.
    world_.post_after(delay, [this, line = std::move(line), &event, args...] {
        // Handlers are counted now rather than when the event was posted, so one added during the
        // delay still counts. The line is written first, which puts it ahead of whatever the
        // handlers journal themselves.
        journal("event " + line + (event.size() ? "" : " (no handler)"));
        event.raise(args...);
    });
}

// ---- start-up ----

void MaxSdk::SetHasUserConsent(bool consent) {
    consent_ = consent;
    journal(std::string("consent ") + (consent ? "true" : "false"));
}

void MaxSdk::SetSdkKey(std::string key) {
    sdk_key_ = std::move(key);
    journal("sdk key set");  // the key itself is never written
}

void MaxSdk::InitializeSdk() {
    journal("initialize");
    world_.post_after(0.5, [this] {
        // The hold is checked when the half second is over, so hold_ready(true) also works after
        // InitializeSdk() as long as that time has not passed.
        if (hold_ready_) {
            ready_due_ = true;
            journal("ready held");
            return;
        }
        become_ready();
    });
}

void MaxSdk::hold_ready(bool hold) {
    hold_ready_ = hold;
    // Releasing before the ready time has come needs no action: the callback from InitializeSdk()
    // will find the hold gone. Only a ready that already fell due is delivered here.
    if (hold || !ready_due_) return;
    ready_due_ = false;
    // Posted even with no delay, so the ready handlers never run inside the caller's hold_ready().
    world_.post_after(0.0, [this] { become_ready(); });
}

void MaxSdk::become_ready() {
    // Set before the event is raised, so a load asked for by a ready handler is served directly
    // instead of joining waiting_, which has been emptied by then.
    ready_ = true;
    // The loads asked for before are served first, in the order asked.
    auto waiting = std::exchange(waiting_, {});
    for (auto& [f, id] : waiting) serve(f, id);
    journal(std::string("event ready") + (OnSdkInitializedEvent.size() ? "" : " (no handler)"));
    OnSdkInitializedEvent.raise();
}

// ---- loads ----

MaxSdk::Unit& MaxSdk::unit(MaxFormat f, const std::string& id) { return units_[key_of(f, id)]; }

MaxFormatEvents& MaxSdk::events(MaxFormat f) {
    switch (f) {
        case MaxFormat::banner: return Banner;
        case MaxFormat::mrec: return MRec;
        case MaxFormat::interstitial: return Interstitial;
        case MaxFormat::rewarded: return Rewarded;
        case MaxFormat::app_open: break;
    }
    return AppOpen;
}

MaxAdInfo MaxSdk::info(MaxFormat f, const std::string& id) const {
    return {id, kAdFormats[static_cast<std::size_t>(f)], network_, revenue_};
}

// One slot per format: a second call before the next load replaces the first outcome instead of
// queueing behind it.
void MaxSdk::set_next_load(MaxFormat format, LoadOutcome outcome) { next_load_[static_cast<int>(format)] = outcome; }

void MaxSdk::load(MaxFormat f, const std::string& id) {
    // Journaled when asked for, even if the load then waits for ready.
    journal("load " + key_of(f, id));
    if (!ready_) {
        waiting_.emplace_back(f, id);
        return;
    }
    serve(f, id);
}

void MaxSdk::serve(MaxFormat f, const std::string& id) {
    LoadOutcome outcome;
    // A prepared outcome goes before the device's state, so a load set to fill does so even
    // offline. It is erased on use; the next load then fills or, offline, fails with NoNetwork.
    if (auto it = next_load_.find(static_cast<int>(f)); it != next_load_.end()) {
        outcome = it->second;
        next_load_.erase(it);
    } else if (!world_.device().online()) {
        outcome = {false, MaxErrorCode::NoNetwork, 0.5};
    }
    unit(f, id).loading = true;
    MaxFormatEvents& ev = events(f);
    std::string what = key_of(f, id);
    if (outcome.fill) {
        // The state change is posted before the event with the same delay, so that a handler of
        // the loaded event already finds the ad ready. This relies on equal delays running in the
        // order posted.
        world_.post_after(outcome.latency, [this, f, id] {
            Unit& u = unit(f, id);
            u.loading = false;
            u.loaded = true;
            // A new load may earn again, so the next show of this view pays once more.
            u.paid = false;
        });
        // info() is read here, at the request, so a set_revenue() or set_network() made during the
        // latency does not alter this event.
        raise_later(outcome.latency, what + " loaded", ev.OnAdLoadedEvent, id, info(f, id));
    } else {
        world_.post_after(outcome.latency, [this, f, id] {
            Unit& u = unit(f, id);
            u.loading = false;
            // A failed load also takes away an ad that was loaded earlier for this unit.
            u.loaded = false;
        });
        raise_later(outcome.latency, what + " load failed " + error_code_name(outcome.code), ev.OnAdLoadFailedEvent,
                    id, MaxErrorInfo{outcome.code, std::string("stand-in: ") + error_code_name(outcome.code)});
    }
}

bool MaxSdk::is_ready(MaxFormat f, const std::string& id) {
    // The game's question leaves a journal line; ad_ready() gives the same answer silently, for
    // tests.
    bool ready = ad_ready(f, id);
    journal("is ready " + key_of(f, id) + (ready ? ": yes" : ": no"));
    return ready;
}

bool MaxSdk::ad_ready(MaxFormat f, const std::string& id) const {
    // Searched with find() because unit() would create an entry for an identifier that was merely
    // asked about.
    auto it = units_.find(key_of(f, id));
    return it != units_.end() && it->second.loaded;
}

bool MaxSdk::view_shown(MaxFormat f, const std::string& id) const {
    auto it = units_.find(key_of(f, id));
    return it != units_.end() && it->second.shown;
}

// ---- banner and medium rectangle ----

void MaxSdk::CreateBanner(const std::string& unit_id, MaxBannerPosition position) {
    journal("create banner " + unit_id + " at " + position_name(position));
    // Creating only starts the load; the view does not count as shown until ShowBanner().
    load(MaxFormat::banner, unit_id);
}

void MaxSdk::SetBannerExtraParameter(const std::string& unit_id, const std::string& key, const std::string& value) {
    // Recorded and nothing more: the parameter has no effect on loads or events.
    journal("banner " + unit_id + " extra " + key + "=" + value);
}

void MaxSdk::SetBannerWidth(const std::string& unit_id, float width) {
    journal("banner " + unit_id + " width " + number_text(width));
}

void MaxSdk::ShowBanner(const std::string& unit_id) { show_view(MaxFormat::banner, unit_id, true); }
void MaxSdk::HideBanner(const std::string& unit_id) { show_view(MaxFormat::banner, unit_id, false); }

void MaxSdk::UpdateBannerPosition(const std::string& unit_id, MaxBannerPosition position) {
    journal("move banner " + unit_id + " to " + position_name(position));
}

void MaxSdk::CreateMRec(const std::string& unit_id, MaxAdViewPosition position) {
    journal("create mrec " + unit_id + " at " + position_name(position));
    load(MaxFormat::mrec, unit_id);
}

void MaxSdk::ShowMRec(const std::string& unit_id) { show_view(MaxFormat::mrec, unit_id, true); }
void MaxSdk::HideMRec(const std::string& unit_id) { show_view(MaxFormat::mrec, unit_id, false); }

void MaxSdk::UpdateMRecPosition(const std::string& unit_id, MaxAdViewPosition position) {
    journal("move mrec " + unit_id + " to " + position_name(position));
}

// A shown view that has loaded pays its revenue once per load.
void MaxSdk::show_view(MaxFormat f, const std::string& id, bool on) {
    journal((on ? "show " : "hide ") + key_of(f, id));
    Unit& u = unit(f, id);
    u.shown = on;
    if (on && u.loaded && !u.paid) {
        // Marked before the event is raised, so show, hide and show again within one frame still
        // pay once.
        u.paid = true;
        raise_later(0.0, key_of(f, id) + " revenue " + number_text(revenue_), events(f).OnAdRevenuePaidEvent, id,
                    info(f, id));
    }
}

// ---- full-screen ads ----

void MaxSdk::LoadInterstitial(const std::string& u) { load(MaxFormat::interstitial, u); }
bool MaxSdk::IsInterstitialReady(const std::string& u) { return is_ready(MaxFormat::interstitial, u); }
void MaxSdk::ShowInterstitial(const std::string& u) { show(MaxFormat::interstitial, u); }
void MaxSdk::LoadRewardedAd(const std::string& u) { load(MaxFormat::rewarded, u); }
bool MaxSdk::IsRewardedAdReady(const std::string& u) { return is_ready(MaxFormat::rewarded, u); }
void MaxSdk::ShowRewardedAd(const std::string& u) { show(MaxFormat::rewarded, u); }
void MaxSdk::LoadAppOpenAd(const std::string& u) { load(MaxFormat::app_open, u); }
bool MaxSdk::IsAppOpenAdReady(const std::string& u) { return is_ready(MaxFormat::app_open, u); }
void MaxSdk::ShowAppOpenAd(const std::string& u) { show(MaxFormat::app_open, u); }

void MaxSdk::set_next_show(Show show, MaxErrorCode code) {
    next_show_ = show;
    next_show_code_ = code;
}

void MaxSdk::show(MaxFormat f, const std::string& id) {
    journal("show " + key_of(f, id));
    MaxFormatEvents& ev = events(f);
    const std::string what = key_of(f, id);
    const MaxAdInfo ad = info(f, id);
    Unit& u = unit(f, id);
    if (!u.loaded) {
        // Without a loaded ad the outcome from set_next_show() is left in place for the next show
        // that has one.
        raise_later(0.0, what + " display failed " + error_code_name(MaxErrorCode::FullscreenAdNotReady),
                    ev.OnAdDisplayFailedEvent, id,
                    MaxErrorInfo{MaxErrorCode::FullscreenAdNotReady, "stand-in: no ad ready"}, ad);
        return;
    }
    // Cleared before the outcome is chosen, so an ad whose display fails is used up too and must
    // be loaded again.
    u.loaded = false;  // each ad shows once
    const Show how = std::exchange(next_show_, Show::watched);
    if (how == Show::display_failed) {
        raise_later(0.0, what + " display failed " + error_code_name(next_show_code_), ev.OnAdDisplayFailedEvent, id,
                    MaxErrorInfo{next_show_code_, std::string("stand-in: ") + error_code_name(next_show_code_)}, ad);
        return;
    }
    raise_later(0.0, what + " revenue " + number_text(ad.Revenue), ev.OnAdRevenuePaidEvent, id, ad);
    // A click comes on top of the normal course: the ad goes on to its reward, if rewarded, and is
    // hidden after 5 seconds.
    if (how == Show::clicked) raise_later(0.0, what + " clicked", ev.OnAdClickedEvent, id, ad);
    const bool rewarded = f == MaxFormat::rewarded;
    const MaxReward reward{"coins", 1};
    auto grant = [&] { raise_later(kWatch, what + " reward", ev.OnAdReceivedRewardEvent, id, reward, ad); };
    auto hide = [&](double at) { raise_later(at, what + " hidden", ev.OnAdHiddenEvent, id, ad); };
    // Closed early, the ad is hidden after 2 seconds and no reward is posted, though its revenue
    // has been paid.
    if (how == Show::closed) {
        hide(kClosedEarly);
    } else if (rewarded && how == Show::hidden_first) {
        // Both calls use the same 5 second delay, so the order of posting alone decides which
        // event arrives first; here hidden precedes the reward.
        hide(kWatch);
        grant();
    } else {
        // Formats other than rewarded skip both grants, so hidden_first and two_rewards end for
        // them like watched: hidden after 5 seconds.
        if (rewarded) grant();
        if (rewarded && how == Show::two_rewards) grant();
        hide(kWatch);
    }
}

}  // namespace sdk

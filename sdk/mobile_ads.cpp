/*
 * Plays a second ad network whose outcomes are chosen when a request is made and delivered later
 * on the world's main loop. Scripts queue load and show outcomes in MobileAds; a load or show
 * takes the oldest one, or a default when none is queued. Ads report through Ad::raise(), which
 * journals the event and calls the handler unless the ad has been destroyed meanwhile. A
 * BannerView exists before it loads and can load again, whereas a full-screen ad is made by a
 * filled load and opens once.
 */
#include "sdk/mobile_ads.h"

#include <algorithm>

#include "engine/world.h"
#include "sdk/journal.h"

namespace sdk::mobileads {

namespace {

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

std::string paid_text(const AdValue& v) { return std::to_string(v.value) + " " + v.currency_code; }

}  // namespace

// ---- sizes, positions, formats ----

AdSize AdSize::banner() { return {"banner", 320, 50}; }
// The negative width stands for the full screen width, which text() writes as "smart-fullx50".
AdSize AdSize::smart_banner() { return {"smart", -1, 50}; }
AdSize AdSize::leaderboard() { return {"leaderboard", 728, 90}; }

AdSize AdSize::anchored_adaptive(Orientation orientation, int width) {
    // Portrait screens get a banner about a sixth of the width high, landscape
    // ones a slimmer one; always between 50 and 90.
    int height = std::clamp(orientation == Orientation::portrait ? width / 6 : width / 12, 50, 90);
    return {orientation == Orientation::portrait ? "adaptive-portrait" : "adaptive-landscape", width, height};
}

std::string AdSize::text() const {
    return name + "-" + (width < 0 ? std::string("full") : std::to_string(width)) + "x" + std::to_string(height);
}

const char* position_name(AdPosition p) {
    switch (p) {
        case AdPosition::top: return "top";
        case AdPosition::bottom: return "bottom";
        case AdPosition::top_left: return "top-left";
        case AdPosition::top_right: return "top-right";
        case AdPosition::bottom_left: return "bottom-left";
        case AdPosition::bottom_right: return "bottom-right";
    }
    return "?";
}

const char* format_name(Format f) {
    switch (f) {
        case Format::banner: return "banner";
        case Format::interstitial: return "interstitial";
        case Format::app_open: return "app-open";
    }
    return "?";
}

// ---- the network ----

MobileAds& MobileAds::of(engine::World& world) { return world.service<MobileAds>(); }

void MobileAds::journal(std::string line) { Journal::of(world_).write("admob: " + std::move(line)); }

void MobileAds::initialize(InitCompletion done) {
    journal("initialize");
    AdapterStatusMap status = std::move(next_adapters_);
    // A moved-from container has no guaranteed content, so it is cleared explicitly. The prepared
    // adapters thus serve one initialize() only, and the next reports the network's own adapter as
    // ready unless more are added.
    next_adapters_.clear();
    if (status.empty()) status.emplace_back(own_adapter, AdapterStatus{AdapterState::ready, "Ready"});
    world_.post_after(init_latency, [this, status = std::move(status), done = std::move(done)] {
        std::string line = "initialized";
        for (const auto& [name, s] : status)
            line += " " + name + (s.state == AdapterState::ready ? "=ready" : "=not-ready");
        journal(line);
        if (done) done(status);
    });
}

void MobileAds::add_next_adapter(std::string class_name, AdapterStatus status) {
    next_adapters_.emplace_back(std::move(class_name), std::move(status));
}

void MobileAds::queue_load(Format f, LoadOutcome outcome) {
    // Outcomes queue up per format and are used in the order added, one per load.
    loads_[static_cast<int>(f)].push_back(std::move(outcome));
}

// Interstitial and app-open ads share this one queue, so the next ad shown takes the front outcome
// whichever format it has.
void MobileAds::queue_show(ShowOutcome outcome) { shows_.push_back(std::move(outcome)); }

LoadOutcome MobileAds::next_load(Format f) {
    auto& q = loads_[static_cast<int>(f)];
    if (q.empty()) return {};
    LoadOutcome o = std::move(q.front());
    q.pop_front();
    return o;
}

ShowOutcome MobileAds::next_show() {
    if (shows_.empty()) return {};
    ShowOutcome o = std::move(shows_.front());
    shows_.pop_front();
    return o;
}

bool MobileAds::tap_banner() {
    // Expired and destroyed views go first; the loop below relies on this when it uses lock()
    // without a null check.
    std::erase_if(banners_, [](const std::weak_ptr<BannerView>& w) {
        auto b = w.lock();
        return !b || b->destroyed();
    });
    // Searched from the back of the list, so when several banners are loaded and visible only the
    // last of them gets the tap.
    for (auto it = banners_.rbegin(); it != banners_.rend(); ++it) {
        auto b = it->lock();
        if (b->loaded() && b->visible()) {
            b->tap();
            return true;
        }
    }
    return false;
}

// ---- what every ad shares ----

void Ad::journal(const std::string& what) const {
    network_.journal(std::string(format_name(format_)) + " " + what);
}

template <class Self, class... A>
void Ad::raise(double delay, std::function<void(A...)> Self::*which, std::string what, std::string detail,
               std::type_identity_t<std::decay_t<A>>... args) {
    // Holding the ad keeps it alive until the callback has run, even if the game lets go of it. It
    // requires an ad owned by a shared_ptr, which create() and FullScreenAdOf::load() provide.
    auto self = std::static_pointer_cast<Self>(shared_from_this());
    network_.world().post_after(delay, [self, which, what = std::move(what), detail = std::move(detail), args...] {
        // An event still pending when the ad is destroyed is dropped without a journal line.
        if (self->destroyed()) return;
        self->journal(what + " " + self->unit() + (detail.empty() ? "" : " " + detail));
        // Read through the member pointer only now, so a handler set after the event was posted is
        // still called. The copy keeps the function alive if it calls destroy(), which clears the
        // member.
        std::function<void(A...)> handler = (*self).*which;  // the handler may let go of the ad
        if (handler) handler(args...);
    });
}

// ---- banner view ----

BannerView::BannerView(Made, MobileAds& network, std::string unit, AdSize size, AdPosition position)
    : Ad(network, Format::banner, std::move(unit)), size_(std::move(size)), position_(position) {}

std::shared_ptr<BannerView> BannerView::create(engine::World& world, std::string unit, AdSize size,
                                               AdPosition position) {
    MobileAds& network = MobileAds::of(world);
    auto view = std::make_shared<BannerView>(Made{}, network, std::move(unit), std::move(size), position);
    view->journal("create " + view->unit() + " " + view->size_.text() + " " + position_name(position));
    // The network's list holds weak pointers, so the caller must keep the returned view for it to
    // stay alive.
    network.add_banner(view);
    return view;
}

void BannerView::load(const AdRequest&) {
    if (destroyed()) return;
    journal_call("load");
    // Taken at the call, so outcomes match loads in the order asked; a load on a destroyed view
    // uses none up.
    LoadOutcome o = network_.next_load(Format::banner);
    if (o.kind == LoadOutcome::Kind::empty) return;  // never answered
    if (o.kind == LoadOutcome::Kind::error) {
        // The view stops counting as loaded at once, though the failure is reported only after the
        // latency.
        loaded_ = false;
        raise(MobileAds::load_latency, &BannerView::on_load_failed, "load failed", in_quotes(o.message),
              AdError{o.message});
        return;
    }
    auto self = std::static_pointer_cast<BannerView>(shared_from_this());
    network_.world().post_after(MobileAds::load_latency, [self] {
        if (self->destroyed()) return;
        self->loaded_ = true;
        // Each filled load may record an impression again, so reloading a visible banner counts
        // and pays anew.
        self->impression_ = false;
        self->raise(0.0, &BannerView::on_loaded, "loaded", "");
        // Called after the loaded event is posted, so that the impression follows it. For a hidden
        // banner it does nothing, and show() makes the same check later.
        self->impression_if_due();
    });
}

// A loaded banner on screen records one impression and pays once.
void BannerView::impression_if_due() {
    if (!loaded_ || !visible_ || impression_) return;
    // Set before the events are posted, so a second show() in the same frame does not count twice.
    impression_ = true;
    raise(0.0, &BannerView::on_impression, "impression", "");
    // A banner pays the default show outcome's value and leaves the queue of show outcomes
    // untouched.
    AdValue paid = ShowOutcome{}.paid;
    raise(0.0, &BannerView::on_paid, "paid", paid_text(paid), paid);
}

void BannerView::show() {
    if (destroyed()) return;
    journal_call("show");
    visible_ = true;
    impression_if_due();
}

void BannerView::hide() {
    if (destroyed()) return;
    journal_call("hide");
    visible_ = false;
}

void BannerView::set_position(AdPosition position) {
    if (destroyed()) return;
    journal("position " + unit() + " " + position_name(position));
    position_ = position;
}

void BannerView::destroy() {
    if (destroyed()) return;
    journal_call("destroy");
    mark_destroyed();
    visible_ = false;
    // Clearing the handlers frees what they captured. A handler holding a shared pointer to this
    // view would otherwise keep it alive for good.
    on_loaded = nullptr;
    on_load_failed = nullptr;
    on_impression = on_click = on_opened = on_closed = nullptr;
    on_paid = nullptr;
}

void BannerView::tap() {
    raise(0.0, &BannerView::on_click, "click", "");
    raise(0.0, &BannerView::on_opened, "opened", "");
    raise(MobileAds::close_after, &BannerView::on_closed, "closed", "");
}

// ---- interstitial and app-open ads ----

template <Format F>
void FullScreenAdOf<F>::load(engine::World& world, std::string unit, const AdRequest&, Completion done) {
    MobileAds& network = MobileAds::of(world);
    std::string what = std::string(format_name(F)) + " ";
    network.journal(what + "load " + unit);
    LoadOutcome o = network.next_load(F);
    // No ad object exists yet, so the callback carries the network, unit and outcome itself. The
    // network is held by reference and must still exist when the callback runs.
    world.post_after(MobileAds::load_latency, [&network, what, unit = std::move(unit), o = std::move(o),
                                               done = std::move(done)] {
        if (o.kind == LoadOutcome::Kind::filled) {
            network.journal(what + "loaded " + unit);
            // The completion tells three results apart: an ad without an error, an error without
            // an ad, or neither for an empty answer. Without a completion, the result is journaled
            // and no ad is made.
            if (done) done(std::make_shared<FullScreenAdOf>(Made{}, network, unit), std::nullopt);
        } else if (o.kind == LoadOutcome::Kind::error) {
            network.journal(what + "load failed " + unit + " " + in_quotes(o.message));
            if (done) done(nullptr, AdError{o.message});
        } else {
            network.journal(what + "load empty " + unit);
            if (done) done(nullptr, std::nullopt);
        }
    });
}

// The template's load() is defined in this source file, so each format used elsewhere must be
// instantiated here or it will not link.
template class FullScreenAdOf<Format::interstitial>;
template class FullScreenAdOf<Format::app_open>;

bool FullScreenAd::can_show() const {
    const bool can = !shown_ && !destroyed();
    journal("can show " + unit() + (can ? ": yes" : ": no"));
    return can;
}

void FullScreenAd::show() {
    if (destroyed()) return;
    journal_call("show");
    if (shown_) {
        // A repeated show fails before next_show() is called, so it does not use up a queued
        // outcome.
        std::string message = "The ad has already been shown.";
        raise(0.0, &FullScreenAd::on_failed_to_show, "failed to show", in_quotes(message), AdError{message});
        return;
    }
    ShowOutcome o = network_.next_show();
    if (o.kind == ShowOutcome::Kind::failed) {
        // shown_ stays false after a failed show, so can_show() still says yes and the same ad may
        // be tried again.
        raise(0.0, &FullScreenAd::on_failed_to_show, "failed to show", in_quotes(o.message), AdError{o.message});
        return;
    }
    shown_ = true;
    // The events posted without delay arrive in this order, which relies on the queue keeping
    // equal delays in sequence; closed follows after close_after.
    raise(0.0, &FullScreenAd::on_opened, "opened", "");
    raise(0.0, &FullScreenAd::on_impression, "impression", "");
    raise(0.0, &FullScreenAd::on_paid, "paid", paid_text(o.paid), o.paid);
    if (o.kind == ShowOutcome::Kind::clicked) raise(0.0, &FullScreenAd::on_click, "click", "");
    raise(MobileAds::close_after, &FullScreenAd::on_closed, "closed", "");
}

void FullScreenAd::destroy() {
    if (destroyed()) return;
    journal_call("destroy");
    // Destroying an ad that is still open also drops its pending closed event, since raise()
    // checks this mark.
    mark_destroyed();
    on_opened = on_closed = on_impression = on_click = nullptr;
    on_failed_to_show = nullptr;
    on_paid = nullptr;
}

}  // namespace sdk::mobileads

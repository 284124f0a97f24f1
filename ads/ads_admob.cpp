// The second ad network's side of the ads object: its start-up, the
// adapter-ready step, and the loads, shows and events of its banner,
// interstitial and app-open ad.
//
// Every load and show needs the network initialised (its own adapter has
// reported ready) and the memory gate open.  The ads object owns the one
// banner view, interstitial and app-open ad it holds; the held ad of a format
// is destroyed before a new one is made or loaded (an app-open ad on screen
// only once it has closed).
#include <cstdint>
#include <string>

#include "ads/ads_manager.h"

namespace game {

namespace ma = sdk::mobileads;

namespace {

// A handler for an ad's event that runs `fn` on the ads object while it
// lives: an ad and its pending events may outlive the object that held it.
template <class F>
auto on_live(Ads_Manager& self, F fn) {
    // The captured reference does not keep the ads object alive, so an event that arrives after
    // the object is gone is dropped silently. `fn` receives the live object first and the event's
    // own arguments after it, which lets one wrapper serve handlers with different signatures.
    return [ref = engine::Ref<Ads_Manager>(&self), fn](const auto&... args) {
        if (Ads_Manager* a = ref.get()) fn(*a, args...);
    };
}

// "Interstitial ad received a paid event. (currency: USD, value: 1200"
std::string paid_line(const char* what, const ma::AdValue& v) {
    return std::string(what) + " (currency: " + v.currency_code + ", value: " + std::to_string(v.value);
}

// BannerPos (Top, TopLeft, TopRight, Bottom, BottomLeft, BottomRight) to the
// network's position of the same name; none for a value outside the six.
std::optional<ma::AdPosition> admob_position(BannerPos p) {
    // Indexed by the enumerator's number, so the entries must stay in BannerPos order: Bottom is 3
    // and picks the fourth entry, `bottom`.
    static constexpr ma::AdPosition table[] = {ma::AdPosition::top,    ma::AdPosition::top_left,
                                               ma::AdPosition::top_right, ma::AdPosition::bottom,
                                               ma::AdPosition::bottom_left, ma::AdPosition::bottom_right};
    auto i = static_cast<std::int32_t>(p);
    // The enum's underlying integer can hold numbers that have no enumerator, and those would read
    // past the table.
    if (i < 0 || i > 5) return std::nullopt;
    return table[i];
}

// Adaptive takes the full screen width and the current orientation: 1080 by 1920 gives a portrait
// banner 1080 wide, and a square screen also counts as portrait. Small and any number outside the
// enum end at the standard banner.
ma::AdSize admob_size(BannerSize s, const engine::Screen& screen) {
    switch (s) {
        case BannerSize::Smart: return ma::AdSize::smart_banner();
        case BannerSize::LeaderBoard: return ma::AdSize::leaderboard();
        case BannerSize::Adaptive:
            return ma::AdSize::anchored_adaptive(
                screen.width > screen.height ? ma::Orientation::landscape : ma::Orientation::portrait, screen.width);
        case BannerSize::Small: break;
    }
    return ma::AdSize::banner();
}

// The result has the same type as the UTC times in this class but holds local wall-clock time, so
// compare it only with other local values such as appOpenExpireTime.
DateTime local_now(engine::World& w) {
    return std::chrono::time_point_cast<std::chrono::microseconds>(w.device().local());
}

}  // namespace

// ---- start-up ----

void Ads_Manager::ChooseAdmobBannerSize() { bannerSize = admob_size(_AdmobBannerSize, world().screen()); }

// A value outside the six leaves the previous position in place. Only the stored position changes
// here; a banner that already exists is moved by ShowAdmobSmallBannerAt.
void Ads_Manager::SetBannerPos(BannerPos Pos) {
    if (auto p = admob_position(Pos)) AdmobBannerPos = *p;
}

// Returns before the network is ready. The first loads start from the completion handler, by way
// of OnAdmobInitialized and MediationAdapterConsent.
void Ads_Manager::InitializeAdmob() {
    ma::MobileAds::of(world()).initialize(
        on_live(*this, [](Ads_Manager& a, const ma::AdapterStatusMap& status) { a.OnAdmobInitialized(status); }));
}

void Ads_Manager::OnAdmobInitialized(const ma::AdapterStatusMap& initStatus) {
    log("ZK >> Admob:Initialized");
    // One adapter that is not ready does not hold up the others, since each entry is handled
    // separately. A state other than these two is passed over without a log line.
    for (const auto& [className, status] : initStatus) {
        if (status.state == ma::AdapterState::not_ready) {
            log("ZK >> Adapter: " + status.description + " not ready.Name=" + className);
        } else if (status.state == ma::AdapterState::ready) {
            log("ZK >> Adapter: " + className + " is initialized.");
            MediationAdapterConsent(className);
        }
    }
}

// Every ready adapter is passed in, but only one whose class name contains "MobileAds" opens the
// network for use. The others return here and change nothing.
void Ads_Manager::MediationAdapterConsent(std::string AdapterClassname) {
    if (AdapterClassname.find("MobileAds") == std::string::npos) return;
    log("ZK >> Admob consent is send");
    // Both flags are set before the loads below, because each of those loads gives up at once
    // while isAdmobInitialized is false. The banner and app-open ad are requested only if the
    // scene assigned them to this network; the interstitial is requested either way.
    isAdmobInitialized = true;
    isAdmobBannerInitialized = true;
    if (isAdmobBanner) LoadAdmobSmallBanner();
    if (isAdmobAppOpen) LoadAdmobAppOpenAd();
    LoadAdmobInterstitial();
}

ma::AdRequest Ads_Manager::CreateAdRequest() { return ma::AdRequest{}; }

// ---- banner ----

void Ads_Manager::LoadAdmobSmallBanner() {
    // At most one banner request is under way, and none is made once a banner has loaded. A failed
    // load leaves NoInventory, which does not block, so a later call may try again.
    if (!isAdmobInitialized || isSmallBannerLoaded || smallBannerStatus == AdLoadingStatus::Loading ||
        adsStatus != AdType::Ads) {
        log("ZK >> Admob:smallBanner: No Request Generated");
        return;
    }
    if (!reachable() || !GameAdInit()) return;
    log("ZK >> Admob:smallBanner:LoadRequest");
    // Set before the request goes out, so that a second call made before the network answers is
    // turned away by the test above.
    smallBannerStatus = AdLoadingStatus::Loading;
    LoadAdmobBannerAd(ADMOB_ID.ADMOB_BANNER_AD_ID);
}

void Ads_Manager::LoadAdmobBannerAd(std::string ID) {
    // DestroyBannerAd leaves the load status alone, so the Loading set by the caller survives this
    // replacement.
    if (banner) DestroyBannerAd();
    banner = ma::BannerView::create(world(), ID, bannerSize, AdmobBannerPos);
    banner->on_loaded = on_live(*this, [](Ads_Manager& a) {
        a.log("ZK >> Admob:smallBanner:Loaded.");
        smallBannerStatus = AdLoadingStatus::Loaded;
        isSmallBannerLoaded = true;
    });
    banner->on_load_failed = on_live(*this, [](Ads_Manager& a, const ma::AdError& e) {
        a.log("ZK >> Admob:smallBanner:NoInventory :: " + e.message);
        smallBannerStatus = AdLoadingStatus::NoInventory;
        isSmallBannerLoaded = false;
    });
    banner->on_impression = on_live(*this, [](Ads_Manager& a) {
        a.log("ZK >> Admob:smallBanner:Displayed");
        a.log("ZK >> Admob:smallBanner:Displayed recorded an impression");
    });
    banner->on_click = on_live(*this, [](Ads_Manager& a) { a.log("ZK >> Admob:smallBanner : Click."); });
    banner->on_opened = on_live(*this, [](Ads_Manager& a) { a.log("ZK >> Admob:smallBanner : Opening."); });
    banner->on_closed = on_live(*this, [](Ads_Manager& a) { a.log("ZK >> Admob:smallBanner : Closed."); });
    banner->on_paid = on_live(*this, [](Ads_Manager& a, const ma::AdValue& v) {
        a.log(paid_line("Banner ad received a paid event.", v));
    });
    // Requested only after all the handlers are attached, so no result or event of this load can
    // come before there is something to receive it.
    banner->load(CreateAdRequest());
    // Without isShowBanner the view is loaded out of sight and waits for a show call.
    if (!isShowBanner) banner->hide();
}

void Ads_Manager::ShowAdmobSmallBanner(BannerPos position) { ShowAdmobSmallBannerAt(position); }
void Ads_Manager::ShowAdmobSmallBanner() { ShowAdmobSmallBannerAt(std::nullopt); }

void Ads_Manager::ShowAdmobSmallBannerAt(std::optional<BannerPos> position) {
    if (!isAdmobBannerInitialized || !isAdmobInitialized || adsStatus != AdType::Ads || !reachable() ||
        !GameAdInit())
        return;
    // Done before the test for a banner, so that a view created by the load below already starts
    // at the requested position. With no position given, the last one stays in force.
    if (position) SetBannerPos(*position);
    log("ZK >> Admob:smallBanner:ShowCall");
    // With no view held, this call shows nothing itself: it asks for a load and returns, and
    // isShowBanner then decides whether the new view stays visible.
    if (!banner) {
        log("ZK >> Admob:smallBanner: No Ad Loaded");
        LoadAdmobSmallBanner();
        return;
    }
    log("ZK >> Admob:smallBanner:Hide Previous");
    banner->hide();
    log("ZK >> Admob:smallBanner:WillDisplay");
    banner->show();
    // The view may have been created at an older position, so the current one is applied on each
    // show.
    banner->set_position(AdmobBannerPos);
}

// The view and its loaded ad are kept, so a later show needs no new request.
void Ads_Manager::HideAdmobSmallBanner() {
    if (!banner) return;
    log("ZK >> Admob:smallBanner:Hide");
    banner->hide();
}

// Neither smallBannerStatus nor isSmallBannerLoaded is reset here. A caller that wants a fresh
// load to be accepted afterwards must reset them itself, as on_disable does.
void Ads_Manager::DestroyBannerAd() {
    if (!banner) return;
    log("ZK >> Admob:smallBanner : Destroyed");
    banner->destroy();
    banner.reset();
}

// ---- interstitial ----

void Ads_Manager::LoadAdmobInterstitial() {
    // A held ad blocks a new request only while it can still be shown; a used one does not. Unlike
    // the banner and app-open loads, this one does not read the remote GameAdInit switch.
    if (!isAdmobInitialized || (interstitialAd && interstitialAd->can_show()) ||
        iAdStatus == AdLoadingStatus::Loading || adsStatus != AdType::Ads || !reachable())
        return;
    log("ZK >> Admob: inter ad :LoadRequest");
    iAdStatus = AdLoadingStatus::Loading;
    LoadInterAd(ADMOB_ID.ADMOB_INTERTITIAL_AD_ID);
}

void Ads_Manager::LoadInterAd(std::string ID) {
    // Runs after iAdStatus has become Loading, which is why DestroyInterstitialAd must not touch
    // that status.
    if (interstitialAd) DestroyInterstitialAd();
    ma::InterstitialAd::load(
        world(), ID, CreateAdRequest(),
        on_live(*this, [](Ads_Manager& a, const std::shared_ptr<ma::InterstitialAd>& ad,
                          const std::optional<ma::AdError>& error) {
            // Both failure paths replace Loading with NoInventory; left at Loading, the status
            // would make LoadAdmobInterstitial refuse every later request. No retry is scheduled
            // here.
            if (error) {
                iAdStatus = AdLoadingStatus::NoInventory;
                a.log("ZK >> Admob:Interstitial Ad failed to load with error: " + error->message);
                return;
            }
            if (!ad) {
                iAdStatus = AdLoadingStatus::NoInventory;
                a.log("ZK >> Admob:Interstitial Ad failed to load.");
                return;
            }
            iAdStatus = AdLoadingStatus::Loaded;
            a.log("ZK >> Admob:Interstitial Ad loaded.");
            a.interstitialAd = ad;
            ad->on_opened = on_live(a, [](Ads_Manager& m) {
                iAdStatus = AdLoadingStatus::NotLoaded;
                m.log("ZK >> Admob:Interstitial Ad open.");
            });
            ad->on_closed = on_live(a, [](Ads_Manager& m) {
                // The status has to be cleared before the reload, which refuses while it is
                // Loading. Clearing it afterwards would wipe out the Loading that the new request
                // has just set.
                iAdStatus = AdLoadingStatus::NotLoaded;
                m.LoadAdmobInterstitial();
                m.log("ZK >> Admob: Interstitial Ad closed.");
                // The player's return from the interstitial can look like a return to the app.
                // on_app_focus uses up this flag and skips the app-open ad once.
                OppenApp_Not_Shown = true;
            });
            ad->on_impression =
                on_live(a, [](Ads_Manager& m) { m.log("ZK >> Admob:Interstitial Ad recorded an impression."); });
            ad->on_click = on_live(a, [](Ads_Manager& m) {
                m.log("ZK >> Admob:Interstitial Ad recorded a click.");
                OppenApp_Not_Shown = true;
            });
            ad->on_failed_to_show = on_live(a, [](Ads_Manager& m, const ma::AdError& e) {
                m.log("ZK >> Admob:Interstitial Ad failed to show with error: " + e.message);
            });
            ad->on_paid = on_live(a, [](Ads_Manager& m, const ma::AdValue& v) {
                m.log(paid_line("Interstitial ad received a paid event.", v));
            });
        }));
}

void Ads_Manager::ShowAdmobInterstitial() {
    if (!isAdmobInitialized || adsStatus != AdType::Ads) return;
    // Being offline changes only the log line: an interstitial that is already loaded is still
    // shown.
    log(reachable() ? "ZK >> Admob:iad:ShowCall" : "ZK >> Admob:iad:ShowCall:Offline");
    if (interstitialAd && interstitialAd->can_show()) {
        log("ZK >> Admob:iad:WillDisplay");
        interstitialAd->show();
    } else {
        log("ZK >> Admob:Interstitial Ad No Inventory.");
    }
    // The listener is unpaused whether or not an ad was shown.
    world().listener().paused = false;
}

void Ads_Manager::DestroyInterstitialAd() {
    if (interstitialAd) {
        log("ZK >> Admob:Interstitial Ad Destroyed.");
        interstitialAd->destroy();
        interstitialAd.reset();
    }
    world().listener().paused = false;
}

// ---- app-open ad ----

bool Ads_Manager::IsAppOpenAdAvailable() const {
    // The order matters, as the null test guards the call after it. An ad loaded at 09:00 local
    // time expires at 13:00, and at exactly 13:00 it no longer counts as available.
    return appOpenAd && appOpenAd->can_show() && local_now(world()) < appOpenExpireTime;
}

void Ads_Manager::LoadAdmobAppOpenAd() {
    // No Loading status is kept for this format, so two calls in quick succession can both send a
    // request; the completion handler deals with the second ad.
    if (!isAdmobInitialized || IsAppOpenAdAvailable() || adsStatus != AdType::Ads || !reachable() || !GameAdInit() ||
        !GameAppOpen())
        return;
    log("ZK >> Admob: AppOpen Ad : LoadRequest");
    LoadAdmobOpenAd(ADMOB_ID.ADMOB_AppOpen_AD_ID);
}

void Ads_Manager::LoadAdmobOpenAd(std::string ID) {
    if (appOpenAd) DestroyAppOpenAd();
    ma::AppOpenAd::load(
        world(), ID, CreateAdRequest(),
        on_live(*this, [](Ads_Manager& a, const std::shared_ptr<ma::AppOpenAd>& ad,
                          const std::optional<ma::AdError>& error) {
            if (error) {
                a.log("ZK >> Admob: AppOpen Ad : failed to load with error: " + error->message);
                return;
            }
            if (!ad) {
                a.log("ZK >> Admob: AppOpen Ad : failed to load : ");
                return;
            }
            a.log("ZK >> Admob: AppOpen Ad : loaded. Please background the app and return.");
            // Two loads under way: the later completion replaces the ad the
            // first one left, which goes with its handlers (once it has
            // closed, if it is on screen).
            if (a.appOpenAd) a.LetGoOfAppOpenAd();
            a.appOpenAd = ad;
            // Expiry is counted from the moment the load completes, not from the request.
            a.appOpenExpireTime = local_now(a.world()) + a.APPOPEN_TIMEOUT;
            // The handlers hold the ad weakly: it holds them.
            std::weak_ptr<ma::AppOpenAd> self = ad;
            ad->on_opened = on_live(a, [](Ads_Manager& m) { m.log("ZK >> Admob: AppOpen Ad : opened : "); });
            ad->on_closed = on_live(a, [self](Ads_Manager& m) {
                std::shared_ptr<ma::AppOpenAd> closed = m.TakeOffScreen(self.lock());
                m.log("ZK >> Admob: AppOpen Ad : closed : ");
                m.LoadAdmobAppOpenAd();
                // Replaced while it was on screen: it goes now.
                if (closed && closed != m.appOpenAd) closed->destroy();
            });
            ad->on_impression =
                on_live(a, [](Ads_Manager& m) { m.log("ZK >> Admob: App open ad recorded an impression : "); });
            ad->on_click = on_live(a, [](Ads_Manager& m) { m.log("ZK >> Admob: App open ad recorded a click : "); });
            ad->on_failed_to_show = on_live(a, [self](Ads_Manager& m, const ma::AdError& e) {
                // Null if the ad was not listed as on screen. A failed ad that is still the held
                // one is kept here, and the next load lets go of it.
                std::shared_ptr<ma::AppOpenAd> failed = m.TakeOffScreen(self.lock());
                m.log("ZK >> Admob: App open ad failed to show with error: " + e.message);
                if (failed && failed != m.appOpenAd) failed->destroy();
            });
            ad->on_paid = on_live(a, [](Ads_Manager& m, const ma::AdValue& v) {
                m.log(paid_line("App open ad received a paid event.", v));
            });
            // Placed after the handlers are attached, so the events of this immediate show are
            // received. The flag is cleared first, which means the one automatic show is used up
            // even if ShowAdmobAppOpenAd then declines. Until it is cleared, on_app_focus shows no
            // app-open ad.
            if (firstOpen) {
                firstOpen = false;
                a.log("FirstOpen AppOpen Ad");
                a.ShowAdmobAppOpenAd();
            }
        }));
}

void Ads_Manager::ShowAdmobAppOpenAd() {
    if (!isAdmobInitialized || adsStatus != AdType::Ads) return;
    if (reachable() && GameAdInit() && GameAppOpen()) {
        log("ZK >> Admob: AppOpen Ad:ShowCall");
        // A missing, used or expired ad leads to a new load instead, and nothing is shown when
        // that load completes unless firstOpen is still set.
        if (IsAppOpenAdAvailable()) {
            log("ZK >> Admob: AppOpen Ad:WillDisplay");
            // Listed before show(), so that a close or failure event finds the ad in the list
            // however soon it comes.
            appOpenOnScreen_.push_back(appOpenAd);
            appOpenAd->show();
        } else {
            log("ZK >> Admob: AppOpen Ad: No Ad Loaded");
            LoadAdmobAppOpenAd();
        }
    }
    world().listener().paused = false;
}

void Ads_Manager::DestroyAppOpenAd() {
    if (appOpenAd) LetGoOfAppOpenAd();
    world().listener().paused = false;
}

// appOpenAd must not be null, and both callers test it first. An ad on screen is only released
// from appOpenAd; its entry in the list keeps it alive until its closing or failure event.
void Ads_Manager::LetGoOfAppOpenAd() {
    if (std::find(appOpenOnScreen_.begin(), appOpenOnScreen_.end(), appOpenAd) == appOpenOnScreen_.end())
        appOpenAd->destroy();
    appOpenAd.reset();
}

// The weak reference in the handlers may yield null, and an ad may not be listed; both give null,
// and the test also keeps erase() away from the end iterator.
std::shared_ptr<ma::AppOpenAd> Ads_Manager::TakeOffScreen(const std::shared_ptr<ma::AppOpenAd>& ad) {
    auto at = std::find(appOpenOnScreen_.begin(), appOpenOnScreen_.end(), ad);
    if (!ad || at == appOpenOnScreen_.end()) return nullptr;
    appOpenOnScreen_.erase(at);
    return ad;
}

}  // namespace game

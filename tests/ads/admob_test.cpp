// The second ad network on the ads object: start-up through its adapters,
// the memory gate, the banner's state table and positions, the interstitial
// and app-open roads with their events, expiry and paid-event lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "admob_rig.h"

namespace {

using game::AdLoadingStatus;
using game::Ads_Manager;
using game::BannerPos;
using sdk::mobileads::AdapterState;
using sdk::mobileads::Format;
using sdk::mobileads::LoadOutcome;
using sdk::mobileads::ShowOutcome;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;
using namespace admobrig;

// ---- start-up ----

struct StartCase {
    // Names the case in the test listing below and is the one field PrintTo writes when a case
    // fails.
    const char* name;
    sdk::mobileads::AdapterStatusMap adapters;  // empty: the network's default
    Switches switches;
    // The whole expected output of the second network, compared for equality and not just
    // searched, so an extra or misplaced line fails the case too.
    std::vector<std::string> lines;
};
// GoogleTest finds this overload through the argument's namespace. Without it a failing case would
// be printed as the raw bytes of the struct.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class AdmobStartUp : public testing::TestWithParam<StartCase> {};

// The adapters have to be handed over before admob_ads, which builds the object and runs the
// start-up in one go. They go in as listed, and the expected lines follow that order.
TEST_P(AdmobStartUp, LogsTheAdaptersInOrderAndLoadsWhatTheFlagsAsk) {
    engine::World w;
    for (const auto& [name, status] : GetParam().adapters) network(w).add_next_adapter(name, status);
    // 1.6 s lies between the network being ready (1.2 + 0.3 = 1.5 s) and its first loads coming
    // back (2.0 s), so the expected lines hold requests but no load results.
    admob_ads(w, GetParam().switches, 1.6);
    EXPECT_EQ(admob_lines(w), GetParam().lines);
}

// A ready adapter whose name holds "MobileAds", in exactly this case, sends the consent and starts
// the loads. Other ready adapters are only logged. With two such adapters the start happens twice:
// the second time the banner is refused because its load is under way, and the interstitial writes
// no second request line.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdmobStartUp,
    testing::Values(
        StartCase{"OwnAdapterEveryFormat",
                  {},
                  {true, true},
                  {"ZK >> Admob:Initialized", "ZK >> Adapter: MobileAds is initialized.",
                   "ZK >> Admob consent is send", "ZK >> Admob:smallBanner:LoadRequest",
                   "ZK >> Admob: AppOpen Ad : LoadRequest", "ZK >> Admob: inter ad :LoadRequest"}},
        StartCase{"TwoOwnAdaptersAndOthers",
                  {{"Slow", {AdapterState::not_ready, "Timeout"}},
                   {"Main.MobileAds", {AdapterState::ready, "Ready"}},
                   {"Plain", {AdapterState::ready, "Ready"}},
                   {"Second.MobileAds", {AdapterState::ready, "Ready"}}},
                  {true, false},
                  {"ZK >> Admob:Initialized", "ZK >> Adapter: Timeout not ready.Name=Slow",
                   "ZK >> Adapter: Main.MobileAds is initialized.", "ZK >> Admob consent is send",
                   "ZK >> Admob:smallBanner:LoadRequest", "ZK >> Admob: inter ad :LoadRequest",
                   "ZK >> Adapter: Plain is initialized.", "ZK >> Adapter: Second.MobileAds is initialized.",
                   "ZK >> Admob consent is send", "ZK >> Admob:smallBanner: No Request Generated"}},
        StartCase{"OwnAdapterNotReady",
                  {{"MobileAds", {AdapterState::not_ready, "Not ready"}}},
                  {true, true},
                  {"ZK >> Admob:Initialized", "ZK >> Adapter: Not ready not ready.Name=MobileAds"}},
        StartCase{"NameIsCaseSensitive",
                  {{"mobileads", {AdapterState::ready, "Ready"}}},
                  {},
                  {"ZK >> Admob:Initialized", "ZK >> Adapter: mobileads is initialized."}}));

// The closed gate leaves the start-up itself alone: the network is initialized, its adapter logged
// and the consent sent. Only the banner writes a refusal; the interstitial and app-open calls end
// without a line.
TEST(AdmobMemoryGate, ClosedAt1024NothingOfTheNetworkLoadsOrShows) {
    engine::World w;
    // Set before the object is built, since building it is what reads the memory size and fixes
    // the ads status. 1024 is the highest value that still closes the gate.
    w.device().system_memory_mb = 1024;
    Ads_Manager& ads = admob_ads(w, {true, true});
    ads.ShowAdmobInterstitial();
    ads.ShowAdmobAppOpenAd();
    ads.ShowAdmobSmallBanner();
    w.run_seconds(1.0);
    EXPECT_THAT(admob_lines(w),
                ElementsAre("ZK >> Admob:Initialized", "ZK >> Adapter: MobileAds is initialized.",
                            "ZK >> Admob consent is send", "ZK >> Admob:smallBanner: No Request Generated"));
    // The exact match matters here: any create, load or show that got past the gate would add a
    // line after these two.
    EXPECT_THAT(admob_journal(w), ElementsAre("admob: initialize", "admob: initialized MobileAds=ready"));
}

// ---- banner ----

TEST(AdmobBanner, LoadsHiddenAtTheSceneSizeAndPositionAndShowsOnAsking) {
    engine::World w;
    Ads_Manager& ads = admob_ads(w, {true, false});
    const std::string unit = ads.ADMOB_ID.ADMOB_BANNER_AD_ID;
    // The scene: bottom, adaptive at full width of the 1920 x 1080 screen;
    // isShowBanner off, so the view is hidden right after its load request.
    EXPECT_THAT(admob_journal(w), testing::IsSupersetOf({"admob: banner create " + unit +
                                                             " adaptive-landscape-1920x90 bottom",
                                                         "admob: banner load " + unit, "admob: banner hide " + unit}));
    // The start-up request has already been answered at 2.05 s. Status and flag describe the load
    // alone, so they say loaded although the view is still hidden.
    EXPECT_EQ(Ads_Manager::smallBannerStatus, AdLoadingStatus::Loaded);
    EXPECT_TRUE(Ads_Manager::isSmallBannerLoaded);
    EXPECT_FALSE(network(w).tap_banner());  // hidden: nothing on screen

    std::size_t mark = log_mark(w);
    ads.ShowAdmobSmallBanner();
    ads.LoadAdmobSmallBanner();  // loaded: refused
    // The show and the refused load write their lines at once; the displayed, impression and paid
    // lines come from events that need frames to run. That is why the refusal stands between
    // WillDisplay and Displayed.
    w.run_seconds(0.1);
    EXPECT_THAT(admob_lines(w, mark),
                ElementsAre("ZK >> Admob:smallBanner:ShowCall", "ZK >> Admob:smallBanner:Hide Previous",
                            "ZK >> Admob:smallBanner:WillDisplay", "ZK >> Admob:smallBanner: No Request Generated",
                            "ZK >> Admob:smallBanner:Displayed",
                            "ZK >> Admob:smallBanner:Displayed recorded an impression",
                            "Banner ad received a paid event. (currency: USD, value: 1000"));

    // A tap: click, opened, closed; the app-open flag is left alone.
    Ads_Manager::OppenApp_Not_Shown = false;
    mark = log_mark(w);
    EXPECT_TRUE(network(w).tap_banner());
    w.run_seconds(kShown);
    EXPECT_THAT(admob_lines(w, mark),
                ElementsAre("ZK >> Admob:smallBanner : Click.", "ZK >> Admob:smallBanner : Opening.",
                            "ZK >> Admob:smallBanner : Closed."));
    // A click on an interstitial or its closing raises this same flag. The banner's click, opening
    // and closing must not, which is why it was lowered before the tap and checked after the
    // close.
    EXPECT_FALSE(Ads_Manager::OppenApp_Not_Shown);

    mark = log_mark(w);
    ads.HideAdmobSmallBanner();
    EXPECT_THAT(admob_lines(w, mark), ElementsAre("ZK >> Admob:smallBanner:Hide"));
}

TEST(AdmobBanner, RefusedWhileLoadingAFailedViewIsDestroyedByTheNextRequest) {
    engine::World w;
    // Queued outcomes are used up one per load, in order, so they must be in place before
    // admob_ads makes the first request. The start-up load gets the error and the request made
    // further down gets the empty outcome.
    network(w).queue_load(Format::banner, {LoadOutcome::Kind::error, "Network error"});
    network(w).queue_load(Format::banner, {LoadOutcome::Kind::empty, ""});  // never answered
    Ads_Manager& ads = admob_ads(w, {true, false});
    EXPECT_THAT(admob_lines(w), Contains("ZK >> Admob:smallBanner:NoInventory :: Network error"));
    EXPECT_EQ(Ads_Manager::smallBannerStatus, AdLoadingStatus::NoInventory);
    EXPECT_FALSE(Ads_Manager::isSmallBannerLoaded);

    std::size_t mark = log_mark(w);
    // After NoInventory a new request is allowed. It sets Loading before it returns, so the call
    // right after it is refused without any frame in between.
    ads.LoadAdmobSmallBanner();
    EXPECT_EQ(Ads_Manager::smallBannerStatus, AdLoadingStatus::Loading);
    ads.LoadAdmobSmallBanner();
    // One second is twice the usual 0.5 s load time, so an answer would have shown up in the
    // lines. The request line comes before the Destroyed line because the old view is removed
    // inside the new request.
    w.run_seconds(1.0);
    EXPECT_THAT(admob_lines(w, mark),
                ElementsAre("ZK >> Admob:smallBanner:LoadRequest", "ZK >> Admob:smallBanner : Destroyed",
                            "ZK >> Admob:smallBanner: No Request Generated"));
}

TEST(AdmobBanner, DisablingTheAdsObjectDestroysTheViewAndResetsTheState) {
    engine::World w;
    Ads_Manager& ads = admob_ads(w, {true, false});
    std::size_t mark = journal_mark(w);
    // The banner state is static and would outlive the view. Disabling the object that owns the
    // view therefore has to clear both fields, or a later object would read Loaded with no view
    // behind it.
    ads.set_enabled(false);
    EXPECT_EQ(Ads_Manager::smallBannerStatus, AdLoadingStatus::NotLoaded);
    EXPECT_FALSE(Ads_Manager::isSmallBannerLoaded);
    EXPECT_THAT(admob_journal(w, mark), ElementsAre("admob: banner destroy " + ads.ADMOB_ID.ADMOB_BANNER_AD_ID));
    EXPECT_TRUE(w.logbook().contains("ZK >> Admob:smallBanner : Destroyed"));
}

TEST(AdmobBanner, OfflineOrWithGameAdInitOffARequestWritesNothing) {
    engine::World w;
    // Both switches are off here, so the start-up makes no banner view. The last part of the test
    // depends on that: its show call finds nothing to display.
    Ads_Manager& ads = admob_ads(w);
    std::size_t mark = log_mark(w);
    w.device().reachability = engine::Reachability::none;
    ads.LoadAdmobSmallBanner();
    ads.ShowAdmobSmallBanner();
    // The connection is restored before the switch is turned off, so the second pair of calls can
    // be stopped by GameAdInit alone.
    w.device().reachability = engine::Reachability::carrier;
    ads.remoteSetting->GameAdInit = false;
    ads.LoadAdmobSmallBanner();
    ads.ShowAdmobSmallBanner();
    EXPECT_THAT(admob_lines(w, mark), IsEmpty());
    // Without a view, a show asks for one.
    ads.remoteSetting->GameAdInit = true;
    ads.ShowAdmobSmallBanner();
    EXPECT_THAT(admob_lines(w, mark), ElementsAre("ZK >> Admob:smallBanner:ShowCall",
                                                  "ZK >> Admob:smallBanner: No Ad Loaded",
                                                  "ZK >> Admob:smallBanner:LoadRequest"));
}

// BannerPos 0..5 to the network's numbering 0, 2, 3, 1, 4, 5; values outside
// the six (negative ones too) leave the position as it was.
TEST(AdmobBanner, PositionsByTheTableAndOutOfRangeValuesChangeNothing) {
    engine::World w;
    Ads_Manager& ads = admob_ads(w, {true, false});
    const std::string unit = ads.ADMOB_ID.ADMOB_BANNER_AD_ID;
    // Runs one show call and returns the last word of the last journal line it caused, which is
    // the position name. The names use hyphens, not spaces, so cutting at the last space keeps
    // them whole. A call that reaches the network with nothing gives "none" and fails the
    // comparison instead of reading an empty list.
    auto shown_at = [&](auto show) {
        std::size_t mark = journal_mark(w);
        show();
        std::vector<std::string> j = admob_journal(w, mark);
        return j.empty() ? std::string("none") : j.back().substr(j.back().rfind(' ') + 1);
    };
    // Indexed by the network's number, not by BannerPos. For example position 3 gives table[3] = 1
    // and so "bottom", while position 1 gives table[1] = 2 and so "top-left".
    const std::vector<std::string> codes = {"top", "bottom", "top-left", "top-right", "bottom-left", "bottom-right"};
    const int table[] = {0, 2, 3, 1, 4, 5};
    for (int p = 0; p < 6; ++p) {
        EXPECT_EQ(shown_at([&] { ads.ShowAdmobSmallBanner(static_cast<BannerPos>(p)); }), codes[table[p]]) << p;
        // The show above used position p as its argument. Going through Bottom first means the
        // next check passes because SetBannerPos took p, not because p was left over; for p = 3
        // the two are the same place.
        ads.SetBannerPos(BannerPos::Bottom);
        ads.SetBannerPos(static_cast<BannerPos>(p));
        EXPECT_EQ(shown_at([&] { ads.ShowAdmobSmallBanner(); }), codes[table[p]]) << p;
    }
    // Both ways in are tried with values just past each end and one far below. The start position
    // is top-right because a fallback to the network's 0 (top) or to the scene's own bottom would
    // then be noticed.
    for (int bad : {6, 7, -1, -100}) {
        ads.SetBannerPos(BannerPos::TopRight);
        ads.SetBannerPos(static_cast<BannerPos>(bad));
        EXPECT_EQ(shown_at([&] { ads.ShowAdmobSmallBanner(); }), "top-right") << bad;
        EXPECT_EQ(shown_at([&] { ads.ShowAdmobSmallBanner(static_cast<BannerPos>(bad)); }), "top-right") << bad;
    }
}

// ---- interstitial ----

TEST(AdmobInterstitial, ShownThenClosedReloadsInOrderAndRaisesTheAppOpenFlag) {
    engine::World w;
    // The revenue differs from the 1000 seen in the other tests, so the paid line is shown to
    // carry the value of this event.
    network(w).queue_show({ShowOutcome::Kind::closed, "", {1200, "USD"}});
    Ads_Manager& ads = admob_ads(w);
    EXPECT_EQ(Ads_Manager::iAdStatus, AdLoadingStatus::Loaded);
    ads.LoadAdmobInterstitial();  // can still be shown: refused silently
    std::size_t mark = log_mark(w);
    // Paused by hand to prove that the show call itself lets the sound run again, before any frame
    // has passed.
    w.listener().paused = true;
    ads.ShowAdmobInterstitial();
    EXPECT_FALSE(w.listener().paused);
    w.run_seconds(0.1);
    EXPECT_EQ(Ads_Manager::iAdStatus, AdLoadingStatus::NotLoaded);
    // Lowered while the ad is on screen, so the raised flag found afterwards can only come from
    // the close.
    Ads_Manager::OppenApp_Not_Shown = false;
    w.run_seconds(kShown);
    // The close handler asks for the next load first, and that request destroys the old ad on its
    // way. The "closed" line is therefore the last of the three.
    EXPECT_THAT(admob_lines(w, mark),
                ElementsAre("ZK >> Admob:iad:ShowCall", "ZK >> Admob:iad:WillDisplay",
                            "ZK >> Admob:Interstitial Ad open.", "ZK >> Admob:Interstitial Ad recorded an impression.",
                            "Interstitial ad received a paid event. (currency: USD, value: 1200",
                            "ZK >> Admob: inter ad :LoadRequest", "ZK >> Admob:Interstitial Ad Destroyed.",
                            "ZK >> Admob: Interstitial Ad closed."));
    EXPECT_TRUE(Ads_Manager::OppenApp_Not_Shown);
    // The ad closed about 5 s after the show and the check comes at 5.15 s, so the reload of 0.5 s
    // is still under way. The further 0.6 s below lets it finish.
    EXPECT_EQ(Ads_Manager::iAdStatus, AdLoadingStatus::Loading);
    EXPECT_EQ(w.time_scale(), 1.0f);
    w.run_seconds(0.6);
    EXPECT_EQ(Ads_Manager::iAdStatus, AdLoadingStatus::Loaded);
}

// Compared with the online run the show line gains ":Offline", and the close brings neither a
// LoadRequest nor a Destroyed line, since the old ad is destroyed as part of a load request that
// gets past the connection test.
TEST(AdmobInterstitial, OfflineALoadedAdStillShows) {
    engine::World w;
    Ads_Manager& ads = admob_ads(w);
    w.device().reachability = engine::Reachability::none;
    std::size_t mark = log_mark(w);
    ads.ShowAdmobInterstitial();
    w.run_seconds(kShown + 0.1);
    // The close asks for a load, which offline stops silently.
    EXPECT_THAT(admob_lines(w, mark),
                ElementsAre("ZK >> Admob:iad:ShowCall:Offline", "ZK >> Admob:iad:WillDisplay",
                            "ZK >> Admob:Interstitial Ad open.", "ZK >> Admob:Interstitial Ad recorded an impression.",
                            "Interstitial ad received a paid event. (currency: USD, value: 1000",
                            "ZK >> Admob: Interstitial Ad closed."));
}

TEST(AdmobInterstitial, AFailedLoadIsNotRetriedAndAShowFindsNoInventory) {
    // An answer can fail in two ways, with an error text or with neither ad nor error. Each has
    // its own log line, but both must end in NoInventory. Each outcome gets a fresh world.
    for (auto [outcome, line] : {std::pair{LoadOutcome{LoadOutcome::Kind::error, "No fill."},
                                           "ZK >> Admob:Interstitial Ad failed to load with error: No fill."},
                                 std::pair{LoadOutcome{LoadOutcome::Kind::empty, ""},
                                           "ZK >> Admob:Interstitial Ad failed to load."}}) {
        engine::World w;
        network(w).queue_load(Format::interstitial, outcome);
        Ads_Manager& ads = admob_ads(w);
        EXPECT_THAT(admob_lines(w), Contains(line));
        EXPECT_EQ(Ads_Manager::iAdStatus, AdLoadingStatus::NoInventory);
        std::size_t mark = log_mark(w), jmark = journal_mark(w);
        ads.ShowAdmobInterstitial();
        // 100 s is longer than the 64 s at which the first network's retry waits stop growing, so
        // a similar retry would be caught. The empty journal also shows that the show call asks
        // for no load.
        w.run_seconds(100.0);
        EXPECT_THAT(admob_lines(w, mark),
                    ElementsAre("ZK >> Admob:iad:ShowCall", "ZK >> Admob:Interstitial Ad No Inventory."));
        EXPECT_THAT(admob_journal(w, jmark), IsEmpty());
    }
}

TEST(AdmobInterstitial, AClickRaisesTheAppOpenFlagAFailureToShowOnlyLogs) {
    engine::World w;
    // One outcome per show: the first call below fails, the second is clicked.
    network(w).queue_show({ShowOutcome::Kind::failed, "Internal error", {}});
    network(w).queue_show({ShowOutcome::Kind::clicked, "", {1000, "USD"}});
    Ads_Manager& ads = admob_ads(w);
    std::size_t mark = log_mark(w);
    ads.ShowAdmobInterstitial();
    w.run_seconds(0.1);
    EXPECT_EQ(admob_lines(w, mark).back(), "ZK >> Admob:Interstitial Ad failed to show with error: Internal error");
    // A failed show leaves the status at Loaded, and the same ad is shown by the next call without
    // a new load.
    EXPECT_EQ(Ads_Manager::iAdStatus, AdLoadingStatus::Loaded);
    Ads_Manager::OppenApp_Not_Shown = false;
    ads.ShowAdmobInterstitial();
    // Only 0.1 s passes, well short of the 5 s after which an ad closes, so it is the click that
    // raises the flag.
    w.run_seconds(0.1);
    EXPECT_EQ(admob_lines(w, mark).back(), "ZK >> Admob:Interstitial Ad recorded a click.");
    EXPECT_TRUE(Ads_Manager::OppenApp_Not_Shown);
}

// ---- app-open ad ----

TEST(AdmobAppOpen, TheFirstOfTheRunShowsAsSoonAsItLoadsAndItsCloseAsksForAnother) {
    engine::World w;
    // The ad loads at about 2.0 s, shows itself and closes about 5 s later. The run ends at 7.1 s,
    // after the close has asked for another ad but before that one arrives at about 7.5 s.
    Ads_Manager& ads = admob_ads(w, {false, true}, kAdmobReady + kShown);
    EXPECT_FALSE(Ads_Manager::firstOpen);
    std::vector<std::string> lines = admob_lines(w);
    auto loaded = std::find(lines.begin(), lines.end(),
                            "ZK >> Admob: AppOpen Ad : loaded. Please background the app and return.");
    // Stops the test if the line is missing, because the next check builds a range from one past
    // it.
    ASSERT_NE(loaded, lines.end());
    // The show call is made inside the load's completion. The interstitial was requested in the
    // same start-up and answers in the same moment, so its loaded line lands between WillDisplay
    // and the opened event.
    EXPECT_THAT(std::vector<std::string>(loaded + 1, lines.end()),
                ElementsAre("FirstOpen AppOpen Ad", "ZK >> Admob: AppOpen Ad:ShowCall",
                            "ZK >> Admob: AppOpen Ad:WillDisplay", "ZK >> Admob:Interstitial Ad loaded.",
                            "ZK >> Admob: AppOpen Ad : opened : ",
                            "ZK >> Admob: App open ad recorded an impression : ",
                            "App open ad received a paid event. (currency: USD, value: 1000",
                            "ZK >> Admob: AppOpen Ad : closed : ", "ZK >> Admob: AppOpen Ad : LoadRequest"));
    w.run_seconds(0.6);
    EXPECT_TRUE(ads.IsAppOpenAdAvailable());
}

TEST(AdmobAppOpen, TheFocusRuleSendsReturnsHereWhenThisNetworkServesIt) {
    engine::World w;
    // The extra 0.6 s lets the load asked for by the first ad's close finish, so an ad is ready
    // when focus returns.
    admob_ads(w, {false, true}, kAdmobReady + kShown + 0.6);
    // Set by hand so that a value left by earlier ads does not decide how the focus rule behaves.
    Ads_Manager::OppenApp_Not_Shown = false;
    std::size_t mark = log_mark(w);
    w.app_focus(true);
    EXPECT_THAT(admob_lines(w, mark),
                ElementsAre("ZK >> Admob: AppOpen Ad:ShowCall", "ZK >> Admob: AppOpen Ad:WillDisplay"));
    EXPECT_FALSE(w.logbook().contains("AppOpen AppLovin Show Call"));
}

TEST(AdmobAppOpen, AnAdLoadedFourHoursAgoIsNotAvailableAndTheShowAsksForALoad) {
    engine::World w;
    Ads_Manager& ads = admob_ads(w, {false, true}, kAdmobReady + kShown + 0.6);
    const std::string unit = ads.ADMOB_ID.ADMOB_AppOpen_AD_ID;
    // The two steps close in on the limit: one second short of four hours the ad is available,
    // with the last second added it is not. No frames run in between, so the age is taken from the
    // device clock and not from game time.
    w.device().advance_clock(std::chrono::hours(4) - std::chrono::seconds(1));
    EXPECT_TRUE(ads.IsAppOpenAdAvailable());
    w.device().advance_clock(std::chrono::seconds(1));
    EXPECT_FALSE(ads.IsAppOpenAdAvailable());
    std::size_t mark = log_mark(w), jmark = journal_mark(w);
    ads.ShowAdmobAppOpenAd();
    EXPECT_THAT(admob_lines(w, mark), ElementsAre("ZK >> Admob: AppOpen Ad:ShowCall", "ZK >> Admob: AppOpen Ad: No Ad Loaded",
                                                  "ZK >> Admob: AppOpen Ad : LoadRequest"));
    // The ad could still be shown (the show's test, then the load's): it has expired.
    EXPECT_THAT(admob_journal(w, jmark),
                ElementsAre("admob: app-open can show " + unit + ": yes", "admob: app-open can show " + unit + ": yes",
                            "admob: app-open destroy " + unit, "admob: app-open load " + unit));
    // The replacement takes 0.5 s to load and gets its own load time, which makes it available
    // although the clock stands four hours on.
    w.run_seconds(0.6);
    EXPECT_TRUE(ads.IsAppOpenAdAvailable());
}

// Two loads under way both complete; the ad the first left (shown and
// closed) is destroyed when the second replaces it, so no ad with live
// handlers is left behind.
TEST(AdmobAppOpen, ASecondCompletionDestroysTheAdItReplaces) {
    engine::World w;
    Ads_Manager& ads = admob_ads(w, {false, true}, kAdmobReady + kShown);
    const std::string unit = ads.ADMOB_ID.ADMOB_AppOpen_AD_ID;
    std::size_t mark = log_mark(w), jmark = journal_mark(w);
    // Unlike the banner, an app-open request is not refused while another is pending; it goes to
    // the network at once.
    ads.LoadAdmobAppOpenAd();  // the close's load is still under way
    w.run_seconds(0.6);
    std::vector<std::string> lines = admob_lines(w, mark);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "ZK >> Admob: AppOpen Ad : loaded. Please background the app and return."),
              2);
    // The single destroy follows the second completion, so the first had nothing to replace. A
    // missing destroy would leave an ad behind, and a second one would take away the ad that is to
    // be shown next.
    EXPECT_THAT(admob_journal(w, jmark), ElementsAre("admob: app-open load " + unit, "admob: app-open loaded " + unit,
                                                     "admob: app-open loaded " + unit, "admob: app-open destroy " + unit));
    EXPECT_TRUE(ads.IsAppOpenAdAvailable());
}

// The first ad of the run is on screen when the ads object lets go of it: a
// second load's completion replaces it, or a show call finds it shown and
// loads another.  Its events all come, and it is destroyed once its close
// handler has run (which asks for no load while the new ad is available).
TEST(AdmobAppOpen, AnAdOnScreenThatIsLetGoKeepsItsEventsAndGoesOnceClosed) {
    struct Case {
        const char* name;
        bool two_adapters;  // two loads at start-up
        bool show_again;    // a show call while the first ad is on screen
    };
    for (const Case c : {Case{"replaced by a second completion", true, false},
                         Case{"a load asked while on screen", false, true}}) {
        SCOPED_TRACE(c.name);
        engine::World w;
        // With two matching adapters the start-up asks for two app-open loads. Both come back at
        // about 2.0 s, the first to be shown and the second to replace it.
        if (c.two_adapters) {
            network(w).add_next_adapter("MobileAds", {AdapterState::ready, "Ready"});
            network(w).add_next_adapter("Extra.MobileAds", {AdapterState::ready, "Ready"});
        }
        Ads_Manager& ads = admob_ads(w, {false, true}, kAdmobReady);
        const std::string unit = ads.ADMOB_ID.ADMOB_AppOpen_AD_ID;
        if (c.show_again) {
            // At 2.05 s the first ad has just gone on screen, so this call cannot show it again
            // and asks for a load instead. The 0.6 s below lets that load finish while the first
            // ad is still open.
            ads.ShowAdmobAppOpenAd();
            w.run_seconds(0.6);
        }
        w.run_seconds(kShown);
        std::vector<std::string> lines = admob_lines(w);
        EXPECT_THAT(lines, Contains("App open ad received a paid event. (currency: USD, value: 1000"));
        // No LoadRequest may follow the closed line: the new ad is already in hand when the close
        // handler looks.
        EXPECT_EQ(lines.back(), "ZK >> Admob: AppOpen Ad : closed : ");
        std::vector<std::string> journal = admob_journal(w);
        auto shown = std::find(journal.begin(), journal.end(), "admob: app-open show " + unit);
        ASSERT_NE(shown, journal.end());
        EXPECT_THAT(std::vector<std::string>(shown, journal.end()),
                    testing::IsSupersetOf({"admob: app-open opened " + unit, "admob: app-open impression " + unit,
                                           "admob: app-open paid " + unit + " 1000 USD"}));
        // The order is the point. The close handler runs first and its availability test asks the
        // new ad, which answers yes; only then is the old one destroyed, so its handlers are not
        // cut off halfway.
        EXPECT_THAT(std::vector<std::string>(journal.end() - 3, journal.end()),
                    ElementsAre("admob: app-open closed " + unit, "admob: app-open can show " + unit + ": yes",
                                "admob: app-open destroy " + unit));
        // Both ads carry the same unit id, so the journal cannot tell which one was destroyed.
        // This check shows that the newer one survived.
        EXPECT_TRUE(ads.IsAppOpenAdAvailable());
    }
}

// The first ad fails to show while the second load's completion replaces
// it: it never was on screen, so it goes as soon as its failure is heard.
TEST(AdmobAppOpen, AReplacedAdThatFailsToShowGoesWithItsFailure) {
    engine::World w;
    network(w).add_next_adapter("MobileAds", {AdapterState::ready, "Ready"});
    network(w).add_next_adapter("Extra.MobileAds", {AdapterState::ready, "Ready"});
    // Used by the first ad, which is shown from its own completion. The failure is reported in a
    // later step, when the second completion has already taken its place.
    network(w).queue_show({ShowOutcome::Kind::failed, "Busy", {}});
    Ads_Manager& ads = admob_ads(w, {false, true});
    const std::string unit = ads.ADMOB_ID.ADMOB_AppOpen_AD_ID;
    std::vector<std::string> journal = admob_journal(w);
    auto failed = std::find(journal.begin(), journal.end(), "admob: app-open failed to show " + unit + " \"Busy\"");
    ASSERT_NE(failed, journal.end());
    // Nothing but the destroy may follow the failure. A failed show makes no availability test and
    // asks for no load, unlike a close.
    EXPECT_THAT(std::vector<std::string>(failed + 1, journal.end()), ElementsAre("admob: app-open destroy " + unit));
    EXPECT_THAT(admob_lines(w), Contains("ZK >> Admob: App open ad failed to show with error: Busy"));
    EXPECT_TRUE(ads.IsAppOpenAdAvailable());
}

TEST(AdmobAppOpen, FailedLoadsAreLoggedAndNotRetried) {
    engine::World w;
    // The start-up request takes the error and the request made by the show call further down
    // takes the empty answer, so both failure lines are covered in one run.
    network(w).queue_load(Format::app_open, {LoadOutcome::Kind::error, "No fill."});
    network(w).queue_load(Format::app_open, {LoadOutcome::Kind::empty, ""});
    Ads_Manager& ads = admob_ads(w, {false, true});
    EXPECT_THAT(admob_lines(w), Contains("ZK >> Admob: AppOpen Ad : failed to load with error: No fill."));
    // Nothing has loaded yet, so the flag stays raised; a first ad that loads and shows itself
    // lowers it.
    EXPECT_TRUE(Ads_Manager::firstOpen);
    std::size_t mark = log_mark(w);
    // With no ad in hand an app-open show asks for a load, where an interstitial show only reports
    // that it has no inventory.
    ads.ShowAdmobAppOpenAd();
    w.run_seconds(0.6);
    EXPECT_THAT(admob_lines(w, mark),
                ElementsAre("ZK >> Admob: AppOpen Ad:ShowCall", "ZK >> Admob: AppOpen Ad: No Ad Loaded",
                            "ZK >> Admob: AppOpen Ad : LoadRequest", "ZK >> Admob: AppOpen Ad : failed to load : "));
}

TEST(AdmobAppOpen, SwitchesOffTheShowOnlyTurnsTheAudioPauseOff) {
    engine::World w;
    Ads_Manager& ads = admob_ads(w, {false, true});
    // Turned off after the start-up, so the calls below are stopped by this switch and not by a
    // missing network or connection.
    ads.remoteSetting->GameAppOpen = false;
    std::size_t mark = log_mark(w);
    // The show call turns the pause off before it looks at the switch, so the sound comes back
    // even though no ad follows and no line is written.
    w.listener().paused = true;
    ads.ShowAdmobAppOpenAd();
    ads.LoadAdmobAppOpenAd();
    EXPECT_THAT(admob_lines(w, mark), IsEmpty());
    EXPECT_FALSE(w.listener().paused);
}

}  // namespace

// The show-on-enable ad panels: their common gate, the medium rectangle
// hidden again on disabling, the interstitial panel's remote switch, the ads
// object taken at creation only when shown, and looked up again when the one
// found at creation has gone.
#include <gtest/gtest.h>

#include <string>

#include "admob_rig.h"
#include "ads/banner_adz.h"
#include "ads/show_admob_interstitial_ad.h"
#include "ads/show_inter_admob.h"
#include "ads/show_inter_max.h"
#include "ads/show_medium_rectangle.h"

namespace {

using game::Ads_Manager;
using namespace admobrig;

struct PanelCase {
    const char* name;
    void (*add)(engine::GameObject& panel);
    const char* asks;  // the first line the ads object writes when asked
};
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

const PanelCase kPanels[] = {
    {"ShowInterMax", [](engine::GameObject& p) { p.add<game::ShowInterMax>(); }, "Inters AppLovin Show Call"},
    {"ShowInterAdmob", [](engine::GameObject& p) { p.add<game::ShowInterAdmob>(); }, "ZK >> Admob:iad:ShowCall"},
    {"Show_Admob_InterstitialAd", [](engine::GameObject& p) { p.add<game::Show_Admob_InterstitialAd>(); },
     "Inters AppLovin Show Call"},
    {"BannerAdz", [](engine::GameObject& p) { p.add<game::BannerAdz>(); }, "Show Banner"},
    {"ShowMediumRectangle", [](engine::GameObject& p) { p.add<game::ShowMediumRectangle>(); }, "Show MRec AppLovin"},
};

engine::GameObject& hidden_panel(engine::World& w, const PanelCase& c) {
    engine::GameObject& panel = w.create(c.name);
    panel.set_active(false);
    c.add(panel);
    return panel;
}

class AdPanelGate : public testing::TestWithParam<PanelCase> {};

TEST_P(AdPanelGate, AsksAtEveryEnablingWhileOnline) {
    engine::World w;
    admob_ads(w);
    engine::GameObject& panel = hidden_panel(w, GetParam());
    for (int shown = 1; shown <= 3; ++shown) {
        panel.set_active(true);
        EXPECT_EQ(w.logbook().count(GetParam().asks), static_cast<std::size_t>(shown));
        panel.set_active(false);
    }
}

TEST_P(AdPanelGate, OfflineAtEnablingNothingHappensAndNothingIsRetried) {
    engine::World w;
    admob_ads(w);
    engine::GameObject& panel = hidden_panel(w, GetParam());
    w.device().reachability = engine::Reachability::none;
    panel.set_active(true);
    w.device().reachability = engine::Reachability::carrier;
    w.run_seconds(1.0);
    EXPECT_FALSE(w.logbook().contains(GetParam().asks));
    panel.set_active(false);
    panel.set_active(true);
    EXPECT_TRUE(w.logbook().contains(GetParam().asks));
}

TEST_P(AdPanelGate, NoAdsObjectAtCreationNeverAsksEvenAfterOneComesUp) {
    engine::World w;
    engine::GameObject& panel = hidden_panel(w, GetParam());
    panel.set_active(true);
    panel.set_active(false);
    admob_ads(w);
    panel.set_active(true);
    EXPECT_FALSE(w.logbook().contains(GetParam().asks));
}

// The ads object hidden when the panel is first shown: the panel found no
// ads object, and asks nothing, not even once the ads object is shown again.
TEST_P(AdPanelGate, CreatedWhileTheAdsObjectIsHiddenNeverAsks) {
    engine::World w;
    Ads_Manager& ads = admob_ads(w);
    ads.object().set_active(false);
    engine::GameObject& panel = hidden_panel(w, GetParam());
    panel.set_active(true);
    panel.set_active(false);
    ads.object().set_active(true);
    w.run_seconds(1.0);
    panel.set_active(true);
    EXPECT_FALSE(w.logbook().contains(GetParam().asks));
}

// A panel whose ads object has gone since its creation asks the one that
// took its place.
TEST_P(AdPanelGate, AsksTheLiveAdsObjectWhenTheOneFoundAtCreationHasGone) {
    engine::World w;
    Ads_Manager& first = admob_ads(w);
    engine::GameObject& panel = hidden_panel(w, GetParam());
    panel.set_active(true);
    panel.set_active(false);
    w.destroy(first.object());
    w.frame();
    game::build_ads_object(w);
    w.run_seconds(kAdmobReady);
    ASSERT_NE(Ads_Manager::instance.get(), nullptr);
    panel.set_active(true);
    EXPECT_EQ(w.logbook().count(GetParam().asks), 2u);
}

INSTANTIATE_TEST_SUITE_P(Panels, AdPanelGate, testing::ValuesIn(kPanels));

TEST(ShowMediumRectangle, HidesItsAdOnEveryDisablingEvenOffline) {
    engine::World w;
    admob_ads(w);
    engine::GameObject& panel = hidden_panel(w, kPanels[4]);
    panel.set_active(true);
    w.device().reachability = engine::Reachability::none;
    panel.set_active(false);
    EXPECT_EQ(w.logbook().count("Hide MRec AppLovin"), 1u);
    panel.set_active(true);  // offline: nothing shown
    panel.get<game::ShowMediumRectangle>()->set_enabled(false);
    EXPECT_EQ(w.logbook().count("Hide MRec AppLovin"), 2u);
    EXPECT_EQ(w.logbook().count("Show MRec AppLovin"), 1u);
    panel.get<game::ShowMediumRectangle>()->set_enabled(true);
    w.destroy(panel);
    w.frame();
    EXPECT_EQ(w.logbook().count("Hide MRec AppLovin"), 3u);
}

TEST(BannerAdz, HidingThePanelLeavesTheBannerUp) {
    engine::World w;
    admob_ads(w);
    engine::GameObject& panel = hidden_panel(w, kPanels[3]);
    panel.set_active(true);
    panel.set_active(false);
    w.destroy(panel);
    w.frame();
    EXPECT_TRUE(w.logbook().contains("Show Banner"));
    EXPECT_FALSE(w.logbook().contains("Hide Banner"));
}

struct SwitchCase {
    bool isAdmob, FirstAdAdmob, SecondAdAdmob, admob;
};

// isAdmob picks the switch: on, "FirstAdAdmob"; off, "SecondAdAdmob"; that
// switch on asks the second network, off the mediation SDK; read at every
// enabling.
TEST(Show_Admob_InterstitialAd, ItsSwitchPicksTheSdkAtEveryEnabling) {
    const SwitchCase cases[] = {
        {true, true, false, true},  {false, true, false, false}, {false, false, true, true},
        {true, false, true, false}, {true, false, false, false}, {false, true, true, true},
    };
    engine::World w;
    Ads_Manager& ads = admob_ads(w);
    engine::GameObject& panel = hidden_panel(w, kPanels[2]);
    auto& p = *panel.get<game::Show_Admob_InterstitialAd>();
    for (const SwitchCase& c : cases) {
        p.isAdmob = c.isAdmob;
        ads.remoteSetting->FirstAdAdmob = c.FirstAdAdmob;
        ads.remoteSetting->SecondAdAdmob = c.SecondAdAdmob;
        std::size_t admob = w.logbook().count("ZK >> Admob:iad:ShowCall");
        std::size_t max = w.logbook().count("Inters AppLovin Show Call");
        panel.set_active(true);
        panel.set_active(false);
        EXPECT_EQ(w.logbook().count("ZK >> Admob:iad:ShowCall"), admob + (c.admob ? 1 : 0));
        EXPECT_EQ(w.logbook().count("Inters AppLovin Show Call"), max + (c.admob ? 0 : 1));
    }
}

// Before the remote switches have started there is no instance to read:
// both switches count as off, and the mediation interstitial is asked for.
TEST(Show_Admob_InterstitialAd, WithoutRemoteSwitchesAsksTheMediationSdk) {
    engine::World w;
    w.create("AdsManager").add<Ads_Manager>();
    w.run_seconds(1.0);
    ASSERT_EQ(game::RemoteConfigurationSetting::instance.get(), nullptr);
    engine::GameObject& panel = hidden_panel(w, kPanels[2]);
    panel.get<game::Show_Admob_InterstitialAd>()->isAdmob = true;
    panel.set_active(true);
    EXPECT_TRUE(w.logbook().contains("Inters AppLovin Show Call"));
    EXPECT_FALSE(w.logbook().contains("ZK >> Admob:iad:ShowCall"));
}

}  // namespace

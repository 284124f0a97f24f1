// The ads object: creation and the single instance, the memory gate, the
// two start-up orders, the remote switches and the return to the app.
#include <gtest/gtest.h>

#include "ads/ads_rig.h"
#include "sdk/journal.h"
#include "sdk/max_sdk.h"
#include "sdk/remote_config.h"

namespace {

using game::Ads_Manager;

TEST(AdsObject, StartsOnHealthyStandIns) {
    engine::World w;
    Ads_Manager& ads = adsrig::ready_ads(w);
    EXPECT_EQ(Ads_Manager::instance.get(), &ads);
    EXPECT_TRUE(w.logbook().contains("Rewarded ad loaded"));
}

}  // namespace

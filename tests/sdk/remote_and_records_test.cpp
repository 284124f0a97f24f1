// The remote configuration stand-in, the ad settings file and the analytics
// and attribution records.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/world.h"
#include "sdk/ad_settings.h"
#include "sdk/data_folder.h"
#include "sdk/journal.h"
#include "sdk/records.h"
#include "sdk/remote_config.h"
#include "sdk_rig.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

using sdk_rig::fresh_dir;

// Results arrive through callbacks that run as world time advances, so each request is followed by
// run_seconds before its outcome is checked.
TEST(RemoteConfig, StartsFetchesAndGivesTheConfiguredValues) {
    engine::World w;
    auto& rc = sdk::RemoteConfig::of(w);
    // Stays empty until the callback runs, so a callback that never came is told apart from one
    // that reported failure.
    std::string started;
    rc.InitializeServices([&](bool ok, const std::string&) { started = ok ? "ok" : "failed"; });
    w.run_seconds(0.2);
    EXPECT_EQ(started, "ok");
    int results = 0;
    rc.AddFetchCompleted([&](const sdk::ConfigResponse& r) {
        ++results;
        // This check counts only if the handler runs, which the later count of one result
        // confirms.
        EXPECT_EQ(r.requestOrigin, sdk::ConfigOrigin::Remote);
    });
    EXPECT_FALSE(rc.GetBool("GameAdInit", false));  // nothing fetched yet
    rc.FetchConfigs();
    w.run_seconds(1.0);
    EXPECT_EQ(results, 1);
    // The shipped game's switches.
    EXPECT_TRUE(rc.GetBool("GameAdInit", false));
    EXPECT_TRUE(rc.GetBool("GameAppOpen", false));
    EXPECT_TRUE(rc.GetBool("InGameAd", false));
    // The fallback is the opposite of the expected value: a missing key would give true here, so
    // false has to come from the fetched configuration.
    EXPECT_FALSE(rc.GetBool("AdmobBanner", true));
    EXPECT_EQ(rc.GetString("missing", "fallback"), "fallback");
    EXPECT_EQ(rc.GetString("someKey", "defaultValue"), "someValue");
    // Every read is a journal line, with what it gave.
    const auto& lines = sdk::Journal::of(w).lines();
    // Takes the last three entries, which match the last three reads above. Another read placed
    // before this point would shift the window.
    EXPECT_THAT(std::vector<std::string>(lines.end() - 3, lines.end()),
                ElementsAre("remote: get bool AdmobBanner: false", "remote: get text missing: \"fallback\"",
                            "remote: get text someKey: \"someValue\""));
}

TEST(RemoteConfig, DefaultOriginHeldResultsAndAFailedStart) {
    engine::World w;
    auto& rc = sdk::RemoteConfig::of(w);
    rc.fail_start("offline");
    std::string message;
    // A successful start leaves the message empty, so the later comparison with "offline" proves
    // both the failure and its reason.
    rc.InitializeServices([&](bool ok, const std::string& m) { message = ok ? "" : m; });
    rc.set_origin(sdk::ConfigOrigin::Default);
    rc.hold_fetch(true);
    int results = 0;
    auto id = rc.AddFetchCompleted([&](const sdk::ConfigResponse&) { ++results; });
    rc.FetchConfigs();
    // The first test gets its result within 1 second, so 5 seconds without one shows the hold at
    // work, not a slow fetch.
    w.run_seconds(5.0);
    EXPECT_EQ(message, "offline");
    EXPECT_EQ(results, 0);
    rc.hold_fetch(false);
    // A single frame is enough to deliver the held result once the hold is lifted.
    w.frame();
    EXPECT_EQ(results, 1);
    EXPECT_FALSE(rc.GetBool("GameAdInit", false));  // defaults only
    rc.RemoveFetchCompleted(id);
    rc.FetchConfigs();
    w.run_seconds(1.0);
    EXPECT_EQ(results, 1);
    // The second fetch still completes and is journalled. Only the handler is gone, which is why
    // the count stays at 1.
    EXPECT_EQ(sdk::Journal::of(w).lines().back(), "remote: event fetch completed default (no handler)");
}

TEST(AdSettings, BundledPlaceholdersInTheirForms) {
    engine::World w;
    const auto& s = sdk::AdSettings::of(w);
    EXPECT_EQ(s.sdk_key().size(), 86u);
    for (const std::string* id : {&s.mediation.banner, &s.mediation.mrec, &s.mediation.interstitial,
                                  &s.mediation.rewarded, &s.mediation.app_open})
        EXPECT_EQ(id->find_first_not_of("0123456789abcdef"), std::string::npos) << *id;
    EXPECT_FALSE(s.admob.banner.empty());
}

TEST(AdSettings, AFileOverridesAndABadOneIsReportedByKey) {
    // The error is a fragment looked for within the logged line, not the whole message.
    struct Case {
        std::string text;
        std::string error;  // empty: read
    };
    // Has the accepted length, so in the case that appends "!" the text is 87 characters with one
    // that is neither letter nor digit. The last case ends right after the key, leaving the string
    // and the object unclosed.
    const std::string key(86, 'K');
    const Case cases[] = {
        {R"({"mediation": {"rewarded": "00112233445566aa"}, "remote": {"InGameAd": false}})", ""},
        {R"({"mediation": {"rewarded": 5}})", "\"mediation.rewarded\" must be a text"},
        {R"({"mediation": {"rewarded": "00112233445566AA"}})", "\"mediation.rewarded\" must be 16 lower-case"},
        {R"({"sdk_key": ")" + key + R"(!"})", "\"sdk_key\" must be 86 letters and digits"},
        {R"({"remote": {"InGameAd": 1}})", "\"remote.InGameAd\" must be true, false or a text"},
        // A switch given as a text would read as off without a word.
        {R"({"remote": {"GameAdInit": "true"}})", "\"remote.GameAdInit\" must be true or false"},
        {R"({"remote": {"someKey": true}})", "\"remote.someKey\" must be a text"},
        {R"({"sdk_key": ")" + key, "is not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto dir = fresh_dir("settings");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the settings are read.
        std::ofstream(dir / "ads.json") << c.text;
        engine::World w;
        // The path has to be set before AdSettings::of, because the file's outcome is already
        // checked right after that call.
        sdk::DataFolder::of(w).path = dir;
        const auto& s = sdk::AdSettings::of(w);
        if (c.error.empty()) {
            EXPECT_EQ(s.mediation.rewarded, "00112233445566aa");
            // std::get throws if the entry holds a text, so this checks the stored type as well as
            // the value.
            EXPECT_EQ(std::get<bool>(s.remote.at("InGameAd")), false);
            EXPECT_TRUE(w.logbook().lines().empty());
        } else {
            // Stops the test here if nothing was logged, since front() on an empty list is
            // undefined.
            ASSERT_EQ(w.logbook().lines().size(), 1u);
            const auto& line = w.logbook().lines().front();
            EXPECT_TRUE(line.error);
            EXPECT_THAT(line.text, HasSubstr((dir / "ads.json").string()));
            EXPECT_THAT(line.text, HasSubstr(c.error));
            EXPECT_EQ(line.text.find(key), std::string::npos);  // the key is never shown
            EXPECT_NE(s.mediation.rewarded, "00112233445566aa");
            EXPECT_EQ(s.sdk_key().size(), 86u);
            // The bundled key is 86 characters long too, so the length alone could not tell it
            // from the one in the file.
            EXPECT_NE(s.sdk_key(), key);
        }
    }
}

// A folder where the file should be cannot be read: said so, not taken for
// a file of bad text.
TEST(AdSettings, AFileThatCannotBeReadIsReportedAsSuch) {
    auto dir = fresh_dir("settings_folder");
    // Creates ads.json itself as a directory, so the path exists but has no text to read.
    std::filesystem::create_directories(dir / "ads.json");
    engine::World w;
    sdk::DataFolder::of(w).path = dir;
    const auto& s = sdk::AdSettings::of(w);
    ASSERT_EQ(w.logbook().lines().size(), 1u);
    const auto& line = w.logbook().lines().front();
    EXPECT_TRUE(line.error);
    EXPECT_EQ(line.text, "ad settings " + (dir / "ads.json").string() +
                             ": cannot be read (it is a folder, not a regular file); using the bundled values");
    EXPECT_EQ(s.sdk_key().size(), 86u);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "ads.json"));  // left as it was
}

TEST(Records, AnalyticsAndAttributionAppendOneLineEachInOrder) {
    auto dir = fresh_dir("records");
    engine::World w;
    sdk::DataFolder::of(w).path = dir;
    // The explicit std::string fixes the parameter's type instead of leaving a character pointer
    // to implicit conversion.
    sdk::Analytics::of(w).LogEvent("ad_impression", {{"ad_platform", std::string("AppLovin")}, {"value", 0.0012}});
    sdk::Attribution::of(w).LogAdRevenue({"net", sdk::MediationNetwork::ApplovinMax, 0.0012, "USD", {{"ad_unit", "u"}}});
    // Parameters are written as an array of one-entry objects, which keeps the order in which they
    // were passed.
    const std::string analytics = R"({"event":"ad_impression","parameters":[{"ad_platform":"AppLovin"},{"value":0.0012}]})";
    const std::string attribution =
        R"({"monetization_network":"net","mediation_network":3,"revenue":0.0012,"currency":"USD","additional":[{"ad_unit":"u"}]})";
    // The journal carries the same JSON as the files, with a prefix naming the source. The files
    // hold the bare JSON.
    EXPECT_THAT(sdk::Journal::of(w).lines(), ElementsAre("analytics: " + analytics, "attribution: " + attribution));
    std::string line;
    // The world is still alive here, so a record has to reach the disk without waiting for its
    // destruction.
    std::ifstream a(dir / "analytics.jsonl");
    std::getline(a, line);
    EXPECT_EQ(line, analytics);
    std::ifstream b(dir / "attribution.jsonl");
    // If this file could not be opened, the variable would keep the analytics text and the
    // comparison would fail.
    std::getline(b, line);
    EXPECT_EQ(line, attribution);
}

}  // namespace
